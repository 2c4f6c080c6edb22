/*
 * Turns interleaved stereo floats into a 16-bit PCM WAV file, and can pass the same frames to a
 * second output. The recorder first writes a header with zero sizes, then appends converted
 * samples while counting frames, and Close seeks back to rewrite the header from that count. The
 * first failure is kept as text in error_; after it Write does nothing, while Close still finishes
 * and releases the file.
 */
#include "platform/wav_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace engine {

namespace {

constexpr int kChannels = 2;
constexpr int kBytesPerSample = 2;
constexpr int kHeaderBytes = 44;

void Put16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

// The low half goes first, so 0x12345678 is stored as 78 56 34 12 whatever the byte order of the
// machine.
void Put32(unsigned char* p, std::uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

// The 44-byte header of a canonical PCM WAV file holding `frames` frames.
std::array<unsigned char, kHeaderBytes> Header(int sampleRate, std::int64_t frames) {
    const std::uint32_t rate = static_cast<std::uint32_t>(sampleRate);
    const std::uint32_t blockAlign = kChannels * kBytesPerSample;
    // Fits in 32 bits because Write keeps the count within kMaxFrames: 1073741814 frames make
    // 4294967256 bytes, and the 36 added below still fit.
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames) * blockAlign;
    std::array<unsigned char, kHeaderBytes> h{};
    unsigned char* p = h.data();
    std::memcpy(p, "RIFF", 4);
    Put32(p + 4, 36 + dataBytes);
    std::memcpy(p + 8, "WAVE", 4);
    std::memcpy(p + 12, "fmt ", 4);
    Put32(p + 16, 16);        // size of the format chunk
    Put16(p + 20, 1);         // PCM
    Put16(p + 22, kChannels); // channels
    Put32(p + 24, rate);
    Put32(p + 28, rate * blockAlign); // bytes per second
    Put16(p + 32, blockAlign);
    Put16(p + 34, 8 * kBytesPerSample);
    std::memcpy(p + 36, "data", 4);
    Put32(p + 40, dataBytes);
    return h;
}

// A sample in [-1, 1] (anything else clamped, NaN as silence) to 16-bit little-endian.
void PutSample(unsigned char* p, float x) {
    float v = x;
    // Must come before the clamp: both comparisons are false for NaN, so it would pass through to
    // lround.
    if (std::isnan(v))
        v = 0;
    v = v < -1.f ? -1.f : (v > 1.f ? 1.f : v);
    // 1 gives 32767, -1 gives -32767, and 0.5 gives 16383.5, which lround takes to 16384.
    const long s = std::lround(v * 32767.f);
    Put16(p, static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(s))));
}

} // namespace

WavRecorder::WavRecorder(std::string path, int sampleRate) : path_(std::move(path)), sampleRate_(sampleRate) {
    if (sampleRate_ <= 0) {
        Fail("bad sample rate " + std::to_string(sampleRate_));
        return;
    }
    file_ = std::fopen(path_.c_str(), "wb");
    if (!file_) {
        Fail(std::string("cannot open for writing: ") + std::strerror(errno));
        return;
    }
    // Reserves the first 44 bytes, so the samples start where a reader expects them. If this write
    // fails, file_ stays open until Close.
    const auto header = Header(sampleRate_, 0);
    if (std::fwrite(header.data(), 1, header.size(), file_) != header.size())
        Fail("cannot write the header");
}

WavRecorder::~WavRecorder() {
    std::string ignored;
    Close(ignored);
}

void WavRecorder::Fail(const std::string& what) {
    if (error_.empty())
        error_ = path_ + ": " + what;
}

void WavRecorder::Write(const float* stereo, int frames) {
    if (closed_ || !file_ || !ok() || !stereo || frames <= 0)
        return;
    // A call that would pass the limit is dropped whole, and the error it sets stops later calls
    // too.
    if (frames_ + frames > kMaxFrames) {
        Fail("the recording is longer than a WAV file can hold; the rest was dropped");
        return;
    }
    // Converted in blocks, so one call of any size needs no more than a small buffer.
    constexpr int kBlock = 1024;
    std::array<unsigned char, kBlock * kChannels * kBytesPerSample> bytes;
    for (int done = 0; done < frames;) {
        const int n = std::min(kBlock, frames - done);
        for (int i = 0; i < n * kChannels; ++i)
            PutSample(&bytes[static_cast<std::size_t>(i * kBytesPerSample)],
                      stereo[static_cast<std::size_t>(done * kChannels + i)]);
        const std::size_t size = static_cast<std::size_t>(n * kChannels * kBytesPerSample);
        if (std::fwrite(bytes.data(), 1, size, file_) != size) {
            Fail("cannot write the samples");
            return;
        }
        // Counted after a block is written in full, so the final header does not claim a block
        // that failed.
        frames_ += n;
        done += n;
    }
}

bool WavRecorder::Close(std::string& error) {
    if (!closed_) {
        closed_ = true;
        if (file_) {
            // The header written at the start said "no data"; now the sizes are known.
            const auto header = Header(sampleRate_, frames_);
            // Done after a failed Write as well, so the blocks written before it are still
            // described by the header.
            if (std::fseek(file_, 0, SEEK_SET) != 0 ||
                std::fwrite(header.data(), 1, header.size(), file_) != header.size())
                Fail("cannot complete the header");
            if (std::fclose(file_) != 0)
                Fail("cannot close the file");
            file_ = nullptr;
        }
    }
    if (ok())
        return true;
    error = error_;
    return false;
}

TeeOutput::TeeOutput(IAudioOutput& a, IAudioOutput& b) : a_(a), b_(b) {
    // Nothing here resamples, so the same frames would play at different speeds on outputs of
    // unequal rates.
    if (a.sampleRate() != b.sampleRate())
        throw std::invalid_argument("TeeOutput: the outputs run at " + std::to_string(a.sampleRate()) +
                                    " and " + std::to_string(b.sampleRate()) + " Hz");
}

void TeeOutput::Write(const float* stereo, int frames) {
    a_.Write(stereo, frames);
    b_.Write(stereo, frames);
}

} // namespace engine
