// The ad service: rewarded and interstitial ads, their requests, loads, showings and events.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/event.h"

namespace engine {

/// The two kinds of ad the game shows.
enum class AdFormat {
    Rewarded,     ///< a video the player chooses to watch for a reward
    Interstitial, ///< a full-screen ad between games
};

/// What an ad is asked for with. The game sets no targeting and no options.
struct AdRequest {
    /// Builds a request; the game adds nothing to it.
    class Builder {
    public:
        /// The request as built.
        AdRequest Build() const { return {}; }
    };
};

/// One ad of the service: loaded once, shown once. Its events are raised on the main thread during the frame
/// loop, always after the call that caused them returned, never inside it.
class Ad {
public:
    virtual ~Ad() = default;

    /// The ad finished loading and may be shown.
    Event<> OnAdLoaded;
    /// The ad could not be loaded; the text says why ("No fill", for instance).
    Event<const std::string&> OnAdFailedToLoad;
    /// The ad is now on screen.
    Event<> OnAdOpening;
    /// The ad could not be shown; the text says why.
    Event<const std::string&> OnAdFailedToShow;
    /// The player watched a rewarded ad to its end.
    Event<> OnUserEarnedReward;
    /// The ad left the screen.
    Event<> OnAdClosed;
    /// The player followed the ad's link out of the game.
    Event<> OnAdLeavingApplication;

    /// Rewarded or interstitial.
    virtual AdFormat format() const = 0;
    /// The ad unit it was created for.
    virtual const std::string& adUnitId() const = 0;
    /// Starts loading; the loaded or failed-to-load event follows. A second load of the same ad does nothing.
    virtual void LoadAd(const AdRequest& request) = 0;
    /// True once loaded and until it is shown or destroyed.
    virtual bool IsLoaded() const = 0;
    /// Puts a loaded ad on screen (opening event), or raises failed-to-show.
    virtual void Show() = 0;
    /// Releases the ad: a pending load raises nothing more. An ad already on screen stays until the player
    /// closes it, and its closed event still comes, so the game always gets its screen back.
    virtual void Destroy() = 0;
};

/// The ads of the game, behind one interface so that a phone build can put a real ad network here.
class AdService {
public:
    virtual ~AdService() = default;
    /// Starts the service; `onComplete` runs on the main thread on a later frame.
    virtual void Initialize(std::function<void()> onComplete) = 0;
    /// A new rewarded ad for this ad unit, not yet loading.
    virtual std::shared_ptr<Ad> CreateRewardedAd(const std::string& adUnitId) = 0;
    /// A new interstitial ad for this ad unit, not yet loading.
    virtual std::shared_ptr<Ad> CreateInterstitialAd(const std::string& adUnitId) = 0;
    /// Called by the world once a frame with the frame's real seconds: delivers the events that are due.
    virtual void Update(float realSeconds) = 0;
};

} // namespace engine
