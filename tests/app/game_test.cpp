// Whole games played by scripts through the same code as the command line: the title, shots, turns, the game
// over, replay, pause, the main menu, and a restart on the same data folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/json_reader.h"
#include "app/page_report.h"
#include "app/script.h"
#include "app/session.h"
#include "platform/drawn_place.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/audio_manager.h"
#include "shooting/ball.h"
#include "shooting/player.h"

namespace Kelvaro::Tovrin::app {
namespace {

// --- fixtures ---------------------------------------------------------------------------------------------

// Each test plays in a data folder of its own.
class ScriptedGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder =
            std::filesystem::temp_directory_path() /
            ("tovrin_game_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        options.dataFolder = folder;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Runs a script that must run to its end, and reads every dump it printed.
    std::vector<Json> Play(const std::string& script) {
        ScriptResult r = RunScriptText(script, options);
        EXPECT_EQ(r.exitCode, 0) << r.error;
        std::vector<Json> dumps;
        for (const std::string& line : r.output)
            dumps.push_back(Parse(line));
        return dumps;
    }

    static bool Has(const Json& list, const std::string& text) {
        for (const Json& item : list.items)
            if (item.str() == text)
                return true;
        return false;
    }

    std::filesystem::path folder;
    SessionOptions options;
};

constexpr double kCell = 0.8523; // the cell size of a 1080 x 1920 screen

// The first game: a shot, the turn's end and the next row, then shots until the rows come down and the game
// is lost; the game-over screen shows the score and the best, and Replay starts again from turn 1.
TEST_F(ScriptedGameTest, FromTheTitleToTheGameOverAndReplay) {
    const std::vector<Json> d = Play("frames 2\n"
                                     "dump\n" // 0: the title
                                     "click PlayButton\n"
                                     "wait-aim\n"
                                     "dump\n" // 1: the first turn
                                     "shoot -15\n"
                                     "frames 1\n"
                                     "dump\n" // 2: the ball is away
                                     "wait-aim\n"
                                     "dump\n" // 3: the second turn
                                     "autoshoot 0 500\n"
                                     "dump\n" // 4: lost
                                     "click ReplayButton\n"
                                     "wait-aim\n"
                                     "dump\n"); // 5: a new game
    ASSERT_EQ(d.size(), 6u);

    const Json& title = d[0];
    EXPECT_TRUE(title["screens"]["title"].b());
    EXPECT_FALSE(title["screens"]["hud"].b());
    EXPECT_FALSE(title["screens"]["gameOver"].b());
    EXPECT_EQ(title["turn"].i(), 0);
    EXPECT_EQ(title["cells"].size(), 0u);
    EXPECT_TRUE(Has(title["sounds"], "Play:MenuMusic"));
    EXPECT_TRUE(Has(title["sounds"], "Play:Ambience"));

    const Json& first = d[1];
    EXPECT_FALSE(first["screens"]["title"].b());
    EXPECT_TRUE(first["screens"]["hud"].b());
    EXPECT_EQ(first["turn"].i(), 1);
    EXPECT_TRUE(first["launcher"]["aiming"].b());
    EXPECT_EQ(first["launcher"]["balls"].i(), 1);
    EXPECT_NEAR(first["launcher"]["y"].num(), -4.2511, 1e-4);
    EXPECT_EQ(first["texts"]["nRemainingBalls"].str(), "x1");
    EXPECT_EQ(first["texts"]["hudCurrentScore"].str(), "1");
    EXPECT_TRUE(Has(first["sounds"], "PlayOneShot:ButtonClick"));
    EXPECT_TRUE(Has(first["sounds"], "Stop:MenuMusic"));
    EXPECT_TRUE(Has(first["sounds"], "Play:GameMusic"));
    EXPECT_TRUE(first["hero"]["shown"].b());
    ASSERT_GT(first["cells"].size(), 0u) << "a row came in";
    for (const Json& c : first["cells"].items) {
        // The first row has slid into the field, one cell below where rows are made.
        EXPECT_NEAR(c["y"].num(), 4.1847 - kCell, 1e-3);
        if (c["kind"].str() == "brick") {
            EXPECT_GE(c["count"].i(), 1);
            EXPECT_LE(c["count"].i(), 2);
        }
    }

    const Json& away = d[2];
    EXPECT_FALSE(away["launcher"]["aiming"].b());
    EXPECT_EQ(away["ballsInFlight"].i(), 1);
    EXPECT_EQ(away["texts"]["nRemainingBalls"].str(), "x0");

    // The turn ended: the next turn has a new row at the top and the first row one cell lower.
    const Json& second = d[3];
    EXPECT_EQ(second["turn"].i(), 2);
    EXPECT_TRUE(second["launcher"]["aiming"].b());
    EXPECT_EQ(second["ballsInFlight"].i(), 0);
    EXPECT_EQ(second["texts"]["hudCurrentScore"].str(), "2");
    EXPECT_NEAR(second["launcher"]["y"].num(), -4.2511, 1e-4) << "the launcher's height never changes";
    int top = 0, below = 0;
    for (const Json& c : second["cells"].items) {
        const double y = c["y"].num();
        if (std::fabs(y - (4.1847 - kCell)) < 1e-3)
            ++top;
        else if (std::fabs(y - (4.1847 - 2 * kCell)) < 1e-3)
            ++below;
        else
            ADD_FAILURE() << "a cell between rows at y " << y;
    }
    EXPECT_GT(top, 0);
    EXPECT_GE(second["launcher"]["balls"].i(), 1);
    EXPECT_EQ(second["ballToAddCount"].i(), 0) << "the balls collected are in the stock";

    const Json& lost = d[4];
    EXPECT_TRUE(lost["screens"]["gameOver"].b());
    EXPECT_FALSE(lost["screens"]["hud"].b());
    const int score = lost["turn"].i();
    EXPECT_GT(score, 2);
    EXPECT_EQ(lost["texts"]["gameOverCurrentScore"].str(), std::to_string(score));
    EXPECT_EQ(lost["texts"]["gameOverBestScore"].str(), std::to_string(score))
        << "the first game is the best";
    EXPECT_EQ(lost["best"].i(), score);
    EXPECT_EQ(lost["stores"]["save"]["BEST_SCORE"].i(), score);
    EXPECT_EQ(lost["cells"].size(), 0u) << "the grid is cleared at the game over";
    EXPECT_TRUE(lost["hero"]["dead"].b());
    EXPECT_EQ(lost["stores"]["prefs"]["GAMEOVER_COUNT"].i(), 1);

    const Json& again = d[5];
    EXPECT_FALSE(again["screens"]["gameOver"].b());
    EXPECT_TRUE(again["screens"]["hud"].b());
    EXPECT_EQ(again["turn"].i(), 1);
    EXPECT_EQ(again["launcher"]["balls"].i(), 1);
    EXPECT_EQ(again["texts"]["hudBestScore"].str(), std::to_string(score));
    EXPECT_FALSE(again["hero"]["dead"].b());
}

// Pause stops the game clock and the shot in flight; Resume lets both run on to the end of the turn.
TEST_F(ScriptedGameTest, PauseAndResume) {
    const std::vector<Json> d = Play("click PlayButton\n"
                                     "wait-aim\n"
                                     "shoot 20\n"
                                     "frames 6\n"
                                     "click PauseButton\n"
                                     "dump\n" // 0: paused
                                     "seconds 2\n"
                                     "dump\n" // 1: still paused, nothing moved
                                     "click ResumeButton\n"
                                     "dump\n" // 2: running again
                                     "wait-aim\n"
                                     "dump\n"); // 3: the next turn
    ASSERT_EQ(d.size(), 4u);
    EXPECT_TRUE(d[0]["screens"]["pause"].b());
    EXPECT_EQ(d[0]["timeScale"].num(), 0);
    EXPECT_EQ(d[0]["ballsInFlight"].i(), 1);
    EXPECT_TRUE(Has(d[0]["sounds"], "PlayOneShot:ButtonClick"));

    EXPECT_TRUE(d[1]["screens"]["pause"].b());
    EXPECT_EQ(d[1]["time"].num(), d[0]["time"].num()) << "game time stands still";
    EXPECT_GE(d[1]["realTime"].num(), d[0]["realTime"].num() + 2 - 1e-6);
    EXPECT_EQ(d[1]["turn"].i(), 1);

    EXPECT_FALSE(d[2]["screens"]["pause"].b());
    EXPECT_EQ(d[2]["timeScale"].num(), 1);
    EXPECT_EQ(d[2]["turn"].i(), 1);

    EXPECT_EQ(d[3]["turn"].i(), 2);
    EXPECT_TRUE(d[3]["launcher"]["aiming"].b());
}

// The main menu in the middle of a turn clears the grid and the balls, records the turn as the best score,
// and no launcher turn starts behind the title screen.
TEST_F(ScriptedGameTest, MainMenuFromThePauseScreen) {
    const std::vector<Json> d = Play("click PlayButton\n"
                                     "wait-aim\n"
                                     "shoot 0\n"
                                     "frames 10\n"
                                     "click PauseButton\n"
                                     "click PauseMainMenuButton\n"
                                     "dump\n" // 0: the title
                                     "seconds 3\n"
                                     "dump\n" // 1: still the title, nothing playing
                                     "click PlayButton\n"
                                     "wait-aim\n"
                                     "dump\n"); // 2: a new game
    ASSERT_EQ(d.size(), 3u);
    const Json& menu = d[0];
    EXPECT_TRUE(menu["screens"]["title"].b());
    EXPECT_FALSE(menu["screens"]["hud"].b());
    EXPECT_FALSE(menu["screens"]["pause"].b());
    EXPECT_EQ(menu["timeScale"].num(), 1);
    EXPECT_EQ(menu["cells"].size(), 0u);
    EXPECT_EQ(menu["ballsInFlight"].i(), 0);
    EXPECT_EQ(menu["launcher"]["balls"].i(), 0);
    EXPECT_EQ(menu["best"].i(), 1);
    EXPECT_TRUE(Has(menu["sounds"], "Stop:GameMusic"));
    EXPECT_TRUE(Has(menu["sounds"], "Play:MenuMusic"));
    EXPECT_FALSE(menu["hero"]["shown"].b());

    EXPECT_TRUE(d[1]["screens"]["title"].b());
    EXPECT_FALSE(d[1]["launcher"]["aiming"].b());
    EXPECT_EQ(d[1]["cells"].size(), 0u);
    EXPECT_EQ(d[1]["ballsInFlight"].i(), 0);

    EXPECT_EQ(d[2]["turn"].i(), 1);
    EXPECT_EQ(d[2]["launcher"]["balls"].i(), 1);
    EXPECT_TRUE(d[2]["launcher"]["aiming"].b());
    EXPECT_EQ(d[2]["texts"]["hudBestScore"].str(), "1");
}

// The best score and the coins outlive the program: a second run on the same folder finds them.
TEST_F(ScriptedGameTest, ARestartFindsTheBestScoreAndTheCoins) {
    {
        // A balance from an earlier run.
        engine::SaveStore save(folder / "save.txt", nullptr);
        save.Save("checkedOnceCoins", true);
        save.Save("COINS", 7);
    }
    // Every pick-up is a coin and most cells are pick-ups, so shots collect coins.
    options.settings.powerUpProbability = 2;
    options.settings.addBallProbability = 0;
    const std::vector<Json> first = Play("click PlayButton\n"
                                         "wait-aim\n"
                                         "frames 40\n"
                                         "dump\n" // 0: the balance in the HUD
                                         "autoshoot 0 500\n"
                                         "dump\n"); // 1: lost
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]["texts"]["hudCoins"].str(), "7");
    const Json& lost = first[1];
    ASSERT_TRUE(lost["screens"]["gameOver"].b());
    const int coins = lost["coins"].i();
    const int best = lost["best"].i();
    EXPECT_GT(coins, 7) << "the shots collected coins";
    EXPECT_GT(best, 0);

