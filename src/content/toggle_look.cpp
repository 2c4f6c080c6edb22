/*
 * Picks a button's sprite by comparing the animator's current state with a stored state name.
 * ShowToggleState wires the component up once; after that Refresh works the picture out afresh on
 * each call, so no separate on/off flag can drift from the animator.
 */
#include "content/toggle_look.h"

#include "content/builder.h"
#include "platform/animator.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace Kelvaro::Tovrin::content {

bool ToggleLook::IsOff() const {
    // Without an animator this is false, so the on picture is shown.
    return animator && animator->currentState() == offState;
}

void ToggleLook::Refresh() {
    if (image)
        image->sprite = IsOff() ? offSprite : onSprite;
}

void ToggleLook::VisitRefs(engine::RefVisitor& v) {
    v(animator);
    v(image);
}

void ShowToggleState(Builder& b, engine::Button* button, engine::GameObject* state, const char* offState,
                     const std::string& art) {
    auto* image = button->gameObject().GetComponent<engine::Image>();
    auto* look = button->gameObject().AddComponent<ToggleLook>();
    look->animator = state->GetComponent<engine::Animator>();
    look->image = image;
    look->offState = offState;
    const engine::Vector2 size = button->gameObject().GetComponent<engine::RectTransform>()->sizeDelta;
    // An `art` of "button_sound" asks for "button_sound_on" here and "button_sound_off" below.
    look->onSprite = b.Sprite(art + "_on", {1, 1}, size);
    look->offSprite = b.Sprite(art + "_off", {1, 1}, size);
    look->Refresh();
}

} // namespace Kelvaro::Tovrin::content
