/*
 * Checks when coroutines started on a script resume and when they end, counted in frames of a
 * world that is stepped by hand. The fixture holds one host that has already started; a test
 * starts routines on it, calls w.Step(dt) and reads local flags and counters that the routines
 * write through references. The routines resume inside Step, so the frame counts are exact.
 * routineCount() tells whether the world still holds a routine after it finished, threw or lost
 * its object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "platform/ref.h"
#include "platform/world.h"

using namespace engine;

namespace {

struct Host : Script<Host> {};

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = w.CreateObject("host")->AddComponent<Host>();
        w.Begin();
        w.Step(dt); // frame 1: the host has started
    }
    // Frames until `flag` turns true; -1 if it never does within `limit` frames.
    int FramesUntil(const bool& flag, int limit = 1000) {
        // The flag is read only after a step, so the smallest answer is 1, even for a flag that
        // was set beforehand.
        for (int i = 1; i <= limit; ++i) {
            w.Step(dt);
            if (flag)
                return i;
        }
        return -1;
    }
    World w;
    Host* host = nullptr;
    const float dt = 1.f / 60.f;
};

// The coroutine frame keeps a reference to the flag, so the flag must outlive the routine. The
// awaiter is taken by value and therefore lives in the frame for as long as the wait lasts.
Routine SetAfter(bool& flag, detail::WaitAwaiter wait) {
    co_await std::move(wait);
    flag = true;
}

} // namespace

TEST_F(RoutineTest, FirstStepRunsInsideTheStartCall) {
    std::vector<std::string> trace;
    // A coroutine lambda reaches its captures through the closure object, not through a copy in
    // its frame, so r must stay in scope while the routine can still resume.
    auto r = [&]() -> Routine {
        trace.push_back("first");
        co_await NextFrame();
        trace.push_back("second");
    };
    host->StartCoroutine(r());
    EXPECT_EQ(trace, std::vector<std::string>{"first"});
    w.Step(dt);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(trace, (std::vector<std::string>{"first", "second"}));
}

TEST_F(RoutineTest, RoutineThatNeverWaitsFinishesInTheCall) {
    int runs = 0;
    auto r = [&]() -> Routine {
        ++runs;
        co_return;
    };
    // Id 0 means that no routine is left running, so there is nothing to stop later.
    EXPECT_EQ(host->StartCoroutine(r()), 0u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(w.routineCount(), 0);
}

TEST_F(RoutineTest, GameTimeWaitsTakeTheirFrames) {
    // 0.25 s at 60 frames a second is exactly 15 frames; float rounding must not make it 16.
    struct Case {
        double seconds;
        int frames;
    };
    // A wait ends on the first frame that reaches its time: 0.02 s is 1.2 frames and takes 2. A
    // wait of 0 s still costs 1 frame.
    for (Case c : {Case{0.25, 15}, Case{0.5, 30}, Case{1.0, 60}, Case{0.02, 2}, Case{0.0, 1}}) {
        bool done = false;
        host->StartCoroutine(SetAfter(done, WaitForSeconds(c.seconds)));
        EXPECT_FALSE(done) << c.seconds;
        EXPECT_EQ(FramesUntil(done), c.frames) << c.seconds;
    }
}

TEST_F(RoutineTest, TimeScaleZeroFreezesGameWaitsButNotRealOnesNorTheZeroWait) {
    bool game = false, real = false, zero = false, frame = false;
    host->StartCoroutine(SetAfter(game, WaitForSeconds(0.1)));
    host->StartCoroutine(SetAfter(real, WaitForSecondsRealtime(0.1)));
    w.time().timeScale = 0;
    host->StartCoroutine(SetAfter(zero, WaitForSeconds(0)));
    host->StartCoroutine(SetAfter(frame, NextFrame()));
    EXPECT_FALSE(zero) << "a wait of 0 s never ends in the frame of the call";
    // Thirty steps add up to 0.5 s of unscaled time, well past the 0.1 s real wait, while game
    // time stands still.
    for (int i = 0; i < 30; ++i)
        w.Step(dt);
    EXPECT_TRUE(zero);
    EXPECT_TRUE(frame);
    EXPECT_TRUE(real);
    EXPECT_FALSE(game);
    w.time().timeScale = 1;
    // The frozen frames counted for nothing: the full 0.1 s, or 6 frames, is still to come.
    EXPECT_EQ(FramesUntil(game), 6);
}

TEST_F(RoutineTest, WaitUntilIsTestedFromTheNextFrame) {
    bool gate = true, done = false;
    int tests = 0;
    auto r = [&]() -> Routine {
        co_await WaitUntil([&] {
            ++tests;
            return gate;
        });
        done = true;
    };
    host->StartCoroutine(r());
    // The condition already holds here, yet the start call does not even evaluate it.
    EXPECT_EQ(tests, 0);
    w.Step(dt);
    EXPECT_EQ(tests, 1);
    EXPECT_TRUE(done);
}

TEST_F(RoutineTest, EndOfFrameRunsAfterLateUpdateOncePerFrame) {
    int steps = 0;
    auto r = [&]() -> Routine {
        for (;;) {
            ++steps;
            co_await WaitForEndOfFrame();
        }
    };
    // The start call makes the first pass; after that each Step adds exactly one, so the routine
    // is not resumed twice in one frame.
    host->StartCoroutine(r());
    EXPECT_EQ(steps, 1);
    w.Step(dt);
    EXPECT_EQ(steps, 2);
    w.Step(dt);
    EXPECT_EQ(steps, 3);
}

TEST_F(RoutineTest, RoutinesEndWithTheirObject) {
    struct Case {
        const char* name;
        void (*end)(World&, Host*);
    };
    const Case cases[] = {
        {"hidden", [](World&, Host* h) { h->gameObject().SetActive(false); }},
        {"destroyed", [](World& world, Host* h) { world.Destroy(&h->gameObject()); }},
        {"parent hidden", [](World&, Host* h) { h->gameObject().parent()->SetActive(false); }},
        {"stopped", [](World&, Host* h) { h->StopAllCoroutines(); }},
    };
    for (const Case& c : cases) {
        auto* parent = w.CreateObject("parent");
        auto* h = w.CreateObject("child", parent)->AddComponent<Host>();
        int steps = 0;
        auto r = [&]() -> Routine {
            for (;;) {
                ++steps;
                co_await NextFrame();
            }
        };
        // h dangles once the "destroyed" case has run, so the object is watched through a Ref,
        // which then tests false.
        Ref<GameObject> obj(&h->gameObject());
        h->StartCoroutine(r());
        w.Step(dt);
        EXPECT_EQ(steps, 2) << c.name;
        c.end(w, h);
        w.Step(dt);
        w.Step(dt);
        EXPECT_EQ(steps, 2) << c.name;
        if (obj) {
            // Both levels are switched on again because one case hides the parent and another the
            // child; otherwise a hidden object could be the reason for the unchanged count.
            parent->SetActive(true);
            obj->SetActive(true);
        }
        w.Step(dt);
        EXPECT_EQ(steps, 2) << c.name << ": showing the object again does not revive its routine";
    }
}

TEST_F(RoutineTest, DisablingTheBehaviourAloneKeepsItsRoutines) {
    bool done = false;
    host->StartCoroutine(SetAfter(done, NextFrame()));
    host->SetEnabled(false);
    w.Step(dt);
    EXPECT_TRUE(done);
}

TEST_F(RoutineTest, HiddenObjectCannotStartARoutine) {
    host->gameObject().SetActive(false);
    bool ran = false;
    auto r = [&]() -> Routine {
        ran = true;
        co_return;
    };
    // Calling r() only creates the routine. Its body would run inside StartCoroutine, which
    // refuses here and returns 0.
    EXPECT_EQ(host->StartCoroutine(r()), 0u);
    EXPECT_FALSE(ran);
    EXPECT_EQ(w.log().lines().back().level, LogLevel::Warning);
}

TEST_F(RoutineTest, RoutineThatDestroysItsOwnObjectEndsSafely) {
    int after = 0;
    auto r = [&]() -> Routine {
        co_await NextFrame();
        // The routine is executing when it asks for this, so its frame must survive until it
        // suspends at the next co_await.
        w.Destroy(&host->gameObject());
        co_await NextFrame();
        ++after;
    };
    host->StartCoroutine(r());
    for (int i = 0; i < 5; ++i)
        w.Step(dt);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(w.routineCount(), 0);
}

TEST_F(RoutineTest, StopCoroutineEndsOnlyThatOne) {
    bool a = false, b = false;
    RoutineId ia = host->StartCoroutine(SetAfter(a, WaitForSeconds(0.1)));
    host->StartCoroutine(SetAfter(b, WaitForSeconds(0.1)));
    host->StopCoroutine(ia);
    // Ten frames are more than the 6 that 0.1 s needs, so a flag still false means stopped, not
    // merely late.
    for (int i = 0; i < 10; ++i)
        w.Step(dt);
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
}

TEST_F(RoutineTest, ExceptionInARoutineReachesTheCaller) {
    auto r = []() -> Routine {
        co_await NextFrame();
        throw std::runtime_error("boom");
    };
    host->StartCoroutine(r());
    EXPECT_THROW(w.Step(dt), std::runtime_error);
    // The routine that threw is removed even though the exception leaves Step.
    EXPECT_EQ(w.routineCount(), 0);
}