    const std::vector<Json> second = Play("frames 2\n"
                                          "dump\n"
                                          "click PlayButton\n"
                                          "wait-aim\n"
                                          "frames 40\n"
                                          "dump\n");
    ASSERT_EQ(second.size(), 2u);
    EXPECT_TRUE(second[0]["screens"]["title"].b());
    EXPECT_EQ(second[0]["coins"].i(), coins);
    EXPECT_EQ(second[0]["best"].i(), best);
    EXPECT_EQ(second[1]["texts"]["hudCoins"].str(), std::to_string(coins));
    EXPECT_EQ(second[1]["texts"]["hudBestScore"].str(), std::to_string(best));
}

// A damaged save file in a folder whose name is not UTF-8: the game starts, plays, and every dump is JSON
// whose text is ASCII, the bad name written as U+FFFD; the damaged lines are dropped with a warning.
TEST_F(ScriptedGameTest, ADamagedSaveFileStillGivesAGameAndValidDumps) {
    options.dataFolder = folder / "data\xff\xfe";
    std::filesystem::create_directories(options.dataFolder);
    std::ofstream(options.dataFolder / "save.txt", std::ios::binary)
        << "# tovrin store 1\nint COINS 2147483647\nbool checkedOnceCoins true\nint equippedBallIndex -7\n"
           "int equippedHeroIndex 99\nbool key\xff\xc3 true\nint BEST_SCORE \xe2\x82\xac\nbool COINS2 "
           "maybe\n";
    options.settings.powerUpProbability = 2;
    options.settings.addBallProbability = 0;
    ScriptResult r =
        RunScriptText("frames 2\ndump\nclick PlayButton\nwait-aim\nautoshoot 0 3\ndump\n", options);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    ASSERT_EQ(r.output.size(), 2u);
    for (const std::string& line : r.output) {
        for (char c : line)
            ASSERT_LT(static_cast<unsigned char>(c), 0x80u)
                << "only the escape of U+FFFD stands for the bad bytes";
        ASSERT_NO_THROW(Parse(line)) << line;
    }
    const Json start = Parse(r.output[0]);
    EXPECT_EQ(start["stores"]["save"].members.count("key\xff\xc3"), 0u);
    EXPECT_EQ(start["stores"]["save"].members.count("BEST_SCORE"), 0u);
    EXPECT_EQ(r.output[0].find("\\ufffd") != std::string::npos, true)
        << "the folder's name is in the warnings";
    const Json played = Parse(r.output[1]);
    EXPECT_EQ(played["coins"].i(), 2147483647) << "coins collected at the limit stay there";
    EXPECT_EQ(played["hero"]["shown"].b(), true);
}

