#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/behaviour.h"
#include "platform/collider.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/world.h"

using namespace engine;

namespace {

constexpr float kTol = 2e-5f;
const float kSqrtHalf = std::sqrt(0.5f);

#define EXPECT_VEC2_NEAR(actual, ex, ey, tol)                                                                \
    do {                                                                                                     \
        const Vector2 v_ = (actual);                                                                         \
        EXPECT_NEAR(v_.x, (ex), (tol)) << #actual ".x";                                                      \
        EXPECT_NEAR(v_.y, (ey), (tol)) << #actual ".y";                                                      \
    } while (0)

// A world with helpers to place colliders.
class PhysicsTest : public ::testing::Test {
protected:
    World w;

    BoxCollider2D* Box(const std::string& name, Vector2 at, Vector2 size = {1, 1}, float rotation = 0) {
        GameObject* o = w.CreateObject(name);
        o->localPosition = at.To3();
        o->localRotation = rotation;
        auto* c = o->AddComponent<BoxCollider2D>();
        c->size = size;
        return c;
    }
    CircleCollider2D* Circle(const std::string& name, Vector2 at, float radius, bool trigger = false) {
        GameObject* o = w.CreateObject(name);
        o->localPosition = at.To3();
        auto* c = o->AddComponent<CircleCollider2D>();
        c->radius = radius;
        c->isTrigger = trigger;
        return c;
    }
    Physics2D& physics() { return w.physics(); }
};

// --- casts against a unit box at the origin -----------------------------------------------------------

struct CastCase {
    const char* name;
    Vector2 origin;
    float radius;
    Vector2 direction;
    float distance;
    bool hit;
    float expectDistance;
    Vector2 normal;
    Vector2 point;
};

class UnitBoxCast : public PhysicsTest, public ::testing::WithParamInterface<CastCase> {};

// Where a circle of radius 0.08 falling straight down at x = 0.55 touches the corner (0.5, 0.5).
const float kCornerDy = std::sqrt(0.08f * 0.08f - 0.05f * 0.05f);
const Vector2 kCornerNormal{0.05f / 0.08f, kCornerDy / 0.08f};
// How far a radius-0.1 circle travels to the bottom face along (0.1, 1), and diagonally to a corner.
const float kSlanted = 1.4f * std::sqrt(1.01f);
const float kDiagonal = std::sqrt(2.f) * 1.5f - 0.1f;

const CastCase kUnitBoxCases[] = {
    {"TopFace", {0.2f, 2}, 0.1f, {0, -1}, 5, true, 1.4f, {0, 1}, {0.2f, 0.5f}},
    {"LeftFaceUnnormalisedDirection", {-2, 0.1f}, 0.1f, {3, 0}, 5, true, 1.4f, {-1, 0}, {-0.5f, 0.1f}},
    {"BottomFaceSlanted", {0, -2}, 0.1f, {0.1f, 1}, 5, true, kSlanted, {0, -1}, {0.14f, -0.5f}},
    {"CornerFromAbove", {0.55f, 2}, 0.08f, {0, -1}, 5, true, 1.5f - kCornerDy, kCornerNormal, {0.5f, 0.5f}},
    {"CornerDiagonal", {2, 2}, 0.1f, {-1, -1}, 5, true, kDiagonal, {kSqrtHalf, kSqrtHalf}, {0.5f, 0.5f}},
    {"PassesBesideCorner", {-0.5f, 1.7f}, 0.1f, {1, -1}, 5, false, 0, {}, {}},
    {"TooShort", {0.2f, 2}, 0.1f, {0, -1}, 1.39f, false, 0, {}, {}},
    {"ExactlyLongEnough", {0.2f, 2}, 0.1f, {0, -1}, 1.4f, true, 1.4f, {0, 1}, {0.2f, 0.5f}},
    {"MovingAway", {0.2f, 2}, 0.1f, {0, 1}, 5, false, 0, {}, {}},
    {"RayTopFace", {0.2f, 2}, 0, {0, -1}, 5, true, 1.5f, {0, 1}, {0.2f, 0.5f}},
    {"RayRightFaceSlanted", {2, 0}, 0, {-1, 0.2f}, 5, true, 1.5f * std::sqrt(1.04f), {1, 0}, {0.5f, 0.3f}},
    {"RayMisses", {2, 0.6f}, 0, {-1, 0}, 5, false, 0, {}, {}},
};

TEST_P(UnitBoxCast, FirstContactPointNormalAndCentroid) {
    const CastCase& c = GetParam();
    auto* box = Box("box", {0, 0});
    w.Begin();
    const RaycastHit2D hit = c.radius > 0 ? physics().CircleCast(c.origin, c.radius, c.direction, c.distance)
                                          : physics().Raycast(c.origin, c.direction, c.distance);
    ASSERT_EQ(static_cast<bool>(hit), c.hit);
    if (!c.hit) {
        EXPECT_EQ(hit.collider, nullptr);
        return;
    }
    EXPECT_EQ(hit.collider, box);
    EXPECT_NEAR(hit.distance, c.expectDistance, kTol);
    EXPECT_NEAR(hit.fraction, c.expectDistance / c.distance, kTol);
    EXPECT_VEC2_NEAR(hit.normal, c.normal.x, c.normal.y, kTol);
    EXPECT_VEC2_NEAR(hit.point, c.point.x, c.point.y, kTol);
    const Vector2 u = Normalize(c.direction);
    const Vector2 centroid = c.origin + u * c.expectDistance;
    EXPECT_VEC2_NEAR(hit.centroid, centroid.x, centroid.y, kTol);
    // The circle at the centroid touches the surface at the point, along the normal.
    EXPECT_NEAR(hit.normal.Magnitude(), 1, 1e-6f);
    const Vector2 rebuilt = hit.point + hit.normal * c.radius;
    EXPECT_VEC2_NEAR(hit.centroid, rebuilt.x, rebuilt.y, kTol);
}

INSTANTIATE_TEST_SUITE_P(Physics, UnitBoxCast, ::testing::ValuesIn(kUnitBoxCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

// --- casts that start in contact --------------------------------------------------------------------

struct StartCase {
    const char* name;
    Vector2 origin;
    float radius;
    Vector2 direction;
    bool reported;
    Vector2 normal;
    Vector2 point;
};

class StartInContact : public PhysicsTest, public ::testing::WithParamInterface<StartCase> {};

const StartCase kStartCases[] = {
    // Overlapping an edge with the centre outside: the normal runs from the closest point to the centre.
    {"OverlapsTopEdgeMovingIn", {0.2f, 0.55f}, 0.1f, {0, -1}, true, {0, 1}, {0.2f, 0.5f}},
    {"OverlapsTopEdgeMovingInSlanted", {0.2f, 0.55f}, 0.1f, {1, -1}, true, {0, 1}, {0.2f, 0.5f}},
    {"OverlapsTopEdgeMovingOut", {0.2f, 0.55f}, 0.1f, {0, 1}, false, {}, {}},
    {"OverlapsTopEdgeSliding", {0.2f, 0.55f}, 0.1f, {1, 0}, false, {}, {}},
    {"TouchesTopEdgeMovingIn", {0.2f, 0.6f}, 0.1f, {0, -1}, true, {0, 1}, {0.2f, 0.5f}},
    {"TouchesTopEdgeSliding", {0.2f, 0.6f}, 0.1f, {-1, 0}, false, {}, {}},
    {"OverlapsCornerMovingIn", {0.55f, 0.55f}, 0.1f, {-1, 0}, true, {kSqrtHalf, kSqrtHalf}, {0.5f, 0.5f}},
    {"OverlapsCornerMovingOut", {0.55f, 0.55f}, 0.1f, {1, 0.2f}, false, {}, {}},
    // Centre inside: out through the face it is least deep behind.
    {"CentreInsideNearRightMovingIn", {0.4f, 0.1f}, 0.1f, {-1, 0}, true, {1, 0}, {0.5f, 0.1f}},
    {"CentreInsideNearRightMovingOut", {0.4f, 0.1f}, 0.1f, {1, 0}, false, {}, {}},
    {"CentreInsideNearBottomMovingIn", {-0.1f, -0.45f}, 0.08f, {0.3f, 1}, true, {0, -1}, {-0.1f, -0.5f}},
    {"CentreInsideNearBottomMovingOut", {-0.1f, -0.45f}, 0.08f, {0.3f, -1}, false, {}, {}},
    {"RayInsideMovingIn", {0.4f, 0.1f}, 0, {-1, 0}, true, {1, 0}, {0.5f, 0.1f}},
    {"RayInsideMovingOut", {0.4f, 0.1f}, 0, {1, 0}, false, {}, {}},
    {"RayOnFaceMovingIn", {0.5f, 0.1f}, 0, {-1, 0}, true, {1, 0}, {0.5f, 0.1f}},
    // A zero direction reports what the circle touches, whatever the normal.
    {"ZeroDirectionOverlapping", {0.4f, 0.1f}, 0.1f, {0, 0}, true, {1, 0}, {0.5f, 0.1f}},
    {"ZeroDirectionApart", {0.2f, 0.7f}, 0.1f, {0, 0}, false, {}, {}},
};

TEST_P(StartInContact, ReportedAtZeroUnlessMovingOut) {
    const StartCase& c = GetParam();
    auto* box = Box("box", {0, 0});
    w.Begin();
    const RaycastHit2D hit = physics().CircleCast(c.origin, c.radius, c.direction, 1);
    ASSERT_EQ(static_cast<bool>(hit), c.reported);
    if (!c.reported)
        return;
    EXPECT_EQ(hit.collider, box);
    EXPECT_EQ(hit.distance, 0);
    EXPECT_EQ(hit.fraction, 0);
    EXPECT_VEC2_NEAR(hit.centroid, c.origin.x, c.origin.y, 0);
    EXPECT_VEC2_NEAR(hit.normal, c.normal.x, c.normal.y, kTol);
    EXPECT_VEC2_NEAR(hit.point, c.point.x, c.point.y, kTol);
}

INSTANTIATE_TEST_SUITE_P(Physics, StartInContact, ::testing::ValuesIn(kStartCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(PhysicsTest, CastMovingOutOfOneColliderFindsTheNext) {
    Box("left", {0, 0});
    auto* right = Box("right", {3, 0});
    w.Begin();
    const RaycastHit2D hit = physics().CircleCast({0.4f, 0}, 0.1f, {1, 0}, 5);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, right);
    EXPECT_NEAR(hit.distance, 2.5f - 0.1f - 0.4f, kTol);
    EXPECT_VEC2_NEAR(hit.normal, -1, 0, kTol);
}

TEST_F(PhysicsTest, CircleColliderCastsFromOutsideAndInside) {
    auto* circle = Circle("c", {0, 0}, 0.5f);
    w.Begin();
    // From outside, diagonally: the centres are 0.5 + 0.1 apart at contact.
    RaycastHit2D hit = physics().CircleCast({2, 2}, 0.1f, {-1, -1}, 5);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, circle);
    EXPECT_NEAR(hit.distance, std::sqrt(8.f) - 0.6f, kTol);
    EXPECT_VEC2_NEAR(hit.normal, kSqrtHalf, kSqrtHalf, kTol);
    EXPECT_VEC2_NEAR(hit.point, 0.5f * kSqrtHalf, 0.5f * kSqrtHalf, kTol);
    EXPECT_VEC2_NEAR(hit.centroid, 0.6f * kSqrtHalf, 0.6f * kSqrtHalf, kTol);

    // Centre inside, moving towards the middle: pushed out along the line from the middle to the centre.
    hit = physics().CircleCast({0, -0.3f}, 0.1f, {0, 1}, 1);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.distance, 0);
    EXPECT_VEC2_NEAR(hit.normal, 0, -1, kTol);
    EXPECT_VEC2_NEAR(hit.point, 0, -0.5f, kTol);
    // The same centre moving outwards is not reported.
    EXPECT_FALSE(physics().CircleCast({0, -0.3f}, 0.1f, {0.2f, -1}, 1));

    // A ray from outside stops on the circle.
    hit = physics().Raycast({-3, 0}, {1, 0}, 5);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.distance, 2.5f, kTol);
    EXPECT_VEC2_NEAR(hit.point, -0.5f, 0, kTol);
    EXPECT_VEC2_NEAR(hit.centroid, -0.5f, 0, kTol);
    EXPECT_VEC2_NEAR(hit.normal, -1, 0, kTol);
}

TEST_F(PhysicsTest, FirstOfSeveralHitsWinsAndTiesGoToTheFirstMade) {
    auto* far = Box("far", {0, 6});
    auto* near = Box("near", {0, 2});
    auto* middle = Box("middle", {0.3f, 4});
    w.Begin();
    RaycastHit2D hit = physics().CircleCast({0, -2}, 0.1f, {0, 1}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, near);
    EXPECT_NEAR(hit.distance, 3.4f, kTol);

    // With the nearest one hidden the next one along the path is found.
    near->gameObject().SetActive(false);
    hit = physics().CircleCast({0, -2}, 0.1f, {0, 1}, 20);
    EXPECT_EQ(hit.collider, middle);
    middle->enabled = false;
    EXPECT_EQ(physics().CircleCast({0, -2}, 0.1f, {0, 1}, 20).collider, far);

    // Two boxes with the same face at the same distance: the one made first.
    auto* twinA = Box("twinA", {5, 2});
    Box("twinB", {5, 2});
    EXPECT_EQ(physics().CircleCast({5, -2}, 0.1f, {0, 1}, 20).collider, twinA);
    // The same for two boxes the cast starts in.
    EXPECT_EQ(physics().CircleCast({5, 2}, 0.1f, {0, 0}, 0).collider, twinA);
}

TEST_F(PhysicsTest, LayerMaskSelectsByTheObjectsLayer) {
    auto* front = Box("front", {0, 2});
    auto* back = Box("back", {0, 4});
    front->gameObject().SetLayer(3);
    back->gameObject().SetLayer(31);
    w.Begin();
    EXPECT_EQ(physics().Raycast({0, 0}, {0, 1}, 10).collider, front);
    EXPECT_EQ(physics().Raycast({0, 0}, {0, 1}, 10, 1u << 3).collider, front);
    EXPECT_EQ(physics().Raycast({0, 0}, {0, 1}, 10, ~(1u << 3)).collider, back);
    EXPECT_EQ(physics().Raycast({0, 0}, {0, 1}, 10, 1u << 31).collider, back);
    EXPECT_FALSE(physics().Raycast({0, 0}, {0, 1}, 10, 1u << 0));
    EXPECT_FALSE(physics().CircleCast({0, 0}, 0.2f, {0, 1}, 10, 0));
}

TEST_F(PhysicsTest, LayerChangesAfterJoiningAndTiesAcrossLayersKeepTheOrderOfMaking) {
    // Two boxes at the same place, the first made on a higher layer than the second: a tie still goes to
    // the first made, whichever layers the mask takes them from.
    auto* first = Box("first", {0, 2});
    auto* second = Box("second", {0, 2});
    first->gameObject().SetLayer(20);
    second->gameObject().SetLayer(4);
    w.Begin();
    const std::uint32_t both = (1u << 20) | (1u << 4);
    EXPECT_EQ(physics().Raycast({0, 0}, {0, 1}, 10, both).collider, first);
    EXPECT_EQ(physics().CircleCast({0, 2}, 0.1f, {0, 0}, 0, both).collider, first);
    EXPECT_EQ(physics().OverlapPoint({0, 2}, both), first);
    EXPECT_EQ(physics().OverlapCircle({0, 2}, 0.1f, both), first);

    // Moved to another layer after joining, a collider is found by that layer's mask and no longer by its old
    // one; moved back, it takes its old place in the order again.
    first->gameObject().SetLayer(7);
    EXPECT_EQ(physics().Raycast({0, 0}, {0, 1}, 10, 1u << 20).collider, nullptr);
    EXPECT_EQ(physics().Raycast({0, 0}, {0, 1}, 10, both).collider, second);
    EXPECT_EQ(physics().Raycast({0, 0}, {0, 1}, 10, 1u << 7).collider, first);
    second->gameObject().SetLayer(7);
    EXPECT_EQ(physics().Raycast({0, 0}, {0, 1}, 10, 1u << 7).collider, first);
    first->gameObject().SetLayer(20);
    first->gameObject().SetLayer(7);
    EXPECT_EQ(physics().Raycast({0, 0}, {0, 1}, 10, 1u << 7).collider, first);

    // A copy of a template made on a layer is found on it; destroyed, it is gone from it.
    GameObject* tmpl = w.CreateTemplate("tmpl");
    tmpl->SetLayer(12);
    tmpl->AddComponent<BoxCollider2D>()->size = {1, 1};
    GameObject* copy = w.Instantiate(*tmpl);
    copy->localPosition = {3, 2, 0};
    EXPECT_EQ(physics().Raycast({3, 0}, {0, 1}, 10, 1u << 12).collider, copy->GetComponent<BoxCollider2D>());
    w.Destroy(copy);
    EXPECT_FALSE(physics().Raycast({3, 0}, {0, 1}, 10, 1u << 12));
}

TEST_F(PhysicsTest, TriggersAreSeenByCasts) {
    auto* pickup = Circle("pickup", {0, 2}, 0.2f, true);
    w.Begin();
    const RaycastHit2D hit = physics().CircleCast({0, 0}, 0.08f, {0, 1}, 5);
    EXPECT_EQ(hit.collider, pickup);
    EXPECT_NEAR(hit.distance, 2 - 0.28f, kTol);
}

// A filter makes a cast look past the colliders it refuses, even one the circle already stands in, and
// report what lies behind them.
TEST_F(PhysicsTest, AFilteredCastLooksPastWhatItRefuses) {
    auto* floor = Box("floor", {0, 0}, {4, 1});
    floor->isTrigger = true;
    auto* wall = Box("wall", {1.5f, 0.7f}, {0.2f, 2});
    w.Begin();
    auto noTriggers = [](const Collider2D& c) { return !c.isTrigger; };
    // Standing in the trigger floor and moving a little down towards the wall: unfiltered, the floor hides
    // the wall.
    const Vector2 along{1, -0.05f};
    const RaycastHit2D plain = physics().CircleCast({0.5f, 0.45f}, 0.08f, along, 2);
    EXPECT_EQ(plain.collider, floor);
    const RaycastHit2D past = physics().CircleCast({0.5f, 0.45f}, 0.08f, along, 2, kAllLayers, noTriggers);
    ASSERT_TRUE(past);
    EXPECT_EQ(past.collider, wall);
    EXPECT_NEAR(past.distance, (1.4f - 0.08f - 0.5f) * along.Magnitude(), kTol);
    // A filter that refuses everything finds nothing.
    EXPECT_FALSE(physics().CircleCast({0.5f, 0.45f}, 0.08f, along, 2, kAllLayers,
                                      [](const Collider2D&) { return false; }));
}

TEST_F(PhysicsTest, RotatedBox) {
    // A unit box turned by 45 degrees stands on its corners.
    auto* box = Box("diamond", {0, 0}, {1, 1}, 45);
    w.Begin();
    const float top = kSqrtHalf; // the corner's height
    RaycastHit2D hit = physics().CircleCast({0, 3}, 0.1f, {0, -1}, 5);
    ASSERT_EQ(hit.collider, box);
    EXPECT_NEAR(hit.distance, 3 - top - 0.1f, kTol);
    EXPECT_VEC2_NEAR(hit.normal, 0, 1, kTol);
    EXPECT_VEC2_NEAR(hit.point, 0, top, kTol);

    // A face: the upper-right one faces (1, 1).
    hit = physics().CircleCast({2, 2}, 0.1f, {-1, -1}, 5);
    ASSERT_EQ(hit.collider, box);
    EXPECT_NEAR(hit.distance, std::sqrt(8.f) - 0.6f, kTol);
    EXPECT_VEC2_NEAR(hit.normal, kSqrtHalf, kSqrtHalf, kTol);

    // A ray straight at a face, not through a corner.
    hit = physics().Raycast({1, 0.2f}, {-1, 0}, 5);
    ASSERT_EQ(hit.collider, box);
    EXPECT_NEAR(hit.point.x, top - 0.2f, kTol);
    EXPECT_VEC2_NEAR(hit.normal, kSqrtHalf, kSqrtHalf, kTol);
}

TEST_F(PhysicsTest, ScaledAndOffsetBoxAndParentPlacement) {
    auto* box = Box("wide", {0, 0});
    box->gameObject().localScale = {2, 0.5f, 1};
    box->offset = {0.25f, 0}; // scaled too: the box's centre is at x = 0.5
    w.Begin();
    Rect b = box->Bounds();
    EXPECT_NEAR(b.x, -0.5f, kTol);
    EXPECT_NEAR(b.width, 2, kTol);
    EXPECT_NEAR(b.y, -0.25f, kTol);
    EXPECT_NEAR(b.height, 0.5f, kTol);
    EXPECT_NEAR(physics().Raycast({1.4f, 3}, {0, -1}, 5).distance, 2.75f, kTol);
    EXPECT_FALSE(physics().Raycast({1.6f, 3}, {0, -1}, 5));

    // Under a turned, moved parent: the world shape follows the whole chain.
    GameObject* parent = w.CreateObject("parent");
    parent->localPosition = {10, 0, 0};
    parent->localRotation = 90;
    auto* child = w.CreateObject("child", parent)->AddComponent<BoxCollider2D>();
    child->size = {2, 0.2f}; // lies along the parent's x axis, which points up
    child->gameObject().localPosition = {1, 0, 0};
    RaycastHit2D hit = physics().Raycast({12, 1}, {-1, 0}, 5);
    ASSERT_EQ(hit.collider, child);
    EXPECT_NEAR(hit.point.x, 10.1f, kTol);
    EXPECT_VEC2_NEAR(hit.normal, 1, 0, kTol);
    EXPECT_FALSE(physics().Raycast({12, 2.1f}, {-1, 0}, 5));
    EXPECT_EQ(physics().Raycast({12, 1.9f}, {-1, 0}, 5).collider, child);
}

TEST_F(PhysicsTest, ShapeFollowsChangesAfterACast) {
    auto* box = Box("box", {0, 2});
    GameObject* parent = w.CreateObject("parent");
    auto* child = w.CreateObject("child", parent)->AddComponent<BoxCollider2D>();
    child->gameObject().localPosition = {5, 2, 0};
    w.Begin();
    EXPECT_NEAR(physics().Raycast({0, 0}, {0, 1}, 10).distance, 1.5f, kTol);
    box->gameObject().localPosition = {0, 3, 0};
    EXPECT_NEAR(physics().Raycast({0, 0}, {0, 1}, 10).distance, 2.5f, kTol);
    box->size = {1, 3};
    EXPECT_NEAR(physics().Raycast({0, 0}, {0, 1}, 10).distance, 1.5f, kTol);
    box->offset = {0, 1};
    EXPECT_NEAR(physics().Raycast({0, 0}, {0, 1}, 10).distance, 2.5f, kTol);
    box->gameObject().localScale = {1, 0.5f, 1};
    EXPECT_NEAR(physics().Raycast({0, 0}, {0, 1}, 10).distance, 2.75f, kTol);

    // Moving only the parent moves the child's shape.
    EXPECT_NEAR(physics().Raycast({5, 0}, {0, 1}, 10).distance, 1.5f, kTol);
    parent->localPosition = {0, -1, 0};
    EXPECT_NEAR(physics().Raycast({5, 0}, {0, 1}, 10).distance, 0.5f, kTol);
    child->gameObject().SetParent(nullptr);
    parent->localPosition = {0, 5, 0};
    EXPECT_NEAR(physics().Raycast({5, 0}, {0, 1}, 10).distance, 0.5f, kTol);
}

// --- the broad phase: every write between two queries is seen by the second ------------------------------

// A cast's whole answer, compared bit for bit (a NaN equals itself).
bool SameHit(const RaycastHit2D& a, const RaycastHit2D& b) {
    auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    auto sameV = [&](Vector2 x, Vector2 y) { return same(x.x, y.x) && same(x.y, y.y); };
    return a.collider == b.collider && sameV(a.point, b.point) && sameV(a.normal, b.normal) &&
           sameV(a.centroid, b.centroid) && same(a.distance, b.distance) && same(a.fraction, b.fraction);
}

// A ray up from the origin meets a unit box at (0, 2) held by a parent at the origin, behind it a box at
// (0, 6); a change made between two rays must be seen by the second, as a look at every collider sees it.
struct BroadPhaseCase {
    const char* name;
    std::function<void(World&, GameObject& holder, BoxCollider2D& near)> change;
    const char* hit;  // the name of the object the second ray meets, or "" for none
    float distance;
};

void PrintTo(const BroadPhaseCase& c, std::ostream* os) {
    *os << c.name;
}

class StaleBroadPhase : public PhysicsTest, public ::testing::WithParamInterface<BroadPhaseCase> {};

const BroadPhaseCase kBroadPhaseCases[] = {
    {"moved", [](World&, GameObject&, BoxCollider2D& b) { b.gameObject().localPosition = {5, 2, 0}; }, "far",
     5.5f},
    {"moved a little", [](World&, GameObject&, BoxCollider2D& b) { b.gameObject().localPosition = {0, 2.05f, 0}; },
     "near", 1.55f},
    {"parent moved", [](World&, GameObject& h, BoxCollider2D&) { h.localPosition = {0, 1, 0}; }, "near", 2.5f},
    {"parent moved aside", [](World&, GameObject& h, BoxCollider2D&) { h.localPosition = {3, 0, 0}; }, "far",
     5.5f},
    {"parent turned", [](World&, GameObject& h, BoxCollider2D&) { h.localRotation = 90; }, "far", 5.5f},
    {"parent scaled", [](World&, GameObject& h, BoxCollider2D&) { h.localScale = {1, 0.5f, 1}; }, "near",
     0.75f},
    {"resized", [](World&, GameObject&, BoxCollider2D& b) { b.size = {1, 3}; }, "near", 0.5f},
    {"offset", [](World&, GameObject&, BoxCollider2D& b) { b.offset = {0, 1}; }, "near", 2.5f},
    {"turned", [](World&, GameObject&, BoxCollider2D& b) { b.gameObject().localRotation = 45; }, "near",
     2 - std::sqrt(0.5f)},
    {"scaled", [](World&, GameObject&, BoxCollider2D& b) { b.gameObject().localScale *= 2; }, "near", 1.f},
    {"disabled", [](World&, GameObject&, BoxCollider2D& b) { b.enabled = false; }, "far", 5.5f},
    {"hidden", [](World&, GameObject&, BoxCollider2D& b) { b.gameObject().SetActive(false); }, "far", 5.5f},
    {"parent hidden", [](World&, GameObject& h, BoxCollider2D&) { h.SetActive(false); }, "far", 5.5f},
    {"re-layered out of the mask", [](World&, GameObject&, BoxCollider2D& b) { b.gameObject().SetLayer(3); },
     "far", 5.5f},
    {"re-layered within the mask", [](World&, GameObject&, BoxCollider2D& b) { b.gameObject().SetLayer(7); },
     "near", 1.5f},
    {"destroyed", [](World& w, GameObject&, BoxCollider2D& b) { w.Destroy(&b.gameObject()); }, "far", 5.5f},
    {"collider destroyed", [](World& w, GameObject&, BoxCollider2D& b) { w.Destroy(&b); }, "far", 5.5f},
    {"created nearer",
     [](World& w, GameObject&, BoxCollider2D&) {
         GameObject* o = w.CreateObject("new");
         o->localPosition = {0, 1, 0};
         o->AddComponent<BoxCollider2D>();
     },
     "new", 0.5f},
    {"re-parented, placement kept local",
     [](World& w, GameObject&, BoxCollider2D& b) {
         GameObject* other = w.CreateObject("other");
         other->localPosition = {0, -1, 0};
         b.gameObject().SetParent(other, false);
     },
     "near", 0.5f},
    {"moved under a parent without colliders, which then moves",
     [](World& w, GameObject&, BoxCollider2D& b) {
         GameObject* empty = w.CreateObject("empty");
         empty->localPosition = {5, 0, 0}; // heard by nobody: no collider below it yet
         b.gameObject().SetParent(empty, false);
         EXPECT_EQ(w.physics().Raycast({5, 0}, {0, 1}, 10).collider, &b); // filed at (5, 2)
         empty->localPosition = {0, -1, 0};
     },
     "near", 0.5f},
    {"taken from under its parent, which then moves",
     [](World&, GameObject& h, BoxCollider2D& b) {
         b.gameObject().SetParent(nullptr, false);
         h.localPosition = {0, 3, 0};
     },
     "near", 1.5f},
    {"moved out and back", [](World&, GameObject&, BoxCollider2D& b) {
         b.gameObject().localPosition = {9, 9, 0};
         b.gameObject().localPosition = {0, 2, 0};
     },
     "near", 1.5f},
};

TEST_P(StaleBroadPhase, TheNextQuerySeesTheChange) {
    const BroadPhaseCase& c = GetParam();
    GameObject* holder = w.CreateObject("holder");
    auto* near = w.CreateObject("near", holder)->AddComponent<BoxCollider2D>();
    near->gameObject().localPosition = {0, 2, 0};
    Box("far", {0, 6});
    w.Begin();
    const std::uint32_t mask = ~(1u << 3);
    const RaycastHit2D first = physics().Raycast({0, 0}, {0, 1}, 10, mask);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.collider, near);
    c.change(w, *holder, *near);
    const RaycastHit2D hit = physics().Raycast({0, 0}, {0, 1}, 10, mask);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->gameObject().name, c.hit);
    EXPECT_NEAR(hit.distance, c.distance, kTol);
    EXPECT_EQ(physics().OverlapPoint(hit.point - hit.normal * 1e-3f, mask), hit.collider);
    physics().useBroadPhase = false;
    EXPECT_TRUE(SameHit(physics().Raycast({0, 0}, {0, 1}, 10, mask), hit));
}

