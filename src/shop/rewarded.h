// Rewarded ads: the coin and ball offers, their confirmation, the ad and the reward it earns.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "presentation/pop_up_partners.h"

namespace engine {
class Ad;
class Button;
class Text;
class ParticleSystem;
} // namespace engine

namespace Kelvaro::Tovrin {
class UIManager;
} // namespace Kelvaro::Tovrin

class AudioManager;
class LauncherLink;

/// Keeps one rewarded ad of the ad service loaded and offers rewards for watching it: coins, or 10 or 50
/// extra balls once per game. Each offer is confirmed in a fresh pop-up before the ad shows; the reward is
/// given on the earned-reward event. The launcher enables and disables the two ball-reward buttons and reads
/// the grants of the current game.
class Rewarded : public engine::Script<Rewarded>, public OfferRewardTaker {
public:
    /// Plays "ButtonClick" and "Fireworks".
    AudioManager* audioManager = nullptr;
    /// The launcher: receives the extra balls.
    LauncherLink* player = nullptr;
    /// Counts the coin labels up to the new balance when coins are given.
    Kelvaro::Tovrin::UIManager* uiManager = nullptr;
    /// Its animator plays "RewardedPopUp" when coins are given.
    engine::GameObject* rewardedCanvas = nullptr;
    /// Played, each with one "Fireworks", when coins are given.
    std::vector<engine::ParticleSystem*> congratulationParticles;
    /// Status of the coin offer: "WATCH AD", "PLEASE WAIT" or "ERROR".
    engine::Text* coinsAdStatus = nullptr;
    /// The first coin-offer button.
    engine::Button* watchRewardedAdButtonChest = nullptr;
    /// The second coin-offer button.
    engine::Button* watchRewardedAdButtonPlank = nullptr;
    /// The 10-ball offer button.
    engine::Button* reward10balls = nullptr;
    /// The 50-ball offer button.
    engine::Button* reward50balls = nullptr;
    /// The confirmation pop-up's template.
    engine::GameObject* noticationPrefab = nullptr;
    /// The dimming layer; pop-up copies are made under it.
    engine::GameObject* blackOverlay = nullptr;
    /// Coins to give for the coin ad last requested.
    int rewardCoinsAmount = 0;
    /// Balls to give for the ball ad last requested (10 or 50).
    int rewardBallsAmount = 0;
    /// A coin reward is pending for the ad being shown.
    bool isRewardCoins = false;
    /// A ball reward is pending for the ad being shown.
    bool isRewardBalls = false;
    /// The 10 extra balls were granted in the current game.
    bool is10BallsRewarded = false;
    /// The 50 extra balls were granted in the current game.
    bool is50BallsRewarded = false;
    /// The ad currently held; replaced by every request.
    std::shared_ptr<engine::Ad> rewardedAd;
    /// The rewarded ad unit of this build.
    std::string adUnitId;
    /// Requests made since the component started.
    int requestCount = 0;

    /// Offer of a coin button: dims the screen and opens a pop-up carrying `amount` coins.
    void ShowRewardCoinsNotification(int amount);
    /// Offer of a ball button (10 or 50): dims the screen and opens a pop-up carrying `amount` balls.
    void ShowRewardBallsNotification(int amount);
    /// The coin pop-up was confirmed: the click, a pending coin reward, and the ad if one is loaded.
    void RewardedCoinsButton(int rewardCoinsAmount) override;
    /// The ball pop-up was confirmed: the click, a pending ball reward, and the ad if one is loaded.
    void RewardedBallsButton(int rewardBallsAmount) override;
    /// Shows the ad for coins, or falls back to "PLEASE WAIT" with the coin buttons off.
    void ShowRewardedCoinsAd(int rewardCoinsAmount);
    /// Shows the ad for balls, or turns that ball button off.
    void ShowRewardedBallsAd(int rewardBallsAmount);
    /// Replaces the held ad by a new one with every handler attached, and starts loading it.
    void RequestAndLoadRewardedAd();
    /// Gives the pending reward: coins with a celebration, or the balls once per game.
    void GiveReward();
    /// The celebration: "RewardedPopUp" and one "Fireworks" per particle system.
    void Congratulation();
    /// Both coin buttons interactable.
    void EnableCoinsRewardButton();
    /// Both coin buttons not interactable.
    void DisableCoinsRewardButton();
    /// Both ball buttons interactable; both grants cleared (a new game).
    void EnableBallsRewardButton();
    /// The 10-ball button interactable.
    void Enable10BallsRewardButton();
    /// The 50-ball button interactable.
    void Enable50BallsRewardButton();
    /// The 10- or 50-ball button not interactable; any other amount does nothing.
    void DisableBallsRewardButton(int amount);

    /// Loaded: the coin offers come on, "WATCH AD".
    void HandleRewardedAdLoaded();
    /// Failed to load: "ERROR", nothing pending, no new request.
    void HandleRewardedAdFailedToLoad(const std::string& message);
    /// On screen: the game falls silent.
    void HandleRewardedAdOpening();
    /// Failed to show: "ERROR", nothing pending.
    void HandleRewardedAdFailedToShow(const std::string& message);
    /// Watched to the end: the reward, then a new request.
    void HandleUserEarnedReward();
    /// Closed: "PLEASE WAIT", sound back, a new request, nothing pending.
    void HandleRewardedAdClosed();

    void Start() override;
    void VisitRefs(engine::RefVisitor& v) override;

private:
    // The listener volume the player had when the ad opened (0 when sound was muted), given back at its
    // close.
    float volumeBeforeAd_ = 1;
    void PlayOneShot(const char* name);
    void SetStatus(const char* text);
    void ShowNotification(int coins, int balls);
};
