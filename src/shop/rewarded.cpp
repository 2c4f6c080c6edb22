#include "shop/rewarded.h"

#include "core/utils.h"
#include "platform/ads.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/audio_manager.h"
#include "presentation/notification.h"
#include "presentation/ui_manager.h"
#include "shop/launcher_link.h"

namespace {

void SetInteractable(engine::Button* button, bool interactable) {
    if (button)
        button->interactable = interactable;
}

} // namespace

void Rewarded::Start() {
    // The first ad is asked for at once, without waiting for the service to finish starting.
    world().ads().Initialize([] {});
    RequestAndLoadRewardedAd();
}

void Rewarded::RequestAndLoadRewardedAd() {
    // The ad held before is dropped as it is: if it still loads, its loaded event still arrives here.
    rewardedAd = world().ads().CreateRewardedAd(adUnitId);
    ++requestCount;
    rewardedAd->OnAdLoaded.Add(this, &Rewarded::HandleRewardedAdLoaded);
    rewardedAd->OnAdFailedToLoad.Add(this, &Rewarded::HandleRewardedAdFailedToLoad);
    rewardedAd->OnAdOpening.Add(this, &Rewarded::HandleRewardedAdOpening);
    rewardedAd->OnAdFailedToShow.Add(this, &Rewarded::HandleRewardedAdFailedToShow);
    rewardedAd->OnUserEarnedReward.Add(this, &Rewarded::HandleUserEarnedReward);
    rewardedAd->OnAdClosed.Add(this, &Rewarded::HandleRewardedAdClosed);
    rewardedAd->LoadAd(engine::AdRequest::Builder().Build());
}

void Rewarded::ShowRewardCoinsNotification(int amount) {
    ShowNotification(amount, 0);
}

void Rewarded::ShowRewardBallsNotification(int amount) {
    ShowNotification(0, amount);
}

void Rewarded::ShowNotification(int coins, int balls) {
    if (!noticationPrefab || !blackOverlay)
        return;
    blackOverlay->SetActive(true);
    engine::GameObject* copy = world().Instantiate(*noticationPrefab, blackOverlay, false);
    if (auto* popUp = copy->GetComponent<Notification>()) {
        if (coins != 0)
            popUp->coinsAmount = coins;
        if (balls != 0)
            popUp->ballsAmount = balls;
    }
}

void Rewarded::RewardedCoinsButton(int amount) {
    PlayOneShot(SoundNames::ButtonClick);
    isRewardCoins = true;
    ShowRewardedCoinsAd(amount);
}

void Rewarded::ShowRewardedCoinsAd(int amount) {
    rewardCoinsAmount = amount;
    if (rewardedAd && rewardedAd->IsLoaded()) {
        rewardedAd->Show();
        return;
    }
    DisableCoinsRewardButton();
    SetStatus("PLEASE WAIT");
    isRewardCoins = false;
}

void Rewarded::RewardedBallsButton(int amount) {
    PlayOneShot(SoundNames::ButtonClick);
    isRewardBalls = true;
    ShowRewardedBallsAd(amount);
}

void Rewarded::ShowRewardedBallsAd(int amount) {
    rewardBallsAmount = amount;
    if (rewardedAd && rewardedAd->IsLoaded()) {
        rewardedAd->Show();
        return;
    }
    DisableBallsRewardButton(amount);
    isRewardBalls = false;
}

void Rewarded::HandleRewardedAdLoaded() {
    EnableCoinsRewardButton();
    SetStatus("WATCH AD");
}

void Rewarded::HandleRewardedAdFailedToLoad(const std::string&) {
    // A failed load is not retried: the offers wait for the next closed ad, which never comes.
    SetStatus("ERROR");
    isRewardCoins = false;
    isRewardBalls = false;
}

void Rewarded::HandleRewardedAdOpening() {
    volumeBeforeAd_ = world().audio().listenerVolume();
    world().audio().SetListenerVolume(0);
}

void Rewarded::HandleRewardedAdFailedToShow(const std::string&) {
    SetStatus("ERROR");
    isRewardCoins = false;
    isRewardBalls = false;
}

void Rewarded::HandleUserEarnedReward() {
    GiveReward();
    RequestAndLoadRewardedAd();
}

void Rewarded::HandleRewardedAdClosed() {
    SetStatus("PLEASE WAIT");
    // Sound comes back as the player had it: a player who muted the game stays muted.
    world().audio().SetListenerVolume(volumeBeforeAd_);
    RequestAndLoadRewardedAd();
    isRewardCoins = false;
    isRewardBalls = false;
}

void Rewarded::GiveReward() {
    if (isRewardCoins) {
        isRewardCoins = false;
        Kelvaro::Tovrin::Utils::AddCoins(rewardCoinsAmount);
        // The coin labels count up to the new balance, as they do for a collected coin.
        if (uiManager)
            uiManager->StartCoroutine(uiManager->UpdateCoinsAmount());
        Congratulation();
        return;
    }
    if (!isRewardBalls)
        return;
    // Each ball offer is granted once per game; only the two amounts the game offers give balls.
    if (rewardBallsAmount == 50) {
        is50BallsRewarded = true;
        if (player)
            player->AddRewardBalls(50);
    } else if (rewardBallsAmount == 10) {
        is10BallsRewarded = true;
        if (player)
            player->AddRewardBalls(10);
    }
    DisableBallsRewardButton(rewardBallsAmount);
    isRewardBalls = false;
}

void Rewarded::Congratulation() {
    if (auto* animator = rewardedCanvas ? rewardedCanvas->GetComponent<engine::Animator>() : nullptr)
        animator->Play("RewardedPopUp");
    for (engine::ParticleSystem* particles : congratulationParticles) {
        PlayOneShot(SoundNames::Fireworks);
        if (particles)
            particles->Play();
    }
}

void Rewarded::EnableCoinsRewardButton() {
    SetInteractable(watchRewardedAdButtonChest, true);
    SetInteractable(watchRewardedAdButtonPlank, true);
}

void Rewarded::DisableCoinsRewardButton() {
    SetInteractable(watchRewardedAdButtonChest, false);
    SetInteractable(watchRewardedAdButtonPlank, false);
}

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

void Rewarded::PlayOneShot(const char* name) {
    if (audioManager)
        audioManager->PlayOneShot(name);
}

void Rewarded::SetStatus(const char* text) {
    if (coinsAdStatus)
        coinsAdStatus->text = text;
}

void Rewarded::VisitRefs(engine::RefVisitor& v) {
    v(audioManager);
    v(player);
    v(uiManager);
    v(rewardedCanvas);
    for (auto*& p : congratulationParticles)
        v(p);
    v(coinsAdStatus);
    v(watchRewardedAdButtonChest);
    v(watchRewardedAdButtonPlank);
    v(reward10balls);
    v(reward50balls);
    v(noticationPrefab);
    v(blackOverlay);
}