INSTANTIATE_TEST_SUITE_P(BetweenTwoCasts, StaleBroadPhase, ::testing::ValuesIn(kBroadPhaseCases),
                         [](const auto& param) {
                             std::string n = param.param.name;
                             std::replace_if(n.begin(), n.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                             return n;
                         });

// Changes an object of a random scene the way `pick` (0 to 14, 10 excepted) says: moves it a little or far,
// turns or scales it, changes its collider's shape, offset, enabled or trigger flag, hides or shows it,
// changes its layer, destroys it (sometimes), puts it under `other()` or at the root, sends it where no bounds
// are finite, or moves its parent. `layers` are the four layers the scene uses.
void ChangeAtRandom(World& w, Random& random, GameObject& o, int pick, const int (&layers)[4],
                    const std::function<GameObject*()>& other) {
    auto range = [&](float a, float b) { return random.Range(a, b); };
    Collider2D* c = o.GetComponent<Collider2D>();
    switch (pick) {
    case 0:
        o.localPosition += Vector3{range(-0.05f, 0.05f), range(-0.05f, 0.05f), 0};
        break;
    case 1:
        o.localPosition = {range(-4, 4), range(-4, 4), 0};
        break;
    case 2:
        o.localRotation += range(-30, 30);
        break;
    case 3:
        o.localScale = {range(-2, 2), range(-2, 2), 1};
        break;
    case 4:
        if (auto* b = dynamic_cast<BoxCollider2D*>(c))
            b->size = {range(0, 2), range(0, 2)};
        else if (auto* r = dynamic_cast<CircleCollider2D*>(c))
            r->radius = range(0, 0.8f);
        else if (auto* p = dynamic_cast<PolygonCollider2D*>(c))
            p->points = {{range(-1, 0), -0.5f}, {range(0, 1), -0.5f}, {0, range(0, 1)}};
        break;
    case 5:
        c->offset = {range(-0.5f, 0.5f), range(-0.5f, 0.5f)};
        break;
    case 6:
        c->enabled = !c->enabled;
        break;
    case 7:
        o.SetActive(!o.activeSelf());
        break;
    case 8:
        o.SetLayer(layers[random.Range(0, 3)]);
        break;
    case 9:
        if (random.Value() < 0.3f)
            w.Destroy(&o);
        break;
    case 11: {
        GameObject* to = other();
        if (to != &o)
            o.SetParent(random.Value() < 0.2f ? nullptr : to, random.Value() < 0.5f);
        break;
    }
    case 12:
        // Far away, or where no bounds are finite.
        o.localPosition = random.Value() < 0.5f ? Vector3{1e30f, -1e30f, 0}
                                                : Vector3{std::numeric_limits<float>::infinity(), 0, 0};
        break;
    case 13:
        c->isTrigger = !c->isTrigger;
        break;
    default:
        if (GameObject* p = o.parent())
            p->localPosition += Vector3{range(-0.3f, 0.3f), range(-0.3f, 0.3f), 0};
        break;
    }
}

// Random scenes changed in every way between queries: each query's answer with the broad phase is the answer
// of a look at every collider of its mask, bit for bit.
TEST_F(PhysicsTest, BroadPhaseAnswersAsALookAtEveryColliderWhileEverythingChanges) {
    Random random(2026);
    auto range = [&](float a, float b) { return random.Range(a, b); };
    const int layers[] = {0, 2, 5, 8};
    // Every object made, as its life block (null once freed).
    std::vector<std::shared_ptr<LifeBlock>> made;
    auto liveObject = [&]() -> GameObject* {
        GameObject* o = made[static_cast<std::size_t>(random.Range(0, static_cast<int>(made.size()) - 1))]->object;
        return o && !o->destroyed() ? o : nullptr;
    };
    auto make = [&] {
        // A root, or a child of a live object (chains deeper than the shapes' cache holds come out too).
        GameObject* parent = !made.empty() && random.Value() < 0.4f ? liveObject() : nullptr;
        GameObject* o = w.CreateObject("o" + std::to_string(made.size()), parent);
        o->localPosition = {range(-4, 4), range(-4, 4), 0};
        o->localRotation = random.Value() < 0.5f ? 0.f : range(-180, 180);
        o->SetLayer(layers[random.Range(0, 3)]);
        const int kind = random.Range(0, 2);
        Collider2D* c = nullptr;
        if (kind == 0) {
            auto* b = o->AddComponent<BoxCollider2D>();
            b->size = {range(0.05f, 2), range(0.05f, 2)};
            c = b;
        } else if (kind == 1) {
            auto* b = o->AddComponent<CircleCollider2D>();
            b->radius = range(0.02f, 0.8f);
            c = b;
        } else {
            auto* b = o->AddComponent<PolygonCollider2D>();
            b->points = {{-0.5f, -0.3f}, {0.6f, -0.4f}, {range(-0.2f, 0.2f), range(0.3f, 0.9f)}};
            c = b;
        }
        c->isTrigger = random.Value() < 0.3f;
        made.push_back(o->life());
    };
    for (int i = 0; i < 70; ++i)
        make();
    w.Begin();

    const CastFilter noTriggers = [](const Collider2D& c) { return !c.isTrigger; };
    int hits = 0, overlaps = 0;
    for (int round = 0; round < 400; ++round) {
        for (int k = random.Range(0, 6); k > 0; --k) {
            GameObject* o = liveObject();
            if (!o)
                continue;
            const int pick = random.Range(0, 15);
            if (pick == 10)
                make();
            else
                ChangeAtRandom(w, random, *o, pick, layers, liveObject);
        }
        if (round % 25 == 0)
            w.Step(0.02f); // frees what was destroyed, queued moves included
        for (int q = 0; q < 12; ++q) {
            std::uint32_t mask = kAllLayers;
            const float roll = random.Value();
            if (roll < 0.3f)
                mask = ~(1u << 8);
            else if (roll < 0.5f)
                mask = (1u << 2) | (1u << 5);
            else if (roll < 0.6f)
                mask = 1u << static_cast<unsigned>(layers[random.Range(0, 3)]);
            const Vector2 at{range(-5, 5), range(-5, 5)};
            const float a = range(0, 6.2831853f);
            const Vector2 dir = random.Value() < 0.05f ? Vector2{} : Vector2{std::cos(a), std::sin(a)};
            const float radius = random.Value() < 0.3f ? 0.f : range(0, 0.4f);
            const float distance = random.Value() < 0.05f ? std::numeric_limits<float>::infinity() : range(0, 6);
            const CastFilter filter = random.Value() < 0.3f ? noTriggers : nullptr;
            const float probe = range(0, 0.5f);
            physics().useBroadPhase = true;
            const RaycastHit2D cast = physics().CircleCast(at, radius, dir, distance, mask, filter);
            const RaycastHit2D ray = physics().Raycast(at, dir, distance, mask);
            Collider2D* point = physics().OverlapPoint(at, mask);
            Collider2D* circle = physics().OverlapCircle(at, probe, mask);
            physics().useBroadPhase = false;
            ASSERT_TRUE(SameHit(cast, physics().CircleCast(at, radius, dir, distance, mask, filter)))
                << "round " << round << " query " << q;
            ASSERT_TRUE(SameHit(ray, physics().Raycast(at, dir, distance, mask))) << "round " << round;
            ASSERT_EQ(point, physics().OverlapPoint(at, mask)) << "round " << round;
            ASSERT_EQ(circle, physics().OverlapCircle(at, probe, mask)) << "round " << round;
            hits += (cast ? 1 : 0) + (ray ? 1 : 0);
            overlaps += (point ? 1 : 0) + (circle ? 1 : 0);
        }
    }
    // The scenes were busy enough for the comparison to mean something.
    EXPECT_GT(hits, 1000);
    EXPECT_GT(overlaps, 300);
}

TEST_F(PhysicsTest, ShapeFollowsDeepChainsAndPolygonPoints) {
    // Chains of three and of six objects (the longer one is deeper than the shape cache keeps).
    for (int depth : {3, 6}) {
        World world;
        GameObject* root = world.CreateObject("root");
        GameObject* o = root;
        for (int i = 1; i < depth; ++i)
            o = world.CreateObject("level" + std::to_string(i), o);
        auto* box = o->AddComponent<BoxCollider2D>();
        o->localPosition = {0, 2, 0};
        world.Begin();
        EXPECT_NEAR(world.physics().Raycast({0, 0}, {0, 1}, 10).distance, 1.5f, kTol) << depth;
        root->localPosition = {0, 1, 0};
        EXPECT_NEAR(world.physics().Raycast({0, 0}, {0, 1}, 10).distance, 2.5f, kTol) << depth;
        o->parent()->localScale = {1, 2, 1}; // the box's own offset from its parent doubles too
        EXPECT_NEAR(world.physics().Raycast({0, 0}, {0, 1}, 10).distance, 4, kTol) << depth;
        EXPECT_EQ(world.physics().Raycast({0, 0}, {0, 1}, 10).collider, box);
    }

    auto* p = w.CreateObject("poly")->AddComponent<PolygonCollider2D>();
    p->points = {{-1, 1}, {1, 1}, {0, 2}};
    w.Begin();
    EXPECT_NEAR(physics().Raycast({0, 0}, {0, 1}, 10).distance, 1, kTol);
    p->points = {{-1, 0.5f}, {1, 0.5f}, {0, 2}};
    EXPECT_NEAR(physics().Raycast({0, 0}, {0, 1}, 10).distance, 0.5f, kTol);
    p->points = {{-1, 0.5f}, {0, 0.25f}, {1, 0.5f}, {0, 2}}; // a fourth corner below
    EXPECT_NEAR(physics().Raycast({0, 0}, {0, 1}, 10).distance, 0.25f, kTol);
    p->points = {{-1, 0.5f}, {0, 0.25f}}; // no area left: takes part in nothing
    EXPECT_FALSE(physics().Raycast({0, 0}, {0, 1}, 10));
    EXPECT_FALSE(RaycastHit2D{});
}

TEST_F(PhysicsTest, CircleRadiusScalesByTheLargerScale) {
    auto* c = Circle("c", {0, 0}, 0.5f);
    c->gameObject().localScale = {1, -3, 1};
    c->offset = {0, 0.1f}; // scaled to -0.3
    w.Begin();
    EXPECT_NEAR(physics().Raycast({5, -0.3f}, {-1, 0}, 10).distance, 3.5f, kTol);
    const Rect b = c->Bounds();
    EXPECT_NEAR(b.width, 3, kTol);
    EXPECT_NEAR(b.center().y, -0.3f, kTol);
}

TEST_F(PhysicsTest, PolygonInEitherWindingAndMirrored) {
    // The same triangle twice, once clockwise: both are hit on the long face.
    for (bool clockwise : {false, true}) {
        World world;
        auto* p = world.CreateObject("tri")->AddComponent<PolygonCollider2D>();
        p->points = {{-1, 0}, {1, 0}, {0, 1}};
        if (clockwise)
            p->points = {{-1, 0}, {0, 1}, {1, 0}};
        world.Begin();
        RaycastHit2D hit = world.physics().CircleCast({0, -2}, 0.1f, {0, 1}, 5);
        ASSERT_EQ(hit.collider, p) << clockwise;
        EXPECT_NEAR(hit.distance, 1.9f, kTol);
        EXPECT_VEC2_NEAR(hit.normal, 0, -1, kTol);
        // Centre inside, near the bottom face: moving up it is pushed out through that face; moving down it
        // is on its way out and nothing is reported.
        hit = world.physics().CircleCast({0, 0.05f}, 0.1f, {0, 1}, 5);
        ASSERT_EQ(hit.collider, p);
        EXPECT_VEC2_NEAR(hit.normal, 0, -1, kTol);
        EXPECT_VEC2_NEAR(hit.point, 0, 0, kTol);
        EXPECT_FALSE(world.physics().CircleCast({0, 0.05f}, 0.1f, {0, -1}, 5));
        // A negative scale mirrors the shape: the triangle now points down.
        p->gameObject().localScale = {1, -1, 1};
        hit = world.physics().Raycast({0, -3}, {0, 1}, 5);
        ASSERT_EQ(hit.collider, p);
        EXPECT_NEAR(hit.point.y, -1, kTol);
    }
}

TEST_F(PhysicsTest, HiddenDisabledDestroyedAndTemplateCollidersAreIgnored) {
    auto* hidden = Box("hidden", {0, 2});
    auto* disabled = Box("disabled", {2, 2});
    auto* destroyed = Box("destroyed", {4, 2});
    auto* childOfHidden =
        w.CreateObject("child", w.CreateObject("hiddenParent"))->AddComponent<BoxCollider2D>();
    childOfHidden->gameObject().SetPosition({6, 2, 0});
    GameObject* tmpl = w.CreateTemplate("template");
    tmpl->localPosition = {8, 2, 0};
    tmpl->AddComponent<BoxCollider2D>();
    w.Begin();
    for (float x : {0.f, 2.f, 4.f, 6.f})
        ASSERT_TRUE(physics().Raycast({x, 0}, {0, 1}, 5)) << x;
    EXPECT_FALSE(physics().Raycast({8, 0}, {0, 1}, 5)) << "a template takes part in nothing";

    hidden->gameObject().SetActive(false);
    disabled->enabled = false;
    w.Destroy(&destroyed->gameObject()); // gone at once, though freed only at the end of the frame
    childOfHidden->gameObject().parent()->SetActive(false);
    for (float x : {0.f, 2.f, 4.f, 6.f, 8.f}) {
        EXPECT_FALSE(physics().Raycast({x, 0}, {0, 1}, 5)) << x;
        EXPECT_FALSE(physics().CircleCast({x, 2}, 0.1f, {0, 0}, 0)) << x;
        EXPECT_EQ(physics().OverlapPoint({x, 2}), nullptr) << x;
        EXPECT_EQ(physics().OverlapCircle({x, 2}, 0.1f), nullptr) << x;
    }
    w.Step(0.02f);
    EXPECT_FALSE(physics().Raycast({4, 0}, {0, 1}, 5));

    // Shown and enabled again, they are found again; a copy of the template is shown and found.
    hidden->gameObject().SetActive(true);
    disabled->enabled = true;
    w.Instantiate(*tmpl);
    EXPECT_EQ(physics().Raycast({0, 0}, {0, 1}, 5).collider, hidden);
    EXPECT_EQ(physics().Raycast({2, 0}, {0, 1}, 5).collider, disabled);
    RaycastHit2D copy = physics().Raycast({8, 0}, {0, 1}, 5);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.collider, tmpl->GetComponent<BoxCollider2D>());
}

