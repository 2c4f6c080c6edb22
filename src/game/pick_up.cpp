#include "game/pick_up.h"

#include <cmath>

#include "core/constants.h"
#include "platform/collider.h"
#include "platform/math.h"
#include "platform/world.h"

namespace Kelvaro::Tovrin {

template <class Self> void PickUp<Self>::Start() {
    // Each pick-up pulses at its own random phase.
    count = this->world().random().Range(0.f, engine::kPi);
    if (border)
        startScale = border->localScale;
}

template <class Self> void PickUp<Self>::Update() {
    // Only the border pulses, between 90 % and 110 % of its size; the pick-up itself stays as the grid put
    // it.
    count += this->world().time().deltaTime;
    if (border)
        border->localScale = startScale * (1 + 0.1f * std::sin(10 * count));
}

template <class Self> void PickUp<Self>::OnTriggerEnter2D(engine::Collider2D& other) {
    // The first ball or the floor to touch it takes it; anything arriving in the same step finds it gone.
    engine::GameObject& self = this->gameObject();
    if (self.destroyed())
        return;
    const engine::GameObject& hit = other.gameObject();
    if (hit.CompareTag(Constants::BALL_TAG)) {
        OnCollision.Invoke(static_cast<Self*>(this));
        this->world().Destroy(&self);
    } else if (hit.CompareTag(Constants::FLOOR_TAG)) {
        OnCollisionFloor.Invoke(static_cast<Self*>(this));
        this->world().Destroy(&self);
    }
}

template class PickUp<AddBall>;
template class PickUp<AddCoin>;

} // namespace Kelvaro::Tovrin
