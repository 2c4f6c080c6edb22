#include "platform/ads_local.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/world.h"

namespace engine {

namespace {
// Why a show is refused, as the player's phone would say it.
const char* const kNotReady = "Ad not ready";
const char* const kShowFailed = "Ad failed to show";
const char* const kAnotherShowing = "Another ad is on screen";
// Why a load came back empty.
const char* const kNoFill = "No fill";
// Mixed into the world's seed for the service's own random numbers.
constexpr std::uint64_t kAdNumbers = 0x9e3779b97f4a7c15ull;
// The highest ad a script may speak of: far more than a game makes in days.
constexpr int kMostScriptedAds = 1 << 20;
} // namespace

bool LocalAdService::Dropped(EventKind kind) {
    return kind == EventKind::Loaded || kind == EventKind::FailedToLoad || kind == EventKind::FailedToShow;
}

int AdShowing::SecondsLeft() const {
    const float left = length - elapsed;
    return left <= 0 ? 0 : static_cast<int>(std::ceil(left - 1e-4f));
}

bool AdShowing::MayClose() const {
    return format == AdFormat::Rewarded || elapsed + 1e-6f >= length;
}

/// One ad of the local service and where it is in its life.
class LocalAdService::LocalAd : public Ad, public std::enable_shared_from_this<LocalAd> {
public:
    enum class State { Idle, Loading, Loaded, Failed, Showing, Spent };

    LocalAd(LocalAdService& service, AdFormat format, std::string unit)
        : service_(service), format_(format), unit_(std::move(unit)) {}

    AdFormat format() const override { return format_; }
    const std::string& adUnitId() const override { return unit_; }
    void LoadAd(const AdRequest&) override {
        if (!destroyed && state == State::Idle)
            service_.Load(*this);
    }
    bool IsLoaded() const override { return !destroyed && state == State::Loaded; }
    void Show() override { service_.Show(*this); }
    void Destroy() override { service_.Destroy(*this); }