TEST_F(PhysicsTest, CastEdgeCases) {
    auto* box = Box("box", {0, 2});
    w.Begin();
    // A zero distance reports only what the cast touches, with a zero fraction.
    EXPECT_FALSE(physics().CircleCast({0, 0}, 0.1f, {0, 1}, 0));
    RaycastHit2D hit = physics().CircleCast({0, 1.45f}, 0.1f, {0, 1}, 0);
    ASSERT_EQ(hit.collider, box);
    EXPECT_EQ(hit.fraction, 0);
    // A negative distance is a zero distance; an infinite one reaches anything.
    EXPECT_FALSE(physics().Raycast({0, 0}, {0, 1}, -3));
    hit = physics().Raycast({0, 0}, {0, 1}, std::numeric_limits<float>::infinity());
    ASSERT_EQ(hit.collider, box);
    EXPECT_NEAR(hit.distance, 1.5f, kTol);
    // A tiny cast radius is a ray.
    EXPECT_NEAR(physics().CircleCast({0, 0}, 1e-6f, {0, 1}, 5).distance, 1.5f, kTol);
    // Nothing registered along the way.
    EXPECT_FALSE(physics().CircleCast({3, 0}, 0.5f, {0, 1}, 100));
}

TEST_F(PhysicsTest, OverlapPointAndCircle) {
    auto* a = Box("a", {0, 0});
    auto* b = Circle("b", {0.4f, 0}, 0.3f);
    b->gameObject().SetLayer(2);
    w.Begin();
    EXPECT_EQ(physics().OverlapPoint({0.45f, 0}), a); // inside both: the first made
    EXPECT_EQ(physics().OverlapPoint({0.45f, 0}, 1u << 2), b);
    EXPECT_EQ(physics().OverlapPoint({0.65f, 0}), b);
    EXPECT_EQ(physics().OverlapPoint({0.5f, 0.5f}), a); // the border counts
    EXPECT_EQ(physics().OverlapPoint({0.71f, 0}), nullptr);
    EXPECT_EQ(physics().OverlapPoint({0.6f, 0.6f}), nullptr);

    EXPECT_EQ(physics().OverlapCircle({0, 0.7f}, 0.2f), a); // touching counts
    EXPECT_EQ(physics().OverlapCircle({0, 0.71f}, 0.2f), nullptr);
    EXPECT_EQ(physics().OverlapCircle({1, 0}, 0.31f), b);
    EXPECT_EQ(physics().OverlapCircle({0.7f, 0.7f}, 0.2f), nullptr); // beside the corner, outside the circle
    EXPECT_EQ(physics().OverlapCircle({0.6f, 0.6f}, 0.15f), a);      // the corner is 0.1414 away
}

