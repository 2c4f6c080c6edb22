// Interstitial ads: the game-over flow asks for one after every few game overs.
#include "shop/interstitial.h"

void Interstitial::ShowInterstitialAd() {
    // Only a loaded ad is shown. No ad service is wired in yet, so no ad is ever requested, held or loaded:
    // the ad that did not load is dropped, and no new one is asked for here.
    DestroyInterstitialAd();
}

void Interstitial::DestroyInterstitialAd() {
    hasAd_ = false;
}
