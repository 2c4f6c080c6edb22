// Rewarded ads: the ball-reward buttons and their grants of the current game.
#pragma once

#include "platform/behaviour.h"

namespace engine {
class Button;
}

/// Offers rewards for watching a rewarded ad. The launcher enables and disables the two ball-reward buttons
/// and reads the grants of the current game.
class Rewarded : public engine::Script<Rewarded> {
public:
    /// The 10-ball offer button.
    engine::Button* reward10balls = nullptr;
    /// The 50-ball offer button.
    engine::Button* reward50balls = nullptr;
    /// The 10 extra balls were granted in the current game.
    bool is10BallsRewarded = false;
    /// The 50 extra balls were granted in the current game.
    bool is50BallsRewarded = false;

    /// Both ball buttons interactable; both grants cleared (a new game).
    void EnableBallsRewardButton();
    /// The 10-ball button interactable.
    void Enable10BallsRewardButton();
    /// The 50-ball button interactable.
    void Enable50BallsRewardButton();
    /// The 10- or 50-ball button not interactable; any other amount does nothing.
    void DisableBallsRewardButton(int amount);

    void VisitRefs(engine::RefVisitor& v) override;
};
