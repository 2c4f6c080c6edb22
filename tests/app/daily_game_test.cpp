// The daily game through the real scene: the same rows for a date whatever the seed, no ball offers, the free
// game in progress left alone, a close that counts the turn reached, the share text and the title's record.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/replay.h"
#include "app/command_line.h"
#include "app/script.h"
#include "app/session.h"
#include "game/daily.h"
#include "game/game_manager.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/ui_manager.h"

namespace Kelvaro::Tovrin::app {
namespace {

void Play(GameSession& s, const std::string& script) {
    ParsedScript p = ParseScript(script);
    ASSERT_EQ(p.error, "");
    ScriptResult r = RunScript(s, p.commands);
    ASSERT_EQ(r.exitCode, 0) << r.error;
}

// The counts and places of the grid, as text.
std::string Grid(GameSession& s) {
    std::string grid;
    for (engine::GameObject* o : s.scene().gameManager->cells)
        if (o && !o->destroyed())
            grid += std::to_string(o->position().x) + "," + std::to_string(o->position().y) + ";";
    return grid;
}

class DailyGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("tovrin_dailygame_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        options.dataFolder = folder;
        options.today = "2026-12-25";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    SessionOptions options;
};

TEST_F(DailyGameTest, ADateGivesTheSameRowsWhateverTheSeedAndAnotherDateOthers) {
    auto firstRows = [&](std::uint64_t seed, const std::string& date) {
        SessionOptions o = options;
        o.dataFolder.clear();
        o.seed = seed;
        o.today = date;
        GameSession s(o);
        Play(s, "frames 2\nclick DailyButton\nwait-aim\nshoot 0\nwait-aim\n");
        return Grid(s);
    };
    const std::string a = firstRows(1, "2026-12-25");
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(firstRows(99, "2026-12-25"), a);
    EXPECT_NE(firstRows(1, "2026-12-26"), a);
}

TEST_F(DailyGameTest, TheDailyGameHasNoOffersLeavesTheFreeGameAndSharesItsResult) {
    // A free game in progress first, left by a close (one game at a time: the first is gone before the
    // next starts).
    int freeTurn = 0;
    {
        GameSession s(options);
        Play(s, "frames 2\nclick PlayButton\nautoshoot 0 2\n");
        freeTurn = s.scene().gameManager->nTurn;
    }
    const std::filesystem::path saved = folder / GameManager::SAVED_GAME_FILE;
    ASSERT_TRUE(std::filesystem::exists(saved));
    const auto before = std::filesystem::last_write_time(saved);
    Replay finished;
    {
        SessionOptions o = options;
        GameSession daily(o);
        Play(daily, "frames 2\n");
        ASSERT_TRUE(daily.scene().gameManager->continueGame);
        EXPECT_EQ(daily.scene().gameManager->continueGame->turn, freeTurn);
        Play(daily, "click DailyButton\nwait-aim\n");
        EXPECT_FALSE(daily.scene().uiManager->reward10Button->activeInHierarchy());
        EXPECT_FALSE(daily.scene().uiManager->reward50Button->activeInHierarchy());
        EXPECT_NE(daily.Click("Reward10BallsButton"), "");
        Play(daily, "autoshoot 0 500\n");
        ASSERT_TRUE(daily.GameOverShown());
        const int turn = daily.scene().gameManager->nTurn;
        EXPECT_EQ(std::filesystem::last_write_time(saved), before) << "the free game's save is left alone";
        Play(daily, "click ShareButton\n");
        EXPECT_EQ(daily.world().clipboardText(),
                  "Tovrin daily 2026-12-25: turn " + std::to_string(turn) + ", 1 day in a row\n" +
                      daily.lastSavedReplay().string());
        EXPECT_TRUE(std::filesystem::exists(daily.lastSavedReplay()));
        ASSERT_TRUE(daily.lastFinished());
        finished = *daily.lastFinished();
        // Back on the title: today's best and the streak, and the free game to continue.
        Play(daily, "click GameOverMainMenuButton\nframes 2\n");
        EXPECT_EQ(daily.scene().uiManager->dailyInfo->text, "best " + std::to_string(turn) + ", streak 1");
        EXPECT_TRUE(daily.scene().uiManager->continueButton->activeInHierarchy());
        EXPECT_FALSE(daily.scene().uiManager->shareButton->activeInHierarchy());
    }
    // Verified once its game is gone: one game at a time.
    EXPECT_EQ(finished.daily, "2026-12-25");
    EXPECT_TRUE(VerifyReplay(finished).matches);
}

TEST_F(DailyGameTest, AClosedDailyGameCountsItsTurnAndIsNotContinued) {
    int reached = 0;
    {
        GameSession s(options);
        Play(s, "frames 2\nclick DailyButton\nautoshoot 0 3\n");
        reached = s.scene().gameManager->nTurn;
        ASSERT_GE(reached, 2);
    } // closed during the turn
    GameSession again(options);
    Play(again, "frames 2\n");
    EXPECT_FALSE(again.scene().gameManager->continueGame) << "a daily game is never offered to continue";
    const int day = *DayOfDate("2026-12-25");
    EXPECT_EQ(DailyRecord(again.world().saveStore()).BestOn(day), reached);
    EXPECT_EQ(again.scene().uiManager->dailyInfo->text, "best " + std::to_string(reached) + ", streak 1");
    // Played again the same day: the rows start over, and a lower turn leaves the day's best.
    Play(again, "click DailyButton\nautoshoot 0 1\n");
    EXPECT_EQ(DailyRecord(again.world().saveStore()).BestOn(day), reached);
}

TEST_F(DailyGameTest, PlayedAgainFromTheGameOverItIsTheDaysGameOnceMore) {
    GameSession s(options);
    Play(s, "frames 2\nclick DailyButton\nwait-aim\n");
    const std::string first = Grid(s);
    Play(s, "autoshoot 0 500\nseconds 3\n");
    if (s.AdShown()) {
        ASSERT_EQ(s.DismissAd(10), "");
    }
    Play(s, "click ReplayButton\nwait-aim\n");
    EXPECT_EQ(Grid(s), first);
    EXPECT_TRUE(s.scene().gameManager->dailyGame);
}

TEST_F(DailyGameTest, RulesOtherThanTheDefaultsOfferNoDailyGame) {
    options.settings.speed = 12;
    GameSession s(options);
    Play(s, "frames 2\n");
    EXPECT_FALSE(s.scene().uiManager->dailyButton->activeInHierarchy());
    EXPECT_NE(s.Click("DailyButton"), "");
}

} // namespace
} // namespace Kelvaro::Tovrin::app