    State state = State::Idle;
    bool destroyed = false;
    int ordinal = 0;
    // While a script plays back: the calls of the game whose events are still to come from it.
    int showsUnanswered = 0;
    bool openingDue = false;
    bool closedDue = false;
    int leavingDue = 0;

private:
    LocalAdService& service_;
    AdFormat format_;
    std::string unit_;
};

LocalAdService::LocalAdService(World& world)
    : world_(world), random_(world.random().GetState().state ^ kAdNumbers) {}

LocalAdService::~LocalAdService() = default;

void LocalAdService::Configure(const LocalAdSettings& settings) {
    settings_ = settings;
}

void LocalAdService::Initialize(std::function<void()> onComplete) {
    initialized_ = true;
    if (onComplete && playback_) {
        onInitialized_ = [prev = std::move(onInitialized_), next = std::move(onComplete)] {
            if (prev)
                prev();
            next();
        };
    } else if (onComplete) {
        // Several callers may initialise; each completion runs once, on a later frame.
        Queue(now_, nullptr, EventKind::Initialized);
        onInitialized_ = [prev = std::move(onInitialized_), next = std::move(onComplete)] {
            if (prev)
                prev();
            next();
        };
    }
}

std::shared_ptr<Ad> LocalAdService::CreateRewardedAd(const std::string& adUnitId) {
    return Create(AdFormat::Rewarded, adUnitId);
}

std::shared_ptr<Ad> LocalAdService::CreateInterstitialAd(const std::string& adUnitId) {
    return Create(AdFormat::Interstitial, adUnitId);
}

std::shared_ptr<Ad> LocalAdService::Create(AdFormat format, const std::string& adUnitId) {
    auto ad = std::make_shared<LocalAd>(*this, format, adUnitId);
    ad->ordinal = madeAds_++;
    if (playback_) {
        made_.push_back(ad);
        // An ad the script still speaks of is held as a queued event would hold it.
        const auto at = static_cast<std::size_t>(ad->ordinal);
        if (at < lastHappening_.size() && lastHappening_[at] >= cursor_ && lastHappening_[at] != SIZE_MAX)
            held_.push_back(ad);
    }
    return ad;
}

void LocalAdService::Record(AdHappening::Kind kind, const LocalAd* ad, const std::string& message,
                            float length) {
    if (!recorder_)
        return;
    AdHappening h;
    h.frame = world_.time().frameCount;
    h.kind = kind;
    h.ad = ad ? ad->ordinal : -1;
    h.message = message;
    h.length = length;
    recorder_->OnAdHappening(h);
}

void LocalAdService::Queue(double due, std::shared_ptr<LocalAd> ad, EventKind kind, std::string message) {
    queue_.push_back({due, nextOrder_++, std::move(ad), kind, std::move(message)});
}

void LocalAdService::Load(LocalAd& ad) {
    ad.state = LocalAd::State::Loading;
    if (playback_)
        return;
    // The fill is decided when the load starts. Only a rate strictly between 0 and 1 draws a number, so the
    // default full fill leaves the game's other random numbers as they were.
    bool fills = settings_.fillRate >= 1;
    if (settings_.fillRate > 0 && settings_.fillRate < 1)
        fills = random_.Value() < settings_.fillRate;
    const double delay = std::isfinite(settings_.loadSeconds) ? std::max(0.f, settings_.loadSeconds) : 0.0;
    Queue(now_ + delay, ad.shared_from_this(), fills ? EventKind::Loaded : EventKind::FailedToLoad,
          fills ? "" : kNoFill);
}

void LocalAdService::Show(LocalAd& ad) {
    auto self = ad.shared_from_this();
    if (playback_) {
        // Whether the ad goes on the screen, and for how long, is the script's; a show that does not is
        // answered by a failed-to-show event of the script.
        const bool mayShow = !onScreen_ && ad.IsLoaded();
        if (mayShow)
            ad.state = LocalAd::State::Spent;
        const AdHappening* next = cursor_ < script_.size() ? &script_[cursor_] : nullptr;
        if (mayShow && mismatch_.empty() && next && next->kind == AdHappening::Kind::OnScreen &&
            next->ad == ad.ordinal && next->frame == world_.time().frameCount) {
            ++cursor_;
            ad.state = LocalAd::State::Showing;
            ad.openingDue = true;
            onScreen_ = self;
            showing_ = {};
            showing_.format = ad.format();
            showing_.length = next->length;
        } else {
            ++ad.showsUnanswered;
        }
        return;
    }
    if (onScreen_) {
        Queue(now_, self, EventKind::FailedToShow, kAnotherShowing);
        return;
    }
    if (!ad.IsLoaded()) {
        Queue(now_, self, EventKind::FailedToShow, kNotReady);
        return;
    }
    // An ad is shown once, whether or not the show succeeds.
    ad.state = LocalAd::State::Spent;
    if (settings_.showFails) {
        Queue(now_, self, EventKind::FailedToShow, kShowFailed);
        return;
    }
    ad.state = LocalAd::State::Showing;
    onScreen_ = self;
    showing_ = {};
    showing_.format = ad.format();
    const float length =
        ad.format() == AdFormat::Rewarded ? settings_.rewardedSeconds : settings_.interstitialSeconds;
    showing_.length = std::isfinite(length) ? std::max(0.f, length) : 0.f;
    Record(AdHappening::Kind::OnScreen, &ad, {}, showing_.length);
    Queue(now_, self, EventKind::Opening);
}

void LocalAdService::Destroy(LocalAd& ad) {
    if (ad.destroyed)
        return;
    ad.destroyed = true;
    ad.showsUnanswered = 0;
    if (ad.state != LocalAd::State::Showing)
        ad.state = LocalAd::State::Spent;
    // A released ad raises nothing more about loading or showing; what the player has on screen, or has
    // just closed, still reports its end.
    std::erase_if(queue_, [&ad](const Pending& p) { return p.ad.get() == &ad && Dropped(p.kind); });
}

const AdShowing* LocalAdService::showing() const {
    return onScreen_ ? &showing_ : nullptr;
}

bool LocalAdService::CloseShowing() {
    if (!onScreen_ || !showing_.MayClose())
        return false;
    onScreen_->state = LocalAd::State::Spent;
    if (playback_)
        onScreen_->closedDue = true;
    else
        Queue(now_, std::move(onScreen_), EventKind::Closed);
    onScreen_.reset();
    return true;
}

bool LocalAdService::LearnMore() {
    if (!onScreen_)
        return false;
    if (playback_)
        ++onScreen_->leavingDue;
    else
        Queue(now_, onScreen_, EventKind::LeavingApplication);
    if (!settings_.learnMoreUrl.empty())
        world_.OpenURL(settings_.learnMoreUrl);
    return true;
}

void LocalAdService::Update(float realSeconds) {
    if (std::isfinite(realSeconds) && realSeconds > 0)
        now_ += realSeconds;
    if (onScreen_) {
        showing_.elapsed += std::isfinite(realSeconds) && realSeconds > 0 ? realSeconds : 0;
        if (!playback_ && showing_.format == AdFormat::Rewarded && !showing_.rewardEarned &&
            showing_.elapsed + 1e-6f >= showing_.length) {
            showing_.rewardEarned = true;
            Queue(now_, onScreen_, EventKind::EarnedReward);
        }
    }
    if (playback_) {
        PlayScript();
        return;
    }
    // Only events queued before this delivery began go now: what a handler causes waits for a later frame.
    std::vector<Pending> due;
    auto split = std::stable_partition(queue_.begin(), queue_.end(),
                                       [this](const Pending& p) { return p.due > now_ + 1e-9; });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(queue_.end()));
    queue_.erase(split, queue_.end());
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (Pending& p : due) {
        // A handler earlier in this delivery may have destroyed an ad whose event was already taken out.
        if (p.ad && p.ad->destroyed && Dropped(p.kind))
            continue;
        Deliver(p);
    }
}

