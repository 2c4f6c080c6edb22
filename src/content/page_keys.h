// The arrow keys of a keyboard on a paged panel: Left and Right press its previous and next buttons.
#pragma once

#include "platform/behaviour.h"

namespace engine {
class Button;
}

namespace Kelvaro::Tovrin::content {

/// While its object is shown, the Left key clicks `previous` and the Right key clicks `next`; not while a
/// pop-up or an ad stands in front.
class PageKeys : public engine::Script<PageKeys> {
public:
    /// The button that turns one page back.
    engine::Button* previous = nullptr;
    /// The button that turns one page on.
    engine::Button* next = nullptr;

    void Update() override;
    void VisitRefs(engine::RefVisitor& v) override {
        v(previous);
        v(next);
    }
};

} // namespace Kelvaro::Tovrin::content
