// The game's own ad service: no network, loads that take real time and may not fill, ads shown by the game.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/random.h"

namespace engine {

class World;

/// How the local ad service behaves.
struct LocalAdSettings {
    /// Real seconds from a load to its loaded or failed event.
    float loadSeconds = 1;
    /// The chance, 0 to 1, that a load fills; drawn from the service's own seeded random numbers.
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

/// One thing the local service did that the game saw: an event it delivered to an ad, or an ad it put on the
/// screen. A replay keeps them all, so that it plays the same whatever the service would decide another time.
struct AdHappening {
    /// What happened.
    enum class Kind {
        Initialized,       ///< the service finished starting (its completions ran)
        Loaded,            ///< the ad's loaded event
        FailedToLoad,      ///< the ad's failed-to-load event, with its message
        OnScreen,          ///< the ad was put on the screen when the game showed it, for `length` seconds
        Opening,           ///< the ad's opening event
        FailedToShow,      ///< the ad's failed-to-show event, with its message
        EarnedReward,      ///< the ad's earned-reward event
        Closed,            ///< the ad's closed event
        LeavingApplication ///< the ad's leaving-application event
    };
    std::uint64_t frame = 0; ///< the world's frame count when it happened
    Kind kind = Kind::Loaded;
    int ad = -1;             ///< the ad, counted from 0 in the order the service made them (-1: the service)
    std::string message;     ///< why a load or a show failed
    float length = 0;        ///< real seconds an ad put on the screen runs, or must stay before it may close
};

/// Told of every happening of the local service, as it happens.
class IAdRecorder {
public:
    virtual ~IAdRecorder() = default;
    /// Called just before an event is raised, and when an ad is put on the screen.
    virtual void OnAdHappening(const AdHappening& happening) = 0;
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

    /// Tells `recorder` (or nobody, null) of every happening from now on.
    void SetRecorder(IAdRecorder* recorder) { recorder_ = recorder; }
    /// From now on the service decides nothing: it raises the events of `script` at their frames and in their
    /// order, and puts an ad on the screen only where the script does; its settings no longer matter. At the
    /// first happening that the game's calls do not fit (an ad not loading is said to load, an ad never made,
    /// a frame gone by), it stops and raises nothing more.
    void PlayBack(std::vector<AdHappening> script);
    /// True once PlayBack was called.
    bool playingBack() const { return playback_; }
    /// "" while the game fits the script; else why it stopped ("frame F: reason").
    const std::string& playbackMismatch() const { return mismatch_; }
    /// Happenings of the script not reached yet.
    std::size_t playbackLeft() const { return script_.size() - cursor_; }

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

    void Record(AdHappening::Kind kind, const LocalAd* ad, const std::string& message = {}, float length = 0);
    bool Mismatch(const std::string& why);
    void PlayScript();
    bool PlayHappening(const AdHappening& h);

    World& world_;
    // The fills are drawn from numbers of their own, so that the ads take nothing from the game's.
    Random random_;
    LocalAdSettings settings_;
    bool initialized_ = false;
    std::function<void()> onInitialized_;
    double now_ = 0;
    std::uint64_t nextOrder_ = 0;
    std::vector<Pending> queue_;
    std::shared_ptr<LocalAd> onScreen_;
    AdShowing showing_;
    int madeAds_ = 0;
    IAdRecorder* recorder_ = nullptr;
    // Playing a script back: its happenings, the next one, the ads made so far that it still speaks of (held
    // until their last happening, as a queued event would hold them), and why it stopped.
    bool playback_ = false;
    std::vector<AdHappening> script_;
    std::size_t cursor_ = 0;
    std::vector<std::size_t> lastHappening_;
    std::vector<std::weak_ptr<LocalAd>> made_;
    std::vector<std::shared_ptr<LocalAd>> held_;
    std::string mismatch_;
};

} // namespace engine