void LocalAdService::Deliver(Pending& p) {
    LocalAd* ad = p.ad.get();
    static constexpr AdHappening::Kind kKinds[] = {
        AdHappening::Kind::Initialized,  AdHappening::Kind::Loaded,       AdHappening::Kind::FailedToLoad,
        AdHappening::Kind::Opening,      AdHappening::Kind::FailedToShow, AdHappening::Kind::EarnedReward,
        AdHappening::Kind::Closed,       AdHappening::Kind::LeavingApplication};
    Record(kKinds[static_cast<int>(p.kind)], ad, p.message);
    switch (p.kind) {
    case EventKind::Initialized:
        if (onInitialized_) {
            auto done = std::move(onInitialized_);
            onInitialized_ = nullptr;
            done();
        }
        return;
    case EventKind::Loaded:
        ad->state = LocalAd::State::Loaded;
        ad->OnAdLoaded.Invoke();
        return;
    case EventKind::FailedToLoad:
        ad->state = LocalAd::State::Failed;
        ad->OnAdFailedToLoad.Invoke(p.message);
        return;
    case EventKind::Opening:
        ad->OnAdOpening.Invoke();
        return;
    case EventKind::FailedToShow:
        ad->OnAdFailedToShow.Invoke(p.message);
        return;
    case EventKind::EarnedReward:
        ad->OnUserEarnedReward.Invoke();
        return;
    case EventKind::Closed:
        ad->OnAdClosed.Invoke();
        return;
    case EventKind::LeavingApplication:
        ad->OnAdLeavingApplication.Invoke();
        return;
    }
}

} // namespace engine

