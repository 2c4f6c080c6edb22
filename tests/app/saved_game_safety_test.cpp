// The game in progress against a player who closes the game at any moment: nothing taken in a turn is given
// twice, nothing earned is lost, and every file the game writes is one it reads back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "app/dump.h"
#include "app/script.h"
#include "app/session.h"
#include "core/utils.h"
#include "game/game_manager.h"
#include "game/pick_up.h"
#include "game/saved_game.h"
#include "platform/object.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "shooting/player.h"
#include "shop/rewarded.h"

namespace Kelvaro::Tovrin::app {
namespace {

namespace fs = std::filesystem;
constexpr double kWaitSeconds = 120;

class SavedGameSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder =
            fs::temp_directory_path() /
            ("tovrin-safety-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        options.dataFolder = folder;
    }
    void TearDown() override { fs::remove_all(folder); }

    static void Click(GameSession& s, const std::string& button) { ASSERT_EQ(s.Click(button), "") << button; }
    static void WaitAim(GameSession& s) {
        ASSERT_TRUE(s.Until([&] { return s.Aiming() || s.GameOverShown(); }, kWaitSeconds));
    }
    static void Play(GameSession& s, const std::string& script) {
        ParsedScript p = ParseScript(script);
        ASSERT_EQ(p.error, "");
        ScriptResult r = RunScript(s, p.commands);
        ASSERT_EQ(r.exitCode, 0) << r.error;
    }
    // The coins on disk, as the next start reads them.
    int CoinsOnDisk() const { return OnDisk("COINS"); }
    int BestOnDisk() const { return OnDisk("BEST_SCORE"); }
    int OnDisk(const char* key) const {
        std::ifstream in(folder / "save.txt");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto parsed = engine::KeyValueFile::Parse(text, false);
        const auto it = parsed.values.find(key);
        return it == parsed.values.end() ? 0 : std::get<int>(it->second);
    }
    template <typename T> static int CountInGrid(GameSession& s) {
        int n = 0;
        for (const engine::GameObject* o : s.scene().gameManager->cells)
            n += o && !o->destroyed() && o->GetComponent<T>() != nullptr;
        return n;
    }
    // A new session on the folder that goes on with the saved game, to its launcher's turn.
    void Continue(GameSession& s) {
        s.Frame();
        ASSERT_TRUE(s.scene().gameManager->continueGame) << "no game to continue";
        Click(s, "ContinueButton");
        WaitAim(s);
    }

