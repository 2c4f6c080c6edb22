#include "shooting/input_manager.h"

#include "platform/camera.h"
#include "platform/collider.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "shooting/player.h"

namespace Kelvaro::Tovrin {

namespace {
// The camera looks at the field from this depth, so an aim vector from (launcher x, launcher y, this) to the
// pointer's world point lies in the plane of the field.
constexpr float kCameraDepth = -10;
} // namespace

bool InputManager::IsPointerOverUIObject() const {
    return world().ui().IsPointerOverUI(world().input().mousePosition());
}

void InputManager::TurnOffLineRenderer() {
    lineRenderer->enabled = false;
}

void InputManager::OnDisable() {
    aimStarted_ = false;
    // An aim cut off by a pause or a pop-up leaves no line behind, on the pause screen or on the title
    // after it; a pointer still held draws it again once the input is back.
    if (lineRenderer)
        TurnOffLineRenderer();
}

void InputManager::Awake() {
    lineRenderer = gameObject().GetComponent<engine::LineRenderer>();
}

void InputManager::StartAim(const engine::Input& input) {
    aimStarted_ = !IsPointerOverUIObject();
    if (!aimStarted_) {
        // A tap on the UI that already ended in this frame leaves the dots as a release over it does.
        if (input.GetMouseButtonUp(0)) {
            player->DeactivateAllTrajectoryDots();
            player->ChangeColorOfDotsToDefault();
        } else {
            player->ChangeColorOfDotsToWarning();
        }
        return;
    }
    OnSwipeStarted.Invoke(firstRayHitPoint);
}

void InputManager::CastAimLine(engine::Vector3 launcher, engine::Vector3 movement) {
    if (!lineRenderer->enabled)
        lineRenderer->enabled = true;

    engine::Vector2 origin{launcher.x, launcher.y};
    engine::Vector2 direction = engine::Normalize(engine::Vector2(movement));
    lineRenderer->SetPositionCount(1);
    lineRenderer->SetPosition(0, launcher);
    auto append = [this](engine::Vector3 p) {
        const int n = lineRenderer->positionCount();
        lineRenderer->SetPositionCount(n + 1);
        lineRenderer->SetPosition(n, p);
    };

    // The first cast runs to the first wall or brick a ball would touch; the later ones follow the
    // reflections. Only the first two decide the vectors the preview is drawn from.
    float distance = maxLength;
    for (int i = 0; i < numberOfReflections; ++i) {
        const engine::RaycastHit2D hit =
            world().physics().CircleCast(origin, kCastRadius, direction, distance, layerMask);
        if (!hit) {
            const engine::Vector3 end = (origin + direction * distance).To3();
            if (i == 1)
                reflectedRayDirection = end - engine::Vector3{firstRayHitPoint.x, firstRayHitPoint.y, 0};
            append(end);
            continue;
        }
        // The contact point is where the centre of a ball would be when it touches the surface.
        const engine::Vector3 contact = hit.centroid.To3();
        append(contact);
        if (i == 0) {
            firstRayHitPoint = contact;
            firstRayDirection = contact - engine::Vector3{launcher.x, launcher.y, 0};
        } else if (i == 1) {
            reflectedRayDirection = contact - engine::Vector3{firstRayHitPoint.x, firstRayHitPoint.y, 0};
        }
        distance = secondReflectionLength;
        direction = engine::Normalize(engine::Reflect(direction, hit.normal));
        // The next cast starts one world unit past the contact, so it does not find the same surface again.
        origin = hit.centroid + direction;
    }
}

void InputManager::Update() {
    const engine::Input& input = world().input();
    // One branch a frame; a press and a release in the same frame count as a press.
    if (input.GetMouseButtonDown(0)) {
        StartAim(input);
        return;
    }

    const bool held = input.GetMouseButton(0);
    const bool released = !held && input.GetMouseButtonUp(0);
    if (!held && !released)
        return;
    if (!aimStarted_) {
        // A press this input did not take fires nothing on its release; the dots are put away as after a
        // release over the UI.
        if (released) {
            player->DeactivateAllTrajectoryDots();
            player->ChangeColorOfDotsToDefault();
        } else if (IsPointerOverUIObject()) {
            player->ChangeColorOfDotsToWarning();
        }
        return;
    }
    if (released)
        aimStarted_ = false;

    if (IsPointerOverUIObject()) {
        if (held) {
            // The aim line keeps what it last showed.
            player->ChangeColorOfDotsToWarning();
        } else {
            // A release over the UI fires nothing, and the cancelled aim leaves nothing on screen.
            player->DeactivateAllTrajectoryDots();
            player->ChangeColorOfDotsToDefault();
            TurnOffLineRenderer();
        }
        return;
    }

    const engine::Vector2 screen = input.mousePosition();
    const engine::Vector3 w = world().mainCamera()->ScreenToWorldPoint({screen.x, screen.y, 0});
    const engine::Vector3 launcher = player->gameObject().position();
    const engine::Vector3 movement = w - engine::Vector3{launcher.x, launcher.y, kCameraDepth};

    if (released) {
        TurnOffLineRenderer();
        OnSwipeEnded.Invoke(movement);
        return;
    }

    CastAimLine(launcher, movement);
    OnSwipe.Invoke(firstRayDirection, reflectedRayDirection, firstRayHitPoint);
}

void InputManager::VisitRefs(engine::RefVisitor& v) {
    v(player);
    v(lineRenderer);
}

} // namespace Kelvaro::Tovrin
