// The aim input: press, drag and release of the pointer, the aim line and the UI refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shooting_scene.h"

using namespace shooting_test;

namespace {

// Counts the three aim events and keeps what they carried; leaves no handler behind.
struct AimListener {
    int started = 0, swiped = 0, ended = 0;
    Vector3 startedWith, endedWith;
    Vector3 swipeFirst, swipeReflected, swipeHit;
    HandlerId a, b, c;
    AimListener() {
        a = InputManager::OnSwipeStarted.Add([this](Vector3 v) { ++started, startedWith = v; });
        b = InputManager::OnSwipe.Add([this](Vector3 f, Vector3 r, Vector3 h) {
            ++swiped, swipeFirst = f, swipeReflected = r, swipeHit = h;
        });
        c = InputManager::OnSwipeEnded.Add([this](Vector3 v) { ++ended, endedWith = v; });
    }
    ~AimListener() {
        InputManager::OnSwipeStarted.Remove(a);
        InputManager::OnSwipe.Remove(b);
        InputManager::OnSwipeEnded.Remove(c);
    }
};

void ExpectNear(Vector3 a, Vector3 b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class InputManagerTest : public ::testing::Test {
protected:
    ShootingScene s;
    ScriptedInput& in = s.runner.input();
    // From the launcher at (0, -4.3) up and to the right at 45 degrees.
    Vector2 aim45 = s.Screen({2, -2.3f, 0});
    Vector2 overUI{100, 100};

    std::vector<Vector3> Line() const { return s.line->points; }
};

constexpr float kTol = 1e-2f; // the casts' contact tolerance
const float kD = std::sqrt(0.5f);
// The first contact of the 45-degree aim: a ball's centre touching the right wall.
const Vector3 kFirstHit{2.72f, -4.3f + 2.72f, 0};

} // namespace

struct LineCase {
    const char* name;
    float secondReflectionLength;
    bool brickJustPastTheContact;
    Vector3 secondPoint;
};

class AimLineTest : public InputManagerTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(AimLineTest, RunsToTheFirstContactAndOnAlongTheReflection) {
    const LineCase& c = GetParam();
    s.input->secondReflectionLength = c.secondReflectionLength;
    if (c.brickJustPastTheContact)
        s.Brick({2.3f, -1.1f}, {0.2f, 0.2f}); // 0.6 along the reflection: inside the skipped unit
    AimListener l;
    in.Press(aim45);
    in.Move(aim45);
    s.runner.Frames(2);

    ASSERT_EQ(l.swiped, 1);
    const std::vector<Vector3> line = Line();
    ASSERT_EQ(line.size(), 3u);
    EXPECT_TRUE(s.line->enabled);
    ExpectNear(line[0], ShootingScene::kLauncher, 0);
    ExpectNear(line[1], kFirstHit, kTol);
    ExpectNear(line[2], c.secondPoint, kTol);

