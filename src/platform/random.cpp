/*
 * Steps a 64-bit state and scrambles it into 32-bit draws, which the two Range functions scale to
 * their bounds. Each draw moves the shared state on, so an added or dropped call shifts all later
 * results.
 */
#include "platform/random.h"

namespace engine {

void Random::Seed(std::uint64_t seed) {
    state_ = 0;
    inc_ = (seed << 1u) | 1u;
    NextU32();
    // The shift above drops the seed's top bit; mixing in the whole seed here keeps it.
    state_ += 0x853c49e6748fea9bULL ^ seed;
    NextU32();
}

bool Random::SetState(State s) {
    if ((s.inc & 1u) == 0)
        return false;
    state_ = s.state;
    inc_ = s.inc;
    return true;
}

std::uint32_t Random::NextU32() {
    std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<std::uint32_t>(old >> 59u);
    // The mask turns a shift by 32, undefined when rot is 0, into a shift by 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float Random::Range(float a, float b) {
    // 24 random bits over 2^24 - 1 steps give every float step of [0, 1] with both ends reachable.
    constexpr std::uint32_t kSteps = (1u << 24) - 1;
    float u = static_cast<float>(NextU32() >> 8) / static_cast<float>(kSteps);
    float v = a + (b - a) * u;
    // Rounding may step a hair outside the range; keep it inside.
    if (a <= b)
        return v < a ? a : (v > b ? b : v);
    return v > a ? a : (v < b ? b : v);
}

int Random::Range(int min, int max) {
    if (min > max) {
        int t = min;
        min = max;
        max = t;
    }
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min) + 1;
    // Only the full int range gets here: its span, 2^32, would wrap to 0 in 32 bits.
    if (span > 0xffffffffULL)
        return static_cast<int>(static_cast<std::int64_t>(min) + NextU32());
    // Lemire's nearly-divisionless method: unbiased in [0, span).
    auto range = static_cast<std::uint32_t>(span);
    std::uint64_t m = static_cast<std::uint64_t>(NextU32()) * range;
    auto low = static_cast<std::uint32_t>(m);
    if (low < range) {
        // This is 2^32 mod range: for range 6 it is 4, so draws with low 0 to 3 are repeated.
        std::uint32_t threshold = (0u - range) % range;
        while (low < threshold) {
            m = static_cast<std::uint64_t>(NextU32()) * range;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(m >> 32));
}

} // namespace engine
