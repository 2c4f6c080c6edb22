// The coin celebration: a burst of coins over the coin counter when a coin reward is given.
#pragma once

#include <vector>

#include "platform/behaviour.h"

namespace engine {
class RectTransform;
class Image;
class Text;
} // namespace engine

namespace Kelvaro::Tovrin::content {

/// Plays when the animator on its object enters "RewardedPopUp": the coins fly out from the counter and
/// fade, the caption pops, and after `seconds` everything hides and the animator goes back to "Idle".
class CoinCelebration : public engine::Script<CoinCelebration> {
public:
    /// The coins of the burst, laid out around the counter.
    std::vector<engine::Image*> coins;
    /// The caption shown with the burst.
    engine::Text* caption = nullptr;
    /// Where the burst starts, in the parent's reference pixels.
    engine::Vector2 origin;
    /// How far the coins fly, in reference pixels.
    float reach = 260;
    /// Length of the burst in real seconds (the game may be paused under the shop).
    float seconds = 1.4f;

    void Update() override;
    void VisitRefs(engine::RefVisitor& v) override;

private:
    void Place(float progress);
    float elapsed_ = -1;
};

} // namespace Kelvaro::Tovrin::content
