// The pure rules of the game manager: what a draw makes, the difficulty schedule, the screen shape and the
// game-over counter of the interstitial ads.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <utility>
#include <vector>

#include "fixtures.h"

using namespace game_test;
using Kind = GameManager::SpawnKind;

TEST(SpawnKindTest, DrawsAtTheBoundariesFallToTheNextKind) {
    struct Case {
        float r, brick, powerUp;
        Kind want;
    };
    const Case cases[] = {
        {0.f, 0.5f, 0.25f, Kind::Brick},
        {0.4999f, 0.5f, 0.25f, Kind::Brick},
        {0.5f, 0.5f, 0.25f,
         Kind::PowerUp}, // the tests are strict: a draw equal to the brick weight is no brick
        {0.7499f, 0.5f, 0.25f, Kind::PowerUp},
        {0.75f, 0.5f, 0.25f, Kind::Empty},
        {1.f, 0.5f, 0.25f, Kind::Empty},
        {0.5f, 0.5f, 0.f, Kind::Empty},    // no pick-up weight: the brick boundary gives an empty cell
        {0.3f, 0.3f, 0.1f, Kind::PowerUp}, // the default weights
        {0.f, 0.f, 0.f, Kind::Empty},
        {0.f, 0.f, 0.1f, Kind::PowerUp},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameManager::SpawnKindFor(c.r, c.brick, c.powerUp), c.want)
            << "r " << c.r << ", weights " << c.brick << " / " << c.powerUp;
}

TEST(BrickTemplateTest, FirstTemplateWhoseRunningSumExceedsTheDraw) {
    // The running sums are 1, 2 and 4. A draw of 1.5 passes the first and is exceeded by the
    // second, so it takes template 1. At 4 and above no sum exceeds the draw, and the last
    // template is taken.
    const std::vector<float> weights{1, 1, 2};
    struct Case {
        float r;
        int want;
    };
    for (Case c : {Case{0, 0}, Case{0.5f, 0}, Case{0.9999f, 0}, Case{1, 1}, Case{1.5f, 1}, Case{2, 2},
                   Case{3.9999f, 2}, Case{4, 2} /* the draw's upper end: the last template */, Case{7, 2}})
        EXPECT_EQ(GameManager::BrickTemplateFor(weights, c.r), c.want) << "r " << c.r;
    // The first sum is 0, which does not exceed a draw of 0, so the strict comparison passes on to
    // the next template.
    EXPECT_EQ(GameManager::BrickTemplateFor({0, 3}, 0), 1) << "a zero weight is never taken";
    // Without templates the answer is -1, which must not be used as an index.
    EXPECT_EQ(GameManager::BrickTemplateFor({}, 0), -1);
}

// The ratio is height over width and the limit itself counts as tall: 1870 / 1000 is, 1860 / 1000
// is not. A width of 0 gives not tall.
TEST(ScreenShapeTest, TallFromARatioOf187) {
    struct Case {
        int w, h;
        bool tall;
    };
    for (Case c :
         {Case{1000, 1870, true}, Case{1000, 1860, false}, Case{1080, 1920, false}, Case{1080, 2340, true},
          Case{1080, 2400, true}, Case{768, 1024, false}, Case{0, 100, false}})
        EXPECT_EQ(GameManager::IsTallScreen(c.w, c.h), c.tall) << c.w << "x" << c.h;
}

