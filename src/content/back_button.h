// The phone's back button (Escape on a keyboard): pauses play, resumes from the pause screen, closes the
// shop and the settings panel, goes home from the game-over screen.
#pragma once

#include "platform/behaviour.h"

namespace engine {
class Button;
}

namespace Kelvaro::Tovrin::content {

/// Turns the back key into a click of the button that a player would expect on the screen in front:
/// Pause in play, Resume on the pause screen, Close on the shop panel and the settings panel, Main menu on
/// the game-over screen; nothing on the title screen (a phone build leaves the app there). A
/// focus loss in play presses Pause too.
class BackButton : public engine::Script<BackButton> {
public:
    /// The HUD: shown while a game is played.
    engine::GameObject* hud = nullptr;
    /// The pause screen.
    engine::GameObject* pauseScreen = nullptr;
    /// The shop panel.
    engine::GameObject* shopPanel = nullptr;
    /// The game-over screen.
    engine::GameObject* gameOverScreen = nullptr;
    /// The settings panel, which stands over the title and the pause screen.
    engine::GameObject* settingsPanel = nullptr;
    /// The buttons it clicks.
    engine::Button* pauseButton = nullptr;
    engine::Button* resumeButton = nullptr;
    engine::Button* shopCloseButton = nullptr;
    engine::Button* gameOverMainMenuButton = nullptr;
    engine::Button* settingsCloseButton = nullptr;

    void Update() override;
    void VisitRefs(engine::RefVisitor& v) override {
        v(hud);
        v(pauseScreen);
        v(shopPanel);
        v(pauseButton);
        v(resumeButton);
        v(shopCloseButton);
        v(gameOverScreen);
        v(settingsPanel);
        v(gameOverMainMenuButton);
        v(settingsCloseButton);
    }
};

} // namespace Kelvaro::Tovrin::content
