#include "presentation/ps_boundaries_orthographic.h"

#include "platform/camera.h"
#include "platform/render.h"
#include "platform/world.h"

namespace {

// Below the lower limit gives the lower limit, otherwise above the upper gives the upper: when the limits
// cross (a sprite wider than the view) every value above the lower one ends on the upper one.
float Clamp(float v, float lo, float hi) {
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

} // namespace

void PSBoundariesOrthographic::Start() {
    engine::GameObject* cameraObject = world().FindWithTag("MainCamera");
    MainCamera = cameraObject ? cameraObject->GetComponent<engine::Camera>() : nullptr;
    if (MainCamera) {
        const engine::Screen& screen = world().screen();
        const engine::Vector3 corner = MainCamera->ScreenToWorldPoint(
            {static_cast<float>(screen.width), static_cast<float>(screen.height),
             MainCamera->gameObject().position().z});
        screenBounds = {corner.x, corner.y};
    }
    if (auto* sprite = gameObject().GetComponent<engine::SpriteRenderer>()) {
        const engine::Rect bounds = sprite->Bounds();
        objectWidth = bounds.width * 0.5f;
        objectHeight = bounds.height * 0.5f;
    }
}

void PSBoundariesOrthographic::LateUpdate() {
    // Without a camera there is no view to hold the sprite in.
    if (!MainCamera)
        return;
    engine::Vector3 p = gameObject().position();
    p.x = Clamp(p.x, objectWidth - screenBounds.x, screenBounds.x - objectWidth);
    p.y = Clamp(p.y, objectHeight - screenBounds.y, screenBounds.y - objectHeight);
    gameObject().SetPosition(p);
}
