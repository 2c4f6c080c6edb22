// The launcher: its stock of balls, the volley, the balls coming back, and the rewarded balls.
#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <vector>

#include "platform/ref.h"
#include "shooting_scene.h"

using namespace shooting_test;

namespace {

// Drives one launcher through games and turns in a small scene and checks its stock, timing and
// position after each step. StartGame or StartTurnWith fills the stock, EndFiring starts the
// volley, each ball's HitFloor event brings that ball back, TurnEnded closes the turn and
// StartTurn opens the next. Landings are either faked with Land, which skips the flight, or flown
// for real by running frames. The scene is new for each test, but the swipe events on InputManager
// are static and shared by all scenes, so the number of attached handlers is checked as part of
// the launcher's state.
class PlayerTest : public ::testing::Test {
protected:
    ShootingScene s;
    // Must stay declared after s: members are initialised in declaration order, and this one reads
    // s.player.
    Player* p = s.player;

    // What a ball does when it reaches the floor, without waiting for it to fly there.
    void Land(Ball* b, float x) {
        // The height is just above the floor's top at -4.5. The launcher's reaction runs inside
        // Invoke, so a caller can check positions and the end of the turn right after Land,
        // without running a frame.
        b->gameObject().SetPosition({x, -4.4f, 0});
        b->canCollide = false;
        b->HitFloor.Invoke(b);
    }

    // One whole turn: a release straight up, every ball back, then the launcher takes the next turn.
    void PlayTurn(int pickUpsCollected = 0) {
        // Needs a stock and an open turn. A failed ASSERT here leaves only this helper, so the
        // calling test goes on with the next turn not started.
        p->EndFiring({0, 1, 0});
        ASSERT_TRUE(s.RunUntilTurnEnded());
        // Balls are added after the last landing and before StartTurn, because StartTurn is the
        // step that takes rewarded balls out. Added any later, they would escape that cut.
        for (int i = 0; i < pickUpsCollected; ++i)
            p->AddBall();
        p->StartTurn();
    }

    // The three swipe events must gain and lose handlers together, so one number can stand for all
    // of them. The count covers every launcher alive in the process, not just this scene's.
    int Handlers() const {
        EXPECT_EQ(InputManager::OnSwipeStarted.Count(), InputManager::OnSwipe.Count());
        EXPECT_EQ(InputManager::OnSwipeStarted.Count(), InputManager::OnSwipeEnded.Count());
        return InputManager::OnSwipeEnded.Count();
    }

    // Converted to int so that it compares with plain int literals without mixing signed and
    // unsigned.
    int Stock() const { return static_cast<int>(p->balls.size()); }
};

} // namespace

TEST_F(PlayerTest, AGameStartsWithOneHiddenBallWearingTheEquippedSkin) {
    s.StartGame();
    ASSERT_EQ(Stock(), 1);
    GameObject& ball = p->balls[0]->gameObject();
    EXPECT_FALSE(ball.activeSelf());
    EXPECT_EQ(ball.position(), ShootingScene::kLauncher);
    EXPECT_FLOAT_EQ(ball.localScale->x, ShootingScene::kBallScale);
    ASSERT_EQ(ball.childCount(), 1);
    EXPECT_EQ(ball.GetChild(0)->name, "skin0");
    EXPECT_TRUE(ball.GetChild(0)->activeSelf());
    // Exactly one handler, the launcher's own: a second one would run the landing logic twice for
    // one ball.
    EXPECT_EQ(p->balls[0]->HitFloor.Count(), 1);
    EXPECT_EQ(s.skinContainer->childCount(), 1);
    EXPECT_EQ(s.player->heroContainer->childCount(), 1);
    EXPECT_FALSE(p->is50ballsDestroyedOnce);
    EXPECT_TRUE(s.rewarded->reward10balls->interactable);
    EXPECT_TRUE(s.rewarded->reward50balls->interactable);
}

// One stored index with the look it must give. The scale is the one expected on the launcher's
// copy of the skin; for the balls only the skin's name is compared.
struct SkinCase {
    int index;
    const char* skin;
    float scale;
};

class PlayerSkinTest : public PlayerTest, public ::testing::WithParamInterface<SkinCase> {};

