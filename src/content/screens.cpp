// The canvas: the title, HUD, pause and game-over screens, the top and bottom panels, the score and coin
// labels, the shop panel and every button, each bound to its UI manager operation. Laid out for a portrait
// 1080 x 1920 reference screen; the canvas scales it to the real one.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "content/builder.h"
#include "content/coin_offers.h"
#include "content/mirrored_offer.h"
#include "content/play_signals.h"
#include "content/screen_builder.h"
#include "content/shop_look.h"
#include "content/speed_up_key.h"
#include "content/title_info.h"
#include "content/toggle_look.h"
#include "platform/animator.h"
#include "platform/capabilities.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "presentation/ui_manager.h"
#include "shooting/player.h"
#include "shop/rewarded.h"
#include "shop/shop_manager.h"

namespace Kelvaro::Tovrin::content {

namespace {

// An offer of balls in the HUD: its pill keeps its drawn size, inside a touch area of kMinTouchPixels
// square that takes the press (the area itself is not drawn). The area reaches from under the coin count to
// the panel's lower edge, where the pill sits.
engine::Button* OfferButton(ScreenBuilder& s, const std::string& name, engine::GameObject* hud,
                            engine::Vector2 topLeft, const std::string& caption,
                            std::function<void()> onClick) {
    constexpr engine::Vector2 kPill{150, 70};
    // Where the pill's centre stands below the touch area's centre.
    constexpr engine::Vector2 kPillOffset{0, -22};
    engine::Button* button = s.Button(name, hud, kTopLeft, topLeft, {kMinTouchPixels + 10, kMinTouchPixels},
                                      "button_blank", "", std::move(onClick));
    auto* area = static_cast<engine::Image*>(button->targetGraphic);
    area->color.a = 0;
    engine::Image* pill =
        s.Picture(name + "Pill", &button->gameObject(), kCentre, kPillOffset, kPill, "button_blank");
    // The ball offers are a side matter: smaller, plainer and dimmer than the score.
    pill->color = {1, 1, 1, 0.7f};
    engine::Text* label = s.Label(name + "Caption", &pill->gameObject(), kCentre, {0, 0}, kPill, caption, 40);
    label->bold = false;
    label->color = {0.85f, 0.88f, 0.95f, 0.85f};
    // The pill shows the press; the area only catches it.
    button->targetGraphic = pill;
    return button;
}

// What the screens' steps hand on to each other: the UI manager the buttons are bound to, the rewarded ads
// the offers call, and the objects a later step hangs its parts on.
struct ScreenParts {
    UIManager* ui = nullptr;
    ::Rewarded* rewarded = nullptr;
    engine::GameObject* canvas = nullptr; // every screen's parent
    engine::RectTransform* hud = nullptr; // the HUD's screen
    engine::GameObject* title = nullptr;  // the title screen
    TitleInfo* titleInfo = nullptr;       // the title's best score, birds and the continue button's turn
    engine::Button* reward10 = nullptr;   // the HUD's ball offers
    engine::Button* reward50 = nullptr;
    engine::Button* watchAd = nullptr; // the game-over screen's coin offer
};

// The UI manager, the rewarded ads and the canvas that scales the 1080 x 1920 layout to the screen.
ScreenParts BuildCanvas(Builder& b, ScreenBuilder& s) {
    ScreenParts parts;
    parts.ui = b.Object("UIManager")->AddComponent<UIManager>();
    b.scene.uiManager = parts.ui;
    // The rewarded ads, which the offer buttons are bound to; the pop-up finds them by tag.
    engine::GameObject* admob = b.Object("AdMob");
    admob->tag = "AdMob";
    parts.rewarded = admob->AddComponent<::Rewarded>();
    b.scene.rewarded = parts.rewarded;

    b.scene.canvas = s.Canvas("Canvas", 0);
    parts.canvas = &b.scene.canvas->gameObject();
    return parts;
}

// The panels above and below the field, always shown.
void BuildPanels(Builder& b, ScreenBuilder& s, const ScreenParts& parts) {
    engine::RectTransform* top = s.Rect("TopPanel", parts.canvas, kTop, {0, 0}, {0, 200});
    top->anchorMin = {0, 1};
    top->anchorMax = {1, 1};
    top->gameObject().AddComponent<engine::Image>()->sprite = b.Sprite("panel_top", {1, 1}, {1080, 200});
    // The layout gives the bottom panel its height from where the floor shows on the screen.
    engine::RectTransform* bottom = s.Rect("BotPanel", parts.canvas, {{0.5f, 0}}, {0, 0}, {0, 120});
    bottom->anchorMin = {0, 0};
    bottom->anchorMax = {1, 0};
    // See-through: the launcher's ball count stands just below the floor line, over this panel.
    auto* bottomImage = bottom->gameObject().AddComponent<engine::Image>();
    bottomImage->sprite = b.Sprite("panel_bottom", {1, 1}, {1080, 200});
    bottomImage->color = {1, 1, 1, 0.35f};
    parts.ui->topPanel = top;
    parts.ui->botPanel = bottom;
}

// The HUD: scores, coins, pause and the ball offers, all in the top panel.
void BuildHud(ScreenBuilder& s, ScreenParts& parts) {
    UIManager* ui = parts.ui;
    ::Rewarded* rewarded = parts.rewarded;
    engine::RectTransform* hud = s.Stretch("HUD", parts.canvas);
    engine::GameObject* h = &hud->gameObject();
    ui->hud = hud;
    parts.hud = hud;
    s.Picture("HUDCoinIcon", h, kTopLeft, {30, -35}, {60, 60}, "icon_coin");
    ui->hudCoins = s.Label("HUDCoins", h, kTopLeft, {100, -30}, {220, 70}, "0", 52);
    ui->hudCoins->align = engine::TextAlign::Left;
    ui->hudCurrentScore = s.Label("HUDCurrentScore", h, kTop, {0, -20}, {360, 100}, "1", 88, true);
    // The best score under the turn, with its caption: "BEST" to the left of the middle, the number right.
    s.Label("HUDBestCaption", h, kTop, {-100, -125}, {190, 56}, "BEST", 36)->align = engine::TextAlign::Right;
    ui->hudBestScore = s.Label("HUDBestScore", h, kTop, {100, -125}, {190, 56}, "0", 44, true);
    ui->hudBestScore->align = engine::TextAlign::Left;
    s.Action("PauseButton", h, kTopRight, {-24, -24}, {kMinTouchPixels, kMinTouchPixels}, "button_pause", "",
             ui, &UIManager::OnPauseButton);
    parts.reward10 = OfferButton(s, "Reward10BallsButton", h, {25, -48}, "+10",
                                 [rewarded] { rewarded->ShowRewardBallsNotification(10); });
    parts.reward50 = OfferButton(s, "Reward50BallsButton", h, {195, -48}, "+50",
                                 [rewarded] { rewarded->ShowRewardBallsNotification(50); });
    ui->reward10Button = &parts.reward10->gameObject();
    ui->reward50Button = &parts.reward50->gameObject();
}

// The title screen: the logo, the best score and the birds, Play, the shop and the row of the rate, sound,
// music and exit buttons.
void BuildTitle(Builder& b, ScreenBuilder& s, ScreenParts& parts) {
    UIManager* ui = parts.ui;
    engine::RectTransform* title = s.Stretch("Titlecard", parts.canvas);
    engine::GameObject* t = &title->gameObject();
    s.Backdrop(title, "overlay", {10, 10});
    ui->titlecard = title;
    parts.title = t;
    s.Picture("GameTitle", t, kTop, {0, -320}, {800, 260}, "title");
    // The title's life: the best score under the logo, two birds bobbing beside it (the continue button's
    // turn is added with the button, among the comforts).
    auto* titleInfo = t->AddComponent<TitleInfo>();
    parts.titleInfo = titleInfo;
    titleInfo->best = s.Label("TitleBestScore", t, kTop, {0, -610}, {700, 70}, "BEST 0", 52, true);
    // Inside the narrowest canvas a tall phone gives (about 980 units wide).
    titleInfo->open = b.Sprite("bird", {1, 1}, {90, 90});
    titleInfo->blink = b.Sprite("bird_hit", {1, 1}, {90, 90});
    for (float x : {-435.f, 435.f}) {
        titleInfo->birdPlaces.push_back({x, -400});
        titleInfo->birds.push_back(
            s.Picture(x < 0 ? "TitleBirdLeft" : "TitleBirdRight", t, kTop, {x, -400}, {90, 90}, "bird"));
    }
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
    ShowToggleState(b, mute, ui->soundButton, "Sound_TurnOff", "button_sound");
    ShowToggleState(b, muteMusic, ui->musicButton, "Music_TurnOff", "button_music");
}

// The comforts: recall and speed-up in the bottom corners of the HUD, below the floor line where the bottom
// panel already keeps the pointer from aiming; continue beside Play on the title.
void BuildComforts(Builder& b, ScreenBuilder& s, const ScreenParts& parts) {
    UIManager* ui = parts.ui;
    engine::GameObject* h = &parts.hud->gameObject();
    const engine::Vector2 touch{kMinTouchPixels, kMinTouchPixels};
    engine::Button* recall = s.Action("RecallButton", h, kBottomLeft, {12, 0}, touch, "button_recall", "", ui,
                                      &UIManager::OnRecallButton);
    engine::Button* fastForward = s.Action("FastForwardButton", h, kBottomRight, {-12, 0}, touch,
                                           "button_fast_forward", "", ui, &UIManager::OnFastForwardButton);
    engine::Button* resume = s.Action("ContinueButton", parts.title, kCentre, {300, 60}, {200, 200},
                                      "button_continue", "", ui, &UIManager::OnContinueButton);
    ui->recallButton = &recall->gameObject();
    ui->fastForwardButton = &fastForward->gameObject();
    // The speed the volley runs at, just above the button.
    auto* speed = ui->fastForwardButton->AddComponent<SpeedLabel>();
    speed->label =
        s.Label("FastForwardSpeed", ui->fastForwardButton, kCentre, {0, 75}, {120, 50}, "", 40, true);
    speed->label->color = engine::Color::FromBytes(255, 230, 138);
    ui->continueButton = &resume->gameObject();
    // The continue button says what it goes on with: the saved game's turn.
    parts.titleInfo->continueTurn =
        s.Label("ContinueTurn", ui->continueButton, kCentre, {0, -135}, {300, 60}, "", 44, true);
    // Each shows only while it can act; the game manager decides.
    for (engine::GameObject* o : {ui->recallButton, ui->fastForwardButton, ui->continueButton})
        o->SetActive(false);
    auto* key = b.Object("SpeedUpKey")->AddComponent<SpeedUpKey>();
    key->button = fastForward;
}

// The daily challenge's button left of Play, with today's best and streak under it (its share button is on
// the game-over screen).
void BuildDailyButton(ScreenBuilder& s, const ScreenParts& parts) {
    UIManager* ui = parts.ui;
    engine::Button* daily = s.Button("DailyButton", parts.title, kCentre, {-300, 60}, {200, 200},
                                     "button_blank", "DAILY", [ui] { ui->DailyButtonClicked.Invoke(); });
    ui->dailyButton = &daily->gameObject();
    ui->dailyInfo = s.Label("DailyInfo", parts.title, kCentre, {-300, -75}, {320, 56}, "", 36);
}

// The pause screen: resume, or home.
void BuildPauseScreen(ScreenBuilder& s, const ScreenParts& parts) {
    UIManager* ui = parts.ui;
    engine::RectTransform* pause = s.Stretch("Pause", parts.canvas);
    engine::GameObject* p = &pause->gameObject();
    s.Backdrop(pause, "overlay", {10, 10});
    ui->pause = pause;
    s.Label("PauseTitle", p, kCentre, {0, 360}, {800, 160}, "PAUSED", 110, true);
    s.Action("ResumeButton", p, kCentre, {0, 60}, {260, 260}, "button_resume", "", ui,
             &UIManager::OnResumeButton);
    s.Action("PauseMainMenuButton", p, kCentre, {0, -200}, {180, 180}, "button_home", "", ui,
             &UIManager::OnMainMenuButton);
}

// The game-over screen: the score and the best, "NEW BEST", replay, home, the coin ad and the daily game's
// share button.
void BuildGameOverScreen(Builder& b, ScreenBuilder& s, ScreenParts& parts) {
    UIManager* ui = parts.ui;
    ::Rewarded* rewarded = parts.rewarded;
    engine::RectTransform* over = s.Stretch("GameOver", parts.canvas);
    engine::GameObject* g = &over->gameObject();
    s.Backdrop(over, "overlay", {10, 10});
    ui->gameOver = over;
    s.Label("GameOverTitle", g, kCentre, {0, 560}, {900, 160}, "GAME OVER", 110, true);
    s.Label("ScoreCaption", g, kCentre, {0, 420}, {600, 70}, "SCORE", 52);
    ui->gameOverCurrentScore =
        s.Label("GameOverCurrentScore", g, kCentre, {0, 320}, {600, 140}, "0", 130, true);
    s.Label("BestCaption", g, kCentre, {0, 200}, {600, 70}, "BEST", 52);
    ui->gameOverBestScore = s.Label("GameOverBestScore", g, kCentre, {0, 120}, {600, 100}, "0", 90);
    // "NEW BEST" under the best score when the game beat it.
    {
        auto* badge = parts.canvas->AddComponent<NewBestBadge>();
        badge->hud = &parts.hud->gameObject();
        badge->gameOver = g;
        engine::Text* label = s.Label("NewBest", g, kCentre, {0, 40}, {600, 70}, "NEW BEST", 60, true);
        label->color = engine::Color::FromBytes(255, 214, 74);
        badge->badge = &label->gameObject();
        badge->badge->SetActive(false);
    }
    s.Action("ReplayButton", g, kCentre, {0, -140}, {260, 260}, "button_replay", "", ui,
             &UIManager::OnReplayButton);
    s.Action("GameOverMainMenuButton", g, kCentre, {-200, -400}, {180, 180}, "button_home", "", ui,
             &UIManager::OnMainMenuButton);
    // The ad button raises the UI manager's watch-ad action and is also a coin offer.
    engine::Button* watchAd = s.Action("WatchAdButton", g, kCentre, {200, -400}, {180, 180}, "button_ad", "",
                                       ui, &UIManager::OnWatchAdButton);
    engine::Button* share = s.Button("ShareButton", g, kCentre, {0, -560}, {300, 110}, "button_blank",
                                     "SHARE", [ui] { ui->ShareButtonClicked.Invoke(); });
    ui->shareButton = &share->gameObject();
    ui->shareButton->SetActive(false);
    watchAd->onClick.Add(
        [rewarded, coins = b.settings.gameOverCoinsAmount] { rewarded->ShowRewardCoinsNotification(coins); });
    parts.watchAd = watchAd;
}

// The shop panel, over the title: its pages, the shop and the coin display, and its look (the notice of a
// refused buy, the launcher hidden behind it).
void BuildShop(Builder& b, ScreenBuilder& s, const ScreenParts& parts) {
    UIManager* ui = parts.ui;
    engine::RectTransform* shop = s.Stretch("Shop", parts.canvas);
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
    {
        auto* look = sp->AddComponent<ShopLook>();
        look->shop = b.scene.shopManager;
        if (b.scene.shopManager)
            look->lists = {b.scene.shopManager->contentBalls, b.scene.shopManager->contentHeroes};
        engine::Text* notice =
            s.Label("ShopNotice", sp, kTop, {0, -222}, {900, 70}, ::ShopManager::NOT_ENOUGH_COINS, 44, true);
        notice->color = engine::Color::FromBytes(255, 128, 128);
        look->notice = &notice->gameObject();
        look->notice->SetActive(false);
        look->coins = ui->shopCoins;
        look->launcher = b.scene.player ? b.scene.player->spriteRenderer : nullptr;
        look->ballCount = b.ballCount ? &b.ballCount->gameObject() : nullptr;
    }
    sp->SetActive(false);
}

// The offers' links once the shop's coin offers exist: the game-over screen's ad button is the same coin
// offer as the shop's, greyed with them while no ad can be shown, and the rewarded ads hold the HUD's ball
// offers.
void LinkOffers(const ScreenParts& parts) {
    auto* mirror = parts.watchAd->gameObject().AddComponent<MirroredOffer>();
    mirror->like = parts.rewarded->watchRewardedAdButtonChest;
    mirror->button = parts.watchAd;
    mirror->Follow();

    parts.rewarded->reward10balls = parts.reward10;
    parts.rewarded->reward50balls = parts.reward50;
}

// The replay viewer's bar, over everything while a replay plays: pause, speed and the progress. None of it
// takes the pointer the replay plays back (the viewer reads its own clicks), so the game plays exactly as it
// was played.
void BuildReplayBar(Builder& b, ScreenBuilder& s) {
    engine::GameObject* bar = &s.Canvas("ReplayControls", 150)->gameObject();
    constexpr float kBarWidth = 640;
    s.Picture("ReplayProgressBack", bar, kBottomLeft, {230, 40}, {kBarWidth, 40}, "button_blank");
    b.scene.replayProgress =
        s.Picture("ReplayProgress", bar, kBottomLeft, {230, 40}, {0, 40}, "button_blank_pink")
            ->gameObject()
            .GetComponent<engine::RectTransform>();
    b.scene.replayBarWidth = kBarWidth;
    engine::Button* pauseButton =
        s.Button("ReplayPauseButton", bar, kBottomLeft, {40, 20}, {160, 90}, "button_blank", "II", {});
    engine::Button* speedButton =
        s.Button("ReplaySpeedButton", bar, kBottomRight, {-40, 20}, {160, 90}, "button_blank", "x1", {});
    for (engine::Button* button : {pauseButton, speedButton})
        if (auto* image = button->gameObject().GetComponent<engine::Image>())
            image->raycastTarget = false;
    b.scene.replayPauseCaption = pauseButton->gameObject().GetChild(0)->GetComponent<engine::Text>();
    b.scene.replaySpeedCaption = speedButton->gameObject().GetChild(0)->GetComponent<engine::Text>();
}

} // namespace

void BuildScreens(Builder& b) {
    b.Begin(BuildStep::Screens, {BuildStep::Launcher, BuildStep::Hero});
    ScreenBuilder s(b);
    ScreenParts parts = BuildCanvas(b, s);
    BuildPanels(b, s, parts);
    BuildHud(s, parts);
    BuildTitle(b, s, parts);
    BuildComforts(b, s, parts);
    BuildDailyButton(s, parts);
    BuildPauseScreen(s, parts);
    BuildGameOverScreen(b, s, parts);
    BuildShop(b, s, parts);
    LinkOffers(parts);
    if (b.settings.replayControls)
        BuildReplayBar(b, s);
}

} // namespace Kelvaro::Tovrin::content
