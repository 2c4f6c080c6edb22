// The one seedable source of random numbers of a world.
#pragma once

#include <cstdint>

namespace engine {

/// A small, fast generator (PCG32) whose sequence depends only on the seed, on every platform.
class Random {
public:
    /// Starts the sequence of this seed.
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }
    /// Restarts the sequence of this seed.
    void Seed(std::uint64_t seed);
    /// The next 32 random bits.
    std::uint32_t NextU32();
    /// A float uniformly in [a, b]; both ends can come out.
    float Range(float a, float b);
    /// An integer uniformly in [min, max], both included; the bounds may come in either order.
    int Range(int min, int max);
    /// A float uniformly in [0, 1], both ends included.
    float Value() { return Range(0.f, 1.f); }

    /// Where the sequence stands: enough to go on with it later, in another run.
    struct State {
        std::uint64_t state = 0; ///< the generator's position
        std::uint64_t inc = 1;   ///< the stream; always odd
    };
    /// Where the sequence stands now.
    State GetState() const { return {state_, inc_}; }
    /// Goes on from a state got earlier. A state with an even stream is no state of this generator and is
    /// refused (false, nothing changed).
    bool SetState(State s);

private:
    std::uint64_t state_ = 0;
    std::uint64_t inc_ = 0;
};

} // namespace engine
