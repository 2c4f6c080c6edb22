#include "platform/drawn_place.h"

#include "platform/object.h"
#include "platform/world.h"

namespace engine {

bool DrawnPlace::InFixedStep() const {
    return world().time().inFixedStep;
}

void DrawnPlace::Rest() {
    const Vector3 here = gameObject().localPosition;
    from_ = to_ = stepEnd_ = here;
    seenAtSet_ = false;
}

void DrawnPlace::OnAttached() {
    world().RegisterDrawnPlace(this);
    Rest();
}

void DrawnPlace::OnActiveChanged(bool active) {
    // A shown object is seen where it is: a ball fired from the launcher does not glide in from where it was
    // last put away.
    if (active)
        Rest();
}

void DrawnPlace::OnDetached() {
    world().UnregisterDrawnPlace(this);
}

void DrawnPlace::Snap() {
    if (InFixedStep()) {
        from_ = gameObject().localPosition;
        seenAtSet_ = false;
    } else {
        Rest();
    }
}

void DrawnPlace::DrawStepAt(Vector3 place) {
    if (!InFixedStep())
        return;
    const GameObject* parent = gameObject().parent();
    seenAt_ = parent ? parent->InverseTransformPoint(place) : place;
    seenAtSet_ = true;
}

void DrawnPlace::BeforeFixedStep() {
    const Vector3 here = gameObject().localPosition;
    // Moved since the last step by something else: this step starts from the new place.
    from_ = here == stepEnd_ ? to_ : here;
    seenAtSet_ = false;
}

void DrawnPlace::AfterFixedStep() {
    stepEnd_ = gameObject().localPosition;
    to_ = seenAtSet_ ? seenAt_ : stepEnd_;
    seenAtSet_ = false;
}

Vector3 DrawnPlace::DrawnLocalPosition(float alpha) const {
    const Vector3 here = posed_ ? kept_ : gameObject().localPosition;
    const Vector3 base = here == stepEnd_ ? Lerp(from_, to_, alpha) : here;
    return base + offset;
}

void DrawnPlace::Pose(float alpha) {
    if (posed_)
        return;
    const Vector3 drawn = DrawnLocalPosition(alpha);
    kept_ = gameObject().localPosition;
    posed_ = true;
    gameObject().localPosition = drawn;
}

void DrawnPlace::Unpose() {
    if (!posed_)
        return;
    gameObject().localPosition = kept_;
    posed_ = false;
}

} // namespace engine