// The title's small buttons: the store page, sound and music toggles, the shop panel, and the exit.
TEST_F(ScriptedGameTest, TitleButtons) {
    const std::vector<Json> d = Play("frames 1\n"
                                     "dump\n"
                                     "click RateButton\n"
                                     "click MuteButton\n"
                                     "dump\n" // 1: rated, sound off
                                     "click MuteButton\n"
                                     "click ShopButton\n"
                                     "dump\n" // 2: the shop
                                     "click ShopCloseButton\n"
                                     "frames 1\n" // the close comes one wait after the press
                                     "dump\n" // 3: back at the title
                                     "click ExitButton\n"
                                     "dump\n"); // the exit ends the run before this
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[1]["listenerVolume"].num(), 0);
    ASSERT_EQ(d[1]["log"].size(), 1u);
    EXPECT_EQ(d[1]["log"][0].str(), "OpenURL: market://details?id=com.kelvaro.tovrin");
    EXPECT_TRUE(Has(d[1]["sounds"], "PlayOneShot:ButtonClick"));

    EXPECT_EQ(d[2]["listenerVolume"].num(), 1);
    EXPECT_TRUE(d[2]["screens"]["shop"].b());
    EXPECT_FALSE(d[2]["screens"]["title"].b());

    EXPECT_FALSE(d[3]["screens"]["shop"].b());
    EXPECT_TRUE(d[3]["screens"]["title"].b());
}

