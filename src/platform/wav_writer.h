// Recording the mix: a WAV file writer that is an audio output, and a tee that feeds two outputs at once.
//
// Both work without a sound device, so a headless run can record what a player would have heard, and a
// windowed run can play and record together.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/audio.h"

namespace engine {

/// Writes what it is given as a 16-bit PCM stereo WAV file. The file is opened by the constructor and the
/// samples go to disk as they come (a long recording does not grow in memory); Close fills in the sizes of
/// the header. Samples are clamped to [-1, 1].
class WavRecorder : public IAudioOutput {
public:
    /// The most frames one file can hold: the RIFF sizes are 32-bit. Frames past that are dropped and Close
    /// reports it.
    static constexpr std::int64_t kMaxFrames = (0xFFFFFFFFll - 36) / 4;

    explicit WavRecorder(std::string path, int sampleRate = 44100);
    /// Closes the file if Close was not called (an error is then lost).
    ~WavRecorder() override;
    WavRecorder(const WavRecorder&) = delete;
    WavRecorder& operator=(const WavRecorder&) = delete;

    int sampleRate() const override { return sampleRate_; }
    /// Appends `frames` frames of interleaved stereo. Does nothing after Close or once writing failed.
    void Write(const float* stereo, int frames) override;
    /// Finishes the file. False with `error` set when the file could not be opened, written or completed;
    /// a second call returns the first one's result.
    bool Close(std::string& error);

    /// The frames written so far.
    std::int64_t frames() const { return frames_; }
    /// The path given to the constructor.
    const std::string& path() const { return path_; }
    /// False once something went wrong (Close tells what).
    bool ok() const { return error_.empty(); }

private:
    void Fail(const std::string& what);

    std::string path_;
    int sampleRate_;
    std::FILE* file_ = nullptr;
    std::int64_t frames_ = 0;
    std::string error_;
    bool closed_ = false;
};

/// Forwards every Write to two outputs of the same rate, first `a` then `b`. Both must outlive the tee.
class TeeOutput : public IAudioOutput {
public:
    /// Throws std::invalid_argument when the two rates differ.
    TeeOutput(IAudioOutput& a, IAudioOutput& b);

    int sampleRate() const override { return a_.sampleRate(); }
    void Write(const float* stereo, int frames) override;

private:
    IAudioOutput& a_;
    IAudioOutput& b_;
};

} // namespace engine
