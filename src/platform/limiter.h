// Keeping the mix below full scale: a peak limiter between the mixer and the outputs.
#pragma once

namespace engine {

/// Turns the whole mix down at once when it would go past its ceiling, and lets it come back up smoothly:
/// a volley of hundreds of hits over the music never reaches full scale, so the device and a recording
/// never clip. Below the ceiling the mix passes unchanged. Both channels share one gain, so the stereo
/// image stays put.
class Limiter {
public:
    /// The loudest sample let through: about -0.9 dB of full scale, so that rounding to 16 bits and a
    /// device's own conversion stay clear of it.
    static constexpr float kCeiling = 0.9f;
    /// Seconds for the gain to come most of the way back (to 1/e of what is left) once the peaks are gone.
    static constexpr float kReleaseSeconds = 0.2f;

    /// Limits `frames` frames of interleaved stereo at `sampleRate` in place. A sample that is not a number
    /// is left alone and moves the gain not at all.
    void Process(float* stereo, int frames, int sampleRate);
    /// The gain applied to the last frame, 1 when nothing was turned down.
    float gain() const { return gain_; }

private:
    float gain_ = 1;
};

} // namespace engine
