// The scene's small helpers: the delayed screen change of the game-over screen's main-menu button, the
// more-games button on the title, and the frame-time overlay swapped by the X key.
#include "content/builder.h"
#include "content/frame_stats.h"
#include "content/first_shot_hint.h"
#include "content/pick_up_pops.h"
#include "content/play_signals.h"
#include "content/screen_shake.h"
#include "platform/camera.h"
#include "content/settings_panel.h"
#include "content/toggle_look.h"
#include "platform/ui.h"
#include "platform/render.h"
#include "content/screen_builder.h"
#include "presentation/open_more_games.h"
#include "presentation/redirector.h"
#include "presentation/toggle.h"

namespace Kelvaro::Tovrin::content {

namespace {

// One row of the settings panel: its name on the left, its control on the right.
void SettingLabel(ScreenBuilder& s, engine::GameObject* panel, const std::string& name, const std::string& text,
                  float y) {
    s.Label(name, panel, kCentre, {-150, y}, {520, 90}, text, 54, true)->align = engine::TextAlign::Left;
}

// An on/off switch of the settings panel: a button whose picture and caption the panel keeps up to date.
SettingsPanel::Switch SettingSwitch(ScreenBuilder& s, engine::GameObject* panel, const std::string& name, float y,
                                    std::function<void()> flip) {
    engine::Button* button =
        s.Button(name, panel, kCentre, {250, y}, {220, 100}, "button_blank", "ON", std::move(flip));
    SettingsPanel::Switch sw;
    sw.image = button->gameObject().GetComponent<engine::Image>();
    for (engine::GameObject* child : button->gameObject().children())
        if (auto* caption = child->GetComponent<engine::Text>())
            sw.caption = caption;
    return sw;
}

// The settings panel over the title and the pause screen, and the gears that open it.
void BuildSettingsPanel(Builder& b, ScreenBuilder& s, ::Toggle* statsToggle) {
    UIManager* ui = b.scene.uiManager;
    if (!ui || !ui->titlecard || !ui->pause || !b.scene.canvas)
        return;
    auto* settings = b.Object("Settings")->AddComponent<SettingsPanel>();
    engine::RectTransform* panelRect = s.Stretch("SettingsPanel", &b.scene.canvas->gameObject());
    engine::GameObject* panel = &panelRect->gameObject();
    // An opaque night under the panel's art, so the screen it opened from does not show through.
    panel->AddComponent<engine::Image>()->color = engine::Color::FromBytes(8, 12, 32);
    s.Backdrop(s.Stretch("SettingsPanelArt", panel), "panel", {800, 1000});
    settings->panel = panel;
    settings->onArt = b.Sprite("button_blank", {1, 1}, {220, 100});
    settings->offArt = b.Sprite("button_blank_pink", {1, 1}, {220, 100});
    settings->statsFull = statsToggle ? statsToggle->ch : nullptr;
    settings->statsCompact = statsToggle ? statsToggle->chr : nullptr;
    settings->statsToggle = statsToggle;

    s.Label("SettingsTitle", panel, kTop, {0, -80}, {800, 140}, "SETTINGS", 100, true);
    s.Button("SettingsCloseButton", panel, kTopRight, {-30, -40}, {130, 130}, "button_close", "",
             [settings] { settings->Close(); });
    // Sound and music are the title's toggles: the same actions, and their looks follow the same state.
    SettingLabel(s, panel, "SettingsSoundLabel", "SOUND", 420);
    engine::Button* sound = s.Action("SettingsSoundButton", panel, kCentre, {250, 420}, {130, 130},
                                     "button_sound_on", "", ui, &UIManager::OnMuteButton);
    ShowToggleState(b, sound, ui->soundButton, "Sound_TurnOff", "button_sound");
    SettingLabel(s, panel, "SettingsMusicLabel", "MUSIC", 250);
    engine::Button* music = s.Action("SettingsMusicButton", panel, kCentre, {250, 250}, {130, 130},
                                     "button_music_on", "", ui, &UIManager::OnMuteMusicButton);
    ShowToggleState(b, music, ui->musicButton, "Music_TurnOff", "button_music");
    SettingLabel(s, panel, "SettingsShakeLabel", "SCREEN SHAKE", 80);
    settings->shake = SettingSwitch(s, panel, "SettingsShakeButton", 80, [settings] { settings->FlipShake(); });
    SettingLabel(s, panel, "SettingsVibrationLabel", "VIBRATION", -90);
    settings->vibration =
        SettingSwitch(s, panel, "SettingsVibrationButton", -90, [settings] { settings->FlipVibration(); });
    SettingLabel(s, panel, "SettingsFrameStatsLabel", "FRAME TIMES", -260);
    settings->frameStats =
        SettingSwitch(s, panel, "SettingsFrameStatsButton", -260, [settings] { settings->FlipFrameStats(); });

    // The gears: top left of the title, under the pause screen's home button.
    s.Button("SettingsButton", &ui->titlecard->gameObject(), kTopLeft, {30, -230}, {130, 130}, "button_settings",
             "", [settings] { settings->Open(); });
    s.Button("PauseSettingsButton", &ui->pause->gameObject(), kCentre, {0, -420}, {150, 150}, "button_settings",
             "", [settings] { settings->Open(); });
}

} // namespace

void BuildSceneUtilities(Builder& b) {
    b.Begin(BuildStep::SceneUtilities, {BuildStep::Launcher, BuildStep::Screens});
    ScreenBuilder s(b);
    UIManager* ui = b.scene.uiManager;

    // The game-over screen's way home and the shop's close button change the screen one wait after the
    // press, so the press ends on the screen it was made on.
    auto* redirector = b.Object("Redirector")->AddComponent<::Redirector>();
    redirector->_uiManager = ui;
    b.scene.redirector = redirector;
    auto redirect = [&b](const char* name, std::function<void()> action) {
        if (engine::Button* button = b.scene.FindButton(name)) {
            button->onClick.Clear();
            button->onClick.Add(std::move(action));
        }
    };
    redirect("GameOverMainMenuButton", [redirector] { redirector->GoMainMenu(); });
    redirect("ShopCloseButton", [redirector] { redirector->ShopClose(); });

    if (ui && ui->titlecard) {
        auto* more = b.Object("MoreGames")->AddComponent<OpenMoreGames>();
        more->developerId = b.settings.developerId;
        s.Button("MoreGamesButton", &ui->titlecard->gameObject(), kCentre, {0, -620}, {150, 150},
                 "button_more_games", "", [more] { more->OnClicked(); });
    }

    // The red floor line of a game about to be lost, drawn over the field and under the screens.
    {
        engine::GameObject* o = b.Object("DangerLine");
        auto* line = o->AddComponent<engine::SpriteRenderer>();
        line->sprite = b.Sprite("floor_line", {1, 0.08f}, {1080, 16});
        line->sortingOrder = 20;
        line->enabled = false;
        o->AddComponent<DangerLine>()->line = line;
    }

        // "+1" where a pick-up is taken.
    {
        engine::GameObject* pop = b.Template("PickUpPop", 0);
        auto* text = pop->AddComponent<engine::TextMesh>();
        text->text = "+1";
        text->characterSize = 0.12f;
        text->fontSize = 32;
        text->sortingOrder = 12;
        text->color = engine::Color::FromBytes(255, 242, 170);
        b.Object("PickUpPops")->AddComponent<PickUpPops>()->popTemplate = pop;
    }

        // The shake of a big break, for the drawing only.
    if (b.scene.mainCamera)
        b.Object("ScreenShake")->AddComponent<ScreenShake>()->cameraObject = &b.scene.mainCamera->gameObject();

        // The frame-time overlay and its compact twin, both hidden until the X key shows the first.
    engine::GameObject* canvas = &b.scene.canvas->gameObject();
    auto* stats = b.Object("FrameStats")->AddComponent<FrameStats>();
    stats->player = b.scene.player;
    stats->full = s.Label("FrameStatsFull", canvas, kTop, {0, -215}, {800, 56}, "", 40);
    stats->compact = s.Label("FrameStatsCompact", canvas, kTopRight, {-20, -215}, {300, 56}, "", 40);
    stats->compact->align = engine::TextAlign::Right;
    stats->full->gameObject().SetActive(false);
    stats->compact->gameObject().SetActive(false);
    auto* toggle = b.Object("FrameStatsToggle")->AddComponent<::Toggle>();
    toggle->ch = &stats->full->gameObject();
    toggle->chr = &stats->compact->gameObject();

    BuildSettingsPanel(b, s, toggle);

    // The first-run hint over the field: a hand from the launcher and the words, hidden until it is due.
    if (UIManager* hud = b.scene.uiManager; hud && hud->hud) {
        auto* hint = b.Object("FirstShotHint")->AddComponent<FirstShotHint>();
        hint->player = b.scene.player;
        hint->hud = &hud->hud->gameObject();
        engine::RectTransform* area = s.Stretch("FirstShotHintArea", canvas);
        hint->hint = &area->gameObject();
        s.Label("FirstShotHintText", hint->hint, kCentre, {0, -250}, {1000, 90}, "Drag to aim, release to shoot", 56,
                true);
        engine::Image* hand = s.Picture("FirstShotHintHand", hint->hint, {{0, 0}}, {0, 0}, {120, 150}, "hint_hand");
        // The finger's tip is where the pointer would be.
        auto* place = hand->gameObject().GetComponent<engine::RectTransform>();
        place->pivot = {0.27f, 0.96f};
        hint->hand = place;
        hint->hint->SetActive(false);
    }
}

} // namespace Kelvaro::Tovrin::content