TEST_P(PlayerSkinTest, TheEquippedSkinIsShownOnTheLauncherAndOnEveryBall) {
    // Saved before the game starts, since the looks are put up during the start.
    s.w.saveStore().Save("equippedBallIndex", GetParam().index);
    s.StartGame();
    // The first ball comes from the game start and this one from AddBall, so the loop below covers
    // both ways a ball gets its skin.
    p->AddBall();
    ASSERT_EQ(s.skinContainer->childCount(), 1);
    GameObject* look = s.skinContainer->GetChild(0);
    EXPECT_EQ(look->name, GetParam().skin);
    EXPECT_EQ(look->localScale, (Vector3{GetParam().scale, GetParam().scale, GetParam().scale}));
    // Looks at the whole parent chain, so a hidden container would fail here even with the skin's
    // own flag on.
    EXPECT_TRUE(look->activeInHierarchy());
    for (Ball* b : p->balls)
        EXPECT_EQ(b->gameObject().GetChild(0)->name, GetParam().skin);
}

INSTANTIATE_TEST_SUITE_P(Skins, PlayerSkinTest,
                         ::testing::Values(SkinCase{0, "skin0", 0.25f}, SkinCase{1, "skin1", 0.8f}));

// A save file can hold any integer for the equipped indices (edited by hand, damaged on disk): an index that
// is not a row of its list shows row 0 and says so, instead of reading past the list.
struct StoredIndexCase {
    // The stored pair and, for each half, whether a warning is due. The halves are judged
    // separately: a bad ball index with a good hero index must warn about the ball alone.
    int ball;
    int hero;
    bool ballWarns;
    bool heroWarns;
};

class PlayerStoredIndexTest : public PlayerTest, public ::testing::WithParamInterface<StoredIndexCase> {};

TEST_P(PlayerStoredIndexTest, AnIndexOutsideItsListShowsRowZeroWithAWarning) {
    const StoredIndexCase c = GetParam();
    s.w.saveStore().Save("equippedBallIndex", c.ball);
    s.w.saveStore().Save("equippedHeroIndex", c.hero);
    // Draws off what was logged while the scene was built, so the lines read at the end come from
    // this game start.
    s.w.log().Take();
    s.StartGame();
    p->AddBall();
    ASSERT_EQ(s.skinContainer->childCount(), 1);
    EXPECT_EQ(s.skinContainer->GetChild(0)->name, "skin0");
    EXPECT_FLOAT_EQ(s.skinContainer->GetChild(0)->localScale->x, 0.25f);
    for (Ball* b : p->balls)
        EXPECT_EQ(b->gameObject().GetChild(0)->name, "skin0");
    ASSERT_EQ(s.player->heroContainer->childCount(), 1);
    EXPECT_EQ(s.player->heroContainer->GetChild(0)->name, "heroLook");
    EXPECT_EQ(p->equippedHeroIndex(), 0);
    EXPECT_EQ(s.hero->equippedHeroIndex(), 0) << "the hero branches on the look the launcher shows";
    bool ballWarned = false, heroWarned = false;
    for (const LogLine& line : s.w.log().Take()) {
        if (line.level != LogLevel::Warning)
            continue;
        // The warning has to name the rejected number. With -1 stored, some warning must contain
        // "ball skin index -1"; the |= keeps a match found in an earlier line.
        ballWarned |= line.text.find("ball skin index " + std::to_string(c.ball)) != std::string::npos;
        heroWarned |= line.text.find("hero index " + std::to_string(c.hero)) != std::string::npos;
    }
    EXPECT_EQ(ballWarned, c.ballWarns);
    EXPECT_EQ(heroWarned, c.heroWarns);
}

// Two skins and one hero look in this scene.
INSTANTIATE_TEST_SUITE_P(Indices, PlayerStoredIndexTest,
                         ::testing::Values(StoredIndexCase{-1, -1, true, true},
                                           StoredIndexCase{2, 1, true, true},
                                           StoredIndexCase{2147483647, 0, true, false},
                                           StoredIndexCase{0, -2147483647 - 1, false, true},
                                           StoredIndexCase{0, 0, false, false}));

TEST_F(PlayerTest, AnEmptyListOfLooksShowsNothingAndDoesNotCrash) {
    // Both lists are emptied before the start, which is when looks are copied from them. The stock
    // must still grow, only without a skin under the ball.
    p->allBallsSkin.clear();
    p->allHeroesPrefabs.clear();
    s.StartGame();
    p->AddBall();
    EXPECT_EQ(s.skinContainer->childCount(), 0);
    EXPECT_EQ(p->balls.back()->gameObject().childCount(), 0);
}

