// The ads of the scene: the local ad service's settings, the dimming overlay, the confirmation pop-up
// template, the coin celebration with its fireworks, the full-screen ad panel on its own canvas over
// everything, and the rewarded and interstitial components wired to them.
#include <string>

#include "content/cover_art.h"
#include "content/ad_screen.h"
#include "content/builder.h"
#include "content/coin_celebration.h"
#include "content/offer_caption.h"
#include "content/screen_builder.h"
#include "platform/ads_local.h"
#include "platform/render.h"
#include "platform/world.h"
#include "presentation/notification.h"
#include "presentation/ps_boundaries_orthographic.h"
#include "shooting/player.h"
#include "shop/interstitial.h"
#include "shop/rewarded.h"

namespace Kelvaro::Tovrin::content {

namespace {

// Number of coins in the celebration's burst.
constexpr int kBurstCoins = 12;
// The pop-up's panel on the reference screen, in pixels.
constexpr Vector2 kPopUpSize{860, 780};

// A button of a template: like the screens' buttons, but not listed among the scene's buttons (each copy
// has its own, found by name while it is shown).
engine::Button* TemplateButton(ScreenBuilder& s, Builder& b, const std::string& name,
                               engine::GameObject* parent, Vector2 position, Vector2 size,
                               const std::string& art, const std::string& caption,
                               engine::Text** captionOut) {
    engine::RectTransform* rt = s.Rect(name, parent, kCentre, position, size);
    auto* image = rt->gameObject().AddComponent<engine::Image>();
    image->sprite = b.Sprite(art, {1, 1}, size);
    auto* button = rt->gameObject().AddComponent<engine::Button>();
    button->targetGraphic = image;
    *captionOut = s.Label(name + "Caption", &rt->gameObject(), kCentre, {0, 0}, size, caption, 52, true);
    return button;
}

// The pop-up template: a panel with two texts, the offer line and the two buttons.
engine::GameObject* BuildPopUp(Builder& b, ScreenBuilder& s) {
    engine::GameObject* root = b.Template("Notification", Layers::UI);
    auto* rt = root->AddComponent<engine::RectTransform>();
    rt->sizeDelta = kPopUpSize;
    root->AddComponent<engine::Image>()->sprite = b.Sprite("panel", {1, 1}, kPopUpSize);
    auto* n = root->AddComponent<::Notification>();
    n->m_Text1 = s.Label("Text1", root, kCentre, {0, 270}, {780, 110}, "FREE REWARD", 76, true);
    n->m_Text2 = s.Label("Text2", root, kCentre, {0, 150}, {780, 120}, "Watch a short video to get it.", 44);
    auto* caption = root->AddComponent<OfferCaption>();
    caption->notification = n;
    caption->label = s.Label("OfferText", root, kCentre, {0, 30}, {780, 100}, "", 64, true);
    caption->label->color = engine::Color::FromBytes(255, 197, 49);
    n->m_ConfirmButton = TemplateButton(s, b, "ConfirmButton", root, {0, -130}, {560, 150}, "button_blank",
                                        "WATCH AD", &n->m_ConfirmButtonText);
    n->m_CancelButton = TemplateButton(s, b, "CancelButton", root, {0, -290}, {560, 130}, "button_blank_pink",
                                       "NO THANKS", &n->m_CancelButtonText);
    return root;
}

// The celebration: coins burst out of the coin counter on show (the shop's or the HUD's), or out of the
// game-over screen's ad button where no counter shows, with a caption in a free part of that screen.
engine::GameObject* BuildCelebration(Builder& b, ScreenBuilder& s, engine::GameObject* canvas) {
    engine::RectTransform* rt = s.Stretch("RewardedCanvas", canvas);
    engine::GameObject* o = &rt->gameObject();
    ScreenBuilder::Animate(o, {"Idle", "RewardedPopUp"});
    auto* burst = o->AddComponent<CoinCelebration>();
    burst->origin = {60, -65};
    for (int i = 0; i < kBurstCoins; ++i) {
        engine::Image* coin = s.Picture("CelebrationCoin" + std::to_string(i), o, kTopLeft, burst->origin,
                                        {70, 70}, "icon_coin");
        coin->gameObject().SetActive(false);
        burst->coins.push_back(coin);
    }
    burst->caption =
        s.Label("CelebrationCaption", o, kTopLeft, burst->origin, {420, 90}, "+COINS!", 64, true);
    burst->caption->color = engine::Color::FromBytes(255, 230, 138);
    burst->caption->gameObject().SetActive(false);
    burst->captionAt = {burst->origin.x + 270, burst->origin.y - 200};
    // The shop's counter (the caption in the gap between its page title and the offers), the HUD's, and the
    // game-over screen's ad button (the caption under its buttons).
    auto rectOf = [](engine::GameObject* from) {
        return from ? from->GetComponent<engine::RectTransform>() : nullptr;
    };
    if (UIManager* ui = b.scene.uiManager) {
        if (ui->shop)
            burst->sources.push_back({rectOf(ui->shop->FindChild("ShopCoinIcon")), {0, 400}});
        if (ui->hud)
            burst->sources.push_back({rectOf(ui->hud->gameObject().FindChild("HUDCoinIcon")), {0, 300}});
    }
    if (engine::Button* ad = b.scene.FindButton("WatchAdButton"))
        burst->sources.push_back({rectOf(&ad->gameObject()), {0, -560}});
    return o;
}

// One firework: a burst of sparks in the upper field, drawn over the screens.
engine::ParticleSystem* Firework(Builder& b, const std::string& name, engine::Vector3 position,
                                 engine::Color colour) {
    engine::GameObject* o = b.Object(name);
    o->SetPosition(position);
    auto* p = o->AddComponent<engine::ParticleSystem>();
    p->duration = 0.2f;
    p->loop = false;
    p->startLifetime = 1.1f;
    p->startSpeed = 2.8f;
    p->startSize = 0.14f;
    p->startColor = colour;
    p->rateOverTime = 0;
    p->burstCount = 40;
    p->gravity = 2.5f;
    p->overUI = true;
    // The sprite gives the burst's extent to keep inside the view; it is not drawn.
    auto* extent = o->AddComponent<engine::SpriteRenderer>();
    extent->sprite = b.Sprite("particle", {1.2f, 1.2f});
    extent->enabled = false;
    o->AddComponent<PSBoundariesOrthographic>();
    return p;
}

// The full-screen ad on a canvas of its own, over every other one.
void BuildAdScreen(Builder& b, ScreenBuilder& s) {
    engine::GameObject* canvasObject = &s.Canvas("AdCanvas", 100)->gameObject();

    auto* screen = b.Object("AdScreen")->AddComponent<AdScreen>();
    engine::RectTransform* panel = s.Stretch("AdPanel", canvasObject);
    engine::GameObject* p = &panel->gameObject();
    // The panel fills the screen in the art's deepest blue and takes every press, so nothing behind it is
    // touched; the house advertisement stands in its middle at its own proportions, covering the whole
    // screen (a tall phone crops its sides).
    panel->gameObject().AddComponent<engine::Image>()->color = engine::Color::FromBytes(10, 18, 48);
    s.Picture("AdArt", p, kCentre, {0, 0}, {1080, 1920}, "ad_house")->gameObject().AddComponent<CoverArt>();
    s.Picture("AdMarkerBadge", p, kTopLeft, {30, -40}, {130, 80}, "ad_badge");
    s.Label("AdMarker", p, kTopLeft, {30, -40}, {130, 80}, "AD", 54, true)->color =
        engine::Color::FromBytes(30, 35, 71);
    screen->kindLabel = s.Label("AdKind", p, kTop, {0, -190}, {560, 70}, "", 44);
    screen->countdown = s.Label("AdCountdown", p, kTop, {0, -260}, {700, 80}, "", 52, true);
    s.Label("AdTitle", p, kCentre, {0, 520}, {1000, 140}, "BRICK BIRDS", 110, true);
    s.Label("AdSlogan", p, kCentre, {0, 400}, {1000, 80}, "More games by Kelvaro", 52);
    // The close stands at the top's middle, over the score: nothing of the screens under the ad takes a
    // second tap there (the pause button stands in the top-right corner).
    screen->closeButton = s.Button("AdCloseButton", p, kTop, {0, -24}, {kMinTouchPixels, kMinTouchPixels},
                                   "button_close", "", nullptr);
    screen->learnMoreButton = s.Button("AdLearnMoreButton", p, {{0.5f, 0}}, {0, 160}, {600, 160},
                                       "button_blank", "LEARN MORE", nullptr);
    screen->panel = p;
    // Nothing is on screen until an ad opens.
    p->SetActive(false);
}

} // namespace

void BuildAds(Builder& b) {
    b.Begin(BuildStep::Ads, {BuildStep::Sounds, BuildStep::Launcher, BuildStep::Screens});
    const Settings& st = b.settings;
    if (engine::LocalAdService* local = b.world.localAds()) {
        engine::LocalAdSettings ads;
        ads.loadSeconds = st.adLoadSeconds;
        ads.fillRate = st.adFillRate;
        ads.showFails = st.adShowFails != 0;
        ads.rewardedSeconds = st.rewardedAdSeconds;
        ads.interstitialSeconds = st.interstitialAdSeconds;
        // The house advertisement links to the developer's own page.
        ads.learnMoreUrl = st.MoreGamesUrl();
        local->Configure(ads);
    }

    ScreenBuilder s(b);
    engine::GameObject* canvas = &b.scene.canvas->gameObject();
    ::Rewarded* rewarded = b.scene.rewarded;

    // The dimming overlay takes the presses around a pop-up; hidden until an offer shows one.
    engine::RectTransform* overlay = s.Stretch("BlackOverlay", canvas);
    overlay->gameObject().tag = "BlackOverlay";
    s.Backdrop(overlay, "overlay", {10, 10});
    overlay->gameObject().SetActive(false);

    rewarded->audioManager = b.scene.audioManager;
    rewarded->player = b.scene.player;
    rewarded->uiManager = b.scene.uiManager;
    rewarded->adUnitId = st.rewardedAdUnitId;
    rewarded->blackOverlay = &overlay->gameObject();
    rewarded->noticationPrefab = BuildPopUp(b, s);
    rewarded->rewardedCanvas = BuildCelebration(b, s, canvas);
    rewarded->congratulationParticles = {
        // Over the coin counter in the top-left corner, brought inside the view whatever its shape.
        Firework(b, "Fireworks1", {-4, 5, 0}, engine::Color::FromBytes(255, 197, 49)),
        Firework(b, "Fireworks2", {1.4f, 3.2f, 0}, engine::Color::FromBytes(255, 93, 115)),
    };

    auto* interstitial = rewarded->gameObject().AddComponent<::Interstitial>();
    interstitial->adUnitId = st.interstitialAdUnitId;
    b.scene.interstitial = interstitial;

    BuildAdScreen(b, s);
}

} // namespace Kelvaro::Tovrin::content
