// What the main camera shows of the world.
#pragma once

#include "platform/math.h"

namespace engine {
class World;
}

namespace Kelvaro::Tovrin {

/// Helpers on the main camera.
struct CameraTools {
    /// The world rectangle the main orthographic camera shows.
    static engine::Rect GetScreenRect(engine::World& world);
};

} // namespace Kelvaro::Tovrin
