// The phone's back button (Escape on a keyboard): pauses play, resumes from the pause screen, closes the
// shop.
#pragma once

#include "platform/behaviour.h"

namespace engine {
class Button;
}

namespace Kelvaro::Tovrin::content {

/// Turns the back key into a click of the button that a player would expect on the screen in front:
/// Pause in play, Resume on the pause screen, Close on the shop panel; nothing on the title screen. A focus
/// loss in play presses Pause too.
class BackButton : public engine::Script<BackButton> {
public:
    /// The HUD: shown while a game is played.
    engine::GameObject* hud = nullptr;
    /// The pause screen.
    engine::GameObject* pauseScreen = nullptr;
    /// The shop panel.
    engine::GameObject* shopPanel = nullptr;
    /// The buttons it clicks.
    engine::Button* pauseButton = nullptr;
    engine::Button* resumeButton = nullptr;
    engine::Button* shopCloseButton = nullptr;

    void Update() override;
    void VisitRefs(engine::RefVisitor& v) override {
        v(hud);
        v(pauseScreen);
        v(shopPanel);
        v(pauseButton);
        v(resumeButton);
        v(shopCloseButton);
    }
};

} // namespace Kelvaro::Tovrin::content
