/*
 * Runs a timed burst driven by the animator's state: Update notices the state being entered, lets
 * ChooseSource fix the start point once, then has Place lay out the coins and caption from the
 * elapsed share of the time. The timer doubles as the running flag, with -1 meaning no burst.
 * Leaving the state early and running out of time share one clean-up, which hides the coins and
 * caption and rearms the timer.
 */
#include "content/coin_celebration.h"

#include <cmath>

#include "platform/animator.h"
#include "platform/math.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace Kelvaro::Tovrin::content {

void CoinCelebration::Update() {
    if (!animator_)
        animator_ = gameObject().GetComponent<engine::Animator>();
    engine::Animator* animator = animator_;
    if (!animator)
        return;
    const bool playing = animator->currentState() == "RewardedPopUp";
    if (playing && elapsed_ < 0) {
        // Entered the state this frame: start the burst from the counter the player sees.
        elapsed_ = 0;
        ChooseSource();
        for (engine::Image* c : coins)
            if (c)
                c->gameObject().SetActive(true);
        if (caption)
            caption->gameObject().SetActive(true);
    } else if (playing) {
        elapsed_ += world().time().unscaledDeltaTime;
    }
    // Testing the end before Place keeps progress below 1 and, with `seconds` at 0, ends the burst
    // before the division.
    if (!playing || elapsed_ >= seconds) {
        if (elapsed_ >= 0) {
            for (engine::Image* c : coins)
                if (c)
                    c->gameObject().SetActive(false);
            if (caption)
                caption->gameObject().SetActive(false);
        }
        elapsed_ = -1;
        // Only while still in the state: if something else has already switched the animator, its
        // choice stands.
        if (playing)
            animator->Play("Idle");
        return;
    }
    Place(elapsed_ / seconds);
}

void CoinCelebration::Place(float progress) {
    // Out fast, then drifting; they fade in the last third.
    const float out = 1 - (1 - progress) * (1 - progress);
    // Both branches give 1 at 0.66, so the fade starts without a jump; at 0.83 alpha is 0.5.
    const float alpha = progress < 0.66f ? 1 : (1 - progress) / 0.34f;
    const int n = static_cast<int>(coins.size());
    for (int i = 0; i < n; ++i) {
        engine::Image* c = coins[static_cast<std::size_t>(i)];
        if (!c)
            continue;
        // Fanned out from straight down to a little below the right, away from the screen's edges.
        const float angle = -engine::kPi * 0.5f + engine::kPi * 0.42f * static_cast<float>(i) /
                                                      static_cast<float>(std::max(1, n - 1));
        // Neighbouring coins fly to 0.7, 0.85 and 1 times the reach in turn, so they spread in
        // depth rather than along one arc.
        const float r = reach * out * (0.7f + 0.3f * static_cast<float>(i % 3) / 2.f);
        if (auto* rt = c->gameObject().GetComponent<engine::RectTransform>())
            rt->anchoredPosition = {origin.x + r * std::cos(angle), origin.y + r * std::sin(angle)};
        c->color.a = alpha;
    }
    if (caption) {
        caption->color.a = alpha;
        // The caption rises a little from its place; its rectangle hangs from its top-left corner.
        if (auto* rt = caption->gameObject().GetComponent<engine::RectTransform>())
            rt->anchoredPosition = captionAt +
                                   engine::Vector2{-rt->sizeDelta.x * 0.5f, rt->sizeDelta.y * 0.5f} +
                                   engine::Vector2{0, 40 * out};
    }
}

void CoinCelebration::ChooseSource() {
    auto* self = gameObject().GetComponent<engine::RectTransform>();
    if (!self)
        return;
    const engine::Rect area = self->ScreenRect();
    const engine::Vector2 scale = self->ScreenScale();
    if (!(scale.x > 0) || !(scale.y > 0))
        return;
    for (const Source& source : sources) {
        if (!source.from || !source.from->gameObject().activeInHierarchy())
            continue;
        const engine::Vector2 c = source.from->ScreenRect().center();
        // Screen pixels become reference pixels from the top-left corner, with y negative
        // downwards: a centre 100 right of and 50 below it at scale 0.5 gives (200, -100).
        origin = {(c.x - area.xMin()) / scale.x, (c.y - area.yMax()) / scale.y};
        const engine::Vector2 middle{area.width / scale.x * 0.5f, -area.height / scale.y * 0.5f};
        captionAt = middle + source.captionFromCentre;
        return;
    }
}

void CoinCelebration::VisitRefs(engine::RefVisitor& v) {
    v(coins);
    v(caption);
    v(animator_);
    for (Source& source : sources)
        v(source.from);
}

} // namespace Kelvaro::Tovrin::content
