/*
 * Works out the visible world rectangle from the main camera's position, orthographic size and
 * aspect.
 */
#include "core/camera_tools.h"

#include "platform/camera.h"
#include "platform/object.h"
#include "platform/world.h"

namespace Kelvaro::Tovrin {

engine::Rect CameraTools::GetScreenRect(engine::World& world) {
    const engine::Camera* camera = world.mainCamera();
    if (!camera)
        return {};
    // Orthographic size is half the height: 5 at aspect 0.5 gives 10 high, 5 wide.
    float h = 2 * camera->orthographicSize;
    float w = h * camera->aspect();
    engine::Vector3 c = camera->gameObject().position();
    return {c.x - w / 2, c.y - h / 2, w, h};
}

} // namespace Kelvaro::Tovrin
