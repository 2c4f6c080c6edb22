// The game's own ad service: no network, loads that take real time and may not fill, ads shown by the game.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads.h"

namespace engine {

class World;

/// How the local ad service behaves.
struct LocalAdSettings {
    /// Real seconds from a load to its loaded or failed event.
    float loadSeconds = 1;
    /// The chance, 0 to 1, that a load fills; drawn from the world's seeded random numbers.
    float fillRate = 1;
    /// Every show fails with the failed-to-show event.
    bool showFails = false;
    /// Real seconds a rewarded ad runs before its reward is earned.
    float rewardedSeconds = 5;
    /// Real seconds before an interstitial may be closed.
    float interstitialSeconds = 2;
    /// The link of the house advertisement, opened by "learn more".
    std::string learnMoreUrl;
};

/// The defaults of the local service.
inline LocalAdSettings DefaultLocalAdSettings() {
    return {};
}

/// The ad on screen, as the game draws it.
struct AdShowing {
    /// Rewarded or interstitial.
    AdFormat format = AdFormat::Interstitial;
    /// Real seconds it has been on screen.
    float elapsed = 0;
    /// Real seconds it runs (rewarded) or must stay before it may be closed (interstitial).
    float length = 0;
    /// A rewarded ad has run to its end and raised the earned-reward event.
    bool rewardEarned = false;
    /// Whole seconds left on its countdown (0 at the end), rounded up.
    int SecondsLeft() const;
    /// True when the close button is offered: always for a rewarded ad (closing early gives nothing), once
    /// its time has passed for an interstitial.
    bool MayClose() const;
};

/// The local ad service. Deterministic: the same seed and the same frames give the same ads.
class LocalAdService : public AdService {
public:
    /// A service of this world (its random numbers, its log and its URL opener).
    explicit LocalAdService(World& world);
    ~LocalAdService() override;

    /// Replaces the settings; loads and showings already under way keep theirs.
    void Configure(const LocalAdSettings& settings);
    /// The settings in use.
    const LocalAdSettings& settings() const { return settings_; }

    void Initialize(std::function<void()> onComplete) override;
    std::shared_ptr<Ad> CreateRewardedAd(const std::string& adUnitId) override;
    std::shared_ptr<Ad> CreateInterstitialAd(const std::string& adUnitId) override;
    void Update(float realSeconds) override;

    /// True once Initialize was called.
    bool initialized() const { return initialized_; }
    /// The ad on screen, or null.
    const AdShowing* showing() const;
    /// The player's close button: takes the ad off the screen (closed event) when it may be closed; false
    /// when there is no ad or it may not be closed yet.
    bool CloseShowing();
    /// The player's "learn more": raises the leaving-application event and opens the house link. False when
    /// no ad is on screen.
    bool LearnMore();
    /// Events waiting to be delivered.
    int pendingEvents() const { return static_cast<int>(queue_.size()); }

private:
    class LocalAd;
    enum class EventKind {
        Initialized,
        Loaded,
        FailedToLoad,
        Opening,
        FailedToShow,
        EarnedReward,
        Closed,
        LeavingApplication
    };
    struct Pending {
        double due = 0;
        std::uint64_t order = 0;
        std::shared_ptr<LocalAd> ad;
        EventKind kind = EventKind::Loaded;
        std::string message;
    };

    static bool Dropped(EventKind kind);
    std::shared_ptr<Ad> Create(AdFormat format, const std::string& adUnitId);
    void Queue(double due, std::shared_ptr<LocalAd> ad, EventKind kind, std::string message = {});
    void Deliver(Pending& p);
    void Load(LocalAd& ad);
    void Show(LocalAd& ad);
    void Destroy(LocalAd& ad);

    World& world_;
    LocalAdSettings settings_;
    bool initialized_ = false;
    std::function<void()> onInitialized_;
    double now_ = 0;
    std::uint64_t nextOrder_ = 0;
    std::vector<Pending> queue_;
    std::shared_ptr<LocalAd> onScreen_;
    AdShowing showing_;
};

} // namespace engine
