// The trajectory preview: the dots made once, placed along the aim and its reflection, and coloured.
#include <gtest/gtest.h>

#include <vector>

#include "shooting_scene.h"

using namespace shooting_test;

namespace {

// Fixture for the trajectory tests: it builds a shooting scene and drives the launcher's own
// methods directly. Tests aim with Fire and then read positions, active flags and colours from the
// dot objects themselves.
class TrajectoryTest : public ::testing::Test {
protected:
    ShootingScene s;
    // Read out of s, so it must stay declared after it: members are initialised in declaration
    // order.
    Player* p = s.player;

    // Needs a SpriteRenderer on the dot, because the component pointer is dereferenced without a
    // check.
    static Color ColourOf(GameObject* d) { return d->GetComponent<SpriteRenderer>()->color; }

    // Goes through pointers to the two lists, so neither vector is copied. One dot of another
    // colour gives false, but empty lists would give true, so the answer means something only
    // while dots exist.
    bool AllDotsAre(Color c) const {
        for (auto* list : {&p->trajectoryDots, &p->reflectedTrajectoryDots})
            for (GameObject* d : *list)
                if (ColourOf(d) != c)
                    return false;
        return true;
    }
};

// Compares axis by axis with an absolute tolerance, since products such as 0.1f * k are not exact
// in float.
void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

TEST_F(TrajectoryTest, TheDotsAreMadeOnceHiddenAtTheOriginAndScaled) {
    // The sizes are asserted, not just expected: with a wrong count the loops below would check
    // too little, or nothing when a list is empty.
    ASSERT_EQ(p->trajectoryDots.size(), 10u);
    ASSERT_EQ(p->reflectedTrajectoryDots.size(), 4u);
    for (GameObject* d : p->trajectoryDots) {
        EXPECT_FALSE(d->activeSelf());
        EXPECT_EQ(d->position(), Vector3::Zero());
        EXPECT_FLOAT_EQ(d->localScale->x, ShootingScene::kBallScale);
        EXPECT_EQ(d->tag, Constants::DOT_TAG);
    }
    for (GameObject* d : p->reflectedTrajectoryDots)
        EXPECT_EQ(d->tag, Constants::REFLECTEDDOT_TAG);
    EXPECT_TRUE(p->dots.empty()) << "the set-up finds no hidden dot";
    EXPECT_TRUE(p->reflectedDots.empty());
}

TEST_F(TrajectoryTest, APressShowsTheDotsAtTheirStartingPoints) {
    // Unlike the launcher's position, so a press that put both lists at one spot would be noticed.
    const Vector3 previousHit{1.5f, 2, 0};
    p->StartFiring(previousHit);
    for (GameObject* d : p->trajectoryDots) {
        EXPECT_TRUE(d->activeSelf());
        EXPECT_EQ(d->position(), ShootingScene::kLauncher);
    }
    for (GameObject* d : p->reflectedTrajectoryDots) {
        EXPECT_TRUE(d->activeSelf());
        EXPECT_EQ(d->position(), previousHit);
    }
    // Vector equality here compares pointers in order: after the press the working lists hold the
    // very objects made at set-up, in the same sequence, not copies.
    EXPECT_EQ(p->dots, p->trajectoryDots);
    EXPECT_EQ(p->reflectedDots, p->reflectedTrajectoryDots);

    p->DeactivateAllTrajectoryDots();
    for (auto* list : {&p->trajectoryDots, &p->reflectedTrajectoryDots})
        for (GameObject* d : *list)
            EXPECT_FALSE(d->activeSelf());
}

// One aim: movement is the offset from the launcher to the contact point, reflected is the offset
// followed from there, and hit is the contact point itself.
struct PlacementCase {
    Vector3 movement;
    Vector3 reflected;
    Vector3 hit;
};

class TrajectoryPlacementTest : public TrajectoryTest, public ::testing::WithParamInterface<PlacementCase> {};

// Worked from the first case: dot 5 stands at the launcher plus 0.5 * (2.72, 2.72), which is
// (1.36, 1.36) away from it. Reflected dot 2 stands 0.3 along (-2.83, 2.83) from the hit (2.72,
// -1.58), at (1.871, -0.731).
TEST_P(TrajectoryPlacementTest, DotKStandsAtATenthKOfTheSegmentAndReflectedAtFifteenHundredths) {
    const PlacementCase& c = GetParam();
    p->StartFiring({0, 0, 0});
    p->Fire(c.movement, c.reflected, c.hit);
    // k counts from 1, so the first dot is already a tenth of the way out and none is left on the
    // launcher; the list index is k - 1.
    for (std::size_t k = 1; k <= p->trajectoryDots.size(); ++k) {
        GameObject* d = p->trajectoryDots[k - 1];
        EXPECT_TRUE(d->activeSelf());
        Vector3 expected = ShootingScene::kLauncher + c.movement * (0.1f * k);
        // The dots are expected in the plane z = 0 whatever depth the launcher has.
        expected.z = 0;
        ExpectNear(d->position(), expected);
    }
    // The tenth dot stands on the contact point.
    ExpectNear(p->trajectoryDots.back()->position(), ShootingScene::kLauncher + c.movement);
    for (std::size_t k = 1; k <= p->reflectedTrajectoryDots.size(); ++k) {
        Vector3 expected = c.hit + c.reflected * (0.15f * k);
        expected.z = 0;
        ExpectNear(p->reflectedTrajectoryDots[k - 1]->position(), expected);
    }
}

// In the three cases hit minus movement is (0, -4.3, 0), so the contact points agree with one
// launcher spot. They cover an aim to the right, one straight up that comes straight back, and one
// to the left.
INSTANTIATE_TEST_SUITE_P(
    Aims, TrajectoryPlacementTest,
    ::testing::Values(PlacementCase{{2.72f, 2.72f, 0}, {-2.83f, 2.83f, 0}, {2.72f, -1.58f, 0}},
                      PlacementCase{{0, 9.22f, 0}, {0, -3, 0}, {0, 4.92f, 0}},
                      PlacementCase{{-1.5f, 3, 0}, {1.2f, 0.4f, 0}, {-1.5f, -1.3f, 0}}));

TEST_F(TrajectoryTest, ExtraDotsContinuePastTheContactPoint) {
    // The count has to change before the set-up runs, as the set-up reads it. The result is 12
    // dots, not 10 + 12, so a second set-up replaces the list instead of adding to it.
    p->numberOfDots = 12;
    p->SetUpTrajectoryDots();
    ASSERT_EQ(p->trajectoryDots.size(), 12u);
    const Vector3 m{1, 2, 0};
    p->Fire(m, {1, 0, 0}, {1, -2.3f, 0});
    // Index 10 is the eleventh dot, at 11 tenths of the segment: the spacing goes on unchanged and
    // is not clamped at the contact.
    ExpectNear(p->trajectoryDots[10]->position(), ShootingScene::kLauncher + m * 1.1f);
    ExpectNear(p->trajectoryDots[11]->position(), ShootingScene::kLauncher + m * 1.2f);
}

struct ColourCase {
    float degreesFromUp;
    bool warning;
};

class TrajectoryColourTest : public TrajectoryTest, public ::testing::WithParamInterface<ColourCase> {};

// The dots are turned to the warning colour first, so a case that expects the default colour
// passes only if Fire really recolours them. The second Fire, straight up, shows that a warning is
// taken back by the next good aim.
TEST_P(TrajectoryColourTest, TooFlatAnAimWarns) {
    p->StartFiring({0, 0, 0});
    p->ChangeColorOfDotsToWarning();
    p->Fire(FromUp(GetParam().degreesFromUp) * 4, {1, 0, 0}, {0, 0, 0});
    EXPECT_TRUE(AllDotsAre(GetParam().warning ? p->warningColor : p->defaultColor));
    p->Fire(FromUp(0) * 4, {1, 0, 0}, {0, 0, 0});
    EXPECT_TRUE(AllDotsAre(p->defaultColor));
}

// The limit belongs to the allowed side: 80 keeps the default colour and 80.01 warns. The negative
// angles show that only the size of the angle counts.
INSTANTIATE_TEST_SUITE_P(Angles, TrajectoryColourTest,
                         ::testing::Values(ColourCase{0, false}, ColourCase{45, false},
                                           ColourCase{79.9f, false}, ColourCase{80, false},
                                           ColourCase{-80, false}, ColourCase{80.01f, true},
                                           ColourCase{90, true}, ColourCase{-100, true},
                                           ColourCase{180, true}));

TEST_F(TrajectoryTest, AZeroAimChangesNothing) {
    p->StartFiring({0, 0, 0});
    p->Fire({1, 1, 0}, {1, 0, 0}, {2, 0, 0});
    std::vector<Vector3> before;
    for (auto* list : {&p->trajectoryDots, &p->reflectedTrajectoryDots})
        for (GameObject* d : *list)
            before.push_back(d->position());
    // Reflection and hit differ from the first call on purpose: if this aim were not ignored, the
    // first reflected dot would move to (-2, 3.75, 0).
    p->Fire({0, 0, 0}, {0, 5, 0}, {-2, 3, 0});
    std::vector<Vector3> after;
    for (auto* list : {&p->trajectoryDots, &p->reflectedTrajectoryDots})
        for (GameObject* d : *list)
            after.push_back(d->position());
    // Exact comparison, because the dots must not have been touched at all, not merely put back
    // nearby.
    EXPECT_EQ(after, before);
    EXPECT_TRUE(AllDotsAre(p->defaultColor));
}

// 85 degrees is past the 80-degree limit, so the dots would show the warning colour if the
// recolouring reached them.
TEST_F(TrajectoryTest, ADragWithoutAPressPlacesTheDotsButRecoloursOnlyWhatThePressFound) {
    // Before any press the colour operations work on what the set-up found: none of the dots.
    p->Fire(FromUp(85) * 4, {1, 0, 0}, {0, 0, 0});
    for (GameObject* d : p->trajectoryDots)
        EXPECT_TRUE(d->activeSelf());
    EXPECT_TRUE(AllDotsAre(p->defaultColor));
}

TEST_F(TrajectoryTest, TheFirstDragAfterAPressMovesTheReflectedDotsToTheNewContact) {
    // The press leaves the reflected dots at (-2, 1, 0), far from the contact that the drag
    // reports, so a stale position cannot pass.
    p->StartFiring({-2, 1, 0});
    p->Fire({1, 3, 0}, {0, 1, 0}, {1, -1.3f, 0});
    ExpectNear(p->reflectedTrajectoryDots[0]->position(), Vector3{1, -1.3f + 0.15f, 0});
}

TEST_F(TrajectoryTest, AimingThroughTheInputCreatesNoObject) {
    s.StartTurnWith(1);
    ScriptedInput& in = s.runner.input();
    s.runner.Frame();
    // Counted after one frame, so that objects made by the start of the turn are not mistaken for
    // ones made by aiming.
    const std::size_t objects = s.w.objects().size();
    in.Press(s.Screen({1, 0, 0}));
    // The pointer sweeps from x = -2 to x = 1.8 at height 1, giving twenty different aims for the
    // same dots.
    for (int i = 0; i < 20; ++i)
        in.Move(s.Screen({-2 + 0.2f * i, 1, 0}));
    in.Release(s.Screen({2.7f, -4.25f, 0})); // too flat: refused
    s.runner.Frames(25);
    EXPECT_EQ(s.w.objects().size(), objects);
    EXPECT_EQ(InputManager::OnSwipeEnded.Count(), 1) << "the refused release left the launcher listening";
}