    ExpectNear(s.input->firstRayHitPoint, kFirstHit, kTol);
    ExpectNear(s.input->firstRayDirection, kFirstHit - Vector3{0, -4.3f, 0}, kTol);
    ExpectNear(s.input->reflectedRayDirection, c.secondPoint - kFirstHit, kTol);
    ExpectNear(l.swipeFirst, s.input->firstRayDirection, 0);
    ExpectNear(l.swipeReflected, s.input->reflectedRayDirection, 0);
    ExpectNear(l.swipeHit, s.input->firstRayHitPoint, 0);
}

// The second cast starts one unit past the first contact, at (2.72 - kD, -1.58 + kD).
INSTANTIATE_TEST_SUITE_P(
    Lines, AimLineTest,
    ::testing::Values(LineCase{"endOfTheSecondCast", 3, false, {2.72f - 4 * kD, -1.58f + 4 * kD, 0}},
                      LineCase{"leftWall", 10, false, {-2.72f, 3.86f, 0}},
                      LineCase{"obstacleTooClose", 3, true, {2.72f - 4 * kD, -1.58f + 4 * kD, 0}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(InputManagerTest, PressDragReleaseRaiseTheirEventsOnTheirFrames) {
    AimListener l;
    in.Press(aim45);
    s.runner.Frame();
    EXPECT_EQ(l.started, 1);
    EXPECT_EQ(l.swiped, 0) << "the frame of the press raises only OnSwipeStarted";
    EXPECT_EQ(l.startedWith, Vector3::Zero()) << "no aim yet";

    for (int i = 0; i < 3; ++i)
        in.Move(aim45);
    s.runner.Frames(3);
    EXPECT_EQ(l.swiped, 3);
    EXPECT_EQ(l.ended, 0);

    const Vector2 releaseAt = s.Screen({-1, 0, 0});
    in.Release(releaseAt);
    s.runner.Frame();
    EXPECT_EQ(l.ended, 1);
    EXPECT_EQ(l.swiped, 3);
    ExpectNear(l.endedWith, Vector3{-1, 4.3f, 0}, 1e-4f);
    EXPECT_FALSE(s.line->enabled);

    s.runner.Frames(3);
    EXPECT_EQ(l.started + l.swiped + l.ended, 5) << "nothing without the pointer";

    in.Press(aim45);
    s.runner.Frame();
    EXPECT_EQ(l.started, 2);
    SCOPED_TRACE("a press passes on the latest aim's contact");
    ExpectNear(l.startedWith, kFirstHit, kTol);
}

TEST_F(InputManagerTest, APressAndAReleaseInOneFrameCountAsAPress) {
    AimListener l;
    InputFrame f;
    f.pointerPressed = f.pointerReleased = true;
    f.pointerPosition = aim45;
    in.Push(f);
    s.runner.Frame();
    EXPECT_EQ(l.started, 1);
    EXPECT_EQ(l.ended, 0);
}

TEST_F(InputManagerTest, AFirstCastThatFindsNothingKeepsTheEarlierContact) {
    AimListener l;
    in.Press(aim45);
    in.Move(aim45);
    s.runner.Frames(2);
    const Vector3 hit = s.input->firstRayHitPoint;
    const Vector3 dir = s.input->firstRayDirection;

    s.input->maxLength = 0.5f; // too short to reach anything
    in.Move(aim45);
    s.runner.Frame();
    EXPECT_EQ(s.input->firstRayHitPoint, hit);
    EXPECT_EQ(s.input->firstRayDirection, dir);
    const Vector3 end{0.5f * kD, -4.3f + 0.5f * kD, 0};
    const std::vector<Vector3> line = Line();
    ASSERT_EQ(line.size(), 3u);
    ExpectNear(line[1], end, 1e-4f);
    SCOPED_TRACE("the same ray again, the same end once more");
    ExpectNear(line[2], end, 1e-4f);
    ExpectNear(s.input->reflectedRayDirection, end - hit, 1e-4f);
}

TEST_F(InputManagerTest, ThePointerOverTheUIDoesNotAim) {
    s.StartTurnWith(1);
    AimListener l;
    in.Press(aim45);
    in.Move(aim45);
    s.runner.Frames(2);
    ASSERT_EQ(s.player->dots.size(), 10u);
    for (GameObject* d : s.player->dots)
        ASSERT_EQ(d->GetComponent<SpriteRenderer>()->color, s.player->defaultColor);
    const std::vector<Vector3> line = Line();

    auto colours = [&](Color c) {
        for (auto* list : {&s.player->dots, &s.player->reflectedDots})
            for (GameObject* d : *list)
                if (d->GetComponent<SpriteRenderer>()->color != c)
                    return false;
        return true;
    };

    // A drag over the UI: the dots warn, the line keeps what it showed.
    in.Move(overUI);
    s.runner.Frame();
    EXPECT_TRUE(colours(s.player->warningColor));
    EXPECT_EQ(l.swiped, 1);
    EXPECT_EQ(Line(), line);

    // A release over the UI: the dots go and take the default colour, the line goes; nothing is fired.
    in.Release(overUI);
    s.runner.Frame();
    EXPECT_EQ(l.ended, 0);
    EXPECT_TRUE(colours(s.player->defaultColor));
    for (GameObject* d : s.player->trajectoryDots)
        EXPECT_FALSE(d->activeSelf());
    EXPECT_FALSE(s.line->enabled) << "a cancelled aim leaves no line";
    EXPECT_EQ(s.ShownBalls(), 0);
    EXPECT_EQ(InputManager::OnSwipeEnded.Count(), 2) << "the launcher still listens";

    // A press over the UI warns and starts nothing.
    in.Press(overUI);
    s.runner.Frame();
    EXPECT_EQ(l.started, 1);
    EXPECT_TRUE(colours(s.player->warningColor));
}

// A press the UI took — a pop-up's button that closes it, or the close button of an ad — fires nothing when
// it is released where the UI has gone, and leaves no dots, whether the release comes a frame later or in the
// frame of the press.
TEST_F(InputManagerTest, APressTheUITookFiresNothingWhenTheUIHasGoneAtItsRelease) {
    struct Case {
        const char* name;
        bool sameFrame;
    };
    for (const Case c : {Case{"a frame later", false}, Case{"in the same frame", true}}) {
        SCOPED_TRACE(c.name);
        s.StartTurnWith(1);
        AimListener l;
        s.uiPanel->SetActive(true);
        if (c.sameFrame) {
            // The tap ends in the frame it began: the UI goes with it, in that frame's updates.
            InputFrame f;
            f.pointerPressed = f.pointerReleased = true;
            f.pointerPosition = overUI;
            in.Push(f);
            s.runner.Frame();
            s.uiPanel->SetActive(false);
            s.runner.Frame();
        } else {
            in.Press(overUI);
            s.runner.Frame();
            s.uiPanel->SetActive(false);
            in.Release(overUI);
            s.runner.Frame();
        }
        s.runner.Frames(3);
        EXPECT_EQ(l.ended, 0);
        EXPECT_EQ(s.ShownBalls(), 0) << "nothing fired";
        for (GameObject* d : s.player->trajectoryDots)
            EXPECT_FALSE(d->activeSelf());
        for (GameObject* d : s.player->dots)
            EXPECT_EQ(d->GetComponent<SpriteRenderer>()->color, s.player->defaultColor);
        // The next press off the UI aims and fires as ever.
        in.Press(aim45);
        in.Move(aim45);
        in.Release(aim45);
        s.runner.Frames(3);
        EXPECT_EQ(l.ended, 1);
        EXPECT_TRUE(s.RunUntilTurnEnded());
    }
}

TEST_F(InputManagerTest, AReleaseFiresTheLauncherOnlyWhileItListens) {
    s.StartTurnWith(2);
    in.Press(aim45);
    in.Move(aim45);
    in.Release(aim45);
    s.runner.Frames(3);
    ASSERT_EQ(s.ShownBalls(), 1) << "the release fired the volley";
    const RoutineId volley = s.player->volleyRoutine;

    // While the volley flies the line still follows the pointer, and nothing else happens.
    in.Press(s.Screen({-1, 0, 0}));
    in.Move(s.Screen({-1, 0, 0}));
    s.runner.Frames(2);
    EXPECT_TRUE(s.line->enabled);
    for (GameObject* d : s.player->trajectoryDots)
        EXPECT_FALSE(d->activeSelf());
    in.Release(s.Screen({-1, 0, 0}));
    s.runner.Frame();
    EXPECT_FALSE(s.line->enabled);
    EXPECT_EQ(s.player->volleyRoutine, volley);
    EXPECT_TRUE(s.RunUntilTurnEnded());
}

// Disabled (a pause, a pop-up), the aim input raises nothing and keeps its aim, and the line it drew goes
// (a game left from the pause shows none on the title); enabled again, a new press aims and draws anew.
TEST_F(InputManagerTest, ADisabledAimInputIsFrozenAndShowsNoLine) {
    AimListener l;
    in.Press(aim45);
    in.Move(aim45);
    s.runner.Frames(2);
    const std::vector<Vector3> line = Line();
    s.input->SetEnabled(false);
    in.Move(s.Screen({-1, 0, 0}));
    in.Release(s.Screen({-1, 0, 0}));
    in.Press(aim45);
    s.runner.Frames(3);
    EXPECT_EQ(l.started, 1);
    EXPECT_EQ(l.swiped, 1);
    EXPECT_EQ(l.ended, 0);
    EXPECT_EQ(Line(), line);
    EXPECT_FALSE(s.line->enabled);

    s.input->SetEnabled(true);
    in.Release(aim45);
    s.runner.Frame();
    in.Press(aim45);
    in.Move(aim45);
    s.runner.Frames(2);
    EXPECT_TRUE(s.line->enabled);
    EXPECT_EQ(Line(), line);
}
