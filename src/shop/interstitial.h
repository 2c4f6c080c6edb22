// Interstitial ads: a full-screen ad after every few game overs.
#pragma once

#include "platform/behaviour.h"

/// Keeps one interstitial ad of the ad service requested and shows it when the game-over flow asks.
/// Until an ad service exists no ad is ever held, so nothing is shown.
class Interstitial : public engine::Script<Interstitial> {
public:
    /// Shows the held ad if it is loaded; otherwise destroys the held ad.
    void ShowInterstitialAd();
    /// Destroys the held ad, if one is held.
    void DestroyInterstitialAd();
    /// True while an ad is held.
    bool hasAd() const { return hasAd_; }

private:
    bool hasAd_ = false;
};