TEST_F(ScriptedGameTest, CommandsThatCannotRunFailWithTheirLine) {
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"frames 1\nclick PauseButton\n", "line 2 (click PauseButton): the button PauseButton is not shown"},
        {"click NoSuchButton\n", "line 1 (click NoSuchButton): there is no button called NoSuchButton"},
        {"frames 1\n\nwait-aim 2\n", "line 3 (wait-aim 2): the launcher did not wait for an aim within 2 s"},
        // A button under something in front would not take the press: the run stops instead of going on.
        {"click PlayButton\nwait-aim\nseconds 2\nclick Reward10BallsButton\nframes 30\nclick PauseButton\n",
         "line 6 (click PauseButton): the button PauseButton is covered by a pop-up"},
        {"click ShopButton\nframes 30\nclick ShopNextButton\nclick ShopNextButton\nframes 60\n"
         "click watchRewardedAdButtonChest\nframes 20\nclick ConfirmButton\nwait-ad\nclick ShopCloseButton\n",
         "line 10 (click ShopCloseButton): the button ShopCloseButton is covered by an ad"},
    };
    for (const Case& c : cases) {
        ScriptResult r = RunScriptText(c.script, options);
        EXPECT_EQ(r.exitCode, 1) << c.script;
        EXPECT_EQ(r.error, c.error);
    }
}

