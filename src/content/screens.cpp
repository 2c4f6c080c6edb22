// The canvas: the title, HUD, pause and game-over screens, the top and bottom panels, the score and coin
// labels, the shop panel and every button, each bound to its UI manager operation. Laid out for a portrait
// 1080 x 1920 reference screen; the canvas scales it to the real one.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "content/builder.h"
#include "content/coin_offers.h"
#include "content/screen_builder.h"
#include "content/speed_up_key.h"
#include "platform/animator.h"
#include "platform/capabilities.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "presentation/ui_manager.h"
#include "shop/rewarded.h"

namespace Kelvaro::Tovrin::content {

void BuildScreens(Builder& b) {
    b.Begin(BuildStep::Screens, {BuildStep::Launcher, BuildStep::Hero});
    ScreenBuilder s(b);
    auto* ui = b.Object("UIManager")->AddComponent<UIManager>();
    b.scene.uiManager = ui;
    // The rewarded ads, which the offer buttons below are bound to; the pop-up finds them by tag.
    engine::GameObject* admob = b.Object("AdMob");
    admob->tag = "AdMob";
    auto* rewarded = admob->AddComponent<::Rewarded>();
    b.scene.rewarded = rewarded;

    engine::GameObject* canvasObject = b.Object("Canvas", nullptr, Layers::UI);
    canvasObject->AddComponent<engine::RectTransform>();
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    canvas->referenceResolution = {1080, 1920};
    canvas->matchWidthOrHeight = 0.5f;
    b.scene.canvas = canvas;

    // --- the panels above and below the field (always shown) -------------------------------------------
    engine::RectTransform* top = s.Rect("TopPanel", canvasObject, kTop, {0, 0}, {0, 200});
    top->anchorMin = {0, 1};
    top->anchorMax = {1, 1};
    top->gameObject().AddComponent<engine::Image>()->sprite = b.Sprite("panel_top", {1, 1}, {1080, 200});
    // The layout gives the bottom panel its height from where the floor shows on the screen.
    engine::RectTransform* bottom = s.Rect("BotPanel", canvasObject, {{0.5f, 0}}, {0, 0}, {0, 120});
    bottom->anchorMin = {0, 0};
    bottom->anchorMax = {1, 0};
    // See-through: the launcher's ball count stands just below the floor line, over this panel.
    auto* bottomImage = bottom->gameObject().AddComponent<engine::Image>();
    bottomImage->sprite = b.Sprite("panel_bottom", {1, 1}, {1080, 200});
    bottomImage->color = {1, 1, 1, 0.35f};
    ui->topPanel = top;
    ui->botPanel = bottom;

    // --- the HUD: scores, coins, pause and the ball offers, all in the top panel --------------------------
    engine::RectTransform* hud = s.Stretch("HUD", canvasObject);
    engine::GameObject* h = &hud->gameObject();
    ui->hud = hud;
    s.Picture("HUDCoinIcon", h, kTopLeft, {30, -35}, {60, 60}, "icon_coin");
    ui->hudCoins = s.Label("HUDCoins", h, kTopLeft, {100, -30}, {220, 70}, "0", 52);
    ui->hudCoins->align = engine::TextAlign::Left;
    ui->hudCurrentScore = s.Label("HUDCurrentScore", h, kTop, {0, -20}, {360, 100}, "1", 88, true);
    ui->hudBestScore = s.Label("HUDBestScore", h, kTop, {0, -125}, {360, 56}, "0", 44);
    s.Action("PauseButton", h, kTopRight, {-30, -30}, {130, 130}, "button_pause", "", ui,
             &UIManager::OnPauseButton);
    engine::Button* reward10 =
        s.Button("Reward10BallsButton", h, kTopLeft, {30, -110}, {150, 70}, "button_blank", "+10",
                 [rewarded] { rewarded->ShowRewardBallsNotification(10); });
    engine::Button* reward50 =
        s.Button("Reward50BallsButton", h, kTopLeft, {200, -110}, {150, 70}, "button_blank", "+50",
                 [rewarded] { rewarded->ShowRewardBallsNotification(50); });

    // --- the title screen -------------------------------------------------------------------------------
    engine::RectTransform* title = s.Stretch("Titlecard", canvasObject);
    engine::GameObject* t = &title->gameObject();
    s.Backdrop(title, "overlay", {10, 10});
    ui->titlecard = title;
    s.Picture("GameTitle", t, kTop, {0, -320}, {800, 260}, "title");
    s.Action("PlayButton", t, kCentre, {0, 60}, {320, 320}, "button_play", "", ui, &UIManager::OnPlayButton);
    s.Action("ShopButton", t, kCentre, {0, -200}, {180, 180}, "button_shop", "", ui,
             &UIManager::OnShopButton);
    engine::Button* rate = s.Action("RateButton", t, kCentre, {-285, -420}, {150, 150}, "button_rate", "", ui,
                                    &UIManager::OnRateButton);
    engine::Button* mute = s.Action("MuteButton", t, kCentre, {-95, -420}, {150, 150}, "button_sound_on", "",
                                    ui, &UIManager::OnMuteButton);
    engine::Button* muteMusic = s.Action("MuteMusicButton", t, kCentre, {95, -420}, {150, 150},
                                         "button_music_on", "", ui, &UIManager::OnMuteMusicButton);
    engine::Button* exit = s.Action("ExitButton", t, kCentre, {285, -420}, {150, 150}, "button_exit", "", ui,
                                    &UIManager::OnExitButton);
    // A page in a browser cannot close itself: the exit button shows only where the game can end, and without
    // it the other three of its row move over to stay centred.
    exit->gameObject().SetActive(engine::AppCanQuit());
    if (!engine::AppCanQuit())
        for (engine::Button* button : {rate, mute, muteMusic})
            if (auto* place = button->gameObject().GetComponent<engine::RectTransform>())
                place->anchoredPosition.x += 95;
    ScreenBuilder::Animate(&mute->gameObject(), {"Sound_TurnOn", "Sound_TurnOff"});
    ScreenBuilder::Animate(&muteMusic->gameObject(), {"Music_TurnOn", "Music_TurnOff"});
    ui->soundButton = &mute->gameObject();
    ui->musicButton = &muteMusic->gameObject();

    // --- the comforts: recall and speed-up in the bottom corners of the HUD, below the floor line where
    // the bottom panel already keeps the pointer from aiming; continue beside Play on the title ----------
    {
        engine::Button* recall = s.Action("RecallButton", h, kBottomLeft, {24, 4}, {96, 96}, "button_recall",
                                          "", ui, &UIManager::OnRecallButton);
        engine::Button* fastForward =
            s.Action("FastForwardButton", h, kBottomRight, {-24, 4}, {96, 96}, "button_fast_forward", "", ui,
                     &UIManager::OnFastForwardButton);
        engine::Button* resume = s.Action("ContinueButton", t, kCentre, {300, 60}, {200, 200},
                                          "button_continue", "", ui, &UIManager::OnContinueButton);
        ui->recallButton = &recall->gameObject();
        ui->fastForwardButton = &fastForward->gameObject();
        ui->continueButton = &resume->gameObject();
        // Each shows only while it can act; the game manager decides.
        for (engine::GameObject* o : {ui->recallButton, ui->fastForwardButton, ui->continueButton})
            o->SetActive(false);
        auto* key = b.Object("SpeedUpKey")->AddComponent<SpeedUpKey>();
        key->button = fastForward;
    }

    // --- the pause screen -------------------------------------------------------------------------------
    engine::RectTransform* pause = s.Stretch("Pause", canvasObject);
    engine::GameObject* p = &pause->gameObject();
    s.Backdrop(pause, "overlay", {10, 10});
    ui->pause = pause;
    s.Label("PauseTitle", p, kCentre, {0, 360}, {800, 160}, "PAUSED", 110, true);
    s.Action("ResumeButton", p, kCentre, {0, 60}, {260, 260}, "button_resume", "", ui,
             &UIManager::OnResumeButton);
    s.Action("PauseMainMenuButton", p, kCentre, {0, -200}, {180, 180}, "button_home", "", ui,
             &UIManager::OnMainMenuButton);

    // --- the game-over screen ---------------------------------------------------------------------------
    engine::RectTransform* over = s.Stretch("GameOver", canvasObject);
    engine::GameObject* g = &over->gameObject();
    s.Backdrop(over, "overlay", {10, 10});
    ui->gameOver = over;
    s.Label("GameOverTitle", g, kCentre, {0, 560}, {900, 160}, "GAME OVER", 110, true);
    s.Label("ScoreCaption", g, kCentre, {0, 420}, {600, 70}, "SCORE", 52);
    ui->gameOverCurrentScore =
        s.Label("GameOverCurrentScore", g, kCentre, {0, 320}, {600, 140}, "0", 130, true);
    s.Label("BestCaption", g, kCentre, {0, 200}, {600, 70}, "BEST", 52);
    ui->gameOverBestScore = s.Label("GameOverBestScore", g, kCentre, {0, 120}, {600, 100}, "0", 90);
    s.Action("ReplayButton", g, kCentre, {0, -140}, {260, 260}, "button_replay", "", ui,
             &UIManager::OnReplayButton);
    s.Action("GameOverMainMenuButton", g, kCentre, {-200, -400}, {180, 180}, "button_home", "", ui,
             &UIManager::OnMainMenuButton);
    // The ad button raises the UI manager's watch-ad action and is also a coin offer.
    engine::Button* watchAd = s.Action("WatchAdButton", g, kCentre, {200, -400}, {180, 180}, "button_ad", "",
                                       ui, &UIManager::OnWatchAdButton);
    watchAd->onClick.Add(
        [rewarded, coins = b.settings.gameOverCoinsAmount] { rewarded->ShowRewardCoinsNotification(coins); });

    // --- the shop panel, over the title: its pages, the shop and the coin display --------------------------
    engine::RectTransform* shop = s.Stretch("Shop", canvasObject);
    engine::GameObject* sp = &shop->gameObject();
    s.Backdrop(shop, "panel", {800, 1000});
    ScreenBuilder::Animate(sp, {"ShopIdle", "ShopOpen"});
    s.Label("ShopTitle", sp, kTop, {0, -80}, {800, 140}, "SHOP", 100, true);
    s.Picture("ShopCoinIcon", sp, kTopLeft, {40, -65}, {70, 70}, "icon_coin");
    ui->shopCoins = s.Label("ShopCoins", sp, kTopLeft, {125, -60}, {300, 80}, "0", 56);
    ui->shopCoins->align = engine::TextAlign::Left;
    s.Action("ShopCloseButton", sp, kTopRight, {-30, -40}, {130, 130}, "button_close", "", ui,
             &UIManager::OnShopCloseButton);
    ui->shop = sp;
    BuildShopPanel(b, sp, ui);
    sp->SetActive(false);

    rewarded->reward10balls = reward10;
    rewarded->reward50balls = reward50;
}

} // namespace Kelvaro::Tovrin::content
