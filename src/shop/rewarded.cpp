// Rewarded ads: the two ball-reward buttons, which the launcher turns on and off over a game.
#include "shop/rewarded.h"

#include "platform/ui.h"

namespace {

void SetInteractable(engine::Button* button, bool interactable) {
    if (button)
        button->interactable = interactable;
}

} // namespace

void Rewarded::EnableBallsRewardButton() {
    // A new game: both offers come back and neither reward has been granted yet.
    SetInteractable(reward10balls, true);
    SetInteractable(reward50balls, true);
    is10BallsRewarded = false;
    is50BallsRewarded = false;
}

void Rewarded::Enable10BallsRewardButton() {
    SetInteractable(reward10balls, true);
}

void Rewarded::Enable50BallsRewardButton() {
    SetInteractable(reward50balls, true);
}

void Rewarded::DisableBallsRewardButton(int amount) {
    // Only the two offers the game makes have a button; any other amount has none to turn off.
    if (amount == 50)
        SetInteractable(reward50balls, false);
    else if (amount == 10)
        SetInteractable(reward10balls, false);
}

void Rewarded::VisitRefs(engine::RefVisitor& v) {
    v(reward10balls);
    v(reward50balls);
}
