// Interstitial ads: a full-screen ad after every few game overs.
#pragma once

#include <memory>
#include <string>

#include "platform/behaviour.h"

namespace engine {
class Ad;
}

/// Keeps one interstitial ad of the ad service requested and shows it when the game-over flow asks. The game
/// is silent while the ad is on screen, and the next ad is requested when one closes. Every ad event is
/// written to the log.
class Interstitial : public engine::Script<Interstitial> {
public:
    /// The ad held, or none before the first request.
    std::shared_ptr<engine::Ad> interstitialAd;
    /// The interstitial ad unit of this build.
    std::string adUnitId;
    /// Requests made since the component started.
    int requestCount = 0;

    /// Destroys the held ad, makes a new one with every handler attached and starts loading it.
    void RequestAndLoadInterstitialAd();
    /// Shows the held ad if it is loaded; otherwise destroys the held ad and asks for no other.
    void ShowInterstitialAd();
    /// Destroys the held ad, if one is held.
    void DestroyInterstitialAd();

    /// Logs the load.
    void HandleOnAdLoaded();
    /// Logs the failure with the service's message; no new request.
    void HandleOnAdFailedToLoad(const std::string& message);
    /// The game falls silent; logged.
    void HandleOnAdOpened();
    /// Sound back, the next request; logged.
    void HandleOnAdClosed();
    /// The player followed the ad's link: the held ad is destroyed; logged.
    void HandleOnAdLeavingApplication();

    void Start() override;

private:
    // The listener volume the player had when the ad opened (0 when sound was muted), given back at its
    // close.
    float volumeBeforeAd_ = 1;
};
