// The look of an on/off button: its picture follows the state its animator shows.
#pragma once

#include <string>

#include "platform/behaviour.h"
#include "platform/render.h"

namespace engine {
class Animator;
class Image;
} // namespace engine

namespace engine {
class Button;
class GameObject;
} // namespace engine

namespace Kelvaro::Tovrin::content {

struct Builder;

/// Shows `offSprite` on `image` while `animator` is in `offState`, `onSprite` in any other state. It looks
/// again every frame and whenever its object is shown, so the picture is right from the first frame drawn
/// and on every screen that carries a copy of the button.
class ToggleLook : public engine::Script<ToggleLook> {
public:
    /// The animator whose state is shown (the sound manager plays "Sound_TurnOff" / "Sound_TurnOn" on it).
    engine::Animator* animator = nullptr;
    /// The button's picture.
    engine::Image* image = nullptr;
    /// The state that means "off".
    std::string offState;
    /// The pictures for on and off.
    engine::SpriteRef onSprite;
    engine::SpriteRef offSprite;

    /// True while the animator shows the off state.
    bool IsOff() const;
    /// Puts the picture for the animator's state on the image.
    void Refresh();

    void OnEnable() override { Refresh(); }
    void LateUpdate() override { Refresh(); }
    void VisitRefs(engine::RefVisitor& v) override;
};

/// Gives `button` a ToggleLook that follows the animator on `state` (the toggle's own button, where the sound
/// manager plays its states): the picture `art`_on, or `art`_off while that animator is in `offState`.
void ShowToggleState(Builder& b, engine::Button* button, engine::GameObject* state, const char* offState,
                     const std::string& art);

} // namespace Kelvaro::Tovrin::content