TEST(DifficultyTest, RangeOfEachTurnsRowFollowsTheRaiseSchedule) {
    struct Case {
        const char* what;
        int minPeriod, maxPeriod;
        std::vector<std::pair<int, int>> ranges; // the range the row of turn 1, 2, ... is drawn from
    };
    // A raise adds 1 to the minimum or 2 to the maximum, after each turn that is a multiple of its
    // period. With the defaults, turn 4 ends with both, so turn 5 draws from 2 to 10. A period of
    // 0 turns the raise off, and -1 raises every turn. Nothing holds the minimum below the
    // maximum, as the range 3 to 2 shows.
    const Case cases[] = {
        {"defaults", 4, 1, {{1, 2}, {1, 4}, {1, 6}, {1, 8}, {2, 10}, {2, 12}, {2, 14}, {2, 16}, {3, 18}}},
        {"no raise of the minimum", 0, 1, {{1, 2}, {1, 4}, {1, 6}, {1, 8}, {1, 10}}},
        {"no raise at all", 0, 0, {{1, 2}, {1, 2}, {1, 2}, {1, 2}}},
        {"minimum every turn", -1, 0, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {"maximum every third turn", 4, 3, {{1, 2}, {1, 2}, {1, 2}, {1, 4}, {2, 4}, {2, 4}, {2, 6}}},
    };
    for (const Case& c : cases) {
        // A bare manager without a world is enough, as the schedule works on the fields set here.
        GameManager gm;
        gm.nTurnToUpgradeMinCellCount = c.minPeriod;
        gm.nTurnToUpgradeMaxCellCount = c.maxPeriod;
        gm.currentMinCellCount = gm.startMinCellCount;
        gm.currentMaxCellCount = gm.startMaxCellCount;
        for (std::size_t i = 0; i < c.ranges.size(); ++i) {
            gm.nTurn = static_cast<int>(i) + 1;
            // Checked before the raise: the row of a turn is drawn first, and the raise counts
            // from the next turn on.
            EXPECT_EQ(std::make_pair(gm.currentMinCellCount, gm.currentMaxCellCount), c.ranges[i])
                << c.what << ", turn " << gm.nTurn;
            gm.UpgradeDifficulty(); // after the row of this turn
        }
    }
}

namespace {

class ShowAdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gm = w.CreateObject("GameManager")->AddComponent<GameManager>();
        gm->interstitial = w.CreateObject("Interstitial")->AddComponent<Interstitial>();
    }
    // Plays this many game overs and returns the stored count after each. The default of -1 would
    // show up in the list if nothing had been stored.
    std::vector<int> CountsAfter(int gameOvers) {
        std::vector<int> out;
        for (int i = 0; i < gameOvers; ++i) {
            gm->ShowAds();
            out.push_back(w.prefs().GetInt("GAMEOVER_COUNT", -1));
        }
        return out;
    }
    World w;
    GameManager* gm = nullptr;
};

} // namespace

TEST_F(ShowAdsTest, EveryNthGameOverShowsAnAdAndRestartsTheCount) {
    struct Case {
        int every;
        std::vector<int> counts;
    };
    // With 3 the count goes 1, 2 and then back to 0 on the game over that shows the ad.
    for (const Case& c : {Case{1, {0, 0, 0}}, Case{2, {1, 0, 1, 0}}, Case{3, {1, 2, 0, 1, 2, 0}}}) {
        // The cases share one world, so each starts from a count of 0.
        w.prefs().SetInt("GAMEOVER_COUNT", 0);
        gm->numberOfPlayToShowInterstitial = c.every;
        EXPECT_EQ(CountsAfter(static_cast<int>(c.counts.size())), c.counts) << "every " << c.every;
    }
}

// Adding 1 to 2147483647 would overflow an int, so the count stays there; it has still reached the
// period, and goes back to 0. The lowest int has room to rise: it becomes -2147483647, far short
// of 3. It is written as a subtraction because 2147483648 does not fit an int.
TEST_F(ShowAdsTest, ACountAtTheIntLimitIsHeldThereAndStillShowsTheAd) {
    struct Case {
        int stored;
        int every;
        int after;
    };
    for (const Case& c : {Case{2147483647, 3, 0}, Case{2147483646, 2147483647, 0},
                          Case{2147483647, 2147483647, 0}, Case{-2147483647 - 1, 3, -2147483647}}) {
        w.prefs().SetInt("GAMEOVER_COUNT", c.stored);
        gm->numberOfPlayToShowInterstitial = c.every;
        EXPECT_EQ(CountsAfter(1), std::vector<int>{c.after}) << c.stored << " every " << c.every;
    }
}

TEST_F(ShowAdsTest, CountGoesOnFromTheStoredValueAndIsFlushed) {
    // The process id keeps test runs at the same time out of each other's directory, and a
    // leftover of an earlier run is removed first.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tovrin_ads_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        // This world ends with the block, before the next one opens the same directory, so the
        // value can only come from the stored files.
        World run;
        run.OpenStores(dir);
        auto* manager = run.CreateObject("GameManager")->AddComponent<GameManager>();
        manager->interstitial = run.CreateObject("Interstitial")->AddComponent<Interstitial>();
        manager->numberOfPlayToShowInterstitial = 3;
        manager->ShowAds();
        manager->ShowAds();
    }
    World next;
    next.OpenStores(dir);
    // Two game overs at a period of 3 leave 2. A result of -1 would mean that nothing was stored.
    EXPECT_EQ(next.prefs().GetInt("GAMEOVER_COUNT", -1), 2);
    std::filesystem::remove_all(dir);
}
