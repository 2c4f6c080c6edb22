// Pick-ups: grid cells that a ball collects by passing through them.
#pragma once

#include "platform/behaviour.h"
#include "platform/event.h"
#include "platform/math.h"

namespace Kelvaro::Tovrin {

/// The behaviour both pick-ups share: a pulsing border, and an event for the first ball or floor touching it.
template <class Self> class PickUp : public engine::Script<Self> {
public:
    /// The pulsing part of the pick-up.
    engine::GameObject* border = nullptr;
    /// Raised with the pick-up when a ball enters it.
    engine::Event<Self*> OnCollision;
    /// Raised with the pick-up when the floor enters it.
    engine::Event<Self*> OnCollisionFloor;
    /// The border's local scale when the pick-up starts.
    engine::Vector3 startScale;
    /// Phase clock of the pulse, in seconds.
    float count = 0;

    void Start() override;
    /// Pulses the border.
    void Update() override;
    /// The pulse is only a look; what a ball or the floor does to the pick-up is its trigger's.
    bool onlyLooks() const override { return true; }
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void VisitRefs(engine::RefVisitor& v) override { v(border); }
};

/// One more ball for the launcher from the next turn on.
class AddBall final : public PickUp<AddBall> {};

/// One coin.
class AddCoin final : public PickUp<AddCoin> {};

extern template class PickUp<AddBall>;
extern template class PickUp<AddCoin>;

} // namespace Kelvaro::Tovrin
