// Interstitial ads on the real scene: shown at the counted game overs, given up when not loaded in time,
// silent while up, the next one asked for when one closes, and every event in the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads_fixture.h"
#include "platform/audio.h"
#include "presentation/audio_manager.h"

namespace {

using ads_test::AdGame;
using ads_test::QuickSettings;
using ads_test::Settings;

// A game that ends in a few turns, with an interstitial asked for at every game over.
Settings EveryGameOver() {
    Settings s = QuickSettings();
    s.numberOfRow = 3;
    s.numberOfPlayToShowInterstitial = 1;
    return s;
}

std::vector<std::string> Lines(AdGame& g) {
    std::vector<std::string> out;
    for (const engine::LogLine& l : g.world().log().Take())
        out.push_back(l.text);
    return out;
}

// Plays from the title or the game-over screen until the next game over.
void PlayToGameOver(AdGame& g, const char* startButton) {
    g.Click(startButton);
    for (int turn = 0; turn < 200 && !g.session->GameOverShown(); ++turn) {
        ASSERT_TRUE(g.session->Until([&] { return g.session->Aiming() || g.session->GameOverShown(); }, 120));
        if (g.session->GameOverShown())
            break;
        ASSERT_EQ(g.session->Shoot(0), "");
    }
    ASSERT_TRUE(g.session->GameOverShown());
}

TEST(InterstitialAd, AGameOverWhileTheFirstAdStillLoadsShowsNothingThenOrLater) {
    Settings s = EveryGameOver();
    s.adLoadSeconds = 600;
    AdGame g(s);
    g.session->Frame();
    PlayToGameOver(g, "PlayButton");
    g.Seconds(1);
    EXPECT_FALSE(g.session->AdShown());
    EXPECT_FALSE(g.interstitial().interstitialAd->IsLoaded());
    for (int game = 0; game < 2; ++game) {
        PlayToGameOver(g, "ReplayButton");
        g.Seconds(1);
        EXPECT_FALSE(g.session->AdShown()) << "game " << game + 2;
    }
    // Well past the first load's time: the ad given up never loads and nothing else was asked for.
    g.Seconds(1);
    EXPECT_EQ(g.interstitial().requestCount, 1);
    for (const std::string& line : Lines(g))
        EXPECT_NE(line, "HandleAdLoaded event received");
}

TEST(InterstitialAd, AClosedAdBringsTheSoundBackAndTheNextGameOverShowsTheNextOne) {
    AdGame g(EveryGameOver());
    g.session->Frame();
    g.Seconds(2);
    EXPECT_EQ(Lines(g), std::vector<std::string>{"HandleAdLoaded event received"});
    PlayToGameOver(g, "PlayButton");
    ASSERT_TRUE(g.WaitAd());
    g.session->Frame();
    EXPECT_EQ(g.world().audio().listenerVolume(), 0);
    EXPECT_EQ(Lines(g), std::vector<std::string>{"HandleAdOpened event received"});
    // The close button comes once the ad may be closed.
    EXPECT_FALSE(g.button("AdCloseButton").gameObject().activeInHierarchy());
    ASSERT_TRUE(
        g.session->Until([&] { return g.button("AdCloseButton").gameObject().activeInHierarchy(); }, 5));
    g.Click("AdCloseButton");
    g.session->Frame();
    EXPECT_EQ(g.world().audio().listenerVolume(), 1);
    EXPECT_EQ(g.interstitial().requestCount, 2) << "the next one is asked for at once";
    EXPECT_EQ(Lines(g), std::vector<std::string>{"HandleAdClosed event received"});
    g.Seconds(2);
    EXPECT_TRUE(g.interstitial().interstitialAd->IsLoaded());
    PlayToGameOver(g, "ReplayButton");
    EXPECT_TRUE(g.WaitAd());
}

TEST(InterstitialAd, ALoadFailureIsLoggedWithItsMessageAndLeavesTheAdUnloaded) {
    Settings s = EveryGameOver();
    s.adFillRate = 0;
    AdGame g(s);
    g.session->Frame();
    g.Seconds(2);
    EXPECT_EQ(Lines(g),
              std::vector<std::string>{"HandleFailedToReceiveAd event received with message: No fill"});
    EXPECT_FALSE(g.interstitial().interstitialAd->IsLoaded());
    g.Seconds(5);
    EXPECT_EQ(g.interstitial().requestCount, 1) << "not retried";
}

TEST(InterstitialAd, LeavingThroughTheAdDropsItButTheCloseStillBringsTheGameBack) {
    AdGame g(EveryGameOver());
    g.session->Frame();
    PlayToGameOver(g, "PlayButton");
    ASSERT_TRUE(g.WaitAd());
    g.session->Frame();
    Lines(g);
    g.Click("AdLearnMoreButton");
    g.session->Frame();
    EXPECT_TRUE(g.world().log().Contains("OpenURL: " + g.session->options().settings.MoreGamesUrl()));
    std::vector<std::string> lines = Lines(g);
    EXPECT_EQ(lines.back(), "HandleAdLeavingApplication event received");
    ASSERT_TRUE(
        g.session->Until([&] { return g.button("AdCloseButton").gameObject().activeInHierarchy(); }, 5));
    g.Click("AdCloseButton");
    g.session->Frame();
    EXPECT_FALSE(g.session->AdShown());
    EXPECT_EQ(g.world().audio().listenerVolume(), 1);
    EXPECT_EQ(g.interstitial().requestCount, 2);
}

TEST(AdSound, APlayerWhoMutedTheGameIsStillMutedAfterEitherAd) {
    for (const bool rewarded : {true, false}) {
        AdGame g;
        g.StartPlaying();
        g.session->scene().audioManager->Mute();
        ASSERT_EQ(g.world().audio().listenerVolume(), 0);
        if (rewarded) {
            g.Click("Reward10BallsButton");
            g.Seconds(0.2);
            g.Click("ConfirmButton");
        } else {
            g.interstitial().ShowInterstitialAd();
        }
        ASSERT_TRUE(g.WaitAd()) << (rewarded ? "rewarded" : "interstitial");
        ASSERT_TRUE(g.session->Until([&] { return g.ads().showing()->MayClose(); }, 10));
        g.Click("AdCloseButton");
        g.session->Frame();
        EXPECT_FALSE(g.session->AdShown());
        EXPECT_EQ(g.world().audio().listenerVolume(), 0) << (rewarded ? "rewarded" : "interstitial");
        // The sound button still turns the sound back on.
        g.session->scene().audioManager->Mute();
        EXPECT_EQ(g.world().audio().listenerVolume(), 1);
    }
}

} // namespace