    fs::path folder;
    SessionOptions options;
};

// Ten times: continue, shoot, close the game the frame a coin reaches the save file. Before the mend every
// continue put the collected coin back in the grid.
TEST_F(SavedGameSafetyTest, CoinsTakenInATurnAreNeverGivenAgainByAContinue) {
    options.seed = 3;
    options.settings.powerUpProbability = 3; // nearly every cell a pick-up, every pick-up a coin
    options.settings.addBallProbability = 0;
    int coinsInTurn = 0, turn = 0;
    {
        GameSession s(options);
        s.Frame();
        Click(s, "PlayButton");
        for (int t = 0; t < 3; ++t) {
            WaitAim(s);
            ASSERT_EQ(s.Shoot(5), "");
        }
        WaitAim(s);
        coinsInTurn = CountInGrid<AddCoin>(s);
        turn = s.scene().gameManager->nTurn;
    }
    const int before = CoinsOnDisk();
    int taken = 0, closedWithACoin = 0;
    for (int cycle = 0; cycle < 10; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        GameSession s(options);
        Continue(s);
        ASSERT_EQ(s.scene().gameManager->nTurn, turn);
        // The turn's grid, less every coin taken before a close.
        EXPECT_EQ(CountInGrid<AddCoin>(s), coinsInTurn - taken);
        ASSERT_EQ(s.Shoot(-25 + 7 * static_cast<float>(cycle)), "");
        const int coins = CoinsOnDisk();
        s.Until([&] { return CoinsOnDisk() > coins || s.Aiming() || s.GameOverShown(); }, kWaitSeconds);
        if (s.Aiming() || s.GameOverShown())
            break; // the turn ended: nothing to close in it
        taken += CoinsOnDisk() - coins;
        ++closedWithACoin;
    } // closed the frame a coin reached the save file
    EXPECT_GE(closedWithACoin, 2) << "the shots took too few coins to try";
    EXPECT_EQ(CoinsOnDisk() - before, taken);
    EXPECT_LE(taken, coinsInTurn);
}

// An extra-ball pick-up taken before a close is not in the continued turn's grid, and its ball comes at the
// next turn start as if taken in it.
TEST_F(SavedGameSafetyTest, AnExtraBallTakenBeforeACloseComesOnceAtTheNextTurn) {
    options.seed = 4;
    options.settings.powerUpProbability = 3;
    options.settings.addBallProbability = 1;
    int ballsInGrid = 0;
    std::size_t stock = 0;
    {
        GameSession s(options);
        s.Frame();
        Click(s, "PlayButton");
        for (int t = 0; t < 2; ++t) {
            WaitAim(s);
            ASSERT_EQ(s.Shoot(10), "");
        }
        WaitAim(s);
        ballsInGrid = CountInGrid<AddBall>(s);
        stock = s.scene().player->balls.size();
        ASSERT_EQ(s.Shoot(-15), "");
        ASSERT_TRUE(
            s.Until([&] { return s.scene().gameManager->ballToAddCount > 0 || s.Aiming(); }, kWaitSeconds));
        ASSERT_EQ(s.scene().gameManager->ballToAddCount, 1) << "the shot took no extra ball";
    } // closed the frame the pick-up was taken
    {
        GameSession s(options);
        Continue(s);
        EXPECT_EQ(CountInGrid<AddBall>(s), ballsInGrid - 1);
        EXPECT_EQ(s.scene().player->balls.size(), stock);
        EXPECT_EQ(s.scene().gameManager->ballToAddCount, 1);
    } // closed again in the same turn, before any shot
    GameSession s(options);
    Continue(s);
    EXPECT_EQ(CountInGrid<AddBall>(s), ballsInGrid - 1);
    EXPECT_EQ(s.scene().gameManager->ballToAddCount, 1);
    // The turn plays on: at the next turn start the stock grows by the balls waiting then, the one taken
    // before the closes among them, and by nothing else.
    const int turn = s.scene().gameManager->nTurn;
    int waiting = 0;
    s.SetFrameObserver([&](GameSession& g) {
        if (g.scene().gameManager->nTurn == turn + 1 && !g.Aiming())
            waiting = g.scene().gameManager->ballToAddCount;
    });
    ASSERT_EQ(s.Shoot(60), "");
    WaitAim(s);
    ASSERT_FALSE(s.GameOverShown());
    EXPECT_GE(waiting, 1);
    EXPECT_EQ(s.scene().player->balls.size(), stock + static_cast<std::size_t>(waiting));
}

// A game that took the 10-ball offer, then a new game: the stock before the reward was the old game's, and
// the next start refused the new game's file ("bad balls").
TEST_F(SavedGameSafetyTest, ANewGameAfterABallRewardIsSavedAndReadBack) {
    options.seed = 4;
    options.settings.powerUpProbability = 3;
    options.settings.addBallProbability = 1;
    for (const char* leave : {"main menu", "game over"}) {
        SCOPED_TRACE(leave);
        {
            GameSession s(options);
            Play(s, "frames 2\nclick PlayButton\nwait-aim\nshoot 10\nwait-aim\nshoot -10\nwait-aim\n");
            ASSERT_GT(s.scene().player->balls.size(), 1u);
            Play(s, "seconds 1.5\nclick Reward10BallsButton\nseconds 0.2\nclick ConfirmButton\nwait-ad 5\n"
                    "seconds 5.2\nclick AdCloseButton\nseconds 0.5\n");
            ASSERT_TRUE(s.scene().rewarded->is10BallsRewarded);
            if (std::string(leave) == "main menu") {
                Play(s,
                     "click PauseButton\nclick PauseMainMenuButton\nframes 2\nclick PlayButton\nwait-aim\n");
            } else {
                Play(s, "autoshoot 0 500\nclick ReplayButton\nwait-aim\n");
            }
            ASSERT_EQ(s.scene().gameManager->nTurn, 1);
            ASSERT_EQ(s.Shoot(20), "");
            WaitAim(s);
        }
        GameSession s(options);
        s.Frame();
        ASSERT_TRUE(s.scene().gameManager->continueGame) << DumpState(s);
        EXPECT_EQ(s.scene().gameManager->continueGame->savedBallsCount, 0);
        EXPECT_FALSE(s.scene().gameManager->continueGame->is10BallsRewarded);
    }
}

// A ball reward granted while the launcher waits for an aim, then the game closed before the shot: the
// continued turn grants it again, once, and the offer stays spent.
TEST_F(SavedGameSafetyTest, ABallRewardGrantedBeforeACloseComesBackOnceWithTheContinue) {
    options.seed = 4;
    options.settings.powerUpProbability = 3;
    options.settings.addBallProbability = 1;
    std::size_t before = 0;
    {
        GameSession s(options);
        Play(s, "frames 2\nclick PlayButton\nwait-aim\nshoot 10\nwait-aim\nshoot -10\nwait-aim\n");
        before = s.scene().player->balls.size();
        Play(s, "seconds 1.5\nclick Reward10BallsButton\nseconds 0.2\nclick ConfirmButton\nwait-ad 5\n"
                "seconds 5.2\nclick AdCloseButton\nseconds 0.5\n");
        ASSERT_EQ(s.scene().player->balls.size(), before + 10);
    } // closed before the shot
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("continue " + std::to_string(run + 1));
        GameSession s(options);
        Continue(s);
        EXPECT_EQ(s.scene().player->balls.size(), before + 10);
        EXPECT_EQ(s.scene().player->savedBallsCount, static_cast<int>(before));
        EXPECT_TRUE(s.scene().rewarded->is10BallsRewarded);
        EXPECT_FALSE(s.scene().rewarded->reward10balls->interactable);
        if (run == 1) {
            // And the game goes on: the next turn start keeps the reward as any turn start does.
            ASSERT_EQ(s.Shoot(0), "");
            WaitAim(s);
            ASSERT_FALSE(s.GameOverShown());
            EXPECT_GE(s.scene().player->balls.size(), before + 10);
        }
    }
    GameSession s(options);
    s.Frame();
    ASSERT_TRUE(s.scene().gameManager->continueGame);
    EXPECT_TRUE(s.scene().gameManager->continueGame->is10BallsRewarded);
    EXPECT_TRUE(s.scene().gameManager->continueGame->granted.empty());
}

