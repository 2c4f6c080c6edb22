#include "platform/limiter.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Limiter::Process(float* stereo, int frames, int sampleRate) {
    if (!stereo || frames <= 0 || sampleRate <= 0)
        return;
    // The gain recovers by this factor of what is left each frame.
    const float release = static_cast<float>(std::exp(-1.0 / (kReleaseSeconds * sampleRate)));
    for (int i = 0; i < frames; ++i) {
        float& l = stereo[2 * i];
        float& r = stereo[2 * i + 1];
        const float peak = std::max(std::fabs(l), std::fabs(r));
        // The gain this frame needs to stay under the ceiling; NaN compares false and needs none.
        const float needed = peak > kCeiling ? kCeiling / peak : 1.f;
        gain_ = needed < gain_ ? needed : needed - (needed - gain_) * release;
        // The recovery may not overshoot what this frame allows.
        gain_ = std::min(gain_, needed);
        l *= gain_;
        r *= gain_;
    }
}

} // namespace engine
