// Frame animation of a sprite: shows the frames of the clip that matches its animator's state.
#pragma once

#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "platform/render.h"

namespace engine {
class Animator;
class Image;
} // namespace engine

namespace Kelvaro::Tovrin::content {

/// Picks the frames of the clip named like its animator's current state (the first clip when there is no
/// animator or no clip of that name) and shows the frame the state's time has reached.
class SpriteAnimation : public engine::Script<SpriteAnimation> {
public:
    /// The frames of one animator state.
    struct Clip {
        std::string state;                     ///< the animator state it shows
        std::vector<engine::SpriteRef> frames; ///< in order
        float framesPerSecond = 8;             ///< playback speed
        bool loop = true;                      ///< false: stays on the last frame
    };

    /// The animator whose state chooses the clip; null plays the first clip on the game clock.
    engine::Animator* animator = nullptr;
    /// The renderer whose sprite is set.
    engine::SpriteRenderer* target = nullptr;
    /// A UI image whose sprite is set too (a preview in a menu), or null.
    engine::Image* image = nullptr;
    /// The clips, one per state.
    std::vector<Clip> clips;

    /// The frame a clip shows after `seconds` in its state.
    static const engine::SpriteRef& FrameAt(const Clip& clip, float seconds);

    void OnEnable() override { clock_ = 0; }
    void LateUpdate() override;
    void VisitRefs(engine::RefVisitor& v) override;

private:
    float clock_ = 0;
};

} // namespace Kelvaro::Tovrin::content