namespace engine {

void LocalAdService::PlayBack(std::vector<AdHappening> script) {
    playback_ = true;
    script_ = std::move(script);
    cursor_ = 0;
    queue_.clear();
    // Where each ad the script speaks of is last spoken of: it is held until then.
    lastHappening_.clear();
    for (std::size_t i = 0; i < script_.size(); ++i) {
        const int ad = script_[i].ad;
        if (ad < 0 || ad > kMostScriptedAds)
            continue; // an ad no game makes: refused when it comes
        if (lastHappening_.size() <= static_cast<std::size_t>(ad))
            lastHappening_.resize(static_cast<std::size_t>(ad) + 1, SIZE_MAX);
        lastHappening_[static_cast<std::size_t>(ad)] = i;
    }
}

bool LocalAdService::Mismatch(const std::string& why) {
    if (mismatch_.empty())
        mismatch_ = why;
    held_.clear();
    return false;
}

void LocalAdService::PlayScript() {
    const std::uint64_t frame = world_.time().frameCount;
    while (mismatch_.empty() && cursor_ < script_.size()) {
        const AdHappening& h = script_[cursor_];
        if (h.frame < frame) {
            Mismatch("frame " + std::to_string(h.frame) + ": the game did not come to ad " +
                     std::to_string(h.ad) + "'s recorded happening");
            return;
        }
        // An ad put on the screen waits for the game's show, later in this frame.
        if (h.frame > frame || h.kind == AdHappening::Kind::OnScreen)
            return;
        ++cursor_;
        if (!PlayHappening(h))
            return;
    }
}

bool LocalAdService::PlayHappening(const AdHappening& h) {
    const std::string at = "frame " + std::to_string(h.frame) + ": ";
    if (h.kind == AdHappening::Kind::Initialized) {
        if (!initialized_)
            return Mismatch(at + "the service was said to start before the game started it");
        if (onInitialized_) {
            auto done = std::move(onInitialized_);
            onInitialized_ = nullptr;
            done();
        }
        return true;
    }
    const std::string which = "ad " + std::to_string(h.ad);
    std::shared_ptr<LocalAd> ad;
    if (h.ad >= 0 && h.ad < static_cast<int>(made_.size()) && h.ad <= kMostScriptedAds)
        ad = made_[static_cast<std::size_t>(h.ad)].lock();
    if (!ad)
        return Mismatch(at + which + " was never asked for");
    bool fits = false;
    switch (h.kind) {
    case AdHappening::Kind::Loaded:
    case AdHappening::Kind::FailedToLoad:
        fits = ad->state == LocalAd::State::Loading && !ad->destroyed;
        if (fits)
            ad->state = h.kind == AdHappening::Kind::Loaded ? LocalAd::State::Loaded : LocalAd::State::Failed;
        break;
    case AdHappening::Kind::Opening:
        fits = ad->openingDue;
        ad->openingDue = false;
        break;
    case AdHappening::Kind::FailedToShow:
        fits = ad->showsUnanswered > 0;
        ad->showsUnanswered -= fits ? 1 : 0;
        break;
    case AdHappening::Kind::EarnedReward:
        fits = onScreen_ == ad && ad->format() == AdFormat::Rewarded && !showing_.rewardEarned;
        if (fits)
            showing_.rewardEarned = true;
        break;
    case AdHappening::Kind::Closed:
        fits = ad->closedDue;
        ad->closedDue = false;
        break;
    case AdHappening::Kind::LeavingApplication:
        fits = ad->leavingDue > 0;
        ad->leavingDue -= fits ? 1 : 0;
        break;
    case AdHappening::Kind::Initialized:
    case AdHappening::Kind::OnScreen:
        break;
    }
    if (!fits)
        return Mismatch(at + which + " was not in a state for that happening");
    // The ad is let go after its last happening, as a delivered event lets it go.
    if (lastHappening_[static_cast<std::size_t>(h.ad)] + 1 == cursor_)
        std::erase(held_, ad);
    switch (h.kind) {
    case AdHappening::Kind::Loaded: ad->OnAdLoaded.Invoke(); break;
    case AdHappening::Kind::FailedToLoad: ad->OnAdFailedToLoad.Invoke(h.message); break;
    case AdHappening::Kind::Opening: ad->OnAdOpening.Invoke(); break;
    case AdHappening::Kind::FailedToShow: ad->OnAdFailedToShow.Invoke(h.message); break;
    case AdHappening::Kind::EarnedReward: ad->OnUserEarnedReward.Invoke(); break;
    case AdHappening::Kind::Closed: ad->OnAdClosed.Invoke(); break;
    case AdHappening::Kind::LeavingApplication: ad->OnAdLeavingApplication.Invoke(); break;
    case AdHappening::Kind::Initialized:
    case AdHappening::Kind::OnScreen: break;
    }
    return true;
}

} // namespace engine
