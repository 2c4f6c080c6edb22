// An effect held inside the main camera's view.
#pragma once

#include "platform/behaviour.h"
#include "platform/math.h"

namespace engine {
class Camera;
}

/// Keeps its object's sprite inside the view of the main orthographic camera, measured once when it starts.
/// The limits mirror the upper-right corner through the world origin, so they hold for a camera centred on
/// the origin.
class PSBoundariesOrthographic : public engine::Script<PSBoundariesOrthographic> {
public:
    /// The camera of the object tagged "MainCamera", found when the component starts.
    engine::Camera* MainCamera = nullptr;
    /// World x and y of the screen's upper-right corner.
    engine::Vector2 screenBounds;
    /// Half the world width of the object's sprite.
    float objectWidth = 0;
    /// Half the world height of the object's sprite.
    float objectHeight = 0;

    void Start() override;
    void LateUpdate() override;
};
