// The comforts in whole headless games: a hurried volley ends as the same volley unhurried, a recall ends
// the turn at the launcher, and a game closed at turn 7 goes on from turn 7 in the next run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/store.h"
#include "app/dump.h"
#include "app/session.h"
#include "game/cell.h"
#include "game/game_manager.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/ui_manager.h"
#include "shooting/ball.h"
#include "shooting/player.h"

namespace Kelvaro::Tovrin::app {
namespace {

constexpr double kWaitSeconds = 120;

std::filesystem::path FreshFolder(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("tovrin-comforts-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

SessionOptions Options(std::uint64_t seed, const std::filesystem::path& folder = {}) {
    SessionOptions o;
    o.seed = seed;
    o.dataFolder = folder;
    return o;
}

void Click(GameSession& s, const std::string& button) {
    ASSERT_EQ(s.Click(button), "") << button;
}

void WaitAim(GameSession& s) {
    ASSERT_TRUE(s.Until([&] { return s.Aiming() || s.GameOverShown(); }, kWaitSeconds));
}

bool Shown(GameSession& s, const std::string& button) {
    const engine::Button* b = s.scene().FindButton(button);
    return b && b->gameObject().activeInHierarchy();
}

// The state of the game: the dump without what tells real time from game time (the real clock, the real
// frames recorded for the replay and the button clicks heard).
std::string GameState(GameSession& s) {
    std::string d = DumpState(s);
    d = std::regex_replace(d, std::regex("\"realTime\":[^,]*,"), "");
    d = std::regex_replace(d, std::regex("\"replay\":\\{[^}]*\\},"), "");
    d = std::regex_replace(d, std::regex("\"sounds\":\\[[^\\]]*\\],"), "");
    return d;
}

// Plays to the launcher's first turn and releases the long first volley of seed 7: flat to the left, it
// bounces between the walls for about 8 s.
void StartLongVolley(GameSession& s) {
    s.Frame();
    Click(s, "PlayButton");
    WaitAim(s);
    ASSERT_EQ(s.Shoot(-79), "");
}

// The states of a game of seed 7 at each of its launcher's turns: the long first volley, then `shots`. With
// `hurry` it presses speed-up twice in the first volley and once in any later volley long enough. The aim
// events belong to the class, so the games are played one after the other.
struct Played {
    std::vector<std::string> states;
    double realSeconds = 0;
    int hurriedVolleys = 0;
};

Played PlaySevenWith(bool hurry) {
    const float shots[] = {30, -45, 12, 60};
    Played p;
    GameSession s(Options(7));
    StartLongVolley(s);
    if (hurry) {
        s.Seconds(4.8);
        EXPECT_FALSE(Shown(s, "FastForwardButton")) << "shown before the volley lasted 5 s";
        EXPECT_TRUE(Shown(s, "RecallButton"));
        s.Seconds(0.4);
        EXPECT_TRUE(Shown(s, "FastForwardButton"));
        Click(s, "FastForwardButton");
        EXPECT_EQ(s.world().time().gameSpeed, 2);
        Click(s, "FastForwardButton");
        EXPECT_EQ(s.world().time().gameSpeed, 4);
        // At the highest speed the button stays, greyed: a click does nothing.
        EXPECT_FALSE(s.scene().FindButton("FastForwardButton")->interactable);
        s.Click("FastForwardButton");
        EXPECT_EQ(s.world().time().gameSpeed, 4);
        ++p.hurriedVolleys;
    }
    for (float shot : shots) {
        WaitAim(s);
        EXPECT_EQ(s.world().time().gameSpeed, 1) << "the speed-up outlived its turn";
        EXPECT_FALSE(Shown(s, "FastForwardButton"));
        p.states.push_back(GameState(s));
        if (s.GameOverShown())
            break;
        EXPECT_EQ(s.Shoot(shot), "");
        if (hurry && s.Until([&] { return Shown(s, "FastForwardButton") || s.Aiming(); }, kWaitSeconds) &&
            Shown(s, "FastForwardButton")) {
            Click(s, "FastForwardButton");
            ++p.hurriedVolleys;
        }
    }
    WaitAim(s);
    p.states.push_back(GameState(s));
    p.realSeconds = s.world().time().realtimeSinceStartup;
    return p;
}

TEST(SpeedUpTest, AHurriedGameEndsInTheSameStateAsTheSameGameUnhurried) {
    const Played plain = PlaySevenWith(false);
    const Played hurried = PlaySevenWith(true);
    ASSERT_EQ(plain.states.size(), hurried.states.size());
    for (std::size_t i = 0; i < plain.states.size(); ++i)
        EXPECT_EQ(plain.states[i], hurried.states[i]) << "launcher turn " << i + 2;
    // The hurried game got there in fewer real seconds.
    EXPECT_LT(hurried.realSeconds, plain.realSeconds);
    EXPECT_GE(hurried.hurriedVolleys, 1);
}

TEST(SpeedUpTest, PauseDropsTheSpeedUpAndTheSpaceBarHurriesAgain) {
    GameSession s(Options(7));
    StartLongVolley(s);
    s.Seconds(5.2);
    Click(s, "FastForwardButton");
    ASSERT_EQ(s.world().time().gameSpeed, 2);
    Click(s, "PauseButton");
    EXPECT_EQ(s.world().time().gameSpeed, 1);
    Click(s, "ResumeButton");
    EXPECT_EQ(s.world().time().gameSpeed, 1);
    // The space bar is the button's shortcut.
    s.world().input().SetSource(nullptr);
    engine::ScriptedInput keys;
    s.world().input().SetSource(&keys);
    keys.KeyPress(engine::Key::Space);
    s.Frame();
    EXPECT_EQ(s.world().time().gameSpeed, 2);
}

TEST(RecallTest, ARecallEndsTheTurnWithTheLauncherWhereItStoodAndEveryBallCounted) {
    GameSession s(Options(7));
    StartLongVolley(s);
    Player& player = *s.scene().player;
    GameManager& gm = *s.scene().gameManager;
    const float launcherX = player.gameObject().position().x;
    const std::size_t stock = player.balls.size();
    s.Seconds(1.0);
    ASSERT_TRUE(Shown(s, "RecallButton"));
    ASSERT_TRUE(player.AllBallsLeft());
    // The bricks as they stand just before the press: hits before it stay.
    std::vector<std::pair<engine::Ref<engine::GameObject>, int>> counts;
    for (engine::GameObject* o : gm.cells)
        if (const Cell* c = o->GetComponent<Cell>())
            counts.emplace_back(engine::Ref<engine::GameObject>(o), c->_count);
    const int turn = gm.nTurn;

    Click(s, "RecallButton");
    EXPECT_EQ(gm.nTurn, turn + 1) << "the turn did not end";
    EXPECT_FLOAT_EQ(player.gameObject().position().x, launcherX);
    EXPECT_EQ(player.stopedBallsCount, static_cast<int>(stock));
    for (const Ball* b : player.balls)
        EXPECT_FALSE(b->canCollide);
    EXPECT_FALSE(Shown(s, "RecallButton"));
    const int pending = gm.ballToAddCount;
    WaitAim(s);
    EXPECT_EQ(player.balls.size(), stock + static_cast<std::size_t>(pending));
    EXPECT_FLOAT_EQ(player.gameObject().position().x, launcherX);
    int standing = 0;
    for (auto& [ref, count] : counts)
        if (engine::GameObject* o = ref.get()) {
            EXPECT_LE(o->GetComponent<Cell>()->_count, count);
            ++standing;
        }
    EXPECT_GT(standing, 0);
}

TEST(RecallTest, NoRecallBeforeEveryBallHasLeft) {
    GameSession s(Options(3));
    s.Frame();
    Click(s, "PlayButton");
    // Five balls: the launcher gets them all at its turn.
    WaitAim(s);
    Player& player = *s.scene().player;
    for (int i = 0; i < 4; ++i)
        player.AddBall();
    ASSERT_EQ(s.Shoot(20), "");
    EXPECT_FALSE(player.AllBallsLeft());
    EXPECT_FALSE(Shown(s, "RecallButton"));
    EXPECT_EQ(player.RecallBalls(), 0);
    ASSERT_TRUE(s.Until([&] { return player.AllBallsLeft(); }, 5));
    s.Frame();
    EXPECT_TRUE(Shown(s, "RecallButton"));
}

// Plays `turns` turns of a game of seed 11 from the title, shooting a spread of angles.
void PlayTurns(GameSession& s, int turns) {
    s.Frame();
    Click(s, "PlayButton");
    for (int t = 1; t < turns; ++t) {
        WaitAim(s);
        ASSERT_FALSE(s.GameOverShown());
        ASSERT_EQ(s.Shoot(static_cast<float>((t * 37) % 120 - 60)), "");
    }
    WaitAim(s);
}

TEST(ContinueTest, AGameClosedAtTurn7GoesOnFromTurn7WithTheSameGrid) {
    const auto folder = FreshFolder("turn7");
    std::string closedAt;
    {
        GameSession first(Options(11, folder));
        PlayTurns(first, 7);
        ASSERT_EQ(first.scene().gameManager->nTurn, 7);
        closedAt = GameState(first);
    } // the program closes here, in the middle of turn 7
    ASSERT_TRUE(std::filesystem::exists(folder / GameManager::SAVED_GAME_FILE));

    // Another seed: the continued game's numbers come from the saved game, not from the seed.
    GameSession second(Options(99, folder));
    second.Frame();
    ASSERT_TRUE(Shown(second, "ContinueButton"));
    ASSERT_TRUE(second.scene().gameManager->continueGame);
    EXPECT_EQ(second.scene().gameManager->continueGame->turn, 7);
    EXPECT_NE(DumpState(second).find("\"continueTurn\":7"), std::string::npos);
    Click(second, "ContinueButton");
    WaitAim(second);
    const std::string continued = GameState(second);
    // Everything the rules see is as it was; the clocks, the hero (who walks back from its start) and the ads
    // (which load in real seconds, and log when they do) differ.
    auto rules = [](std::string d) {
        d = std::regex_replace(d, std::regex("\"frame\".*\"screens\""), "\"screens\"");
        d = std::regex_replace(d, std::regex("\"hero\":\\{[^}]*\\}"), "");
        d = std::regex_replace(d, std::regex("\"ads\":.*\"popup\""), "\"popup\"");
        return std::regex_replace(d, std::regex("\"log\":\\[[^\\]]*\\]"), "");
    };
    EXPECT_EQ(rules(continued), rules(closedAt));
    EXPECT_FALSE(Shown(second, "ContinueButton"));

    // And it plays on from there. (Its later rows need not match the first run's: the random numbers are
    // also drawn in play, by frame timings that a new run does not share.)
    ASSERT_EQ(second.Shoot(-33), "");
    WaitAim(second);
    EXPECT_EQ(second.scene().gameManager->nTurn, 8);
    std::filesystem::remove_all(folder);
}

TEST(ContinueTest, PlayTheMainMenuAndAGameOverDiscardTheSavedGame) {
    struct Case {
        const char* how;
        std::function<void(GameSession&)> leave;
    };
    const Case cases[] = {
        {"Play", [](GameSession& s) { Click(s, "PlayButton"); }},
        {"main menu",
         [](GameSession& s) {
             Click(s, "ContinueButton");
             WaitAim(s);
             Click(s, "PauseButton");
             Click(s, "PauseMainMenuButton");
         }},
        {"game over",
         [](GameSession& s) {
             Click(s, "ContinueButton");
             for (int i = 0; i < 300 && !s.GameOverShown(); ++i) {
                 WaitAim(s);
                 if (!s.GameOverShown()) {
                     ASSERT_EQ(s.Shoot(0), "");
                 }
             }
             ASSERT_TRUE(s.GameOverShown());
             Click(s, "GameOverMainMenuButton");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const auto folder = FreshFolder("discard");
        {
            GameSession first(Options(5, folder));
            PlayTurns(first, 3);
        }
        GameSession s(Options(5, folder));
        s.Frame();
        ASSERT_TRUE(Shown(s, "ContinueButton"));
        c.leave(s);
        EXPECT_FALSE(s.scene().gameManager->continueGame);
        if (std::string(c.how) != "Play") {
            // Back on the title: nothing to continue, in this run or the next (the saved game goes once the
            // best score it ended with is on the disk).
            engine::WaitForDiskSync();
            EXPECT_FALSE(std::filesystem::exists(folder / GameManager::SAVED_GAME_FILE));
            EXPECT_FALSE(Shown(s, "ContinueButton"));
            EXPECT_NE(DumpState(s).find("\"continueTurn\":null"), std::string::npos);
        } else {
            // Play starts a new game, which is the saved one from its first turn on.
            WaitAim(s);
            GameSession next(Options(5, folder));
            next.Frame();
            ASSERT_TRUE(next.scene().gameManager->continueGame);
            EXPECT_EQ(next.scene().gameManager->continueGame->turn, 1);
        }
        std::filesystem::remove_all(folder);
    }
}

TEST(ContinueTest, AnUnreadableSavedGameIsKeptAsideWithAWarningAndNotOffered) {
    const std::string texts[] = {
        "not a saved game\n",
        "# tovrin saved game 1\nturn 7\n",                                  // cut short
        std::string("# tovrin saved game 1\n") + std::string(2 << 20, 'x'), // too big to be one
    };
    for (const std::string& text : texts) {
        const auto folder = FreshFolder("unreadable");
        {
            std::ofstream out(folder / GameManager::SAVED_GAME_FILE, std::ios::binary);
            out << text;
        }
        GameSession s(Options(1, folder));
        s.Frame();
        EXPECT_FALSE(Shown(s, "ContinueButton"));
        const std::string dump = DumpState(s);
        EXPECT_NE(dump.find("\"continueTurn\":null"), std::string::npos);
        EXPECT_NE(dump.find("warning: File "), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(folder / GameManager::SAVED_GAME_FILE));
        int kept = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            kept += e.path().filename().string().rfind("game.txt.unreadable-", 0) == 0;
        EXPECT_EQ(kept, 1);
        std::filesystem::remove_all(folder);
    }
}

// Every frame's state of a game of seed 21 shot by a fixed pattern for a dozen turns.
std::vector<std::string> TraceOf(GameSession& s) {
    auto state = [](GameSession& g) {
        // The frame, the game clock and everything from the screens to the hero; not the real clock, the
        // sounds heard, or the stores (which differ only by where they live).
        const std::string d = DumpState(g);
        const auto realTime = d.find("\"realTime\"");
        const auto screens = d.find("\"screens\"");
        return d.substr(0, realTime) + d.substr(screens, d.find("\"sounds\"") - screens);
    };
    std::vector<std::string> trace;
    s.Frame();
    Click(s, "PlayButton");
    for (int turn = 0; turn < 12; ++turn) {
        while (!s.Aiming() && !s.GameOverShown()) {
            s.Frame();
            trace.push_back(state(s));
        }
        if (s.GameOverShown())
            break;
        EXPECT_EQ(s.Shoot(static_cast<float>((turn * 53) % 140 - 70)), "");
        trace.push_back(state(s));
    }
    return trace;
}

TEST(ComfortsTraceTest, AGameThatUsesNoComfortPlaysFrameForFrameAsWithoutThem) {
    // One game as it is (its buttons come and go, it is saved to disk every turn); the same game with the
    // comforts cut off: no button to show, no data folder. Their states agree at every frame.
    std::vector<std::string> with;
    {
        const auto folder = FreshFolder("trace");
        GameSession s(Options(21, folder));
        with = TraceOf(s);
        EXPECT_TRUE(std::filesystem::exists(folder / GameManager::SAVED_GAME_FILE));
        std::filesystem::remove_all(folder);
    }
    GameSession s(Options(21));
    UIManager& ui = *s.scene().uiManager;
    ui.fastForwardButton = ui.recallButton = ui.continueButton = nullptr;
    const std::vector<std::string> without = TraceOf(s);
    ASSERT_GT(with.size(), 500u);
    ASSERT_EQ(with.size(), without.size());
    for (std::size_t i = 0; i < with.size(); ++i)
        ASSERT_EQ(with[i], without[i]) << "frame " << i;
}

} // namespace
} // namespace Kelvaro::Tovrin::app