// --- trigger contacts --------------------------------------------------------------------------------

// Writes every trigger contact it hears of to a shared log as "self<-other".
struct Listener : Script<Listener> {
    std::vector<std::string>* log = nullptr;
    std::function<void(Collider2D&)> onEnter;
    void OnTriggerEnter2D(Collider2D& other) override {
        if (log)
            log->push_back(gameObject().name + "<-" + other.gameObject().name);
        if (onEnter)
            onEnter(other);
    }
};

class TriggerTest : public PhysicsTest {
protected:
    std::vector<std::string> log;

    Listener* Listen(Collider2D* c) {
        auto* l = c->gameObject().AddComponent<Listener>();
        l->log = &log;
        return l;
    }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
    using Log = std::vector<std::string>;
};

TEST_F(TriggerTest, BeginIsRaisedOnceToBothObjects) {
    auto* ball = Circle("ball", {0, 0.5f}, 0.1f, true);
    auto* brick = Box("brick", {0, 0});
    Listen(ball);
    Listen(brick);
    w.Begin();
    w.Step(0.02f);
    EXPECT_EQ(Take(), (Log{"ball<-brick", "brick<-ball"}));
    for (int i = 0; i < 5; ++i)
        w.Step(0.02f);
    EXPECT_EQ(Take(), Log{});

    // Apart, then overlapping again: a new contact.
    ball->gameObject().localPosition = {0, 2, 0};
    w.Step(0.02f);
    EXPECT_EQ(Take(), Log{});
    ball->gameObject().localPosition = {0.3f, -0.55f, 0};
    w.Step(0.02f);
    EXPECT_EQ(Take(), (Log{"ball<-brick", "brick<-ball"}));
}

