// Scripted games with the ads: the 10-ball offer taken at a turn start, a coin offer in the shop that
// survives a restart, an interstitial after the counted game overs, and ad settings that are refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/command_line.h"
#include "app/script.h"
#include "app/session.h"
#include "core/utils.h"
#include "game/game_manager.h"
#include "platform/audio.h"
#include "platform/ui.h"
#include "presentation/ui_manager.h"
#include "shooting/ball.h"
#include "shooting/player.h"
#include "shop/interstitial.h"
#include "shop/rewarded.h"

namespace Kelvaro::Tovrin::app {
namespace {

// Each test plays the real scene through text scripts and then reads scene objects, the save store
// or exit codes directly. SetUp gives the test a data folder of its own and puts it into the
// shared options; a test adjusts those options first and then builds its GameSession from them.
// Sessions are locals of the test body, so they are gone before TearDown deletes the folder they
// save to.
class AdsGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name and the process id keep tests that run side by side out of each other's
        // saves; clearing the folder first drops leftovers of an earlier run that had the same id.
        folder =
            std::filesystem::temp_directory_path() /
            ("tovrin_ads_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        options.dataFolder = folder;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Runs a script on the session; it must run to its end.
    static void Play(GameSession& s, const std::string& script) {
        // A failed ASSERT here returns from this helper only, so the calling test carries on with
        // its own checks after the failure.
        ParsedScript p = ParseScript(script);
        ASSERT_EQ(p.error, "");
        ScriptResult r = RunScript(s, p.commands);
        ASSERT_EQ(r.exitCode, 0) << r.error;
    }

    std::filesystem::path folder;
    SessionOptions options;
};

TEST_F(AdsGameTest, TheTenBallOfferTakenAtATurnStartFiresTenMoreBallsAndStaysGreyedForTheGame) {
    GameSession s(options);
    Play(s, "frames 2\n"
            "click PlayButton\n"
            "wait-aim\n"
            "seconds 1.5\n"
            "click Reward10BallsButton\n"
            "seconds 0.2\n"
            "click ConfirmButton\n"
            "wait-ad 5\n"
            "seconds 5.2\n"
            "click AdCloseButton\n"
            "wait-aim\n");
    ASSERT_TRUE(s.scene().rewarded->is10BallsRewarded);
    ASSERT_EQ(s.scene().player->balls.size(), 11u);
    // A set of pointers, because a ball in flight is seen in many frames but must count once. The
    // player already owns 11 balls before the shot, so only balls seen active and able to collide
    // prove a launch.
    std::set<const Ball*> fired;
    bool offerCameBack = false;
    // Installed only now because the offer was still clickable at the earlier aim, which would
    // have set offerCameBack. It stays on for both scripts below, so the offer is watched until
    // the game is over, while the fired count is read after the first volley.
    s.SetFrameObserver([&](GameSession& g) {
        for (const Ball* b : g.scene().player->balls)
            if (b->gameObject().activeInHierarchy() && b->canCollide)
                fired.insert(b);
        if (g.Aiming() && g.scene().rewarded->reward10balls->interactable)
            offerCameBack = true;
    });
    Play(s, "shoot 10\nwait-aim\n");
    EXPECT_EQ(fired.size(), 11u) << "the launcher's ball and the ten of the reward, in one volley";
    Play(s, "autoshoot 0 500\n");
    EXPECT_TRUE(s.GameOverShown());
    EXPECT_FALSE(offerCameBack);
}

TEST_F(AdsGameTest, ACoinOfferInTheShopRaisesTheBalanceByItsAmountAndKeepsItAfterARestart) {
    // The folder starts empty, so the balance starts at 0 and must end at exactly this amount.
    const int amount = options.settings.chestCoinsAmount;
    {
        // The inner scope destroys this session before the next one opens the same folder, so the
        // later balance can only come from what was saved.
        GameSession s(options);
        Play(s, "frames 2\n"
                "click ShopButton\n"
                "click ShopNextButton\n"
                "frames 1\n"
                "click ShopNextButton\n"
                "seconds 1.5\n"
                "click watchRewardedAdButtonChest\n"
                "seconds 0.2\n"
                "click ConfirmButton\n"
                "wait-ad 5\n"
                "seconds 5.2\n"
                "click AdCloseButton\n"
                "seconds 2\n");
        EXPECT_EQ(Utils::GetCoins(), amount);
        EXPECT_EQ(s.scene().uiManager->shopCoins->text, std::to_string(amount));
    }
    GameSession again(options);
    Play(again, "frames 2\n");
    EXPECT_EQ(Utils::GetCoins(), amount);
    EXPECT_EQ(again.world().saveStore().LoadInt(Utils::COINS, 0), amount);
}

TEST_F(AdsGameTest, AnInterstitialShowsAfterTheCountedGameOversAndPlayGoesOnAfterItCloses) {
    // Few rows make each game short, since this test plays to a game over twice.
    options.settings.numberOfRow = 3;
    GameSession s(options);
    Play(s, "frames 2\n"
            "click PlayButton\n"
            "autoshoot 0 500\n"
            "seconds 1\n");
    EXPECT_FALSE(s.AdShown()) << "the first game over is only counted";
    Play(s, "click ReplayButton\n"
            "autoshoot 0 500\n"
            "wait-ad 5\n"
            "seconds 2.2\n"
            "click AdCloseButton\n"
            "click ReplayButton\n"
            "wait-aim\n"
            "shoot 10\n"
            "wait-aim\n");
    EXPECT_FALSE(s.AdShown());
    EXPECT_EQ(s.world().audio().listenerVolume(), 1);
    EXPECT_FALSE(s.GameOverShown());
    // Replay starts the count afresh: the new game opens at turn 1 and its single shot brings it
    // to 2.
    EXPECT_EQ(s.scene().gameManager->nTurn, 2) << "the new game's second turn";
}

TEST_F(AdsGameTest, TheBotClosesTheInterstitialsBetweenItsGames) {
    options.settings.numberOfRow = 3;
    // With a count of 1, every game over is due an ad, so the bot meets one between any two games.
    options.settings.numberOfPlayToShowInterstitial = 1;
    GameSession s(options);
    AutoplayOptions bot;
    bot.games = 4;
    const AutoplayReport report = Autoplay(s, bot);
    ASSERT_EQ(report.error, "");
    ASSERT_EQ(report.games.size(), 4u);
    for (const GameRecord& g : report.games) {
        EXPECT_GE(g.turns, 2) << "every game was played, none ended on a covered game-over screen";
        EXPECT_GT(g.frames, 60u);
    }
    // One ad after each game over; each closed ad asked for the next.
    EXPECT_EQ(s.scene().interstitial->requestCount, 4);
}

TEST_F(AdsGameTest, BadAdSettingsAreRefusedWithTheirNameAndStatus2) {
    // Covers a fill rate outside 0 to 1, times that are negative, not finite or too long, and a
    // flag that is neither 0 nor 1. NaN needs its own cases because every ordered comparison with
    // it is false, so a plain range check can let it through.
    const char* bad[] = {"adFillRate=1.5",
                         "adFillRate=-0.1",
                         "adFillRate=nan",
                         "adLoadSeconds=-1",
                         "adLoadSeconds=inf",
                         "rewardedAdSeconds=-5",
                         "interstitialAdSeconds=NaN",
                         "adShowFails=2",
                         "adShowFails=0.5",
                         "adLoadSeconds=1e9"};
    // Answers HOME with a path inside the test folder and reports every other variable as unset,
    // so the caller's real environment has no say in the result.
    auto env = [this](const std::string& name) -> std::optional<std::string> {
        if (name == "HOME")
            return (folder / "home").string();
        return std::nullopt;
    };
    std::filesystem::path script = folder / "s.txt";
    { std::ofstream(script) << "frames 1\n"; }
    for (const char* setting : bad) {
        // Fresh streams for each setting, so a name printed for an earlier one cannot satisfy the
        // search.
        std::ostringstream out, err;
        EXPECT_EQ(
            RunCommandLine({"--headless", "--set", setting, "--script", script.string()}, out, err, env), 2)
            << setting;
        // For "adFillRate=1.5" the '=' is at index 10, which leaves "adFillRate"; the message must
        // hold it in single quotes.
        const std::string name = std::string(setting).substr(0, std::string(setting).find('='));
        EXPECT_NE(err.str().find("'" + name + "'"), std::string::npos) << err.str();
    }
    std::ostringstream out, err;
    // The counterpart with allowed values, including a load time of 0 at the lower edge, shows
    // that the refusals come from the values and not from the command line or the script.
    EXPECT_EQ(RunCommandLine({"--headless", "--set", "adFillRate=0.25", "--set", "adShowFails=1", "--set",
                              "adLoadSeconds=0", "--script", script.string()},
                             out, err, env),
              0)
        << err.str();
}

} // namespace
} // namespace Kelvaro::Tovrin::app