// A stock cut below one ball (a stock before the reward of 0) would leave a volley of no ball that never
// ends: the launcher keeps its one ball and the turn ends.
TEST_F(SavedGameSafetyTest, ATurnNeverWaitsOnALauncherWithoutBalls) {
    GameSession s(options);
    Play(s, "frames 2\nclick PlayButton\nwait-aim\n");
    s.scene().rewarded->is50BallsRewarded = true;
    s.scene().player->savedBallsCount = 0;
    ASSERT_EQ(s.Shoot(0), "");
    WaitAim(s);
    ASSERT_FALSE(s.GameOverShown());
    EXPECT_EQ(s.scene().player->balls.size(), 1u);
    ASSERT_EQ(s.Shoot(0), "");
    WaitAim(s);
    EXPECT_EQ(s.scene().gameManager->nTurn, 3);
}

// A game past what a saved game keeps plays on, but its turn goes to the best score and no file is left that
// the next start would refuse.
TEST_F(SavedGameSafetyTest, AGamePastTheSavedGameBoundsIsNoLongerKeptButItsTurnIs) {
    {
        GameSession s(options);
        Play(s, "frames 2\nclick PlayButton\nwait-aim\n");
        ASSERT_TRUE(fs::exists(folder / GameManager::SAVED_GAME_FILE));
        s.scene().gameManager->nTurn = SavedGameBounds::kMaxTurn;
        ASSERT_EQ(s.Shoot(0), "");
        WaitAim(s);
        ASSERT_FALSE(s.GameOverShown());
        EXPECT_EQ(s.scene().gameManager->nTurn, SavedGameBounds::kMaxTurn + 1);
        // The saved game goes once the best score is on the disk.
        engine::WaitForDiskSync();
        EXPECT_FALSE(fs::exists(folder / GameManager::SAVED_GAME_FILE));
        EXPECT_EQ(BestOnDisk(), SavedGameBounds::kMaxTurn + 1);
        EXPECT_NE(DumpState(s).find("no longer kept to continue"), std::string::npos);
    }
    GameSession s(options);
    s.Frame();
    EXPECT_FALSE(s.scene().gameManager->continueGame);
    EXPECT_EQ(DumpState(s).find("could not be read"), std::string::npos);
}

