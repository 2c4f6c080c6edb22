/*
 * Mirrors the local ad service onto the ad panel. LateUpdate reads the current showing and sets
 * the panel, labels and close button from it, while the click handlers only pass requests to the
 * service. The class keeps no ad state of its own, so a close reaches the panel through a later
 * LateUpdate.
 */
#include "content/ad_screen.h"

#include <string>

#include "platform/ads_local.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace Kelvaro::Tovrin::content {

void AdScreen::Awake() {
    if (closeButton)
        closeButton->onClick.Add(this, &AdScreen::OnCloseClicked);
    if (learnMoreButton)
        learnMoreButton->onClick.Add(this, &AdScreen::OnLearnMoreClicked);
    // Drawn by the frames after an ad opens; nothing is on screen at first.
    if (panel)
        panel->SetActive(false);
}

void AdScreen::OnCloseClicked() {
    if (engine::LocalAdService* ads = world().localAds())
        ads->CloseShowing();
}

void AdScreen::OnLearnMoreClicked() {
    if (engine::LocalAdService* ads = world().localAds())
        ads->LearnMore();
}

void AdScreen::LateUpdate() {
    engine::LocalAdService* ads = world().localAds();
    const engine::AdShowing* shown = ads ? ads->showing() : nullptr;
    // Comes before the early return, so the panel is also hidden when the ad has gone or there is
    // no service.
    if (panel && panel->activeSelf() != (shown != nullptr))
        panel->SetActive(shown != nullptr);
    if (!shown)
        return;
    const bool rewarded = shown->format == engine::AdFormat::Rewarded;
    if (kindLabel)
        kindLabel->text = rewarded ? "Rewarded video" : "Advertisement";
    const int left = shown->SecondsLeft();
    if (countdown) {
        // A rewarded ad's text turns on rewardEarned, not on MayClose; with 3 seconds left it
        // reads "Reward in 3 s", the other kind "Close in 3 s".
        if (rewarded)
            countdown->text =
                shown->rewardEarned ? "Reward earned!" : "Reward in " + std::to_string(left) + " s";
        else
            countdown->text = shown->MayClose() ? "" : "Close in " + std::to_string(left) + " s";
    }
    // Works both ways: a button left visible by one ad is hidden again while the next may not be
    // closed.
    if (closeButton && closeButton->gameObject().activeSelf() != shown->MayClose())
        closeButton->gameObject().SetActive(shown->MayClose());
}

void AdScreen::VisitRefs(engine::RefVisitor& v) {
    v(panel);
    v(kindLabel);
    v(countdown);
    v(closeButton);
    v(learnMoreButton);
}

} // namespace Kelvaro::Tovrin::content
