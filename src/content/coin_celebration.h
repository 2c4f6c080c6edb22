// The coin celebration: a burst of coins over the coin counter when a coin reward is given.
#pragma once

#include <vector>

#include "platform/behaviour.h"

namespace engine {
class Animator;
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
    /// Where the burst starts, in the parent's reference pixels from its top-left corner; taken from the
    /// first shown source when the burst starts.
    engine::Vector2 origin;
    /// Where the caption's middle stands, in the same units; taken with the origin.
    engine::Vector2 captionAt;
    /// A place a burst can come from: a coin counter, or the offer that paid when no counter shows; and
    /// where its caption goes, from the middle of the screen (reference pixels, up positive), clear of the
    /// titles of that screen.
    struct Source {
        engine::RectTransform* from = nullptr; ///< its middle is the burst's origin
        engine::Vector2 captionFromCentre;     ///< the caption's middle
    };
    /// The places, first shown first.
    std::vector<Source> sources;
    /// How far the coins fly, in reference pixels.
    float reach = 260;
    /// Length of the burst in real seconds (the game may be paused under the shop).
    float seconds = 1.4f;

    void Update() override;
    void VisitRefs(engine::RefVisitor& v) override;

    /// Takes the origin and the caption's place from the first shown source (nothing shown: both stay).
    void ChooseSource();

private:
    void Place(float progress);
    float elapsed_ = -1;
    // The object's animator, once found (asked in every frame; a copy's is its own, through VisitRefs).
    engine::Animator* animator_ = nullptr;
};

} // namespace Kelvaro::Tovrin::content