TEST_F(PlayerTest, StartTurnListensShowsTheCountAndOffersTheRewards) {
    s.StartGame();
    // Buttons and text are first put in the opposite state, so the checks below can pass only if
    // StartTurn itself changes them.
    s.rewarded->reward10balls->interactable = false;
    s.rewarded->reward50balls->interactable = false;
    s.count->gameObject().SetActive(false);
    p->StartTurn();
    EXPECT_EQ(Handlers(), 1);
    EXPECT_TRUE(s.count->gameObject().activeSelf());
    EXPECT_EQ(s.count->text, "x1");
    EXPECT_TRUE(s.rewarded->reward10balls->interactable);
    EXPECT_TRUE(s.rewarded->reward50balls->interactable);
}

struct VolleyCase {
    int balls;
};

class PlayerVolleyTest : public PlayerTest, public ::testing::WithParamInterface<VolleyCase> {};

// With 5 balls the departures are due at 0, 0.25, 0.5, 0.75 and 1.0 s with the text going x4, x3,
// x2, x1, x0. The text is hidden at 1.0 s, and the skin and the attack end at 1.25 s. With 1 ball
// those moments are 0 and 0.25 s.
TEST_P(PlayerVolleyTest, OneBallLeavesEverySpawnFrequency) {
    const int n = GetParam().balls;
    s.StartTurnWith(n);
    EXPECT_EQ(s.count->text, "x" + std::to_string(n));

    const double t0 = s.w.time().time;
    p->EndFiring({0, 1, 0});
    EXPECT_EQ(Handlers(), 0);
    EXPECT_FALSE(p->spriteRenderer->enabled);
    EXPECT_TRUE(s.hero->attack);
    // The handle is nonzero while the volley runs and returns to 0 when it closes, which is
    // checked again at the end.
    EXPECT_NE(p->volleyRoutine, 0u);

    // -1 means not seen yet. It lets look() record only the first sighting, and a ball that never
    // leaves fails the time check because its entry stays negative.
    std::vector<double> left(static_cast<std::size_t>(n), -1);
    std::vector<std::string> textAfter(static_cast<std::size_t>(n));
    double textHiddenAt = -1, skinHiddenAt = -1, attackEndedAt = -1;
    auto look = [&] {
        for (int i = 0; i < n; ++i)
            if (left[i] < 0 && p->balls[i]->gameObject().activeSelf()) {
                left[i] = s.w.time().time - t0;
                textAfter[i] = s.count->text;
                // Read in the sample where the ball first shows, before it has moved, so the
                // position must be exactly the launcher's.
                EXPECT_EQ(p->balls[i]->gameObject().position(), ShootingScene::kLauncher);
                EXPECT_EQ(p->balls[i]->Speed, 10.f);
                EXPECT_EQ(p->balls[i]->Direction, (Vector3{0, 1, 0}));
            }
        if (textHiddenAt < 0 && !s.count->gameObject().activeSelf())
            textHiddenAt = s.w.time().time - t0;
        if (skinHiddenAt < 0 && !s.skinContainer->activeSelf())
            skinHiddenAt = s.w.time().time - t0;
        if (attackEndedAt < 0 && !s.hero->attack)
            attackEndedAt = s.w.time().time - t0;
    };
    // The first ball leaves during EndFiring, so it has to be sampled before any frame runs to be
    // recorded at time 0.
    look();
    // Each frame is followed by one sample. The extra 0.1 s reaches past the closing pause: for 5
    // balls the loop runs to 1.35 s, while the last change is due at 1.25 s.
    while (s.w.time().time - t0 < 0.25 * n + 0.1)
        s.runner.Frame(), look();

    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(left[i], 0.25 * i, 1e-3) << "ball " << i;
        EXPECT_EQ(textAfter[i], "x" + std::to_string(n - 1 - i)) << "ball " << i;
    }
    // The count goes as the last ball leaves (its text reads "x0", never shown); the skin stays for the
    // volley's closing pause.
    EXPECT_NEAR(textHiddenAt, 0.25 * (n - 1), 1e-3);
    EXPECT_EQ(s.count->text, "x0");
    EXPECT_NEAR(skinHiddenAt, 0.25 * n, 1e-3);
    EXPECT_NEAR(attackEndedAt, 0.25 * n, 1e-3);
    EXPECT_EQ(p->volleyRoutine, 0u);
}

INSTANTIATE_TEST_SUITE_P(Stocks, PlayerVolleyTest, ::testing::Values(VolleyCase{1}, VolleyCase{5}));

