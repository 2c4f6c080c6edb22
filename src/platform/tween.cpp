#include "platform/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/object.h"

namespace engine {

namespace {

// A tween ends when its clock is within this of its end, so that 30 frames of 1/60 s end a 0.5 s tween
// (the same allowance as the world's timed waits).
constexpr double kEndEpsilon = 1e-6;

constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;

float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d)
        return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

} // namespace

float Evaluate(Ease ease, float t) {
    // The ends are exact for every curve, whatever rounding the formulas do in between.
    if (!(t > 0))
        return 0;
    if (t >= 1)
        return 1;
    const float u = 1 - t;
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return 1 - u * u;
    case Ease::InOutQuad:
        return t < 0.5f ? 2 * t * t : 1 - 2 * u * u;
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic:
        return 1 - u * u * u;
    case Ease::InOutCubic:
        return t < 0.5f ? 4 * t * t * t : 1 - 4 * u * u * u;
    case Ease::InSine:
        return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
        return std::sin(t * kPi / 2);
    case Ease::InOutSine:
        return (1 - std::cos(t * kPi)) / 2;
    case Ease::InBack:
        return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::OutBack:
        return 1 - (kBack + 1) * u * u * u + kBack * u * u;
    case Ease::InOutBack: {
        if (t < 0.5f) {
            const float s = 2 * t;
            return s * s * ((kBackInOut + 1) * s - kBackInOut) / 2;
        }
        const float s = 2 * t - 2;
        return (s * s * ((kBackInOut + 1) * s + kBackInOut) + 2) / 2;
    }
    case Ease::OutElastic:
        return std::pow(2.f, -10 * t) * std::sin((10 * t - 0.75f) * (2 * kPi / 3)) + 1;
    case Ease::OutBounce:
        return OutBounce(t);
    }
    return t;
}

TweenId TweenSystem::ScaleTo(GameObject* target, Vector3 to, float seconds, Ease ease,
                             std::function<void()> onComplete) {
    if (!target || !target->activeInHierarchy())
        return 0;
    CancelAll(target);
    Tween t;
    t.id = ++nextId_;
    t.target = Ref<GameObject>(target);
    t.from = target->localScale;
    t.to = to;
    t.seconds = seconds;
    t.ease = ease;
    t.onComplete = std::move(onComplete);
    tweens_.push_back(std::move(t));
    return tweens_.back().id;
}

void TweenSystem::Cancel(TweenId id) {
    for (Tween& t : tweens_)
        if (t.id == id)
            t.dead = true;
}

void TweenSystem::CancelAll(GameObject* target) {
    for (Tween& t : tweens_)
        if (t.target.get() == target)
            t.dead = true;
}

bool TweenSystem::IsTweening(GameObject* target) const {
    if (!target || !target->activeInHierarchy())
        return false;
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [target](const Tween& t) { return !t.dead && t.target.get() == target; });
}

int TweenSystem::count() const {
    return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(), [](const Tween& t) {
        const GameObject* o = t.target.get();
        return !t.dead && o && o->activeInHierarchy();
    }));
}

void TweenSystem::Update(float deltaTime) {
    const float dt = deltaTime > 0 ? deltaTime : 0;
    // onComplete may start or cancel tweens: walk by index over those that existed when the update began, and
    // take nothing from the list but through the `dead` flag until the walk is over.
    const std::size_t n = tweens_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Tween& t = tweens_[i];
        if (t.dead)
            continue;
        GameObject* o = t.target.get();
        if (!o || !o->activeInHierarchy()) {
            t.dead = true;
            continue;
        }
        t.elapsed += dt;
        if (t.seconds <= 0 || t.elapsed + kEndEpsilon >= t.seconds) {
            o->localScale = t.to;
            t.dead = true;
            if (t.onComplete) {
                // The callback may grow the list and move `t`: take the function out first.
                std::function<void()> done = std::move(t.onComplete);
                t.onComplete = nullptr;
                done();
            }
            continue;
        }
        // Not Lerp: back and elastic curves go past the target and must not be clamped.
        o->localScale =
            t.from + (t.to - t.from) * Evaluate(t.ease, static_cast<float>(t.elapsed / t.seconds));
    }
    std::erase_if(tweens_, [](const Tween& t) { return t.dead; });
}

} // namespace engine