TEST_F(TriggerTest, NeedsATriggerAndARealOverlap) {
    auto* a = Circle("a", {0, 0}, 0.5f);
    auto* b = Circle("b", {0.5f, 0}, 0.5f);
    auto* toucher = Circle("toucher", {3, 0.6f}, 0.1f, true); // rests on the top of the box below
    auto* box = Box("box", {3, 0});
    for (auto* c : {static_cast<Collider2D*>(a), static_cast<Collider2D*>(b),
                    static_cast<Collider2D*>(toucher), static_cast<Collider2D*>(box)})
        Listen(c);
    w.Begin();
    w.Step(0.02f);
    EXPECT_EQ(Take(), Log{}) << "two solid colliders, and a trigger only touching";

    b->isTrigger = true;
    toucher->gameObject().localPosition = {3, 0.6f - 1e-4f, 0};
    w.Step(0.02f);
    EXPECT_EQ(Take(), (Log{"a<-b", "b<-a", "toucher<-box", "box<-toucher"}));
}

TEST_F(TriggerTest, TwoTriggersAndPolygonPairs) {
    auto* p = w.CreateObject("poly")->AddComponent<PolygonCollider2D>();
    p->points = {{0, 0}, {1, 0}, {0, 1}};
    p->isTrigger = true;
    auto* box = Box("box", {1, 1}, {1, 1}); // its corner (0.5, 0.5) sits just beyond the slanted face
    auto* disc = Circle("disc", {-0.3f, 0.5f}, 0.31f, true);
    Listen(p);
    Listen(box);
    Listen(disc);
    w.Begin();
    w.Step(0.02f);
    EXPECT_EQ(Take(), (Log{"poly<-disc", "disc<-poly"}));
    box->gameObject().localPosition = {0.95f, 0.95f, 0};
    w.Step(0.02f);
    EXPECT_EQ(Take(), (Log{"poly<-box", "box<-poly"}));
}

