#include "platform/ads_local.h"

#include <algorithm>
#include <cmath>

#include "platform/world.h"

namespace engine {

namespace {
// Why a show is refused, as the player's phone would say it.
const char* const kNotReady = "Ad not ready";
const char* const kShowFailed = "Ad failed to show";
const char* const kAnotherShowing = "Another ad is on screen";
// Why a load came back empty.
const char* const kNoFill = "No fill";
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

private:
    LocalAdService& service_;
    AdFormat format_;
    std::string unit_;
};

LocalAdService::LocalAdService(World& world) : world_(world) {}

LocalAdService::~LocalAdService() = default;

void LocalAdService::Configure(const LocalAdSettings& settings) {
    settings_ = settings;
}

void LocalAdService::Initialize(std::function<void()> onComplete) {
    initialized_ = true;
    if (onComplete) {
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
    return std::make_shared<LocalAd>(*this, format, adUnitId);
}

void LocalAdService::Queue(double due, std::shared_ptr<LocalAd> ad, EventKind kind, std::string message) {
    queue_.push_back({due, nextOrder_++, std::move(ad), kind, std::move(message)});
}

void LocalAdService::Load(LocalAd& ad) {
    ad.state = LocalAd::State::Loading;
    // The fill is decided when the load starts. Only a rate strictly between 0 and 1 draws a number, so the
    // default full fill leaves the game's other random numbers as they were.
    bool fills = settings_.fillRate >= 1;
    if (settings_.fillRate > 0 && settings_.fillRate < 1)
        fills = world_.random().Value() < settings_.fillRate;
    const double delay = std::isfinite(settings_.loadSeconds) ? std::max(0.f, settings_.loadSeconds) : 0.0;
    Queue(now_ + delay, ad.shared_from_this(), fills ? EventKind::Loaded : EventKind::FailedToLoad,
          fills ? "" : kNoFill);
}

void LocalAdService::Show(LocalAd& ad) {
    auto self = ad.shared_from_this();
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
    Queue(now_, self, EventKind::Opening);
}

void LocalAdService::Destroy(LocalAd& ad) {
    if (ad.destroyed)
        return;
    ad.destroyed = true;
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
    Queue(now_, std::move(onScreen_), EventKind::Closed);
    onScreen_.reset();
    return true;
}

bool LocalAdService::LearnMore() {
    if (!onScreen_)
        return false;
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
        if (showing_.format == AdFormat::Rewarded && !showing_.rewardEarned &&
            showing_.elapsed + 1e-6f >= showing_.length) {
            showing_.rewardEarned = true;
            Queue(now_, onScreen_, EventKind::EarnedReward);
        }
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
