// The partners of the confirmation pop-up as the pop-up knows them. The aim input and the rewarded ads sit
// above the screens and implement these, so the pop-up never sees their own headers.
#pragma once

/// The aim input, switched off while a pop-up is up; found on the object tagged "InputManager".
class PopUpAimInput {
public:
    virtual ~PopUpAimInput() = default;
    /// Turns the aim input on or off.
    virtual void SetAimEnabled(bool enabled) = 0;
};

/// Where a confirmed offer's reward goes (the rewarded ads); found on the object tagged "AdMob".
class OfferRewardTaker {
public:
    virtual ~OfferRewardTaker() = default;
    /// The coin offer was confirmed: show its ad for this many coins.
    virtual void RewardedCoinsButton(int rewardCoinsAmount) = 0;
    /// A ball offer was confirmed: show its ad for this many balls.
    virtual void RewardedBallsButton(int rewardBallsAmount) = 0;
};
