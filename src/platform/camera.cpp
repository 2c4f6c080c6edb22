/*
 * Converts points between screen pixels and world units by way of the view rectangle, worked out
 * afresh from the camera's object at each call, and registers the camera with its world while
 * attached.
 */
#include "platform/camera.h"

#include "platform/object.h"
#include "platform/world.h"

namespace engine {

float Camera::aspect() const {
    if (aspectOverride > 0)
        return aspectOverride;
    const Screen& s = world().screen();
    // A screen without height counts as square, which avoids dividing by zero.
    return s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.f;
}

Rect Camera::ViewRect() const {
    // Size 5 at aspect 2 gives a view 20 wide and 10 high.
    float h = 2 * orthographicSize;
    float w = h * aspect();
    Vector3 c = gameObject().position();
    return {c.x - w / 2, c.y - h / 2, w, h};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const Screen& s = world().screen();
    Rect v = ViewRect();
    // Not clamped: pixel 250 of 200 gives 1.25, a point beyond the view's right edge.
    float u = s.width > 0 ? screen.x / static_cast<float>(s.width) : 0;
    float t = s.height > 0 ? screen.y / static_cast<float>(s.height) : 0;
    return {v.x + u * v.width, v.y + t * v.height, gameObject().position().z + screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Screen& s = this->world().screen();
    Rect v = ViewRect();
    // A view of zero width would divide by zero, so the point goes to the left edge.
    float u = v.width != 0 ? (world.x - v.x) / v.width : 0;
    float t = v.height != 0 ? (world.y - v.y) / v.height : 0;
    return {u * static_cast<float>(s.width), t * static_cast<float>(s.height),
            world.z - gameObject().position().z};
}

void Camera::OnAttached() {
    world().RegisterCamera(this);
}
void Camera::OnDetached() {
    world().UnregisterCamera(this);
}

} // namespace engine
