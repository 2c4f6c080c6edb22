/*
 * Drives position tweens through a world stepped by hand and checks where the object stands after
 * each number of frames. A tween runs as a coroutine on a behaviour, so it advances with world
 * steps and scaled time, and its end shows as a routine count of zero. The fixture's object starts
 * away from the tween's segment, which makes an untouched object easy to tell from one that has
 * begun to move.
 */
#include <gtest/gtest.h>

#include "core/simple_tween.h"
#include "platform/behaviour.h"
#include "platform/ref.h"
#include "platform/world.h"

using namespace engine;
using Kelvaro::Utils::SimpleTween;

namespace {

// Empty on purpose: DOMove needs a behaviour on the object to run its coroutine, and this one adds
// no movement of its own.
struct Mover : Script<Mover> {};

class SimpleTweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        obj = w.CreateObject("moved");
        obj->AddComponent<Mover>();
        obj->localPosition = {9, 9, 0};
        w.Begin();
        // One step before any tween, so the tests start from a world that is already running.
        w.Step(dt);
    }
    World w;
    GameObject* obj = nullptr;
    const float dt = 1.f / 60.f;
    const Vector3 start{0, 0, 0};
    const Vector3 end{0, -1, 0};
};

} // namespace

TEST_F(SimpleTweenTest, NothingMovesInTheFrameOfTheCall) {
    SimpleTween::DOMove(obj, start, end, 0.5f, 0);
    EXPECT_EQ(obj->position(), (Vector3{9, 9, 0}));
    w.Step(dt);
    // First step: the start position, then one frame of the move.
    EXPECT_NEAR(obj->position().y, -dt / 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(obj->position().x, 0);
}

TEST_F(SimpleTweenTest, MoveStaysOnTheSegmentAndEndsExactlyAtTheEnd) {
    SimpleTween::DOMove(obj, start, end, 0.5f, 0);
    float previous = 0;
    // 29 frames are about 0.483 s, still short of 0.5 s, so each one must move strictly down
    // without reaching -1.
    for (int i = 0; i < 29; ++i) {
        w.Step(dt);
        float y = obj->position().y;
        EXPECT_LT(y, previous) << "frame " << i;
        EXPECT_GT(y, -1.f) << "frame " << i;
        previous = y;
    }
    // Around frame 30 the count reaches the time; the move then ends exactly on its end point.
    for (int i = 0; i < 3 && w.routineCount() > 0; ++i) {
        // Summed float steps may reach 0.5 s a frame early or late, hence a few spare frames
        // instead of an exact count.
        w.Step(dt);
        EXPECT_GE(obj->position().y, -1.f);
    }
    EXPECT_EQ(w.routineCount(), 0);
    EXPECT_EQ(obj->position(), end);
}

TEST_F(SimpleTweenTest, AFrameThatPassesTheTimeLandsOnTheEndWithoutOvershoot) {
    SimpleTween::DOMove(obj, start, end, 0.05f, 0);
    w.Step(0.04f);
    // 0.04 s of 0.05 s is 0.8 of the way.
    EXPECT_NEAR(obj->position().y, -0.8f, 1e-5f);
    w.Step(0.04f); // 0.08 s > 0.05 s
    EXPECT_EQ(obj->position(), end);
}

TEST_F(SimpleTweenTest, ZeroOrNegativeTimeJumpsToTheEndOneFrameLater) {
    for (float time : {0.f, -1.f}) {
        obj->localPosition = {9, 9, 0};
        SimpleTween::DOMove(obj, start, end, time, 0);
        EXPECT_EQ(obj->position(), (Vector3{9, 9, 0})) << time;
        w.Step(dt);
        EXPECT_EQ(obj->position(), end) << time;
        EXPECT_EQ(w.routineCount(), 0) << time;
    }
}

TEST_F(SimpleTweenTest, DelayHoldsTheObjectWhereItIs) {
    SimpleTween::DOMove(obj, start, end, 0.5f, 0.1f);
    for (int i = 0; i < 5; ++i) {
        // Five frames are about 0.083 s, within the delay.
        w.Step(dt);
        EXPECT_EQ(obj->position(), (Vector3{9, 9, 0})) << "frame " << i;
    }
    w.Step(dt); // 0.1 s
    EXPECT_NEAR(obj->position().y, -dt / 0.5f, 1e-5f);
}

TEST_F(SimpleTweenTest, PauseFreezesTheMove) {
    SimpleTween::DOMove(obj, start, end, 0.5f, 0);
    w.Step(dt);
    w.Step(dt);
    Vector3 held = obj->position();
    w.time().timeScale = 0;
    for (int i = 0; i < 60; ++i)
        w.Step(dt);
    EXPECT_EQ(obj->position(), held);
    w.time().timeScale = 1;
    // With the two frames before the pause, 40 more exceed the 30 that the move takes.
    for (int i = 0; i < 40; ++i)
        w.Step(dt);
    EXPECT_EQ(obj->position(), end);
}

TEST_F(SimpleTweenTest, DestroyedObjectStopsItsMove) {
    SimpleTween::DOMove(obj, start, end, 0.5f, 0);
    w.Step(dt);
    w.Step(dt);
    w.Destroy(obj);
    // The routine is gone as soon as Destroy returns, before the next step.
    EXPECT_EQ(w.routineCount(), 0);
    for (int i = 0; i < 40; ++i)
        w.Step(dt);
}

TEST_F(SimpleTweenTest, MoveRunOnAnotherBehaviourStopsWhenTheObjectGoes) {
    // The routine outlives the moved object here: it must notice the object is gone, not write to it.
    auto* host = w.CreateObject("host")->AddComponent<Mover>();
    // Turns false once the object is freed, which a raw pointer could not show.
    Ref<GameObject> moved(obj);
    host->StartCoroutine(SimpleTween::DOMoveCoroutine(obj, start, end, 0.5f, 0));
    w.Step(dt);
    w.Step(dt);
    w.Destroy(obj);
    for (int i = 0; i < 5; ++i)
        w.Step(dt); // the object is freed after the first of these frames
    EXPECT_FALSE(moved);
    EXPECT_EQ(w.routineCount(), 0);
}

TEST_F(SimpleTweenTest, HiddenObjectStopsItsMove) {
    SimpleTween::DOMove(obj, start, end, 0.5f, 0);
    w.Step(dt);
    Vector3 held = obj->position();
    obj->SetActive(false);
    for (int i = 0; i < 40; ++i)
        w.Step(dt);
    EXPECT_EQ(obj->position(), held);
}

TEST_F(SimpleTweenTest, ObjectWithoutBehaviourIsNotMoved) {
    GameObject* bare = w.CreateObject("bare");
    bare->localPosition = {3, 3, 0};
    SimpleTween::DOMove(bare, start, end, 0.5f, 0);
    EXPECT_EQ(w.routineCount(), 0);
    w.Step(dt);
    EXPECT_EQ(bare->position(), (Vector3{3, 3, 0}));
}

TEST_F(SimpleTweenTest, MovesOfDifferentObjectsRunIndependently) {
    GameObject* other = w.CreateObject("other");
    other->AddComponent<Mover>();
    SimpleTween::DOMove(obj, start, end, 0.5f, 0);
    SimpleTween::DOMove(other, {1, 0, 0}, {1, 2, 0}, 0.25f, 0);
    for (int i = 0; i < 18; ++i)
        w.Step(dt);
    // 18 frames are 0.3 s: the 0.25 s move is finished while the 0.5 s one stands at -0.6.
    EXPECT_EQ(other->position(), (Vector3{1, 2, 0}));
    EXPECT_NEAR(obj->position().y, -18 * dt / 0.5f, 1e-5f);
    w.Destroy(other);
    for (int i = 0; i < 15; ++i)
        w.Step(dt);
    EXPECT_EQ(obj->position(), end);
}
