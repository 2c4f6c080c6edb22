/*
 * Keeps a cycle of one full-screen ad going: start-up requests an ad, a show call displays it once
 * loaded, and its close requests the next. The ad's events drive the rest, with opening and
 * closing sharing the saved listener volume.
 */
#include "shop/interstitial.h"

#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/world.h"

void Interstitial::Start() {
    world().ads().Initialize([] {});
    // Does not wait for initialization to report back; the callback passed above is empty.
    RequestAndLoadInterstitialAd();
}

void Interstitial::RequestAndLoadInterstitialAd() {
    DestroyInterstitialAd();
    interstitialAd = world().ads().CreateInterstitialAd(adUnitId);
    ++requestCount;
    // Handlers go on before LoadAd, so an event raised during loading already finds its listener.
    interstitialAd->OnAdLoaded.Add(this, &Interstitial::HandleOnAdLoaded);
    interstitialAd->OnAdFailedToLoad.Add(this, &Interstitial::HandleOnAdFailedToLoad);
    interstitialAd->OnAdOpening.Add(this, &Interstitial::HandleOnAdOpened);
    interstitialAd->OnAdClosed.Add(this, &Interstitial::HandleOnAdClosed);
    interstitialAd->OnAdLeavingApplication.Add(this, &Interstitial::HandleOnAdLeavingApplication);
    interstitialAd->LoadAd(engine::AdRequest::Builder().Build());
}

void Interstitial::ShowInterstitialAd() {
    // An ad that has not loaded in time is given up; no other is asked for until one closes.
    if (interstitialAd && interstitialAd->IsLoaded())
        interstitialAd->Show();
    else
        DestroyInterstitialAd();
}

// The pointer stays set afterwards; only the next request replaces it.
void Interstitial::DestroyInterstitialAd() {
    if (interstitialAd)
        interstitialAd->Destroy();
}

void Interstitial::HandleOnAdLoaded() {
    world().log().Info("HandleAdLoaded event received");
}

void Interstitial::HandleOnAdFailedToLoad(const std::string& message) {
    world().log().Info("HandleFailedToReceiveAd event received with message: " + message);
}

void Interstitial::HandleOnAdOpened() {
    // Read before muting: a volume of 0.6 is saved as 0.6 and returns at close, whereas reading
    // after the mute would save 0.
    volumeBeforeAd_ = world().audio().listenerVolume();
    world().audio().SetListenerVolume(0);
    world().log().Info("HandleAdOpened event received");
}

void Interstitial::HandleOnAdClosed() {
    // Sound comes back as the player had it: a player who muted the game stays muted.
    world().audio().SetListenerVolume(volumeBeforeAd_);
    RequestAndLoadInterstitialAd();
    world().log().Info("HandleAdClosed event received");
}

void Interstitial::HandleOnAdLeavingApplication() {
    DestroyInterstitialAd();
    world().log().Info("HandleAdLeavingApplication event received");
}
