// The sound device, through SDL2: the mix that AudioSystem::Advance writes on the main thread goes into a
// lock-free ring buffer, and SDL's audio thread drains it. The ring holds about 100 ms; when it runs dry the
// device plays silence and waits for a little to build up again, and frames that do not fit are dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio.h"

namespace engine {

/// The default output device, stereo float. With SDL_AUDIODRIVER=dummy it opens and runs without a device.
class SdlAudioOutput : public IAudioOutput {
public:
    /// `wantedRate` is asked of the device; sampleRate() tells what it gave once Open succeeded.
    explicit SdlAudioOutput(int wantedRate = 44100);
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    /// Starts SDL's audio, opens the device and starts it. False with `error` set when it cannot.
    bool Open(std::string& error);
    /// Stops and closes the device (also done by the destructor). Writes after this are dropped.
    void Close();
    /// True between a successful Open and Close.
    bool isOpen() const;

    /// The device's rate once open, the wanted rate before.
    int sampleRate() const override;
    /// Queues interleaved stereo frames for the device (main thread only). Never blocks.
    void Write(const float* stereo, int frames) override;

    /// Frames queued and not yet played.
    int queuedFrames() const;
    /// How many frames the ring holds at most.
    int capacityFrames() const;
    /// How many times the device found the ring empty while it was playing.
    std::uint64_t underruns() const;
    /// Frames Write dropped because the ring was full.
    std::uint64_t droppedFrames() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