TEST_F(TriggerTest, HiddenObjectsTakeNoPartAndShowingAgainBeginsANewContact) {
    auto* ball = Circle("ball", {0, 0.5f}, 0.1f, true);
    auto* brick = Box("brick", {0, 0});
    Listen(ball);
    Listen(brick);
    ball->gameObject().SetActive(false);
    w.Begin();
    w.Step(0.02f);
    EXPECT_EQ(Take(), Log{});
    ball->gameObject().SetActive(true);
    w.Step(0.02f);
    EXPECT_EQ(Take(), (Log{"ball<-brick", "brick<-ball"}));

    // Hidden and shown again between two steps while overlapping: the contact begins again.
    ball->gameObject().SetActive(false);
    ball->gameObject().SetActive(true);
    w.Step(0.02f);
    EXPECT_EQ(Take(), (Log{"ball<-brick", "brick<-ball"}));

    // A disabled collider leaves its contacts; enabled again it begins a new one.
    brick->enabled = false;
    w.Step(0.02f);
    EXPECT_EQ(Take(), Log{});
    brick->enabled = true;
    w.Step(0.02f);
    EXPECT_EQ(Take(), (Log{"ball<-brick", "brick<-ball"}));
}

TEST_F(TriggerTest, OnlyShownEnabledBehavioursAreCalled) {
    auto* ball = Circle("ball", {0, 0.5f}, 0.1f, true);
    auto* brick = Box("brick", {0, 0});
    Listen(ball)->SetEnabled(false);
    Listen(ball);
    Listen(brick);
    w.Begin();
    w.Step(0.02f);
    EXPECT_EQ(Take(), (Log{"ball<-brick", "brick<-ball"}));
}

