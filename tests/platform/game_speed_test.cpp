// A hurried world: several whole game frames per real frame, the same frames as an unhurried world runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "platform/input.h"
#include "platform/world.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.f / 60.f;

// Counts the callbacks, and may drop the speed in a chosen fixed step (as the end of a turn does).
struct Counter : Script<Counter> {
    int fixedSteps = 0;
    int updates = 0;
    int presses = 0;
    int dropSpeedAtStep = -1;
    std::vector<double> stepTimes;
    void FixedUpdate() override {
        ++fixedSteps;
        stepTimes.push_back(world().time().time);
        if (fixedSteps == dropSpeedAtStep)
            world().time().gameSpeed = 1;
    }
    void Update() override {
        ++updates;
        if (world().input().GetMouseButtonDown(0))
            ++presses;
    }
};

struct DrawCounter : IFrameRenderer {
    int frames = 0;
    void DrawFrame(World&) override { ++frames; }
};

struct SpeedWorld {
    World world;
    Counter* counter = nullptr;
    DrawCounter drawn;
    ScriptedInput input;
    SpeedWorld() {
        counter = world.CreateObject("counter")->AddComponent<Counter>();
        world.SetFrameRenderer(&drawn);
        world.input().SetSource(&input);
    }
};

TEST(GameSpeedTest, AHurriedRealFrameRunsWholeGameFramesAndIsDrawnOnce) {
    struct Case {
        int speed;
        int gameFramesPerRealFrame;
    };
    // Out-of-range speeds are kept between 1 and the highest speed.
    for (Case c :
         {Case{1, 1}, Case{2, 2}, Case{4, 4}, Case{0, 1}, Case{-3, 1}, Case{100, Time::kMaxGameSpeed}}) {
        SCOPED_TRACE("speed " + std::to_string(c.speed));
        SpeedWorld hurried;
        hurried.world.time().gameSpeed = c.speed;
        for (int i = 0; i < 30; ++i)
            hurried.world.Step(kFrame);
        SpeedWorld plain;
        for (int i = 0; i < 30 * c.gameFramesPerRealFrame; ++i)
            plain.world.Step(kFrame);

        EXPECT_EQ(hurried.world.time().frameCount, 30u * c.gameFramesPerRealFrame);
        EXPECT_EQ(hurried.counter->updates, plain.counter->updates);
        EXPECT_EQ(hurried.counter->fixedSteps, plain.counter->fixedSteps);
        // Fixed steps stay 0.02 s long and fall at the same game times: only more of them run a frame.
        EXPECT_EQ(hurried.counter->stepTimes, plain.counter->stepTimes);
        EXPECT_DOUBLE_EQ(hurried.world.time().time, plain.world.time().time);
        EXPECT_FLOAT_EQ(hurried.world.time().fixedDeltaTime, 0.02f);
        // Real time and drawing stay real: one of each per real frame.
        EXPECT_DOUBLE_EQ(hurried.world.time().realtimeSinceStartup, 30.0 * kFrame);
        EXPECT_EQ(hurried.drawn.frames, 30);
    }
}

TEST(GameSpeedTest, ASpeedDroppedInAFixedStepEndsTheRealFrameAfterThatGameFrame) {
    SpeedWorld r;
    r.world.time().gameSpeed = 4;
    r.counter->dropSpeedAtStep = 2;
    r.world.Step(kFrame); // game frame 1: no step yet (0.0167 s); frame 2: step 1; frame 3: step 2, speed 1
    EXPECT_EQ(r.counter->fixedSteps, 2);
    EXPECT_EQ(r.world.time().frameCount, 3u);
    EXPECT_EQ(r.drawn.frames, 1);
    r.world.Step(kFrame);
    EXPECT_EQ(r.world.time().frameCount, 4u);
}

TEST(GameSpeedTest, InputIsPolledOncePerRealFrameAndItsPressCountsOnce) {
    SpeedWorld r;
    r.world.time().gameSpeed = 4;
    r.input.Press({10, 10});
    r.input.Move({10, 10});
    r.world.Step(kFrame);
    EXPECT_EQ(r.counter->presses, 1);
    EXPECT_EQ(r.counter->updates, 4);
    // The pointer is still held in the held game frames, and the second queued frame was not eaten.
    EXPECT_TRUE(r.world.input().GetMouseButton(0));
    EXPECT_EQ(r.input.pending(), 1u);
}

TEST(GameSpeedTest, NoGameTimePassesWhilePausedAtAnySpeed) {
    SpeedWorld r;
    r.world.time().gameSpeed = 4;
    r.world.time().timeScale = 0;
    r.world.Step(kFrame);
    EXPECT_EQ(r.counter->fixedSteps, 0);
    EXPECT_DOUBLE_EQ(r.world.time().time, 0.0);
}

} // namespace
