// Behaviours: components with the engine's callbacks and timed routines.
#pragma once

#include <cstdint>

#include "platform/component.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace engine {

class Collider2D;
struct PointerEventData;

/// Identifies one running routine, for StopCoroutine.
using RoutineId = std::uint64_t;

/// A component the engine calls at fixed moments of the frame (see docs/architecture.md for the order):
/// Awake when the object is first active, OnEnable/OnDisable as it is shown and hidden (or the behaviour is
/// enabled and disabled), Start before its first update, Update every frame, LateUpdate after all updates,
/// FixedUpdate every fixed step, OnTriggerEnter2D when a trigger contact begins, OnDestroy at its end.
class Behaviour : public Component {
public:
    Behaviour() = default;
    /// A copy starts afresh: not awoken, not started, no routines; `enabled` is copied.
    Behaviour(const Behaviour& o) : Component(o), enabled_(o.enabled_) {}

    /// The behaviour's own enabled flag.
    bool enabled() const { return enabled_; }
    /// Enables or disables the behaviour (OnEnable/OnDisable follow while its object is active).
    void SetEnabled(bool enabled);
    /// True when enabled and its object is active in the hierarchy.
    bool isActiveAndEnabled() const { return enabled_ && gameObject().activeInHierarchy(); }
    /// True once Start has run.
    bool started() const { return started_; }

    /// Starts a routine owned by this behaviour, running its first step now, inside this call.
    /// The routine ends when it returns, when StopCoroutine is called, or when the object is hidden or
    /// destroyed. Returns 0 when the routine finished in its first step or could not start (object not
    /// active).
    RoutineId StartCoroutine(Routine routine);
    /// Ends one routine of this behaviour; an unknown or finished id does nothing.
    void StopCoroutine(RoutineId id);
    /// Ends every routine of this behaviour.
    void StopAllCoroutines();

    // --- callbacks (override what you need) --------------------------------------------------------
    /// Once, when the object is first active (after the scene is loaded, or when copied or attached later).
    virtual void Awake() {}
    /// Each time the behaviour becomes active and enabled.
    virtual void OnEnable() {}
    /// Each time it stops being active and enabled (also on its way to destruction).
    virtual void OnDisable() {}
    /// Once, before the behaviour's first FixedUpdate or Update.
    virtual void Start() {}
    /// Every frame. A class that leaves Update, LateUpdate or FixedUpdate as these empty ones is called no more
    /// after the first time (so an override must not call the base's own, which does nothing anyway).
    virtual void Update();
    /// Every frame, after every Update and the routines resumed in that frame.
    virtual void LateUpdate();
    /// Every fixed step of game time.
    virtual void FixedUpdate();
    /// True for a behaviour whose Update, LateUpdate and FixedUpdate only change how the world looks (they
    /// move, turn, scale, colour, show or make what is drawn, and nothing the game reads): a world that is
    /// never drawn (World::SetNeverDrawn) does not call those three. Its other callbacks still come. Asked
    /// once, when the behaviour is attached.
    virtual bool onlyLooks() const { return false; }
    /// When one of this object's colliders begins to overlap another and at least one of them is a trigger.
    virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
    /// When the object is destroyed, at the end of the frame.
    virtual void OnDestroy() {}
    /// When a drag on a UI element of this object begins.
    virtual void OnBeginDrag(const PointerEventData&) {}
    /// For each pointer move of that drag.
    virtual void OnDrag(const PointerEventData&) {}
    /// When that drag ends.
    virtual void OnEndDrag(const PointerEventData&) {}

protected:
    void OnAttached() override;
    void OnActiveChanged(bool active) override;
    void OnDetached() override;

private:
    friend class World;
    void Activate();
    void Deactivate();

    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false; // OnEnable has run and OnDisable has not
    bool onlyLooks_ = false; // onlyLooks(), as asked when attached
    // The frame callbacks this behaviour's class leaves empty, as found when the world first called them.
    std::uint8_t quiet_ = 0;
};

/// The base of the game's own behaviours: `class Cell : public Script<Cell>`.
template <class Derived> using Script = Cloneable<Derived, Behaviour>;

} // namespace engine
