// The clocks of a world.
#pragma once

#include <cstdint>

namespace engine {

/// Every clock the game reads. The world advances it; the game only changes `timeScale`.
struct Time {
    /// Seconds of game time of the current frame (the fixed step's length inside a fixed step).
    float deltaTime = 0;
    /// Seconds of real time of the current frame.
    float unscaledDeltaTime = 0;
    /// Seconds of game time of one fixed step.
    float fixedDeltaTime = 0.02f;
    /// Factor from real to game time; 0 freezes game time, fixed steps and game-time waits.
    float timeScale = 1;
    /// Game-time seconds since the world started.
    double time = 0;
    /// Real-time seconds since the world started.
    double realtimeSinceStartup = 0;
    /// Frames begun since the world started; the first frame is 1.
    std::uint64_t frameCount = 0;
    /// True while the fixed steps of a frame run.
    bool inFixedStep = false;
    /// The most fixed steps one frame may run; a slow frame drops the rest of its time.
    int maxFixedStepsPerFrame = 8;
    /// Game frames run per real frame: 1 normally, more to hurry the game. Each game frame is a whole frame
    /// of the usual length (its own fixed steps, updates and routines), so a game runs the same frames at
    /// every speed, only fewer of them are shown. The world keeps it between 1 and kMaxGameSpeed.
    int gameSpeed = 1;
    /// The highest game speed the world runs.
    static constexpr int kMaxGameSpeed = 8;
};

} // namespace engine