// The lowest brick listed last: the loss test, which takes the first brick of the list, never saw it, and
// bricks slid below the floor.
TEST_F(SavedGameSafetyTest, ASavedGameWithItsCellsOutOfOrderIsLostWhereTheGameInOrderIsLost) {
    SavedGame g;
    {
        GameSession s(options);
        s.Frame();
        const GameManager& gm = *s.scene().gameManager;
        const SavedGameLimits l = gm.SavedGameLimitsOfField();
        int lowest = 0;
        while (-l.stepX * static_cast<float>(lowest + 1) > l.floorLocalY)
            ++lowest;
        g.turn = 9;
        g.random = s.world().random().GetState();
        for (int row : {2, lowest}) { // the higher brick first
            SavedCell c;
            c.row = row;
            c.column = 3;
            c.local = {gm.GetPositionFromModel(3, row).x, gm.GetPositionFromModel(3, row).y};
            c.count = 50;
            g.cells.push_back(c);
        }
    }
    { std::ofstream(folder / GameManager::SAVED_GAME_FILE) << g.Write(); }
    GameSession s(options);
    Continue(s);
    EXPECT_TRUE(s.GameOverShown()) << "the brick in the lowest row stands within reach of the floor";
    EXPECT_EQ(BestOnDisk(), 9);
}

// Leaving a game in progress, by Play over a continue or by the main menu, records its turn before the saved
// game goes.
TEST_F(SavedGameSafetyTest, LeavingAGameInProgressRecordsItsTurnAsTheBestScore) {
    {
        GameSession s(options);
        Play(s, "frames 2\nclick PlayButton\nwait-aim\nshoot 10\nwait-aim\nshoot -10\nwait-aim\n");
        ASSERT_EQ(s.scene().gameManager->nTurn, 3);
    }
    EXPECT_EQ(BestOnDisk(), 0);
    {
        GameSession s(options);
        Play(s, "frames 2\nclick PlayButton\n");
        EXPECT_EQ(BestOnDisk(), 3) << "Play dropped the game at turn 3 without its score";
        Play(s, "wait-aim\nshoot 0\nwait-aim\nshoot 0\nwait-aim\nshoot 0\nwait-aim\nshoot 0\nwait-aim\n"
                "click PauseButton\nclick PauseMainMenuButton\n");
        EXPECT_EQ(BestOnDisk(), 5);
        engine::WaitForDiskSync();
        EXPECT_FALSE(fs::exists(folder / GameManager::SAVED_GAME_FILE));
    }
}

// A kill during a write leaves NAME.tmp beside the whole file: the next start removes it and nothing else.
TEST_F(SavedGameSafetyTest, TemporaryFilesLeftByAKilledWriteAreRemovedAtStart) {
    std::ofstream(folder / "save.txt") << "# tovrin store 1\nbool checkedOnceCoins true\nint COINS 12\n";
    std::ofstream(folder / "save.txt.tmp") << "# tovrin store 1\nint CO";
    std::ofstream(folder / "game.txt.tmp") << "# tovrin saved game 1\n";
    std::ofstream(folder / "notes.txt") << "kept\n";
    fs::create_directories(folder / "folder.tmp");
    // The replays' folder too: its kept replays stay, what a killed write left goes.
    fs::create_directories(folder / kReplayFolder);
    std::ofstream(folder / kReplayFolder / "game-1.txt") << "tovrin-replay 2\n";
    std::ofstream(folder / kReplayFolder / "best.txt") << "tovrin-replay 2\n";
    std::ofstream(folder / kReplayFolder / "game-2.txt.tmp") << "tovrin-replay 2\nbu";
    std::ofstream(folder / kReplayFolder / "best.txt.tmp") << "tovrin-re";
    GameSession s(options);
    s.Frame();
    EXPECT_FALSE(fs::exists(folder / kReplayFolder / "game-2.txt.tmp"));
    EXPECT_FALSE(fs::exists(folder / kReplayFolder / "best.txt.tmp"));
    EXPECT_TRUE(fs::exists(folder / kReplayFolder / "game-1.txt"));
    EXPECT_TRUE(fs::exists(folder / kReplayFolder / "best.txt"));
    EXPECT_FALSE(fs::exists(folder / "save.txt.tmp"));
    EXPECT_FALSE(fs::exists(folder / "game.txt.tmp"));
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    EXPECT_TRUE(fs::is_directory(folder / "folder.tmp"));
    EXPECT_EQ(Utils::GetCoins(), 12);
}

} // namespace
} // namespace Kelvaro::Tovrin::app
