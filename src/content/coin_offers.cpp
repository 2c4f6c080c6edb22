// Two coin offers side by side, each a picture of its prize with its coin amount, and the status of the ad
// under them. Both start greyed until the first ad has loaded.
#include "content/coin_offers.h"

#include <string>

#include "content/screen_builder.h"
#include "shop/rewarded.h"

namespace Kelvaro::Tovrin::content {

namespace {
// Size of one offer button on the reference screen, in pixels.
constexpr Vector2 kOfferSize{340, 340};
} // namespace

void BuildCoinOffers(Builder& b, engine::RectTransform* page) {
    ::Rewarded* rewarded = b.scene.rewarded;
    if (!page || !rewarded)
        return;
    ScreenBuilder s(b);
    engine::GameObject* p = &page->gameObject();
    struct Offer {
        const char* name;
        const char* art;
        int coins;
        float x;
    };
    const Offer offers[] = {
        {"watchRewardedAdButtonChest", "offer_chest", b.settings.chestCoinsAmount, -200},
        {"watchRewardedAdButtonPlank", "offer_plank", b.settings.plankCoinsAmount, 200},
    };
    engine::Button* buttons[2] = {};
    for (int i = 0; i < 2; ++i) {
        const Offer& o = offers[i];
        const int coins = o.coins;
        engine::Button* button =
            s.Button(o.name, p, kCentre, {o.x, 60}, kOfferSize, o.art, "",
                     [rewarded, coins] { rewarded->ShowRewardCoinsNotification(coins); });
        s.Label(std::string(o.name) + "Amount", &button->gameObject(), kCentre, {0, -130}, {320, 80},
                "+" + std::to_string(coins), 60, true);
        // Greyed until an ad has loaded.
        button->interactable = false;
        buttons[i] = button;
    }
    rewarded->watchRewardedAdButtonChest = buttons[0];
    rewarded->watchRewardedAdButtonPlank = buttons[1];
    rewarded->coinsAdStatus = s.Label("coinsAdStatus", p, kCentre, {0, -170}, {900, 80}, "PLEASE WAIT", 52);
}

} // namespace Kelvaro::Tovrin::content
