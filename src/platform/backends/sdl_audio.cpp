#include "platform/backends/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace engine {

namespace {

// Frames per device callback: about 12 ms at 44.1 kHz.
constexpr Uint16 kDeviceFrames = 512;
// What the ring holds.
constexpr double kRingSeconds = 0.1;
// After running dry, the device waits for this much beyond one callback before it plays again, so a late
// frame on the main thread costs one short gap instead of a stutter of tiny ones.
constexpr double kRefillSeconds = 0.02;

} // namespace

// The ring is single-producer (Write, on the main thread) and single-consumer (the device callback, on SDL's
// audio thread). Each side owns one counter of frames it has moved, only ever increasing; a side reads the
// other's counter with acquire and publishes its own with release, so the frames between them are handed over
// whole. The ring's storage is sized in Open before the device starts and left alone until Close has stopped
// it.
struct SdlAudioOutput::Impl {
    int wantedRate;
    int rate;
    SDL_AudioDeviceID device = 0;

    std::vector<float> ring; // interleaved stereo, capacity frames
    std::size_t capacity = 0;
    std::size_t refillFrames = 0;
    std::atomic<std::size_t> written{0}; // frames ever written (64 bits: never wraps in practice)
    std::atomic<std::size_t> read{0};    // frames ever played
    std::atomic<std::uint64_t> underruns{0};
    std::atomic<std::uint64_t> dropped{0};

    bool playing = false; // the callback's own: false while it waits for the ring to fill

    explicit Impl(int wanted) : wantedRate(wanted), rate(wanted) {}

    static void SDLCALL Callback(void* user, Uint8* stream, int len) {
        static_cast<Impl*>(user)->Drain(reinterpret_cast<float*>(stream),
                                        static_cast<std::size_t>(len) / (2 * sizeof(float)));
    }

    void Drain(float* out, std::size_t frames) {
        const std::size_t r = read.load(std::memory_order_relaxed);
        const std::size_t w = written.load(std::memory_order_acquire);
        const std::size_t available = w - r;
        if (!playing) {
            if (available < refillFrames) {
                std::memset(out, 0, frames * 2 * sizeof(float));
                return;
            }
            playing = true;
        }
        const std::size_t n = std::min(available, frames);
        FromRing(out, r % capacity, n);
        read.store(r + n, std::memory_order_release);
        if (n < frames) {
            std::memset(out + 2 * n, 0, (frames - n) * 2 * sizeof(float));
            underruns.fetch_add(1, std::memory_order_relaxed);
            playing = false;
        }
    }

    // The ring's frames from `at` on, as at most two stretches: {ring frame, count} pairs.
    struct Stretches {
        std::size_t at[2], count[2];
    };
    Stretches Split(std::size_t at, std::size_t n) const {
        const std::size_t first = std::min(n, capacity - at);
        return {{at, 0}, {first, n - first}};
    }

    void FromRing(float* out, std::size_t at, std::size_t n) const {
        const Stretches s = Split(at, n);
        std::memcpy(out, &ring[2 * s.at[0]], s.count[0] * 2 * sizeof(float));
        std::memcpy(out + 2 * s.count[0], &ring[2 * s.at[1]], s.count[1] * 2 * sizeof(float));
    }

    void IntoRing(const float* in, std::size_t at, std::size_t n) {
        const Stretches s = Split(at, n);
        std::memcpy(&ring[2 * s.at[0]], in, s.count[0] * 2 * sizeof(float));
        std::memcpy(&ring[2 * s.at[1]], in + 2 * s.count[0], s.count[1] * 2 * sizeof(float));
    }
};

SdlAudioOutput::SdlAudioOutput(int wantedRate)
    : impl_(std::make_unique<Impl>(wantedRate > 0 ? wantedRate : 44100)) {}

SdlAudioOutput::~SdlAudioOutput() {
    Close();
}

bool SdlAudioOutput::Open(std::string& error) {
    Impl& m = *impl_;
    if (m.device != 0)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("SDL audio: ") + SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = m.wantedRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = &Impl::Callback;
    want.userdata = &m;
    SDL_AudioSpec have{};
    // SDL converts to the device's own format and channels; the rate and the callback size we take as given.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(
        nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device == 0) {
        error = std::string("SDL audio: cannot open the device: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // The device starts paused, so the callback does not run yet.
    m.rate = have.freq > 0 ? have.freq : m.wantedRate;
    const std::size_t callbackFrames = have.samples > 0 ? have.samples : kDeviceFrames;
    m.capacity = std::max(static_cast<std::size_t>(m.rate * kRingSeconds), 2 * callbackFrames);
    m.refillFrames =
        std::min(m.capacity / 2, callbackFrames + static_cast<std::size_t>(m.rate * kRefillSeconds));
    m.ring.assign(2 * m.capacity, 0.f);
    m.written.store(0);
    m.read.store(0);
    m.playing = false;
    m.device = device;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void SdlAudioOutput::Close() {
    Impl& m = *impl_;
    if (m.device == 0)
        return;
    // Closing waits for a running callback to return; after it nothing reads the ring.
    SDL_CloseAudioDevice(m.device);
    m.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m.written.store(0);
    m.read.store(0);
}

bool SdlAudioOutput::isOpen() const {
    return impl_->device != 0;
}

int SdlAudioOutput::sampleRate() const {
    return impl_->rate;
}

void SdlAudioOutput::Write(const float* stereo, int frames) {
    Impl& m = *impl_;
    if (m.device == 0 || !stereo || frames <= 0)
        return;
    const std::size_t w = m.written.load(std::memory_order_relaxed);
    const std::size_t r = m.read.load(std::memory_order_acquire);
    const std::size_t room = m.capacity - (w - r);
    const std::size_t n = std::min(room, static_cast<std::size_t>(frames));
    if (n < static_cast<std::size_t>(frames))
        m.dropped.fetch_add(static_cast<std::size_t>(frames) - n, std::memory_order_relaxed);
    if (n == 0)
        return;
    m.IntoRing(stereo, w % m.capacity, n);
    m.written.store(w + n, std::memory_order_release);
}

int SdlAudioOutput::queuedFrames() const {
    const std::size_t r = impl_->read.load(std::memory_order_acquire);
    const std::size_t w = impl_->written.load(std::memory_order_acquire);
    return static_cast<int>(w - r);
}

int SdlAudioOutput::capacityFrames() const {
    return static_cast<int>(impl_->capacity);
}

std::uint64_t SdlAudioOutput::underruns() const {
    return impl_->underruns.load(std::memory_order_relaxed);
}

std::uint64_t SdlAudioOutput::droppedFrames() const {
    return impl_->dropped.load(std::memory_order_relaxed);
}

} // namespace engine
