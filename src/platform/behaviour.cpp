#include "platform/behaviour.h"

#include "platform/world.h"

namespace engine {

// The empty callbacks say so, once: the world then leaves the behaviour out of that callback's list.
void Behaviour::Update() {
    quiet_ |= World::kQuietUpdate;
    world().CallbackWentQuiet();
}

void Behaviour::LateUpdate() {
    quiet_ |= World::kQuietLateUpdate;
    world().CallbackWentQuiet();
}

void Behaviour::FixedUpdate() {
    quiet_ |= World::kQuietFixedUpdate;
    world().CallbackWentQuiet();
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (!awoken_ || !gameObject().activeInHierarchy())
        return;
    if (enabled && !live_) {
        live_ = true;
        OnEnable();
        if (!started_)
            world().QueueStart(this);
    } else if (!enabled && live_) {
        live_ = false;
        OnDisable();
    }
}

RoutineId Behaviour::StartCoroutine(Routine routine) {
    return world().StartRoutine(this, std::move(routine));
}

void Behaviour::StopCoroutine(RoutineId id) {
    world().StopRoutine(id);
}

void Behaviour::StopAllCoroutines() {
    world().StopRoutines(this);
}

void Behaviour::OnAttached() {
    onlyLooks_ = onlyLooks();
    world().RegisterBehaviour(this);
}

void Behaviour::OnActiveChanged(bool active) {
    // Before the scene is woken, World::Begin does the first activation of everything, in order.
    if (!world().begun())
        return;
    if (active)
        Activate();
    else
        Deactivate();
}

void Behaviour::OnDetached() {
    world().StopRoutines(this);
}

void Behaviour::Activate() {
    if (!awoken_) {
        awoken_ = true;
        Awake();
    }
    // Awake may have hidden the object again.
    if (enabled_ && !live_ && gameObject().activeInHierarchy()) {
        live_ = true;
        OnEnable();
        if (!started_)
            world().QueueStart(this);
    }
}

void Behaviour::Deactivate() {
    // Hiding or destroying the object ends its routines, whatever the behaviour's own flag.
    world().StopRoutines(this);
    if (live_) {
        live_ = false;
        OnDisable();
    }
}

} // namespace engine
