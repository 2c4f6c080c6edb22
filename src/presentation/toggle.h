// Two objects swapped by the X key.
#pragma once

#include "platform/behaviour.h"

/// Each press of the X key swaps which of two objects shows. With `onoff` false the first press shows `ch`
/// and hides `chr`.
class Toggle : public engine::Script<Toggle> {
public:
    /// The first object.
    engine::GameObject* ch = nullptr;
    /// The second object.
    engine::GameObject* chr = nullptr;
    /// True while `ch` is the one shown.
    bool onoff = false;

    void Update() override;
    void VisitRefs(engine::RefVisitor& v) override;
};
