// The canvas: the title, HUD, pause and game-over screens, the top and bottom panels, the score and coin
// labels, the shop panel and every button, each bound to its UI manager operation. Laid out for a portrait
// 1080 x 1920 reference screen; the canvas scales it to the real one.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "content/builder.h"
#include "platform/animator.h"
#include "platform/capabilities.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "presentation/ui_manager.h"
#include "shop/rewarded.h"

namespace Kelvaro::Tovrin::content {

namespace {

using engine::Vector2;

// Where a rectangle hangs in its parent: its anchor point (also its pivot), as fractions of the parent.
struct Anchor {
    Vector2 point;
};
constexpr Anchor kCentre{{0.5f, 0.5f}};
constexpr Anchor kTop{{0.5f, 1}};
constexpr Anchor kTopLeft{{0, 1}};
constexpr Anchor kTopRight{{1, 1}};

const engine::Color kLabelColour = engine::Color::White();

class ScreenBuilder {
public:
    explicit ScreenBuilder(Builder& b) : b_(b) {}

    // A rectangle placed at `anchor` with its pivot there, `position` away from it.
    engine::RectTransform* Rect(const std::string& name, engine::GameObject* parent, Anchor anchor,
                                Vector2 position, Vector2 size) {
        engine::GameObject* o = b_.Object(name, parent, Layers::UI);
        auto* rt = o->AddComponent<engine::RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = anchor.point;
        rt->anchoredPosition = position;
        rt->sizeDelta = size;
        return rt;
    }

    // A rectangle that covers its whole parent.
    engine::RectTransform* Stretch(const std::string& name, engine::GameObject* parent) {
        engine::RectTransform* rt = Rect(name, parent, kCentre, {0, 0}, {0, 0});
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        return rt;
    }

    // A full-screen backdrop that dims the field and keeps the pointer from aiming through the screen.
    void Backdrop(engine::RectTransform* screen, const std::string& art, Vector2 artSize) {
        auto* image = screen->gameObject().AddComponent<engine::Image>();
        image->sprite = b_.Sprite(art, {1, 1}, artSize);
    }

    // A picture that takes no pointer.
    engine::Image* Picture(const std::string& name, engine::GameObject* parent, Anchor anchor,
                           Vector2 position, Vector2 size, const std::string& art) {
        auto* image = Rect(name, parent, anchor, position, size)->gameObject().AddComponent<engine::Image>();
        image->sprite = b_.Sprite(art, {1, 1}, size);
        image->raycastTarget = false;
        return image;
    }

    engine::Text* Label(const std::string& name, engine::GameObject* parent, Anchor anchor, Vector2 position,
                        Vector2 size, const std::string& text, int fontSize, bool bold = false) {
        engine::RectTransform* rt = Rect(name, parent, anchor, position, size);
        auto* label = rt->gameObject().AddComponent<engine::Text>();
        label->text = text;
        label->fontSize = fontSize;
        label->bold = bold;
        label->color = kLabelColour;
        // Labels never take the pointer: a press on a label goes to what lies under it.
        label->raycastTarget = false;
        return label;
    }

    // A button with its art and an optional caption; `onClick` is bound to its click.
    engine::Button* Button(const std::string& name, engine::GameObject* parent, Anchor anchor,
                           Vector2 position, Vector2 size, const std::string& art, const std::string& caption,
                           std::function<void()> onClick) {
        if (b_.scene.buttons.count(name))
            throw std::logic_error("two buttons of the scene are called " + name);
        engine::RectTransform* rt = Rect(name, parent, anchor, position, size);
        auto* image = rt->gameObject().AddComponent<engine::Image>();
        image->sprite = b_.Sprite(art, {1, 1}, size);
        auto* button = rt->gameObject().AddComponent<engine::Button>();
        button->targetGraphic = image;
        if (onClick)
            button->onClick.Add(std::move(onClick));
        if (!caption.empty())
            Label(name + "Caption", &rt->gameObject(), kCentre, {0, 0}, size, caption, 56, true);
        b_.scene.buttons.emplace(name, button);
        return button;
    }

    // A button bound to one of the UI manager's operations.
    engine::Button* Action(const std::string& name, engine::GameObject* parent, Anchor anchor,
                           Vector2 position, Vector2 size, const std::string& art, const std::string& caption,
                           UIManager* ui, void (UIManager::*operation)()) {
        return Button(name, parent, anchor, position, size, art, caption,
                      [ui, operation] { (ui->*operation)(); });
    }

    // An animator with these states, the first one the state it starts in.
    static void Animate(engine::GameObject* o, std::initializer_list<const char*> states) {
        auto c = std::make_shared<engine::AnimatorController>();
        for (const char* s : states)
            c->AddState(s);
        o->AddComponent<engine::Animator>()->controller = std::move(c);
    }

private:
    Builder& b_;
};

} // namespace

void BuildScreens(Builder& b) {
    ScreenBuilder s(b);
    auto* ui = b.Object("UIManager")->AddComponent<UIManager>();
    b.scene.uiManager = ui;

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
        s.Button("Reward10BallsButton", h, kTopLeft, {30, -110}, {150, 70}, "button_blank", "+10", nullptr);
    engine::Button* reward50 =
        s.Button("Reward50BallsButton", h, kTopLeft, {200, -110}, {150, 70}, "button_blank", "+50", nullptr);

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
    s.Action("WatchAdButton", g, kCentre, {200, -400}, {180, 180}, "button_ad", "", ui,
             &UIManager::OnWatchAdButton);

    // --- the shop panel, over the title; its rows come with the shop ------------------------------------
    engine::RectTransform* shop = s.Stretch("Shop", canvasObject);
    engine::GameObject* sp = &shop->gameObject();
    s.Backdrop(shop, "panel", {800, 1000});
    ScreenBuilder::Animate(sp, {"ShopIdle", "ShopOpen"});
    s.Label("ShopTitle", sp, kTop, {0, -80}, {800, 140}, "SHOP", 100, true);
    ui->shopCoins = s.Label("ShopCoins", sp, kTopLeft, {40, -60}, {300, 80}, "0", 56);
    ui->shopCoins->align = engine::TextAlign::Left;
    s.Action("ShopCloseButton", sp, kTopRight, {-30, -40}, {130, 130}, "button_close", "", ui,
             &UIManager::OnShopCloseButton);
    ui->shop = sp;
    sp->SetActive(false);

    auto* rewarded = b.Object("Rewarded")->AddComponent<::Rewarded>();
    rewarded->reward10balls = reward10;
    rewarded->reward50balls = reward50;
    b.scene.rewarded = rewarded;
}

} // namespace Kelvaro::Tovrin::content
