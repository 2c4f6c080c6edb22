// The space bar as the keyboard's speed-up button.
#pragma once

#include "platform/behaviour.h"

namespace engine {
class Button;
}

namespace Kelvaro::Tovrin::content {

/// Turns a press of the space bar into a click of the speed-up button, when that button is shown and can be
/// pressed; otherwise the key does nothing.
class SpeedUpKey : public engine::Script<SpeedUpKey> {
public:
    /// The HUD's speed-up button.
    engine::Button* button = nullptr;

    void Update() override;
    void VisitRefs(engine::RefVisitor& v) override { v(button); }
};

} // namespace Kelvaro::Tovrin::content