// The aim of a shot: the ball leaves at the angle asked, on any phone screen, and too flat an aim is refused.
TEST(ShootTest, BallsLeaveAtTheAngleAsked) {
    struct Screen {
        int w, h;
    };
    for (Screen screen : {Screen{1080, 1920}, Screen{1080, 2400}, Screen{1440, 2560}, Screen{1200, 1920}}) {
        for (float degrees : {-75.f, -30.f, 0.f, 12.5f, 60.f, 80.f}) {
            SCOPED_TRACE(std::to_string(screen.w) + "x" + std::to_string(screen.h) + " at " +
                         std::to_string(degrees));
            SessionOptions o;
            o.screen = {screen.w, screen.h};
            GameSession game(o);
            ASSERT_EQ(game.Click("PlayButton"), "");
            ASSERT_TRUE(game.Until([&game] { return game.Aiming(); }, 5));
            ASSERT_EQ(game.Shoot(degrees), "");
            EXPECT_FALSE(game.Aiming());
            const auto& balls = game.scene().player->balls;
            ASSERT_EQ(balls.size(), 1u);
            const engine::Vector3 d = balls[0]->Direction;
            const float r = degrees * engine::kDeg2Rad;
            // The ball may already have bounced off a wall at the widest angles; compare before any bounce.
            EXPECT_NEAR(std::fabs(d.x), std::fabs(std::sin(r)), 1e-3f);
            EXPECT_NEAR(d.y, std::cos(r), 1e-3f);
        }
    }
    SessionOptions o;
    GameSession game(o);
    ASSERT_EQ(game.Click("PlayButton"), "");
    ASSERT_TRUE(game.Until([&game] { return game.Aiming(); }, 5));
    ASSERT_EQ(game.Shoot(85), "");
    EXPECT_TRUE(game.Aiming()) << "a shot flatter than 80 degrees from up is refused";
    EXPECT_FALSE(game.scene().player->balls[0]->gameObject().activeSelf());
}

// The dump hands out each sound request once; a reader that falls far behind gets the latest ones.
TEST(SoundRequestsTest, HandedOutOnceAndBoundedWhenTakenLate) {
    SessionOptions o;
    GameSession game(o);
    game.Frame();
    ::AudioManager& am = *game.scene().audioManager;
    const std::vector<std::string> title = game.TakeSoundRequests();
    EXPECT_NE(std::find(title.begin(), title.end(), "Play:MenuMusic"), title.end());
    EXPECT_TRUE(game.TakeSoundRequests().empty()) << "nothing new since the last take";

    am.PlayOneShot("ButtonClick");
    am.Stop("Ambience");
    EXPECT_EQ(game.TakeSoundRequests(),
              (std::vector<std::string>{"PlayOneShot:ButtonClick", "Stop:Ambience"}));

    const std::size_t late = 2 * ::AudioManager::kRequestsKept + 3;
    for (std::size_t i = 0; i < late; ++i)
        am.PlayOneShot(i + 1 == late ? "ButtonClick" : "CellDestroyed");
    const std::vector<std::string> taken = game.TakeSoundRequests();
    EXPECT_LE(taken.size(), ::AudioManager::kRequestsKept);
    EXPECT_GE(taken.size(), ::AudioManager::kRequestsKept / 2);
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.back(), "PlayOneShot:ButtonClick");
    EXPECT_EQ(std::count(taken.begin(), taken.end(), "PlayOneShot:CellDestroyed"),
              static_cast<std::ptrdiff_t>(taken.size() - 1));
    EXPECT_TRUE(game.TakeSoundRequests().empty());
}