// The launch sound keeps time with the balls, whatever their frequency: one knock a ball, as it leaves.
TEST_F(PlayerTest, EveryBallKnocksOnceAsItLeaves) {
    for (float frequency : {0.25f, 0.1f, 0.6f}) {
        SCOPED_TRACE(frequency);
        // A separate scene for each frequency, so no balls, sounds or clock time carry over from
        // the previous pass.
        ShootingScene scene;
        Player& launcher = *scene.player;
        launcher.launchSound = MakeClip("knock", 0.1f);
        launcher.SpawnFrequency = frequency;
        scene.StartTurnWith(4);
        // Drops the sounds recorded during setup, leaving the knocks of this volley alone to be
        // counted.
        scene.w.audio().TakeEvents();
        // Audio events are compared on the real-time clock, unlike the volley test, which measures
        // in game time.
        const double t0 = scene.w.time().realtimeSinceStartup;
        launcher.EndFiring({0, 1, 0});
        while (scene.w.time().realtimeSinceStartup - t0 < frequency * 4 + 0.1)
            scene.runner.Frame();
        std::vector<double> knocks;
        for (const AudioEvent& e : scene.w.audio().TakeEvents())
            if (e.kind == AudioEvent::OneShot && e.clip == "knock")
                knocks.push_back(e.time - t0);
        // The exact count catches a doubled or missing knock before the times are compared. At a
        // frequency of 0.6 the four are due at 0, 0.6, 1.2 and 1.8 s.
        ASSERT_EQ(knocks.size(), 4u);
        for (std::size_t i = 0; i < knocks.size(); ++i)
            EXPECT_NEAR(knocks[i], frequency * static_cast<double>(i), 1e-3) << "ball " << i;
    }
}

TEST_F(PlayerTest, EveryBallLeavesFromWhereTheLauncherStoodAtTheRelease) {
    s.StartTurnWith(3);
    p->EndFiring({0, 1, 0});
    // At this moment only ball 0 has left; balls 1 and 2 are due at 0.25 and 0.5 s, after the
    // launcher has moved to 1.5. Reading the launcher's position at each departure would start
    // them from there.
    Land(p->balls[0], 1.5f); // lands early and moves the launcher
    ASSERT_EQ(p->gameObject().position().x, 1.5f);
    s.runner.Seconds(0.6);
    EXPECT_TRUE(p->balls[2]->gameObject().activeSelf());
    // Ball 2 left from x = 0 and flies straight up.
    EXPECT_EQ(p->balls[2]->gameObject().position().x, 0.f);
}

// The angle is signed, positive to the right, so the limit is tested on both sides.
struct AimCase {
    float degreesFromUp;
    bool fires;
};

class PlayerAimTest : public PlayerTest, public ::testing::WithParamInterface<AimCase> {};

TEST_P(PlayerAimTest, FiresOnlyAtMostEightyDegreesFromUp) {
    s.StartTurnWith(1);
    s.player->StartFiring({0, 0, 0});
    // Set to the warning colour by hand, so finding the default colour after a shot proves that
    // the release reset it.
    s.dotPrefab->GetComponent<SpriteRenderer>()->color = s.player->warningColor;
    // The aim is three units long, so the decision has to depend on its angle and not on a unit
    // length.
    p->EndFiring(FromUp(GetParam().degreesFromUp) * 3);

    for (GameObject* d : p->trajectoryDots)
        EXPECT_FALSE(d->activeSelf()) << "the dots go at every release";
    for (GameObject* d : p->reflectedTrajectoryDots)
        EXPECT_FALSE(d->activeSelf());
    if (GetParam().fires) {
        EXPECT_EQ(s.ShownBalls(), 1);
        EXPECT_EQ(Handlers(), 0);
        EXPECT_FALSE(s.rewarded->reward10balls->interactable);
        EXPECT_FALSE(s.rewarded->reward50balls->interactable);
        EXPECT_EQ(s.dotPrefab->GetComponent<SpriteRenderer>()->color, s.player->defaultColor);
        // 90 minus the angle from up is the direction measured from the x axis, and a further
        // quarter turn is added. Straight up gives 180, 45 degrees to the right gives 135, and 60
        // to the left gives 240.
        EXPECT_NEAR(p->balls[0]->gameObject().rotation(), 90 - GetParam().degreesFromUp + 90, 1e-3);
    } else {
        EXPECT_EQ(s.ShownBalls(), 0);
        EXPECT_EQ(Handlers(), 1) << "the launcher keeps waiting for an aim";
        EXPECT_TRUE(s.rewarded->reward10balls->interactable);
        EXPECT_TRUE(s.rewarded->reward50balls->interactable);
        EXPECT_TRUE(p->spriteRenderer->enabled);
        EXPECT_EQ(p->volleyRoutine, 0u);
    }
}

