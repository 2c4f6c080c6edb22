/*
 * Checks the easing curves as plain functions and then the scale tweens that run on them. The
 * fixture holds a started world with two objects at rest; a test starts tweens through the world's
 * tween system, advances time with Step and reads localScale between steps. Starting a tween moves
 * nothing by itself: each Step moves the running ones, and a finished one sets its exact target
 * before calling its completion handler. Tweens that are cancelled, replaced, or lose their object
 * end without that call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tween.h"
#include "platform/world.h"

using namespace engine;

namespace {

// Kept by hand: a curve added to Ease is covered by the end point test only once it is listed here
// too.
constexpr Ease kAllEases[] = {Ease::Linear,    Ease::InQuad,     Ease::OutQuad,    Ease::InOutQuad,
                              Ease::InCubic,   Ease::OutCubic,   Ease::InOutCubic, Ease::InSine,
                              Ease::OutSine,   Ease::InOutSine,  Ease::InBack,     Ease::OutBack,
                              Ease::InOutBack, Ease::OutElastic, Ease::OutBounce};

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        brick = w.CreateObject("brick");
        ball = w.CreateObject("ball");
        w.Begin();
    }
    World w;
    GameObject* brick = nullptr;
    GameObject* ball = nullptr;
};

} // namespace

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    for (Ease e : kAllEases) {
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_EQ(Evaluate(e, 0), 0.f);
        EXPECT_EQ(Evaluate(e, 1), 1.f);
        EXPECT_EQ(Evaluate(e, -0.5f), 0.f) << "progress is clamped below";
        EXPECT_EQ(Evaluate(e, 1.5f), 1.f) << "and above";
    }
}

TEST(Ease, CurveMidpoints) {
    struct Case {
        Ease ease;
        float atHalf;
    };
    // The In and Out forms mirror each other, so their values at one half add up to 1, as with
    // 0.125 and 0.875. The Back and Elastic curves leave the range 0 to 1 on purpose; only the
    // progress is clamped, not the result.
    const Case cases[] = {
        {Ease::Linear, 0.5f},     {Ease::InQuad, 0.25f},         {Ease::OutQuad, 0.75f},
        {Ease::InOutQuad, 0.5f},  {Ease::InCubic, 0.125f},       {Ease::OutCubic, 0.875f},
        {Ease::InOutCubic, 0.5f}, {Ease::InSine, 0.2928932f},    {Ease::OutSine, 0.7071068f},
        {Ease::InOutSine, 0.5f},  {Ease::InBack, -0.0876975f},   {Ease::OutBack, 1.0876975f},
        {Ease::InOutBack, 0.5f},  {Ease::OutElastic, 1.015625f}, {Ease::OutBounce, 0.765625f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.atHalf, 1e-5f) << static_cast<int>(c.ease);
    // One point on each side of the join, where the formula changes: 2 * 0.25 * 0.25 = 0.125, and
    // its mirror image 1 - 0.125 = 0.875.
    EXPECT_NEAR(Evaluate(Ease::InOutQuad, 0.25f), 0.125f, 1e-6f);
    EXPECT_NEAR(Evaluate(Ease::InOutQuad, 0.75f), 0.875f, 1e-6f);
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

TEST_F(TweenTest, ReachesTheTargetExactlyAtTheEnd) {
    struct Case {
        float frameSeconds;
        int frames; // frames that make up the duration
        float seconds;
    };
    // 0.02f is a little under 0.02: 25 such frames still end a 0.5 s tween, not a 26th.
    for (const Case& c : {Case{1 / 60.f, 30, 0.5f}, Case{0.02f, 25, 0.5f}, Case{0.1f, 10, 1}}) {
        SCOPED_TRACE(c.frameSeconds);
        brick->localScale = Vector3::One();
        const Vector3 target{1.3f, 0.7f, 1};
        bool done = false;
        // The handler captures locals of this loop pass by reference, which works because the
        // tween finishes before the pass ends.
        TweenId id = w.tweens().ScaleTo(brick, target, c.seconds, Ease::OutBounce, [&] {
            done = true;
            EXPECT_EQ(brick->localScale, target) << "the end scale is set before onComplete";
        });
        // Zero is what ScaleTo returns when it starts nothing, so a running tween must never carry
        // it.
        EXPECT_NE(id, 0u);
        // Stops one frame short of the duration, so that the checks below catch a tween that ends
        // early and the next Step one that ends late.
        for (int i = 0; i < c.frames - 1; ++i)
            w.Step(c.frameSeconds);
        EXPECT_TRUE(w.tweens().IsTweening(brick));
        EXPECT_FALSE(done);
        EXPECT_NE(brick->localScale, target);
        w.Step(c.frameSeconds);
        EXPECT_EQ(brick->localScale, target);
        EXPECT_TRUE(done);
        EXPECT_FALSE(w.tweens().IsTweening(brick));
        // One more frame shows that a finished tween no longer writes to the scale.
        w.Step(c.frameSeconds);
        EXPECT_EQ(brick->localScale, target);
    }
}

TEST_F(TweenTest, FollowsItsCurveFromTheCurrentScale) {
    struct Case {
        Ease ease;
        float xAtHalf; // from 1 to 3
    };
    // OutBack goes past the target: the scale must not be clamped to the segment.
    for (const Case& c : {Case{Ease::Linear, 2}, Case{Ease::InQuad, 1.5f}, Case{kDefaultEase, 2.5f},
                          Case{Ease::OutBack, 3.175395f}}) {
        brick->localScale = {1, 1, 1};
        w.tweens().ScaleTo(brick, {3, 1, 1}, 1, c.ease);
        w.Step(0.5f);
        // The scale is start + (end - start) * curve, so from 1 to 3 OutBack gives 1 + 2 *
        // 1.0876975 = 3.175395, beyond the target.
        EXPECT_NEAR(brick->localScale->x, c.xAtHalf, 1e-5f) << static_cast<int>(c.ease);
        EXPECT_FLOAT_EQ(brick->localScale->y, 1.f);
        // The tween is only half done; without this it would still be running when the next case
        // resets the scale.
        w.tweens().CancelAll(brick);
    }
    w.tweens().ScaleTo(ball, {2, 2, 2}, 1);
    EXPECT_EQ(ball->localScale, Vector3::One()) << "nothing moves before the next update";
}

TEST_F(TweenTest, TimeScaleZeroFreezesIt) {
    w.tweens().ScaleTo(brick, {2, 2, 2}, 1, Ease::Linear);
    w.Step(0.25f);
    w.time().timeScale = 0;
    for (int i = 0; i < 10; ++i)
        w.Step(0.25f);
    EXPECT_FLOAT_EQ(brick->localScale->x, 1.25f);
    EXPECT_TRUE(w.tweens().IsTweening(brick));
    // At double speed a 0.25 s step counts as 0.5 s, so progress goes from 0.25 to 0.75 and the
    // scale to 1.75.
    w.time().timeScale = 2;
    w.Step(0.25f);
    EXPECT_FLOAT_EQ(brick->localScale->x, 1.75f) << "game time, not real time";
}

TEST_F(TweenTest, NoDurationEndsAtTheNextUpdateEvenWhenFrozen) {
    for (float seconds : {0.f, -1.f}) {
        brick->localScale = Vector3::One();
        int completions = 0;
        // With time stopped no tween gains progress, so the end can only come from the duration
        // being zero or less. A negative duration is treated like zero.
        w.time().timeScale = 0;
        w.tweens().ScaleTo(brick, {0.5f, 0.5f, 1}, seconds, Ease::Linear, [&] { ++completions; });
        EXPECT_EQ(brick->localScale, Vector3::One());
        w.Step(0.1f);
        EXPECT_EQ(brick->localScale, (Vector3{0.5f, 0.5f, 1})) << seconds;
        EXPECT_EQ(completions, 1) << seconds;
    }
}

TEST_F(TweenTest, DestroyedOrHiddenObjectEndsItSilently) {
    int completions = 0;
    auto count = [&] { ++completions; };
    w.tweens().ScaleTo(brick, {2, 2, 2}, 0.5f, Ease::Linear, count);
    w.tweens().ScaleTo(ball, {2, 2, 2}, 0.5f, Ease::Linear, count);
    w.Step(0.25f);
    w.Destroy(brick);
    ball->SetActive(false);
    // Both are dropped from the count at once, without waiting for a Step.
    EXPECT_EQ(w.tweens().count(), 0);
    for (int i = 0; i < 4; ++i)
        w.Step(0.25f); // the brick is freed after the first of these
    EXPECT_EQ(completions, 0);
    EXPECT_FLOAT_EQ(ball->localScale->x, 1.5f) << "left where it was";
    ball->SetActive(true);
    w.Step(0.25f);
    EXPECT_FLOAT_EQ(ball->localScale->x, 1.5f) << "shown again, the ended tween stays ended";
    EXPECT_FALSE(w.tweens().IsTweening(ball));

    EXPECT_EQ(w.tweens().ScaleTo(nullptr, {2, 2, 2}, 1), 0u);
    ball->SetActive(false);
    EXPECT_EQ(w.tweens().ScaleTo(ball, {2, 2, 2}, 1), 0u) << "a hidden object starts nothing";
}

// Both start at scale 1 and run at their own pace: after 0.25 s the brick is a quarter of the way
// to 2, while the ball is halfway to 0.
TEST_F(TweenTest, TweensOnDifferentObjectsAreIndependent) {
    TweenId a = w.tweens().ScaleTo(brick, {2, 2, 2}, 1, Ease::Linear);
    TweenId b = w.tweens().ScaleTo(ball, {0, 0, 0}, 0.5f, Ease::Linear);
    EXPECT_NE(a, b);
    w.Step(0.25f);
    EXPECT_FLOAT_EQ(brick->localScale->x, 1.25f);
    EXPECT_FLOAT_EQ(ball->localScale->x, 0.5f);
    w.tweens().Cancel(a);
    w.Step(0.25f);
    EXPECT_FLOAT_EQ(brick->localScale->x, 1.25f) << "cancelled where it was";
    EXPECT_EQ(ball->localScale, Vector3::Zero());
    EXPECT_FALSE(w.tweens().IsTweening(brick));
    EXPECT_EQ(w.tweens().count(), 0);
    w.tweens().Cancel(a); // already gone: nothing happens
    w.tweens().Cancel(12345);
}

TEST_F(TweenTest, NewTweenOnTheSameObjectReplacesTheOld) {
    bool firstDone = false;
    w.tweens().ScaleTo(brick, {3, 3, 3}, 1, Ease::Linear, [&] { firstDone = true; });
    w.Step(0.5f); // 2
    // Starts from 2, where the first tween stood after half its time, so half of the way to 1 is
    // 1.5. The first tween's handler is lost with it.
    w.tweens().ScaleTo(brick, {1, 1, 1}, 1, Ease::Linear);
    EXPECT_EQ(w.tweens().count(), 1);
    w.Step(0.5f);
    EXPECT_FLOAT_EQ(brick->localScale->x, 1.5f) << "from where the first one left it";
    w.Step(0.5f);
    EXPECT_EQ(brick->localScale, Vector3::One());
    EXPECT_FALSE(firstDone);
}

TEST_F(TweenTest, OnCompleteCanChainTheNextTween) {
    // A pop: up to 1.2, then back to 1, the second starting with the update after the first ends.
    std::vector<std::string> trace;
    w.tweens().ScaleTo(brick, {1.2f, 1.2f, 1}, 0.25f, Ease::Linear, [&] {
        trace.push_back("up");
        // Started from inside the handler of the tween that is just ending, so the system has to
        // accept a new tween on the same object during its own update.
        w.tweens().ScaleTo(brick, {1, 1, 1}, 0.25f, Ease::Linear, [&] { trace.push_back("down"); });
    });
    w.Step(0.25f);
    // Still exactly the first target: the second tween exists already but has taken no time from
    // this frame.
    EXPECT_EQ(brick->localScale, (Vector3{1.2f, 1.2f, 1}));
    EXPECT_TRUE(w.tweens().IsTweening(brick));
    w.Step(0.125f);
    EXPECT_NEAR(brick->localScale->x, 1.1f, 1e-6f);
    w.Step(0.125f);
    EXPECT_EQ(brick->localScale, Vector3::One());
    EXPECT_EQ(trace, (std::vector<std::string>{"up", "down"}));
}

TEST_F(TweenTest, CancelAllStopsOnlyThatObject) {
    w.tweens().ScaleTo(brick, {2, 2, 2}, 1, Ease::Linear);
    w.tweens().ScaleTo(ball, {2, 2, 2}, 1, Ease::Linear);
    // Called before the first Step, so the brick has not moved at all, while the ball reaches 1.5
    // halfway.
    w.tweens().CancelAll(brick);
    w.Step(0.5f);
    EXPECT_EQ(brick->localScale, Vector3::One());
    EXPECT_FLOAT_EQ(ball->localScale->x, 1.5f);
    EXPECT_TRUE(w.tweens().IsTweening(ball));
}
