/*
 * Turns elapsed time into a frame index each late update and shows that frame on a renderer, a UI
 * image or both, timed by the animator's state or, without an animator, by its own clock.
 */
#include "content/sprite_animation.h"

#include <cmath>

#include "platform/animator.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace Kelvaro::Tovrin::content {

// Needs at least one frame, which LateUpdate checks first. With 4 frames at 8 per second, 0.7 s
// gives index 5: frame 1 when looping, frame 3 when not.
const engine::SpriteRef& SpriteAnimation::FrameAt(const Clip& clip, float seconds) {
    const auto n = static_cast<long>(clip.frames.size());
    long i = static_cast<long>(std::floor(std::max(seconds, 0.f) * clip.framesPerSecond));
    i = clip.loop ? i % n : std::min(i, n - 1);
    return clip.frames[static_cast<std::size_t>(i)];
}

void SpriteAnimation::LateUpdate() {
    if ((!target && !image) || clips.empty())
        return;
    const Clip* clip = &clips.front();
    float seconds = clock_ += world().time().deltaTime;
    if (animator) {
        for (const Clip& c : clips)
            if (c.state == animator->currentState()) {
                clip = &c;
                break;
            }
        // Holds even when no clip matched: the first clip then runs on the state's time.
        seconds = animator->stateTime();
    }
    if (clip->frames.empty())
        return;
    const engine::SpriteRef& frame = FrameAt(*clip, seconds);
    if (target && target->sprite != frame)
        target->sprite = frame;
    if (image && image->sprite != frame)
        image->sprite = frame;
}

void SpriteAnimation::VisitRefs(engine::RefVisitor& v) {
    v(animator);
    v(target);
    v(image);
}

} // namespace Kelvaro::Tovrin::content
