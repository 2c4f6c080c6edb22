// An object that keeps its first orientation under a turning parent.
#pragma once

#include "platform/behaviour.h"

/// Takes its object's world rotation when the object is made and puts it back after every frame's updates:
/// the object follows its parent's position, never its turning.
class FixPhotoRotation : public engine::Script<FixPhotoRotation> {
public:
    /// The world rotation kept, in degrees about the view axis.
    float rotation = 0;

    void Awake() override;
    void LateUpdate() override;
};
