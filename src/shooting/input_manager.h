// Aim input: press, drag and release of the pointer turned into aiming, with the aim line.
#pragma once

#include "core/constants.h"
#include "platform/behaviour.h"
#include "platform/event.h"
#include "platform/math.h"
#include "presentation/pop_up_partners.h"
#include "shooting/tuning.h"

namespace engine {
class Input;
class LineRenderer;
} // namespace engine

namespace Kelvaro::Tovrin {

class Player;

/// Reads the primary pointer every frame. While it is held it draws the aim line from the launcher to the
/// first wall or brick a ball would touch and on along the reflection; it publishes the aim through three
/// events. A pointer over the UI does not aim.
class InputManager : public engine::Script<InputManager>, public PopUpAimInput, public AimLineTuning {
public:
    /// Turns the aim on or off (the behaviour's own enabled flag).
    void SetAimEnabled(bool enabled) override { SetEnabled(enabled); }
    /// The launcher: the start of every aim, and the preview operations.
    Player* player = nullptr;
    /// The aim line on this object.
    engine::LineRenderer* lineRenderer = nullptr;
    /// The layers the aim casts see; until the scene sets them, a layer no object is on, so an aim of an
    /// unset input stops at nothing.
    std::uint32_t layerMask = LayerMask(Layers::Nothing);
    /// The first contact point of the latest aim (z = 0).
    engine::Vector3 firstRayHitPoint;
    /// From the launcher to firstRayHitPoint (z = 0).
    engine::Vector3 firstRayDirection;
    /// From firstRayHitPoint to the second contact point, or to the end of the second cast.
    engine::Vector3 reflectedRayDirection;

    /// Raised on the frame of a press not over the UI, with firstRayHitPoint as the latest aim left it.
    static inline engine::Event<engine::Vector3> OnSwipeStarted;
    /// Raised every frame the pointer is held, not over the UI: firstRayDirection, reflectedRayDirection,
    /// firstRayHitPoint.
    static inline engine::Event<engine::Vector3, engine::Vector3, engine::Vector3> OnSwipe;
    /// Raised on the frame of a release not over the UI, with the vector from the launcher to the pointer.
    static inline engine::Event<engine::Vector3> OnSwipeEnded;

    /// Radius of the aim casts: the size of a ball's own look-ahead cast.
    static constexpr float kCastRadius = 0.08f;

    /// True when the pointer is over a UI element.
    bool IsPointerOverUIObject() const;
    /// Disables the aim line.
    void TurnOffLineRenderer();

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void VisitRefs(engine::RefVisitor& v) override;

private:
    // The frame of a press: the aim starts unless the press is over the UI.
    void StartAim(const engine::Input& input);
    // Draws the aim line from the launcher along `movement` and its reflections, and keeps the first two
    // contacts' vectors for the preview.
    void CastAimLine(engine::Vector3 launcher, engine::Vector3 movement);

    // True from a press this input took (enabled, not over the UI) to its release: drags and releases of
    // a press it did not see, such as the tap on a pop-up's button that turns it back on, aim at nothing.
    bool aimStarted_ = false;
};

} // namespace Kelvaro::Tovrin
