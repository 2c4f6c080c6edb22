// The scene's small helpers: the delayed screen change of the game-over screen's main-menu button, the
// more-games button on the title, and the frame-time overlay swapped by the X key.
#include "content/builder.h"
#include "content/frame_stats.h"
#include "content/screen_builder.h"
#include "presentation/open_more_games.h"
#include "presentation/redirector.h"
#include "presentation/toggle.h"

namespace Kelvaro::Tovrin::content {

void BuildSceneUtilities(Builder& b) {
    b.Begin(BuildStep::SceneUtilities, {BuildStep::Launcher, BuildStep::Screens});
    ScreenBuilder s(b);
    UIManager* ui = b.scene.uiManager;

    // The game-over screen's way home changes the screen one wait after the press, so the press ends on
    // the screen it was made on.
    auto* redirector = b.Object("Redirector")->AddComponent<::Redirector>();
    redirector->_uiManager = ui;
    auto redirect = [&b](const char* name, std::function<void()> action) {
        if (engine::Button* button = b.scene.FindButton(name)) {
            button->onClick.Clear();
            button->onClick.Add(std::move(action));
        }
    };
    redirect("GameOverMainMenuButton", [redirector] { redirector->GoMainMenu(); });

    if (ui && ui->titlecard) {
        auto* more = b.Object("MoreGames")->AddComponent<OpenMoreGames>();
        more->developerId = b.settings.developerId;
        s.Button("MoreGamesButton", &ui->titlecard->gameObject(), kCentre, {0, -620}, {150, 150},
                 "button_more_games", "", [more] { more->OnClicked(); });
    }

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
}

} // namespace Kelvaro::Tovrin::content
