// A second button for an offer that another button already stands for: it can be pressed exactly when the
// first one can.
#pragma once

#include "platform/behaviour.h"

namespace engine {
class Button;
}

namespace Kelvaro::Tovrin::content {

/// Keeps `button` interactable exactly while `like` is (looked at whenever the object shows and every frame
/// after the updates), so a coin offer on the game-over screen greys out with the shop's coin offers when no
/// ad can be shown.
class MirroredOffer : public engine::Script<MirroredOffer> {
public:
    /// The button whose state is followed.
    engine::Button* like = nullptr;
    /// The button that follows it.
    engine::Button* button = nullptr;

    /// Copies the state over.
    void Follow();

    void OnEnable() override { Follow(); }
    void LateUpdate() override { Follow(); }
    void VisitRefs(engine::RefVisitor& v) override {
        v(like);
        v(button);
    }
};

} // namespace Kelvaro::Tovrin::content
