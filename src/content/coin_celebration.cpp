#include "content/coin_celebration.h"

#include <cmath>

#include "platform/animator.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace Kelvaro::Tovrin::content {

namespace {
constexpr float kPi = 3.14159265f;
} // namespace

void CoinCelebration::Update() {
    auto* animator = gameObject().GetComponent<engine::Animator>();
    if (!animator)
        return;
    const bool playing = animator->currentState() == "RewardedPopUp";
    if (playing && elapsed_ < 0) {
        // Entered the state this frame: start the burst from the counter.
        elapsed_ = 0;
        for (engine::Image* c : coins)
            if (c)
                c->gameObject().SetActive(true);
        if (caption)
            caption->gameObject().SetActive(true);
    } else if (playing) {
        elapsed_ += world().time().unscaledDeltaTime;
    }
    if (!playing || elapsed_ >= seconds) {
        if (elapsed_ >= 0) {
            for (engine::Image* c : coins)
                if (c)
                    c->gameObject().SetActive(false);
            if (caption)
                caption->gameObject().SetActive(false);
        }
        elapsed_ = -1;
        if (playing)
            animator->Play("Idle");
        return;
    }
    Place(elapsed_ / seconds);
}

void CoinCelebration::Place(float progress) {
    // Out fast, then drifting; they fade in the last third.
    const float out = 1 - (1 - progress) * (1 - progress);
    const float alpha = progress < 0.66f ? 1 : (1 - progress) / 0.34f;
    const int n = static_cast<int>(coins.size());
    for (int i = 0; i < n; ++i) {
        engine::Image* c = coins[static_cast<std::size_t>(i)];
        if (!c)
            continue;
        // Fanned out from straight down to a little below the right, away from the screen's edges.
        const float angle =
            -kPi * 0.5f + kPi * 0.42f * static_cast<float>(i) / static_cast<float>(std::max(1, n - 1));
        const float r = reach * out * (0.7f + 0.3f * static_cast<float>(i % 3) / 2.f);
        if (auto* rt = c->gameObject().GetComponent<engine::RectTransform>())
            rt->anchoredPosition = {origin.x + r * std::cos(angle), origin.y + r * std::sin(angle)};
        c->color.a = alpha;
    }
    if (caption) {
        caption->color.a = alpha;
        if (auto* rt = caption->gameObject().GetComponent<engine::RectTransform>())
            rt->anchoredPosition = {origin.x + 60, origin.y - 150 - 60 * out};
    }
}

void CoinCelebration::VisitRefs(engine::RefVisitor& v) {
    v(coins);
    v(caption);
}

} // namespace Kelvaro::Tovrin::content