// The limit itself fires: 80 and -80 shoot, while 80.01 and -81 do not.
INSTANTIATE_TEST_SUITE_P(Angles, PlayerAimTest,
                         ::testing::Values(AimCase{0, true}, AimCase{45, true}, AimCase{-60, true},
                                           AimCase{80, true}, AimCase{-80, true}, AimCase{80.01f, false},
                                           AimCase{-81, false}, AimCase{90, false}, AimCase{135, false},
                                           AimCase{180, false}));

// A release that gives no direction (on the launcher itself, or an aim that is not a finite vector) fires
// nothing: balls sent along it would never come back to end the turn.
TEST_F(PlayerTest, AReleaseWithoutADirectionFiresNothing) {
    // Four ways to have no usable direction: zero length, a NaN part, an infinite part, and two
    // finite parts of 3e38 whose squares overflow a float, so that the computed length is
    // infinite.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    for (const engine::Vector3 aim : {engine::Vector3{0, 0, 0}, engine::Vector3{kNaN, 1, 0},
                                      engine::Vector3{0, kInf, 0}, engine::Vector3{3e38f, 3e38f, 0}}) {
        SCOPED_TRACE(::testing::Message() << "aim (" << aim.x << ", " << aim.y << ")");
        s.StartTurnWith(1);
        p->EndFiring(aim);
        EXPECT_EQ(s.ShownBalls(), 0);
        // Stays 1 over all four passes although each starts a turn again, because starting a turn
        // does not attach a second set of handlers.
        EXPECT_EQ(Handlers(), 1) << "the launcher keeps waiting for an aim";
        EXPECT_EQ(p->volleyRoutine, 0u);
    }
}

struct LandingCase {
    float ballX;
    float launcherX;
    float halfWidth = 2.19f; // the launcher's landing half-width the layout gave
};

class PlayerLandingTest : public PlayerTest, public ::testing::WithParamInterface<LandingCase> {};

// The landing x is held within the half-width on either side. With 2.19, a ball at 2.5 puts the
// launcher at 2.19 and one at 1.0 leaves it at 1.0; with 1.5, a ball at -1.7 puts it at -1.5.
TEST_P(PlayerLandingTest, TheFirstBallBackPlacesTheLauncherWithinTheLimits) {
    p->landingHalfWidth = GetParam().halfWidth;
    s.StartTurnWith(2);
    p->EndFiring({0, 1, 0});
    s.count->gameObject().SetPosition({2, 2, 0}); // wherever the text went meanwhile
    // Hidden by hand so that its return below can come only from the landing.
    s.skinContainer->SetActive(false);
    Land(p->balls[0], GetParam().ballX);

    const Vector3 at = p->gameObject().position();
    EXPECT_FLOAT_EQ(at.x, GetParam().launcherX);
    EXPECT_FLOAT_EQ(at.y, ShootingScene::kLauncher.y);
    EXPECT_EQ(at.z, 0.f);
    EXPECT_EQ(s.hero->playerTransform, at) << "the hero walks to the launcher";
    EXPECT_EQ(s.count->gameObject().position(), ShootingScene::kCountText)
        << "back where it stood at release";
    EXPECT_TRUE(s.skinContainer->activeSelf());
    EXPECT_EQ(p->balls[0]->gameObject().position(), at) << "the ball is put at the launcher at once";

    // Later balls do not move the launcher.
    s.runner.Seconds(0.3);
    // Ball 1 leaves 0.25 s after the release, so the 0.3 s wait makes sure it is out before it
    // lands.
    Land(p->balls[1], -1);
    EXPECT_FLOAT_EQ(p->gameObject().position().x, GetParam().launcherX);
}

INSTANTIATE_TEST_SUITE_P(Positions, PlayerLandingTest,
                         ::testing::Values(LandingCase{2.5f, 2.19f}, LandingCase{2.2f, 2.19f},
                                           LandingCase{2.19f, 2.19f}, LandingCase{-2.2f, -2.19f},
                                           LandingCase{-2.5f, -2.19f}, LandingCase{1.0f, 1.0f},
                                           LandingCase{0, 0},
                                           // a narrow view: the launcher lands inside it
                                           LandingCase{2.5f, 1.5f, 1.5f}, LandingCase{-1.7f, -1.5f, 1.5f},
                                           LandingCase{1.2f, 1.2f, 1.5f}, LandingCase{0.3f, 0.2f, 0.2f}));

