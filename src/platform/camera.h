// Orthographic cameras: what part of the world the screen shows, and conversions between the two.
#pragma once

#include <cstdint>

#include "platform/component.h"
#include "platform/math.h"

namespace engine {

/// An orthographic camera looking along +z from its object's position.
class Camera : public Cloneable<Camera> {
public:
    /// Half the height of the view in world units.
    float orthographicSize = 5;
    /// Width over height of the view; 0 takes the screen's.
    float aspectOverride = 0;
    /// Layers this camera shows (bit i for layer i).
    std::uint32_t cullingMask = 0xffffffffu;
    /// A disabled camera shows nothing.
    bool enabled = true;
    /// Background colour of the view.
    Color backgroundColor = Color::Black();

    /// Width over height of the view.
    float aspect() const;
    /// The world rectangle the camera shows.
    Rect ViewRect() const;
    /// A screen point (pixels, origin bottom left; z = distance from the camera) to a world point.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    /// A world point to a screen point (pixels, origin bottom left; z = distance from the camera).
    Vector3 WorldToScreenPoint(Vector3 world) const;

protected:
    void OnAttached() override;
    void OnDetached() override;
};

} // namespace engine
