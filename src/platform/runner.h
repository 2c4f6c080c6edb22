// The headless runner: steps a world at a fixed frame time, fed by a scripted input source.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/input.h"
#include "platform/world.h"

namespace engine {

/// How a headless run is set up.
struct RunnerOptions {
    float frameSeconds = 1.f / 60.f; ///< real seconds of every frame
    std::uint64_t seed = 1;          ///< seed of the world's random numbers
    Screen screen;                   ///< the screen the layout sees
};

/// Owns a world and steps it frame by frame, without a window. Input comes from `input()`.
class HeadlessRunner {
public:
    explicit HeadlessRunner(RunnerOptions options = {});

    /// The world being run.
    World& world() { return world_; }
    /// The scripted input the world reads.
    ScriptedInput& input() { return input_; }
    /// The options of this run.
    const RunnerOptions& options() const { return options_; }

    /// Runs one frame.
    void Frame() { world_.Step(options_.frameSeconds); }
    /// Runs `n` frames, stopping early if the application quits.
    void Frames(int n);
    /// Runs frames until `seconds` of unscaled time have passed (or the application quits).
    void Seconds(double seconds);
    /// Runs frames until `done` holds (tested before each frame) or `maxSeconds` of unscaled time pass.
    /// Returns true when `done` held.
    bool Until(const std::function<bool()>& done, double maxSeconds);

private:
    RunnerOptions options_;
    World world_;
    ScriptedInput input_;
};

} // namespace engine