TEST_F(PlayerTest, TheTurnEndsOnTheLandingThatBringsTheLastBallBack) {
    s.StartTurnWith(3);
    int ended = 0;
    p->TurnEnded.Add([&ended] { ++ended; });
    p->EndFiring({0, 1, 0});
    s.runner.Seconds(0.6); // all three are out

    // This landing fixes x = 1 for the launcher and the count text. The landings at 1.2 and -1
    // count towards the end of the turn but move neither.
    Land(p->balls[0], 1);
    EXPECT_FALSE(p->AllBallsStoped());
    Land(p->balls[1], 1.2f);
    EXPECT_FALSE(p->AllBallsStoped());
    EXPECT_EQ(ended, 0);
    Land(p->balls[2], -1);
    EXPECT_TRUE(p->AllBallsStoped());
    EXPECT_EQ(ended, 1);
    // The count text follows the launcher sideways only.
    EXPECT_EQ(s.count->gameObject().position(),
              (Vector3{1, ShootingScene::kCountText.y, ShootingScene::kCountText.z}));
    EXPECT_TRUE(s.skinContainer->activeSelf());

    // The volley's last wait still runs out after the turn has ended and hides the text and the skin.
    s.runner.Seconds(0.2);
    // The three landings came at 0.6 s and the volley closes at 0.75 s, so after another 0.2 s
    // that late hiding has happened. StartTurn then has to show the text again.
    EXPECT_FALSE(s.count->gameObject().activeSelf());
    EXPECT_FALSE(s.skinContainer->activeSelf());
    EXPECT_EQ(ended, 1);
    p->StartTurn();
    EXPECT_TRUE(s.count->gameObject().activeSelf());
    EXPECT_EQ(s.count->text, "x3");
}