TEST_F(TriggerTest, IgnoredLayerPairsReportNothing) {
    auto* ball1 = Circle("ball1", {0, 0}, 0.1f, true);
    auto* ball2 = Circle("ball2", {0.05f, 0}, 0.1f, true);
    auto* pickup = Circle("pickup", {0.1f, 0}, 0.1f, true);
    ball1->gameObject().SetLayer(8);
    ball2->gameObject().SetLayer(8);
    pickup->gameObject().SetLayer(2);
    Listen(ball1);
    Listen(ball2);
    Listen(pickup);
    physics().IgnoreLayerCollision(8, 8);
    EXPECT_TRUE(physics().GetIgnoreLayerCollision(8, 8));
    EXPECT_FALSE(physics().GetIgnoreLayerCollision(8, 2));
    w.Begin();
    w.Step(0.02f);
    EXPECT_EQ(Take(), (Log{"ball1<-pickup", "pickup<-ball1", "ball2<-pickup", "pickup<-ball2"}));

    // Ignoring a pair works both ways round and can be undone.
    physics().IgnoreLayerCollision(2, 8);
    EXPECT_TRUE(physics().GetIgnoreLayerCollision(8, 2));
    ball1->gameObject().localPosition = {0, 5, 0};
    w.Step(0.02f);
    ball1->gameObject().localPosition = {0, 0, 0};
    w.Step(0.02f);
    EXPECT_EQ(Take(), Log{});
    physics().IgnoreLayerCollision(8, 2, false);
    physics().IgnoreLayerCollision(8, 8, false);
    w.Step(0.02f);
    EXPECT_EQ(Take(), (Log{"ball1<-ball2", "ball2<-ball1", "ball1<-pickup", "pickup<-ball1", "ball2<-pickup",
                           "pickup<-ball2"}));
    EXPECT_FALSE(physics().GetIgnoreLayerCollision(-1, 40));
}

TEST_F(TriggerTest, ContactsAreRaisedInTheOrderTheCollidersWereMade) {
    auto* floor = Box("floor", {0, 0}, {10, 1});
    floor->isTrigger = true;
    std::vector<CircleCollider2D*> balls;
    for (int i = 0; i < 4; ++i)
        balls.push_back(Circle("ball" + std::to_string(i), {2.f - static_cast<float>(i), 0.5f}, 0.1f));
    Listen(floor);
    w.Begin();
    w.Step(0.02f);
    EXPECT_EQ(Take(), (Log{"floor<-ball0", "floor<-ball1", "floor<-ball2", "floor<-ball3"}));
}

TEST_F(TriggerTest, EveryFixedStepOfAFrameReportsItsOwnContacts) {
    auto* ball = Circle("ball", {0, 2}, 0.1f, true);
    Box("brick", {0, 0});
    Listen(ball);
    int steps = 0;
    struct Mover : Script<Mover> {
        int* steps = nullptr;
        void FixedUpdate() override {
            ++*steps;
            const Vector3 p = gameObject().localPosition;
            gameObject().localPosition = {p.x, *steps % 2 == 1 ? 0.55f : 2.f, p.z}; // in, out, in, out
        }
    };
    ball->gameObject().AddComponent<Mover>()->steps = &steps;
    w.Begin();
    w.Step(0.08f); // four fixed steps
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(Take(), (Log{"ball<-brick", "ball<-brick"}));
}

TEST_F(TriggerTest, CallbacksMayDestroyHideOrMakeObjects) {
    auto* ball = Circle("ball", {0, 0.5f}, 0.1f, true);
    auto* brick = Box("brick", {0, 0});
    auto* other = Circle("other", {0.15f, 0.5f}, 0.1f, true);
    Listen(ball)->onEnter = [this](Collider2D& c) {
        // The ball breaks what it meets and drops a new pick-up onto itself.
        w.Destroy(&c.gameObject());
        auto* drop = Circle("drop", {0, 0.5f}, 0.1f, true);
        Listen(drop);
    };
    Listen(brick);
    Listen(other);
    w.Begin();
    w.Step(0.02f);
    // The ball destroys the brick: the brick hears nothing, and "other" (which overlaps the brick) never
    // meets it. The ball meets "other" (made after the brick) and destroys it too.
    EXPECT_EQ(Take(), (Log{"ball<-brick", "ball<-other"}));
    // The two drops made during the step are met at the next one; the ball destroys both (so they never meet
    // each other) and drops two more.
    for (int i = 0; i < 3; ++i) {
        w.Step(0.02f);
        EXPECT_EQ(Take(), (Log{"ball<-drop", "ball<-drop"})) << i;
    }
}

TEST_F(TriggerTest, CallbackHidingItsOwnObjectStopsTheRest) {
    auto* ball = Circle("ball", {0, 0.5f}, 0.1f, true);
    auto* brick = Box("brick", {0, 0});
    auto* first = Listen(ball);
    Listen(ball);
    Listen(brick);
    first->onEnter = [ball](Collider2D&) { ball->gameObject().SetActive(false); };
    w.Begin();
    w.Step(0.02f);
    EXPECT_EQ(Take(), (Log{"ball<-brick"}));
    // Shown again while overlapping: a new contact.
    first->onEnter = nullptr;
    ball->gameObject().SetActive(true);
    w.Step(0.02f);
    EXPECT_EQ(Take(), (Log{"ball<-brick", "ball<-brick", "brick<-ball"}));
}

TEST_F(TriggerTest, CollidersOfOneObjectNeverMeet) {
    auto* ball = Circle("ball", {0, 0}, 0.1f, true);
    ball->gameObject().AddComponent<BoxCollider2D>();
    Listen(ball);
    w.Begin();
    w.Step(0.02f);
    EXPECT_EQ(Take(), Log{});
}

// The contact search keeps its order from step to step: on random scenes of circles that move a little or
// jump, hide and show, change layer or trigger flag, are destroyed and made, every step's contacts are the
// ones a look at every pair finds.
TEST_F(TriggerTest, ContactsMatchAllPairsWhileCollidersMoveJumpAndChange) {
    constexpr int kBallLayer = 8;
    physics().IgnoreLayerCollision(kBallLayer, kBallLayer);
    Random random(17);
    struct Item {
        CircleCollider2D* collider = nullptr;
        bool gone = false;
    };
    std::vector<Item> items; // in the order made
    auto make = [&] {
        const std::string name = "c" + std::to_string(items.size());
        auto* c = Circle(name, {random.Range(-3.f, 3.f), random.Range(-3.f, 3.f)}, random.Range(0.05f, 0.4f),
                         random.Value() < 0.5f);
        const int layers[] = {0, 3, kBallLayer};
        c->gameObject().SetLayer(layers[random.Range(0, 2)]);
        Listen(c);
        items.push_back({c, false});
    };
    for (int i = 0; i < 60; ++i)
        make();
    w.time().fixedDeltaTime = 0.02f;
    w.Begin();

    auto live = [](const Item& it) { return !it.gone && it.collider->isActiveAndEnabled(); };
    std::vector<std::pair<std::size_t, std::size_t>> before;
    for (int step = 0; step < 150; ++step) {
        if (step > 0) {
            for (Item& it : items) {
                if (it.gone)
                    continue;
                GameObject& o = it.collider->gameObject();
                const float roll = random.Value();
                if (roll < 0.6f)
                    o.localPosition += Vector3{random.Range(-0.1f, 0.1f), random.Range(-0.1f, 0.1f), 0};
                else if (roll < 0.65f)
                    o.localPosition = {random.Range(-3.f, 3.f), random.Range(-3.f, 3.f), 0};
                else if (roll < 0.68f)
                    o.SetActive(!o.activeSelf());
                else if (roll < 0.70f)
                    o.SetLayer(o.layer() == kBallLayer ? 3 : kBallLayer);
                else if (roll < 0.72f)
                    it.collider->isTrigger = !it.collider->isTrigger;
                else if (roll < 0.73f)
                    it.collider->enabled = !it.collider->enabled;
                else if (roll < 0.735f) {
                    w.Destroy(&o);
                    it.gone = true;
                }
            }
            if (step % 10 == 0)
                make();
        }
        // Every pair, as the rules say: both taking part, a trigger among them, layers that meet, overlapping.
        std::vector<std::pair<std::size_t, std::size_t>> now;
        for (std::size_t a = 0; a < items.size(); ++a)
            for (std::size_t b = a + 1; b < items.size(); ++b) {
                const CircleCollider2D* p = items[a].collider;
                const CircleCollider2D* q = items[b].collider;
                if (!live(items[a]) || !live(items[b]) || !(p->isTrigger || q->isTrigger) ||
                    physics().GetIgnoreLayerCollision(p->gameObject().layer(), q->gameObject().layer()))
                    continue;
                const Vector3 pa = p->gameObject().localPosition, pb = q->gameObject().localPosition;
                const Vector2 d = Vector2{pa.x, pa.y} - Vector2{pb.x, pb.y};
                if (d.Magnitude() - p->radius - q->radius < -kContactSlop)
                    now.emplace_back(a, b);
            }
        Log expected;
        for (const auto& pair : now)
            if (std::find(before.begin(), before.end(), pair) == before.end()) {
                const std::string a = items[pair.first].collider->gameObject().name;
                const std::string b = items[pair.second].collider->gameObject().name;
                expected.push_back(a + "<-" + b);
                expected.push_back(b + "<-" + a);
            }
        w.Step(0.02f);
        ASSERT_EQ(Take(), expected) << "step " << step;
        before = now;
    }
}

