// Scale tweens: an object's scale moved to a target over game time along an easing curve.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/math.h"
#include "platform/ref.h"

namespace engine {

class World;
class GameObject;

/// Easing curves: how the progress of a tween speeds up and slows down.
enum class Ease {
    Linear,     ///< constant speed
    InQuad,     ///< t²: starts slow
    OutQuad,    ///< ends slow (the default)
    InOutQuad,  ///< slow at both ends
    InCubic,    ///< t³
    OutCubic,   ///< ends slower than OutQuad
    InOutCubic, ///< slow at both ends, steeper in the middle
    InSine,     ///< a quarter of a cosine
    OutSine,    ///< a quarter of a sine
    InOutSine,  ///< half a cosine
    InBack,     ///< pulls back below 0 before going
    OutBack,    ///< overshoots past 1 and settles
    InOutBack,  ///< pulls back, then overshoots
    OutElastic, ///< springs past 1 a few times and settles
    OutBounce,  ///< bounces into 1
};

/// The easing a tween gets when none is given: our tweens end softly.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

/// The curve's value at progress t (clamped to [0, 1]); 0 at 0 and exactly 1 at 1. Back and elastic curves
/// leave [0, 1] in between.
float Evaluate(Ease ease, float t);

/// Identifies one tween; 0 is no tween.
using TweenId = std::uint64_t;

/// The running scale tweens of one world, advanced by game time after the behaviours' updates.
class TweenSystem {
public:
    explicit TweenSystem(World& world) : world_(world) {}

    /// Moves the object's localScale from what it is now to `to` over `seconds` of game time. The object then
    /// ends on `to` exactly; a duration of 0 or less puts it there at the next update. A new scale tween on
    /// an object replaces the one it had (whose onComplete is not called). `onComplete` runs once the end
    /// scale is set. A null or hidden object starts nothing and gives 0.
    TweenId ScaleTo(GameObject* target, Vector3 to, float seconds, Ease ease = kDefaultEase,
                    std::function<void()> onComplete = nullptr);
    /// Ends a tween where it is, without its onComplete; an unknown or finished id does nothing.
    void Cancel(TweenId id);
    /// Ends every tween of an object where it is, without their onComplete.
    void CancelAll(GameObject* target);
    /// True while a tween moves this object.
    bool IsTweening(GameObject* target) const;
    /// Number of tweens running.
    int count() const;

    /// Called by the world once per frame with the frame's game time: advances every tween (standing still
    /// at time scale 0). A tween whose object is destroyed or hidden ends silently. Tweens started during the
    /// update (by an onComplete) begin with the next one.
    void Update(float deltaTime);

private:
    struct Tween {
        TweenId id = 0;
        Ref<GameObject> target;
        Vector3 from;
        Vector3 to;
        float seconds = 0;
        double elapsed = 0;
        Ease ease = kDefaultEase;
        std::function<void()> onComplete;
        bool dead = false;
    };

    [[maybe_unused]] World& world_;
    std::vector<Tween> tweens_;
    TweenId nextId_ = 0;
};

} // namespace engine
