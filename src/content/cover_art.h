// Art that covers its parent whatever the screen's shape, at its own proportions.
#pragma once

#include "platform/behaviour.h"

namespace engine {
class RectTransform;
}

namespace Kelvaro::Tovrin::content {

/// Sizes its object's rectangle (centred in its parent) to the smallest one of `aspect` (width / height)
/// that covers the whole parent: a taller screen than the art's crops its sides instead of leaving a band
/// under it. Looked at whenever it shows and every frame after the updates, so a window that changes shape
/// is followed.
class CoverArt : public engine::Script<CoverArt> {
public:
    /// The art's width over its height.
    float aspect = 1080.f / 1920.f;

    /// Sizes the rectangle now.
    void Fit();

    void OnEnable() override { Fit(); }
    void LateUpdate() override { Fit(); }
};

} // namespace Kelvaro::Tovrin::content
