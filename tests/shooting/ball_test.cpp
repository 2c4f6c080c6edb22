// The ball's own flight: moving, bouncing, the floor report and its two safeguards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/drawn_place.h"
#include "platform/ref.h"
#include "shooting_scene.h"

using namespace shooting_test;

namespace {

class BallTest : public ::testing::Test {
protected:
    ShootingScene s;
    std::vector<double> floorReports; // game time of each HitFloor

    Ball* Launch(Vector3 at, Vector3 direction, float speed) {
        Ball* b = s.LooseBall(at, direction, speed);
        b->HitFloor.Add([this](Ball*) { floorReports.push_back(s.w.time().time); });
        return b;
    }

    // Runs fixed steps (one frame of 0.02 s each) until the direction changes; false after `maxSteps`.
    bool StepUntilBounce(Ball* b, int maxSteps = 500) {
        Vector3 d = b->Direction;
        for (int i = 0; i < maxSteps; ++i) {
            s.w.Step(0.02f);
            if (!(b->Direction == d))
                return true;
        }
        return false;
    }

    int OneShots(const std::string& clip) {
        int n = 0;
        for (const auto& e : s.w.audio().events())
            n += e.kind == AudioEvent::OneShot && e.clip == clip ? 1 : 0;
        return n;
    }
};

void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

TEST_F(BallTest, ShowingTheBallStartsAFreshFlight) {
    Ball* b = Launch({0, 0, 0}, {0, 1, 0}, 10);
    s.w.Step(0.02f);
    s.w.Step(0.02f);
    b->canCollide = false;
    b->gameObject().SetActive(false);
    EXPECT_FLOAT_EQ(b->timer, 0.f) << "hiding the ball clears its flight time";
    b->gameObject().SetActive(true);
    EXPECT_TRUE(b->canCollide);
    EXPECT_FLOAT_EQ(b->collideTimer, b->collideRate);
    EXPECT_FLOAT_EQ(b->timer, 0.f);
    EXPECT_EQ(b->m_Renderer, b->gameObject().GetComponent<Renderer>());
}

TEST_F(BallTest, MovesBySpeedThenCountsDownItsGraceTime) {
    Ball* b = Launch({0, 0, 0}, {0, 1, 0}, 10);
    s.w.Step(0.02f);
    ExpectNear(b->gameObject().position(), {0, 0.2f, 0});
    EXPECT_NEAR(b->collideTimer, 0.08f, 1e-6f);
    EXPECT_NEAR(b->timer, 0.02f, 1e-6f);
}

TEST_F(BallTest, TheGraceCountDownStopsAtExactlyZero) {
    // 0.05 s is not a whole number of steps: the count-down overshoots and is held at zero, so that the
    // floor can be reported.
    Ball* b = Launch({0, -3.8f, 0}, {0, -1, 0}, 10);
    b->collideRate = 0.05f;
    b->gameObject().SetActive(false);
    b->gameObject().SetActive(true);
    for (int i = 0; i < 3; ++i)
        s.w.Step(0.02f);
    EXPECT_EQ(b->collideTimer, 0.f);
    for (int i = 0; i < 5 && floorReports.empty(); ++i)
        s.w.Step(0.02f);
    EXPECT_EQ(floorReports.size(), 1u);
}

struct WallBounce {
    const char* name;
    Vector3 start;
    Vector3 direction;
    Vector3 reflected;
};

class BallWallBounceTest : public BallTest, public ::testing::WithParamInterface<WallBounce> {};

TEST_P(BallWallBounceTest, ReflectsAboutTheWallAndTurnsAlongItsFlight) {
    const WallBounce& c = GetParam();
    Ball* b = Launch(c.start, c.direction, 10);
    Vector3 before = b->gameObject().position();
    Vector3 d = b->Direction;
    for (int i = 0; i < 500 && b->Direction == d; ++i) {
        before = b->gameObject().position();
        s.w.Step(0.02f);
    }
    ASSERT_FALSE(b->Direction == d) << "no bounce";
    ExpectNear(b->Direction, c.reflected);
    EXPECT_NEAR(b->Direction.Magnitude(), 1.f, 1e-5f);
    // The ball is not moved back to the contact: the bounce only turns the following steps.
    ExpectNear(b->gameObject().position(), before + c.direction * 0.2f);
    const float angle = std::atan2(c.reflected.y, c.reflected.x) * kRad2Deg + 90;
    EXPECT_NEAR(b->gameObject().rotation(), angle, 0.01f);
    EXPECT_TRUE(floorReports.empty());
}

const float kD = std::sqrt(0.5f);
INSTANTIATE_TEST_SUITE_P(Walls, BallWallBounceTest,
                         ::testing::Values(WallBounce{"right", {0, 0, 0}, {1, 0, 0}, {-1, 0, 0}},
                                           WallBounce{"left", {0, 0, 0}, {-1, 0, 0}, {1, 0, 0}},
                                           WallBounce{"top", {0, 0, 0}, {0, 1, 0}, {0, -1, 0}},
                                           WallBounce{"rightRising", {2, 0, 0}, {kD, kD, 0}, {-kD, kD, 0}},
                                           WallBounce{"topLeaning", {-1, 4, 0}, {-kD, kD, 0}, {-kD, -kD, 0}}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(BallTest, HitsABrickBouncesAndSoundsOnce) {
    CountingCell* brick = s.Brick({0, 2});
    Ball* b = Launch({0, 0, 0}, {0, 1, 0}, 10);
    ASSERT_TRUE(StepUntilBounce(b));
    EXPECT_EQ(brick->hits, 1);
    ExpectNear(b->Direction, {0, -1, 0});
    EXPECT_EQ(OneShots("hitBrick"), 1);
    // On its way down nothing else is hit: one contact, one hit.
    for (int i = 0; i < 20; ++i)
        s.w.Step(0.02f);
    EXPECT_EQ(brick->hits, 1);
    EXPECT_EQ(OneShots("hitBrick"), 1);
}

// Where a ball turns at a brick is what the player sees of its look-ahead: a ball that looked too little
// ahead would sink visibly deep into the brick before turning, one that looked too far would turn in the air
// before it. Swept over where in its step the ball meets the face, for both flight speeds and a few angles:
// the ball turns within the 30 % of a step it looks ahead of touching, and never sinks deeper than the rest
// of a step.
TEST_F(BallTest, TurnsAtABrickFaceNoFurtherThanItsLookAheadFromTouching) {
    constexpr float kStep = 0.02f; // one fixed step, in seconds
    constexpr float kFace = 1.6f;  // the brick's lower face
    constexpr int kPhases = 32;    // starting points spread over one step of travel
    constexpr float kTolerance = 1e-4f;
    struct Case {
        float speed;
        float degrees; // from straight up
    };
    const Case cases[] = {{16, 0}, {8, 0}, {16, 25}, {8, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed) + " at " + std::to_string(c.degrees));
        const Vector3 direction = FromUp(c.degrees);
        const float across = c.speed * kStep * direction.y; // how far a step takes the ball towards the face
        float deepest = -1, earliest = 1;
        for (int phase = 0; phase < kPhases; ++phase) {
            CountingCell* brick = s.Brick({0, kFace + 0.4f}, {4, 0.8f});
            // Aimed at the face's middle, from a little over a unit below it.
            const float travel = 1.2f + c.speed * kStep * static_cast<float>(phase) / kPhases;
            Ball* b =
                Launch(Vector3{0, kFace - Ball::kCastRadius, 0} - direction * travel, direction, c.speed);
            ASSERT_TRUE(StepUntilBounce(b, 100)) << "phase " << phase;
            EXPECT_EQ(brick->hits, 1) << "phase " << phase;
            // How far the ball's leading edge has gone past the face at the step it turns (negative: short).
            const float sunk = b->gameObject().position().y + Ball::kCastRadius - kFace;
            deepest = std::max(deepest, sunk);
            earliest = std::min(earliest, sunk);
            s.w.Destroy(&b->gameObject());
            s.w.Destroy(&brick->gameObject());
            s.w.Step(0);
        }
        EXPECT_LE(deepest, 0.7f * across + kTolerance) << "the ball sank too deep into the brick";
        EXPECT_GE(earliest, -0.3f * across - kTolerance) << "the ball turned before it reached the brick";
    }
}

TEST_F(BallTest, AWallBounceNeitherHitsNorSounds) {
    CountingCell* brick = s.Brick({0, 2});
    Ball* b = Launch({0, 0, 0}, {1, 0, 0}, 10);
    ASSERT_TRUE(StepUntilBounce(b));
    EXPECT_EQ(brick->hits, 0);
    EXPECT_EQ(OneShots("hitBrick"), 0);
}

TEST_F(BallTest, ABrickAtItsLastHitGoesAndStillBouncesTheBall) {
    auto* o = s.w.CreateObject("brick");
    o->localPosition = {0, 2, 0};
    o->tag = Constants::HITABLE_TAG;
    o->SetLayer(9);
    o->AddComponent<BoxCollider2D>()->size = {0.8f, 0.8f};
    auto* label = s.w.CreateObject("number", o);
    auto* cell = o->AddComponent<Cell>();
    cell->number = label->AddComponent<TextMesh>();
    cell->SetCountValue(1);
    int destroyed = 0;
    cell->OnDestroyedByBall.Add([&destroyed](Kelvaro::Tovrin::IHitableByBall*) { ++destroyed; });
    Ref<GameObject> brick(o);

    Ball* b = Launch({0, 0, 0}, {0, 1, 0}, 10);
    ASSERT_TRUE(StepUntilBounce(b));
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(brick);
    ExpectNear(b->Direction, {0, -1, 0});
    EXPECT_EQ(OneShots("hitBrick"), 1);
}

struct PassThrough {
    const char* tag;
    int layer;
};

class BallPassThroughTest : public BallTest, public ::testing::WithParamInterface<PassThrough> {
protected:
    // A trigger box with the tag and layer of the case.
    void Thing(Vector2 at, Vector2 size) {
        auto* o = s.w.CreateObject("thing");
        o->localPosition = at.To3();
        o->tag = GetParam().tag;
        o->SetLayer(GetParam().layer);
        auto* box = o->AddComponent<BoxCollider2D>();
        box->size = size;
        box->isTrigger = true;
    }
};

TEST_P(BallPassThroughTest, FliesStraightOn) {
    Thing({0, 1}, {0.8f, 0.8f});
    Ball* b = Launch({0, 0, 0}, {0, 1, 0}, 10);
    for (int i = 0; i < 15; ++i)
        s.w.Step(0.02f);
    ExpectNear(b->Direction, {0, 1, 0}, 0);
    ExpectNear(b->gameObject().position(), {0, 3, 0}, 1e-3f);
    EXPECT_EQ(OneShots("hitBrick"), 0);
}

INSTANTIATE_TEST_SUITE_P(Tags, BallPassThroughTest,
                         ::testing::Values(PassThrough{"Pickable", 10}, PassThrough{"Floor", 0}),
                         [](const auto& tp) { return std::string(tp.param.tag); });

// Flying through the floor or a pick-up, a ball still sees the wall behind it: the look-ahead looks past
// what the ball passes through (one found first would hide the wall, and the ball would leave the field).
TEST_P(BallPassThroughTest, DoesNotHideTheWallBehind) {
    Thing({0.5f, 0}, {5, 1}); // reaches past the right wall's inner face at 2.8
    // Just inside its top face, heading right and very slightly down: into it, towards the wall.
    Ball* b = Launch({0, 0.45f, 0}, Normalize(Vector3{1, -0.01f, 0}), 10);
    ASSERT_TRUE(StepUntilBounce(b, 40)) << "the ball never met the wall";
    EXPECT_LT(b->Direction.x, 0);
    EXPECT_LT(b->gameObject().position().x, 2.8f + 0.2f);
}

TEST_F(BallTest, APickUpContactPlaysItsSound) {
    auto* o = s.w.CreateObject("pickup");
    o->localPosition = {0, 1, 0};
    o->tag = Constants::PICKABLE_TAG;
    o->SetLayer(10);
    auto* circle = o->AddComponent<CircleCollider2D>();
    circle->radius = 0.3f;
    circle->isTrigger = true;
    Launch({0, 0, 0}, {0, 1, 0}, 10);
    for (int i = 0; i < 15; ++i)
        s.w.Step(0.02f);
    EXPECT_EQ(OneShots("hitPickable"), 1);
    EXPECT_TRUE(floorReports.empty());
}

TEST_F(BallTest, TheFloorIsNotReportedWithinTheGraceTime) {
    // Shown overlapping the floor: the contact begins in the first step, inside the 0.1 s of grace.
    Ball* b = Launch({0, -4.45f, 0}, {0, 1, 0}, 10);
    s.w.Step(0.02f);
    EXPECT_TRUE(floorReports.empty());
    EXPECT_TRUE(b->canCollide);

    // Up to the top wall and back down: the next contact with the floor is reported, once.
    for (int i = 0; i < 150 && floorReports.empty(); ++i)
        s.w.Step(0.02f);
    ASSERT_EQ(floorReports.size(), 1u);
    EXPECT_GT(floorReports[0], 1.5);
    EXPECT_FALSE(b->canCollide);
}

TEST_F(BallTest, ReportsTheFloorOncePerLaunch) {
    Ball* b = Launch({0, -3, 0}, {0, -1, 0}, 10);
    // Down through the floor, out of view, back at the launcher, down through the floor again, ...
    for (int i = 0; i < 200; ++i)
        s.w.Step(0.02f);
    EXPECT_EQ(floorReports.size(), 1u);

    // A new launch may report again.
    b->gameObject().SetActive(false);
    b->gameObject().SetPosition({0, -3, 0});
    b->gameObject().SetActive(true);
    for (int i = 0; i < 40; ++i)
        s.w.Step(0.02f);
    EXPECT_EQ(floorReports.size(), 2u);
}

TEST_F(BallTest, OutOfViewIsPutBackAtTheLauncherAndFliesOn) {
    s.player->gameObject().SetPosition({1.5f, -4.3f, 0});
    Ball* b = Launch({0, 0, 0}, {0, 1, 0}, 10);
    b->gameObject().SetPosition({10, 0, 0}); // beyond the right edge of the view
    s.w.Step(0.02f);
    ExpectNear(b->gameObject().position(), {1.5f, -4.3f + 0.2f, 0});
    ExpectNear(b->Direction, {0, 1, 0}, 0);
    // In view it is left alone.
    s.w.Step(0.02f);
    ExpectNear(b->gameObject().position(), {1.5f, -4.3f + 0.4f, 0});
}

// The launcher may stand inside a deep floor. A ball that falls out of view while its grace time runs is put
// back there again and again, always inside the floor: it still lands once the grace time is over.
TEST_F(BallTest, PutBackIntoTheFloorItLandsAfterTheGraceTime) {
    s.floor->localPosition = {0, -5.5f, 0};
    s.floor->GetComponent<BoxCollider2D>()->size = {6, 2}; // its top face stays at y = -4.5
    s.player->gameObject().SetPosition({0, -4.6f, 0});
    Ball* b = Launch({0, -4.6f, 0}, {0, -1, 0}, 10);
    b->collideRate = 2;
    b->collideTimer = 2;
    for (int i = 0; i < 150 && floorReports.empty(); ++i)
        s.w.Step(0.02f);
    ASSERT_EQ(floorReports.size(), 1u) << "the ball never landed";
    EXPECT_GE(floorReports[0], 2.0 - 1e-6);
    EXPECT_LT(floorReports[0], 2.2);
}

struct StuckCase {
    float speed;
    float speedAfterPush;
};

class BallStuckTest : public BallTest, public ::testing::WithParamInterface<StuckCase> {};

TEST_P(BallStuckTest, AFlatBounceIsPushedDownAfterFourSeconds) {
    const StuckCase& c = GetParam();
    Ball* b = Launch({0, 0, 0}, {1, 0, 0}, c.speed);
    double pushedAt = -1;
    for (int i = 0; i < 400; ++i) {
        const Vector3 d = b->Direction;
        const float timerBefore = b->timer;
        s.w.Step(0.02f);
        if (b->Direction.y != 0) {
            pushedAt = s.w.time().time;
            EXPECT_GE(timerBefore + 0.02f, b->timeToConsiderBeingStuck - 1e-4f);
            // The reflected direction plus the push, normalised.
            ExpectNear(b->Direction, Normalize(Vector3{-d.x, 0, 0} + Vector3{0, -0.1f, 0}));
            EXPECT_EQ(b->timer, 0.f) << "the flight time starts again";
            EXPECT_EQ(b->Speed, c.speedAfterPush);
            break;
        }
        ASSERT_EQ(b->Speed, c.speed) << "no push before the time is up";
    }
    ASSERT_GT(pushedAt, 0) << "never pushed";
    EXPECT_GE(pushedAt, 4.0);
    EXPECT_LT(pushedAt, 4.0 + 5.6 / c.speed + 0.05) << "pushed at the first bounce after 4 s";
}

INSTANTIATE_TEST_SUITE_P(Speeds, BallStuckTest, ::testing::Values(StuckCase{8, 16}, StuckCase{10, 10}),
                         [](const auto& tp) { return "Speed" + std::to_string(int(tp.param.speed)); });

TEST_F(BallTest, FreeFlightKeepsCountingWithoutAPush) {
    // The push only acts at a bounce: a ball passing the time limit in open space flies on unchanged.
    Ball* b = Launch({0, -2, 0}, {0, 1, 0}, 1);
    b->timer = 3.99f;
    s.w.Step(0.02f);
    s.w.Step(0.02f);
    EXPECT_GT(b->timer, 4.f);
    ExpectNear(b->Direction, {0, 1, 0}, 0);
}

namespace {

// Where the watched ball is while each frame is drawn.
struct DrawnBall : IFrameRenderer {
    const GameObject* ball = nullptr;
    std::vector<Vector3> places;
    void DrawFrame(World&) override { places.push_back(ball->position()); }
};

} // namespace

// The look-ahead lets a ball step up to 70 % of a step into a brick before it turns (the test above); the
// player sees it turn at the surface instead. Swept over where in its step the ball meets the brick, into a
// face and onto a corner, at both flight speeds and drawn at 60 frames a second: no drawn frame shows the
// ball's circle inside the brick.
TEST_F(BallTest, IsDrawnTurningAtTheSurfaceNotInsideTheBrick) {
    s.ballPrefab->gameObject().AddComponent<DrawnPlace>();
    constexpr int kPhases = 24;
    constexpr float kPixel = 10.f / 1920; // one pixel of the 1080 × 1920 view
    constexpr std::uint32_t kBricks = 1u << 9;
    struct Case {
        float speed;
        float degrees;  // from straight up
        Vector2 target; // aimed at, from the brick's centre (its lower face is 0.4 below it)
    };
    const Case cases[] = {{16, 0, {0, -0.4f}},
                          {8, 0, {0, -0.4f}},
                          {16, 30, {0.1f, -0.4f}},
                          {16, 45, {-0.4f, -0.4f}},
                          {8, 40, {-0.43f, -0.38f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed) + " at " + std::to_string(c.degrees));
        const Vector3 direction = FromUp(c.degrees);
        int keptInside = 0, drawnInside = 0;
        for (int phase = 0; phase < kPhases; ++phase) {
            const Vector2 centre{0, 2};
            CountingCell* brick = s.Brick(centre);
            const float travel = 1.2f + c.speed * 0.02f * static_cast<float>(phase) / kPhases;
            const Vector3 aim = (centre + c.target).To3() - direction * Ball::kCastRadius;
            Ball* b = Launch(aim - direction * travel, direction, c.speed);
            DrawnBall drawn;
            drawn.ball = &b->gameObject();
            s.w.SetFrameRenderer(&drawn);
            for (int frame = 0; frame < 30; ++frame) {
                s.w.Step(1.f / 60);
                const Vector2 kept(b->gameObject().position());
                keptInside +=
                    s.w.physics().OverlapCircle(kept, Ball::kCastRadius - kPixel, kBricks) != nullptr;
                const Vector2 seen(drawn.places.back());
                drawnInside +=
                    s.w.physics().OverlapCircle(seen, Ball::kCastRadius - kPixel, kBricks) != nullptr;
            }
            s.w.SetFrameRenderer(nullptr);
            EXPECT_EQ(brick->hits, 1) << "phase " << phase;
            s.w.Destroy(&b->gameObject());
            s.w.Destroy(&brick->gameObject());
            s.w.Step(0);
        }
        EXPECT_GT(keptInside, 0) << "the sweep reaches steps that end inside the brick";
        EXPECT_EQ(drawnInside, 0) << "frames that showed the ball inside the brick";
    }
}

TEST_F(BallTest, PutBackAtTheLauncherItIsDrawnThereNotOnTheWay) {
    s.ballPrefab->gameObject().AddComponent<DrawnPlace>();
    s.player->gameObject().SetPosition({1.5f, -4.3f, 0});
    Ball* b = Launch({0, 0, 0}, {0, 1, 0}, 10);
    DrawnBall drawn;
    drawn.ball = &b->gameObject();
    s.w.SetFrameRenderer(&drawn);
    s.w.Step(1.f / 60);
    s.w.Step(1.f / 60);
    b->gameObject().SetPosition({1.5f, 6, 0}); // above the view: the next step puts it back
    for (int i = 0; i < 10; ++i)
        s.w.Step(1.f / 60);
    s.w.SetFrameRenderer(nullptr);
    // Seen leaving the start, then flying up from the launcher: never on the way down from above the view.
    ASSERT_EQ(drawn.places.size(), 12u);
    for (const Vector3& p : drawn.places) {
        const bool leavingTheStart = p.x == 0 && p.y < 0.5f;
        const bool upFromTheLauncher = p.x == 1.5f && p.y < -2.5f;
        EXPECT_TRUE(leavingTheStart || upFromTheLauncher) << "drawn on the way at " << p.x << ", " << p.y;
    }
    EXPECT_EQ(drawn.places.back().x, 1.5f);
}