// The report a browser page reads: the dump, and the places of the launcher, the balls in flight and the
// shown buttons in screen pixels, the same places that clicks and shots use.
TEST(PageReportTest, PlacesMatchTheScene) {
    SessionOptions o;
    GameSession game(o);
    game.Frame();
    Json r = Parse(PageReport(game));
    EXPECT_TRUE(r["state"]["screens"]["title"].boolean);
    EXPECT_FALSE(r["hint"]["text"].boolean);
    EXPECT_FALSE(r["hint"]["hand"].boolean);
    EXPECT_EQ(r["screen"][0].number, 1080);
    EXPECT_EQ(r["screen"][1].number, 1920);
    EXPECT_TRUE(r["balls"].items.empty());
    const engine::Vector2 play = game.scene()
                                     .FindButton("PlayButton")
                                     ->gameObject()
                                     .GetComponent<engine::RectTransform>()
                                     ->ScreenRect()
                                     .center();
    EXPECT_FLOAT_EQ(static_cast<float>(r["buttons"]["PlayButton"][0].number), play.x);
    EXPECT_FLOAT_EQ(static_cast<float>(r["buttons"]["PlayButton"][1].number), play.y);
    // Where the game can end by itself, the exit button shows; hidden buttons are left out.
    EXPECT_NO_THROW(r["buttons"]["ExitButton"]);
    EXPECT_THROW(r["buttons"]["ReplayButton"], std::runtime_error);

    ASSERT_EQ(game.Click("PlayButton"), "");
    ASSERT_TRUE(game.Until([&game] { return game.Aiming(); }, 5));
    game.Frame();
    r = Parse(PageReport(game));
    // A new player's first aim: the first-shot hint shows, words and hand.
    EXPECT_TRUE(r["hint"]["text"].boolean);
    EXPECT_TRUE(r["hint"]["hand"].boolean);
    const engine::Vector3 l = game.scene().player->gameObject().position();
    EXPECT_FLOAT_EQ(static_cast<float>(r["launcher"][0].number), game.ToScreen({l.x, l.y}).x);
    EXPECT_FLOAT_EQ(static_cast<float>(r["launcher"][1].number), game.ToScreen({l.x, l.y}).y);
    ASSERT_EQ(game.Shoot(-20), "");
    game.Frames(5);
    r = Parse(PageReport(game));
    ASSERT_EQ(r["balls"].items.size(), 1u);
    // A ball is reported where this frame draws it, between its last two fixed steps.
    const engine::GameObject& ball = game.scene().player->balls[0]->gameObject();
    const auto* drawn = ball.GetComponent<engine::DrawnPlace>();
    ASSERT_NE(drawn, nullptr);
    const engine::Vector3 local = drawn->DrawnLocalPosition(game.world().fixedStepFraction());
    const engine::Vector3 b = ball.parent() ? ball.parent()->TransformPoint(local) : local;
    EXPECT_FLOAT_EQ(static_cast<float>(r["balls"][0][0].number), game.ToScreen({b.x, b.y}).x);
    EXPECT_FLOAT_EQ(static_cast<float>(r["balls"][0][1].number), game.ToScreen({b.x, b.y}).y);
    EXPECT_EQ(r["state"]["ballsInFlight"].number, 1);
}

} // namespace
} // namespace Kelvaro::Tovrin::app
