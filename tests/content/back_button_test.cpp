// The back key (Escape) on each screen of the real scene.
#include <gtest/gtest.h>

#include "content/scene.h"
#include "content/settings.h"
#include "platform/ads.h"
#include "platform/ads_local.h"
#include "platform/input.h"
#include "platform/runner.h"
#include "platform/ui.h"
#include "game/game_manager.h"
#include "presentation/notification.h"
#include "presentation/ui_manager.h"
#include "shooting/input_manager.h"
#include "shop/interstitial.h"
#include "shop/rewarded.h"

namespace Kelvaro::Tovrin {
namespace {

class BackButtonTest : public ::testing::Test {
protected:
    engine::HeadlessRunner runner;
    // Members initialise in declaration order, so the runner must stay first, then its world, then
    // the scene built in it; they are destroyed in the reverse order.
    engine::World& world = runner.world();
    Scene scene = BuildScene(world, Settings{});

    // Asks about the whole parent chain: a screen that is active itself but sits under an inactive
    // parent counts as not shown.
    bool Shown(engine::RectTransform* screen) const { return screen->gameObject().activeInHierarchy(); }
    void Back() {
        // The effect is looked at two frames after the press, which leaves room for a screen
        // change that waits a frame.
        runner.input().KeyPress(engine::Key::Escape);
        runner.Frames(2);
    }
};

TEST_F(BackButtonTest, PausesPlayAndResumesIt) {
    runner.Frame();
    scene.uiManager->OnPlayButton();
    runner.Frames(10);
    Back();
    EXPECT_TRUE(Shown(scene.uiManager->pause));
    EXPECT_EQ(world.time().timeScale, 0.f);
    // This press comes at time scale 0, so the key has to be read even while game time stands
    // still.
    Back();
    EXPECT_FALSE(Shown(scene.uiManager->pause));
    EXPECT_EQ(world.time().timeScale, 1.f);
    EXPECT_TRUE(Shown(scene.uiManager->hud));
}

TEST_F(BackButtonTest, AnAdOnScreenTakesTheKeyAndClosesOnlyOnceItMay) {
    runner.Frame();
    scene.uiManager->OnPlayButton();
    runner.Frames(120);
    // The 120 frames before this give the ad time to load; without a loaded ad the rest of the
    // test would prove nothing.
    ASSERT_TRUE(scene.interstitial->interstitialAd->IsLoaded());
    scene.interstitial->ShowInterstitialAd();
    runner.Frame();
    ASSERT_NE(world.localAds()->showing(), nullptr);
    Back();
    EXPECT_NE(world.localAds()->showing(), nullptr) << "an interstitial may not be closed yet";
    EXPECT_FALSE(Shown(scene.uiManager->pause)) << "the game behind it did not pause";
    // Waits out the time in which the ad refuses to close. The same key then closes it, and the
    // pause screen staying hidden shows that the press did not also reach the game.
    runner.Frames(150);
    Back();
    EXPECT_EQ(world.localAds()->showing(), nullptr);
    EXPECT_FALSE(Shown(scene.uiManager->pause));
    EXPECT_TRUE(Shown(scene.uiManager->hud));
}

TEST_F(BackButtonTest, CancelsAPopUpAndLeavesTheGameUnderItRunning) {
    runner.Frame();
    scene.uiManager->OnPlayButton();
    runner.Frames(60);
    scene.rewarded->ShowRewardBallsNotification(10);
    runner.Frames(2);
    ASSERT_NE(Notification::Newest(world), nullptr);
    // Checked first so that the enabled state after the cancel proves the input was released, not
    // that it was never held.
    ASSERT_FALSE(scene.inputManager->enabled()) << "the pop-up holds the aim input";
    Back();
    EXPECT_EQ(Notification::Newest(world), nullptr) << "back cancelled the pop-up";
    EXPECT_TRUE(scene.inputManager->enabled());
    EXPECT_FALSE(Shown(scene.uiManager->pause)) << "the game under it did not pause";
    EXPECT_EQ(world.time().timeScale, 1.f);
    // Cancelling must not grant the ten balls on offer.
    EXPECT_FALSE(scene.rewarded->is10BallsRewarded);
    Back();
    EXPECT_TRUE(Shown(scene.uiManager->pause)) << "with no pop-up, back pauses again";
}

TEST_F(BackButtonTest, ClosesTheShopAndDoesNothingOnTheTitle) {
    runner.Frame();
    Back();
    EXPECT_TRUE(Shown(scene.uiManager->titlecard)) << "the title stays";
    EXPECT_FALSE(Shown(scene.uiManager->hud));
    scene.uiManager->OnShopButton();
    runner.Frame();
    ASSERT_TRUE(scene.uiManager->shop->activeInHierarchy());
    Back();
    EXPECT_FALSE(scene.uiManager->shop->activeInHierarchy());
    EXPECT_TRUE(Shown(scene.uiManager->titlecard));
}

// On the game-over screen back goes home, as its main-menu button does (one wait after the key).
TEST_F(BackButtonTest, GoesHomeFromTheGameOverScreen) {
    runner.Frame();
    scene.uiManager->OnPlayButton();
    runner.Frames(60);
    scene.gameManager->GameOver();
    runner.Frames(2);
    ASSERT_TRUE(Shown(scene.uiManager->gameOver));
    Back();
    // The game-over screen and the HUD both hidden, with the title shown, tell going home apart
    // from starting a new game.
    EXPECT_FALSE(Shown(scene.uiManager->gameOver));
    EXPECT_FALSE(Shown(scene.uiManager->hud));
    EXPECT_TRUE(Shown(scene.uiManager->titlecard));
}

// The player turns away (another window, the page hidden): play pauses as with the pause button, and no
// other screen changes.
TEST_F(BackButtonTest, AFocusLossPausesPlayOnly) {
    auto loseFocus = [this] {
        runner.input().LoseFocus();
        runner.Frames(2);
    };
    runner.Frame();
    loseFocus();
    EXPECT_TRUE(Shown(scene.uiManager->titlecard)) << "the title stays";
    EXPECT_FALSE(Shown(scene.uiManager->pause));
    scene.uiManager->OnShopButton();
    runner.Frame();
    loseFocus();
    EXPECT_TRUE(scene.uiManager->shop->activeInHierarchy()) << "the shop stays open";
    EXPECT_FALSE(Shown(scene.uiManager->pause));
    // The shop is closed before play starts, so the next focus loss meets play alone.
    scene.uiManager->OnShopCloseButton();
    runner.Frame();

    scene.uiManager->OnPlayButton();
    runner.Frames(10);
    loseFocus();
    EXPECT_TRUE(Shown(scene.uiManager->pause));
    EXPECT_EQ(world.time().timeScale, 0.f);
    // Losing focus sets the pause and does not toggle it, unlike the back key, which resumes from
    // the same screen below.
    loseFocus();
    EXPECT_TRUE(Shown(scene.uiManager->pause)) << "a second focus loss does not resume";
    EXPECT_EQ(world.time().timeScale, 0.f);
    Back();
    EXPECT_FALSE(Shown(scene.uiManager->pause));
    EXPECT_EQ(world.time().timeScale, 1.f);
}

} // namespace
} // namespace Kelvaro::Tovrin