// The volley puts the launcher's skin away one SpawnFrequency (0.25 s here) after its last ball left, at 0.75
// s for three balls. Whenever the balls land around that moment, the player aims the next turn from a
// launcher that shows its skin again, as long as the last ball came back after the volley closed.
TEST_F(PlayerTest, TheNextAimShowsTheSkinWhenTheLastBallLandsAfterTheVolleyClosed) {
    // In every case the last landing (1.0, 0.8 and 1.1 s) is later than the closing at 0.75 s;
    // only the earlier landings fall on different sides of it.
    struct Case {
        const char* name;
        double landings[3]; // seconds after the release, in order
    };
    const Case cases[] = {
        {"first during the volley, last after it", {0.3, 0.5, 1.0}},
        {"two during the volley, the last just after", {0.55, 0.6, 0.8}},
        {"all after the volley", {0.9, 1.0, 1.1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShootingScene scene;
        scene.StartTurnWith(3);
        Player& launcher = *scene.player;
        int ended = 0;
        launcher.TurnEnded.Add([&ended] { ++ended; });
        launcher.EndFiring({0, 1, 0});
        const double release = scene.w.time().time;
        for (int i = 0; i < 3; ++i) {
            // Times are counted from the release and not from the previous landing, so the entries
            // of a case must be in ascending order. The 2 s cap keeps a stopped clock from hanging
            // the test.
            scene.runner.Until([&] { return scene.w.time().time - release >= c.landings[i]; }, 2);
            Ball* b = launcher.balls[static_cast<std::size_t>(i)];
            b->gameObject().SetPosition({0.5f * static_cast<float>(i), -4.4f, 0});
            b->canCollide = false;
            b->HitFloor.Invoke(b);
        }
        ASSERT_EQ(ended, 1);
        scene.runner.Seconds(0.5); // the balls slide home; the volley is long over
        launcher.StartTurn();
        scene.runner.Frame();
        ASSERT_EQ(scene.skinContainer->childCount(), 1);
        // The skin's own flag stays on while its container is hidden, so only the state through
        // the hierarchy tells whether the player sees it.
        EXPECT_TRUE(scene.skinContainer->GetChild(0)->activeInHierarchy()) << "the launcher shows no skin";
    }
}

TEST_F(PlayerTest, ALandedBallSlidesHomeAndIsPutAwayAfterAFifthOfASecond) {
    s.StartTurnWith(2);
    p->EndFiring({0, 1, 0});
    s.runner.Seconds(0.3);
    Ball* b = p->balls[0];
    Land(b, 1);
    const double t = s.w.time().time;
    // The two waits bracket the 0.2 s slide: the ball must still be shown just after 0.18 s and be
    // gone just after 0.21 s.
    s.runner.Until([&] { return s.w.time().time - t > 0.18; }, 1);
    EXPECT_TRUE(b->gameObject().activeSelf());
    s.runner.Until([&] { return s.w.time().time - t > 0.21; }, 1);
    EXPECT_FALSE(b->gameObject().activeSelf());
    // Ball 0 was the first back, so the launcher stands at its landing x of 1 and the slide has to
    // finish there.
    EXPECT_NEAR(b->gameObject().position().x, 1, 1e-3);
}

TEST_F(PlayerTest, AWholeTurnOfFlyingBallsEndsWithTheLauncherWhereTheFirstLanded) {
    s.StartTurnWith(3);
    int ended = 0;
    p->TurnEnded.Add([&ended] { ++ended; });
    p->EndFiring(FromUp(20));
    double firstX = 0;
    bool first = true;
    // Every ball gets the extra handler because the test does not assume which one lands first;
    // the flag keeps the first landing only.
    for (Ball* b : p->balls)
        b->HitFloor.Add([&](Ball* ball) {
            if (first)
                firstX = ball->gameObject().position().x;
            first = false;
        });
    ASSERT_TRUE(s.runner.Until([&] { return ended > 0; }, 30));
    EXPECT_EQ(ended, 1);
    // The expected x follows the same limits as the launcher: a landing at 2.5 gives 2.19, one at
    // -2.5 gives -2.19, and one at 1.0 stays 1.0.
    const float expected = firstX >= 2.2 ? 2.19f : (firstX <= -2.2 ? -2.19f : static_cast<float>(firstX));
    EXPECT_FLOAT_EQ(p->gameObject().position().x, expected);
    EXPECT_FLOAT_EQ(p->gameObject().position().y, ShootingScene::kLauncher.y);
    // Longer than the 0.2 s slide, so even the last ball is put away before the shown ones are
    // counted.
    s.runner.Seconds(0.3);
    EXPECT_EQ(s.ShownBalls(), 0);
    EXPECT_EQ(ended, 1);
}

TEST_F(PlayerTest, FiftyRewardedBallsFlyOnceAndGoWithThePickUpsOfThatTurnStart) {
    s.StartTurnWith(1);
    s.rewarded->is50BallsRewarded = true; // what the rewarded flow sets when it grants the reward
    p->AddRewardBalls(50);
    EXPECT_EQ(Stock(), 51);
    EXPECT_EQ(s.count->text, "x51");
    // The stock size just before the grant, 1 here, is what the next turn start cuts back to.
    EXPECT_EQ(p->savedBallsCount, 1);
    // A Ref turns false once its object is destroyed, so it can be tested afterwards where a raw
    // pointer would dangle. Index 30 lies among the granted balls, which fill 1 to 50.
    Ref<GameObject> rewardedBall(&p->balls[30]->gameObject());

    // The stock goes from 51 to 53 with the two pick-ups and is then cut to the saved size of 1.
    PlayTurn(/*pickUpsCollected=*/2);
    EXPECT_EQ(Stock(), 1) << "the 50 and the two pick-up balls after them are taken out";
    EXPECT_FALSE(rewardedBall) << "and destroyed";
    EXPECT_TRUE(p->is50ballsDestroyedOnce);
    EXPECT_FALSE(s.rewarded->reward50balls->interactable) << "once per game";
    EXPECT_TRUE(s.rewarded->reward10balls->interactable);
    EXPECT_EQ(s.count->text, "x1");

    // No cut is pending any more, so the pick-up stays: 1 + 1 = 2.
    PlayTurn(/*pickUpsCollected=*/1);
    EXPECT_EQ(Stock(), 2) << "taken out only once";
}

TEST_F(PlayerTest, TenRewardedBallsStayForTheRestOfTheGame) {
    s.StartTurnWith(2);
    s.rewarded->is10BallsRewarded = true;
    p->AddRewardBalls(10);
    EXPECT_EQ(Stock(), 12);
    // The stock is 2 + 10 = 12 and has to survive two turn starts, which shows that this reward
    // sets up no later cut.
    PlayTurn();
    EXPECT_EQ(Stock(), 12);
    EXPECT_FALSE(s.rewarded->reward10balls->interactable);
    EXPECT_TRUE(s.rewarded->reward50balls->interactable);
    PlayTurn();
    EXPECT_EQ(Stock(), 12);
}

TEST_F(PlayerTest, FiftyThenTenBeforeOneReleaseTakesOutTheTen) {
    s.StartTurnWith(1);
    s.rewarded->is50BallsRewarded = true;
    p->AddRewardBalls(50);
    s.rewarded->is10BallsRewarded = true;
    p->AddRewardBalls(10);
    EXPECT_EQ(Stock(), 61);
    // The second grant overwrites the saved size of 1 with 51. The turn start then cuts 61 to 51,
    // so the fifty stay for good and the ten go.
    EXPECT_EQ(p->savedBallsCount, 51);
    PlayTurn();
    EXPECT_EQ(Stock(), 51) << "the stock size of the last grant is the one restored";
    PlayTurn();
    EXPECT_EQ(Stock(), 51);
}

TEST_F(PlayerTest, AnyOtherRewardAmountAddsNothing) {
    s.StartTurnWith(2);
    // A marker no count could produce: even rewriting the text with the unchanged stock, "x2",
    // would be noticed.
    s.count->text = "unchanged";
    p->AddRewardBalls(20);
    EXPECT_EQ(Stock(), 2);
    EXPECT_EQ(s.count->text, "unchanged");
}

TEST_F(PlayerTest, DestroyBallsClearsTheStockAndBothLooks) {
    s.StartTurnWith(3);
    // Refs are taken before the stock is emptied, because afterwards p->balls no longer leads to
    // the objects whose destruction is checked.
    std::vector<Ref<GameObject>> balls;
    for (Ball* b : p->balls)
        balls.emplace_back(&b->gameObject());
    p->DestroyBalls();
    EXPECT_TRUE(p->balls.empty());
    for (auto& b : balls)
        EXPECT_FALSE(b);
    EXPECT_EQ(s.skinContainer->childCount(), 0);
    EXPECT_EQ(p->heroContainer->childCount(), 0);
    EXPECT_EQ(Handlers(), 0) << "a game left while aiming does not listen into the next one";

    // The next game starts clean and listens once.
    s.StartTurnWith(1);
    EXPECT_EQ(Stock(), 1);
    EXPECT_EQ(s.skinContainer->childCount(), 1);
    EXPECT_EQ(Handlers(), 1);
}

TEST_F(PlayerTest, TheAimHandlersAreAttachedOnceAndOneReleaseFiresOneVolley) {
    s.StartTurnWith(2);
    // StartTurnWith has already started the turn, so this second call would double the handlers if
    // attaching were not guarded.
    p->StartTurn();
    EXPECT_EQ(Handlers(), 1);
    // Taken after setup, so the later difference counts only the routines started by the release.
    const int routines = s.w.routineCount();
    // Raised through the event instead of calling EndFiring, so each attached handler would fire
    // its own volley. The handlers are also removed while this call is running.
    InputManager::OnSwipeEnded.Invoke({0, 1, 0});
    EXPECT_EQ(Handlers(), 0);
    EXPECT_EQ(s.w.routineCount(), routines + 1) << "one volley";
    ASSERT_TRUE(s.RunUntilTurnEnded());
    EXPECT_EQ(p->stopedBallsCount, 2);
}

TEST_F(PlayerTest, ALauncherLeavesNoAimHandlerBehind) {
    {
        // Lives only inside the block. The fixture's own launcher has not started a turn yet, so
        // the handler counted here belongs to this scene, and it must go when the scene is
        // destroyed.
        ShootingScene other;
        other.StartTurnWith(1);
        EXPECT_EQ(Handlers(), 1);
    }
    EXPECT_EQ(Handlers(), 0) << "a launcher that goes with its world";

    s.StartTurnWith(1);
    // The second way for a launcher to go: destroyed while its world lives on. One frame runs
    // before the handlers are counted.
    s.w.Destroy(&p->gameObject());
    s.runner.Frame();
    EXPECT_EQ(Handlers(), 0) << "a destroyed launcher";
}

TEST_F(PlayerTest, WaitCallsBackAfterGameTimeAndStandsStillWhilePaused) {
    s.StartGame();
    int called = 0;
    // Game time reaches 0.2 s, stands still through one paused second, then reaches 0.55 s and
    // passes the 0.5 s wait. If the pause counted, the callback would already have run by the
    // first check.
    p->Wait(0.5f, [&called] { ++called; });
    s.runner.Seconds(0.2);
    s.w.time().timeScale = 0;
    s.runner.Seconds(1);
    EXPECT_EQ(called, 0);
    s.w.time().timeScale = 1;
    s.runner.Seconds(0.35);
    EXPECT_EQ(called, 1);
    // Twice the wait again, which shows that the callback runs once and does not repeat.
    s.runner.Seconds(1);
    EXPECT_EQ(called, 1);
}