// Two worlds play the same random scene, one searching only what changed since the last step and one every
// pair: most colliders stand still for many steps (as bricks do), some move every step (as balls do), and
// everything else a scene can do happens between steps or inside the callbacks. Both must raise the same
// contacts in the same order at every step.
TEST(ContactSearch, ChangedOnlyRaisesWhatASearchOfEveryPairRaises) {
    struct Scene {
        World w;
        Random random{4242};
        std::vector<std::shared_ptr<LifeBlock>> made; // every object made, as its life block (null once freed)
        std::vector<std::string> log;
    };
    const int layers[] = {0, 2, 5, 8};
    auto play = [&layers](Scene& sc, bool changedOnly) {
        World& w = sc.w;
        Random& random = sc.random;
        w.physics().useBroadPhase = changedOnly;
        w.physics().IgnoreLayerCollision(8, 8);
        auto range = [&](float a, float b) { return random.Range(a, b); };
        auto liveObject = [&]() -> GameObject* {
            GameObject* o =
                sc.made[static_cast<std::size_t>(random.Range(0, static_cast<int>(sc.made.size()) - 1))]->object;
            return o && !o->destroyed() ? o : nullptr;
        };
        auto make = [&] {
            GameObject* parent = !sc.made.empty() && random.Value() < 0.3f ? liveObject() : nullptr;
            GameObject* o = w.CreateObject("o" + std::to_string(sc.made.size()), parent);
            o->localPosition = {range(-4, 4), range(-4, 4), 0};
            o->localRotation = random.Value() < 0.7f ? 0.f : range(-180, 180);
            o->SetLayer(layers[random.Range(0, 3)]);
            Collider2D* c = nullptr;
            switch (random.Range(0, 2)) {
            case 0: {
                auto* b = o->AddComponent<BoxCollider2D>();
                // A few walls across the whole scene, the rest the size of bricks.
                b->size = random.Value() < 0.1f ? Vector2{12, 0.2f} : Vector2{range(0.1f, 1), range(0.1f, 1)};
                c = b;
                break;
            }
            case 1: {
                auto* b = o->AddComponent<CircleCollider2D>();
                b->radius = range(0.02f, 0.5f);
                c = b;
                break;
            }
            default: {
                auto* b = o->AddComponent<PolygonCollider2D>();
                b->points = {{-0.5f, -0.3f}, {0.6f, -0.4f}, {range(-0.2f, 0.2f), range(0.3f, 0.9f)}};
                c = b;
                break;
            }
            }
            c->isTrigger = random.Value() < 0.6f;
            auto* l = o->AddComponent<Listener>();
            l->log = &sc.log;
            if (random.Value() < 0.05f) // a callback that changes the scene, as the game's do
                l->onEnter = [o, &random](Collider2D& other) {
                    const float roll = random.Value();
                    if (roll < 0.3f)
                        other.gameObject().SetActive(false);
                    else if (roll < 0.6f)
                        o->localPosition += Vector3{0.3f, 0, 0};
                    else
                        other.gameObject().world().physics().EndContacts(&other);
                };
            sc.made.push_back(o->life());
        };
        for (int i = 0; i < 60; ++i)
            make();
        // Walls across the whole scene, which the movers cross.
        for (int i = 0; i < 3; ++i) {
            GameObject* o = w.CreateObject("wall" + std::to_string(i));
            o->localPosition = {0, -2.f + 2.f * static_cast<float>(i), 0};
            o->AddComponent<BoxCollider2D>()->size = Vector2{12, 0.2f};
            o->AddComponent<Listener>()->log = &sc.log;
        }
        // The movers: a few objects that move every step, like balls in flight.
        std::vector<std::shared_ptr<LifeBlock>> movers(sc.made.begin(), sc.made.begin() + 12);
        w.time().fixedDeltaTime = 0.02f;
        w.Begin();

        std::vector<std::vector<std::string>> steps;
        for (int step = 0; step < 500; ++step) {
            for (const auto& life : movers)
                if (GameObject* o = life->object)
                    o->localPosition = {o->localPosition->x + range(-0.15f, 0.15f),
                                        o->localPosition->y + range(-0.15f, 0.15f), 0};
            for (int k = random.Value() < 0.5f ? 0 : random.Range(1, 3); k > 0; --k) {
                GameObject* o = liveObject();
                if (!o)
                    continue;
                const int pick = random.Range(0, 17);
                if (pick == 10)
                    make();
                else if (pick == 15)
                    w.physics().EndContacts(o->GetComponent<Collider2D>());
                else if (pick == 16) {
                    const int a = layers[random.Range(0, 3)], b = layers[random.Range(0, 3)];
                    w.physics().IgnoreLayerCollision(a, b, !w.physics().GetIgnoreLayerCollision(a, b));
                } else
                    ChangeAtRandom(w, random, *o, pick, layers, liveObject);
            }
            w.Step(0.02f);
            steps.push_back(std::move(sc.log));
            sc.log.clear();
        }
        return steps;
    };
    Scene changed, every;
    const auto a = play(changed, true);
    const auto b = play(every, false);
    ASSERT_EQ(a.size(), b.size());
    std::size_t raised = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i], b[i]) << "step " << i;
        raised += a[i].size();
    }
    EXPECT_GT(raised, 200u); // the scene meets often enough to show a difference
}

// --- a ball at play speed ----------------------------------------------------------------------------

// How a ball of radius 0.08 moves in each fixed step of 0.02 s at `speed`.
enum class BallLoop {
    // The game's ball: it moves by the whole step, then casts ahead over 30% of a step; a hit only turns it.
    MoveThenLookAhead,
    // A ball whose cast covers the whole step plus that look-ahead; a hit stops it at the contact and turns
    // it.
    CastCoversTheStep,
};

struct BallCase {
    BallLoop loop;
    float wallThickness;
    float speed;
    float angle; // degrees from the wall's normal
};

class BallAgainstWall : public PhysicsTest, public ::testing::WithParamInterface<BallCase> {};

TEST_P(BallAgainstWall, NeverPassesThrough) {
    const BallCase c = GetParam();
    constexpr float kRadius = 0.08f;
    const float face = 1; // the wall's near face; it reaches far up and down
    Box("wall", {face + c.wallThickness / 2, 0}, {c.wallThickness, 40});
    w.Begin();
    const float step = c.speed * 0.02f;
    const float lookAhead = step * 0.3f;
    const float a = c.angle * kDeg2Rad;
    // Once the centre is past the middle of the wall the circle is on its way out of the far side.
    const float limit =
        c.loop == BallLoop::MoveThenLookAhead ? face + c.wallThickness / 2 : face - kRadius + 1e-4f;
    // Many starting places within one step, so that every phase of the approach is tried.
    constexpr int kPhases = 128;
    for (int phase = 0; phase < kPhases; ++phase) {
        Vector2 pos{-0.5f - step * static_cast<float>(phase) / kPhases, -3};
        Vector2 dir{std::cos(a), std::sin(a)};
        int frames = 0;
        for (; frames < 300 && dir.x > 0; ++frames) {
            RaycastHit2D hit;
            if (c.loop == BallLoop::MoveThenLookAhead) {
                pos += dir * step;
                hit = physics().CircleCast(pos, kRadius, dir, lookAhead);
            } else {
                hit = physics().CircleCast(pos, kRadius, dir, step + lookAhead);
                pos = hit ? hit.centroid : pos + dir * step;
            }
            ASSERT_LT(pos.x, limit) << "phase " << phase << ", step " << frames;
            if (hit)
                dir = Reflect(dir, hit.normal);
        }
        ASSERT_LT(dir.x, 0) << "never turned, phase " << phase;
        // Turned, it leaves the wall behind.
        for (int i = 0; i < 10; ++i) {
            pos += dir * step;
            EXPECT_FALSE(physics().CircleCast(pos, kRadius, dir, lookAhead)) << "phase " << phase;
        }
    }
}

// The game's loop needs a wall at least 2 x (0.7 x 0.32 - 0.08) = 0.288 thick at 16 units a second: a centre
// that skips past the middle of a thinner wall is pushed out of its far side. A cast covering the step never
// tunnels.
std::vector<BallCase> BallCases() {
    std::vector<BallCase> out;
    for (float speed : {10.f, 16.f})
        for (float angle : {0.f, 20.f, 30.f, 45.f, 60.f, 75.f, 85.f}) {
            out.push_back({BallLoop::MoveThenLookAhead, 0.3f, speed, angle});
            out.push_back({BallLoop::CastCoversTheStep, 0.1f, speed, angle});
        }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Physics, BallAgainstWall, ::testing::ValuesIn(BallCases()), [](const auto& tp) {
    const BallCase& c = tp.param;
    return std::string(c.loop == BallLoop::MoveThenLookAhead ? "LookAhead" : "CastCoversStep") + "Speed" +
           std::to_string(static_cast<int>(c.speed)) + "Angle" + std::to_string(static_cast<int>(c.angle));
});

} // namespace
