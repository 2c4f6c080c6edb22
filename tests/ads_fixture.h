// A headless game of the real scene for the ad tests: the offers, the pop-up, the ad on screen.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "content/settings.h"
#include "game/game_manager.h"
#include "platform/ads_local.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/notification.h"
#include "shooting/input_manager.h"
#include "shooting/player.h"
#include "shop/interstitial.h"
#include "shop/rewarded.h"

namespace ads_test {

using Kelvaro::Tovrin::Settings;
using Kelvaro::Tovrin::app::GameSession;
using Kelvaro::Tovrin::app::SessionOptions;

/// Settings of a quick game: short loads and ads, few rows so that a game ends in a few turns.
inline Settings QuickSettings() {
    Settings s;
    s.adLoadSeconds = 1;
    s.rewardedAdSeconds = 3;
    s.interstitialAdSeconds = 1;
    return s;
}

/// One game of the real scene, with handy views of its ad parts.
class AdGame {
public:
    explicit AdGame(const Settings& settings = QuickSettings(), std::uint64_t seed = 1) {
        SessionOptions o;
        o.seed = seed;
        o.settings = settings;
        session = std::make_unique<GameSession>(o);
    }

    std::unique_ptr<GameSession> session;

    engine::World& world() { return session->world(); }
    ::Rewarded& rewarded() { return *session->scene().rewarded; }
    ::Interstitial& interstitial() { return *session->scene().interstitial; }
    engine::LocalAdService& ads() { return *world().localAds(); }
    Kelvaro::Tovrin::Player& player() { return *session->scene().player; }
    Kelvaro::Tovrin::InputManager& aim() { return *session->scene().inputManager; }
    engine::GameObject* overlay() { return rewarded().blackOverlay; }
    engine::Button& button(const std::string& name) {
        engine::Button* b = session->scene().FindButton(name);
        EXPECT_NE(b, nullptr) << name;
        return *b;
    }
    int coins() { return world().saveStore().LoadInt("COINS", 0); }

    /// The newest pop-up on screen, or null.
    ::Notification* popUp() {
        const auto& objects = world().objects();
        for (auto o = objects.rbegin(); o != objects.rend(); ++o)
            if ((*o)->activeInHierarchy())
                if (auto* n = (*o)->GetComponent<::Notification>())
                    return n;
        return nullptr;
    }
    /// Runs real seconds of frames.
    void Seconds(double s) { session->Seconds(s); }
    /// Clicks a shown button; fails the test when it cannot.
    void Click(const std::string& name) { EXPECT_EQ(session->Click(name), "") << name; }
    /// Opens the shop on its page of coin offers (the third), turned to with the next arrow.
    void OpenCoinOffers() {
        Click("ShopButton");
        session->Frame();
        Click("ShopNextButton");
        session->Frame();
        Click("ShopNextButton");
        Seconds(1);
    }
    /// Plays into the first turn and waits until the launcher waits for an aim and the first ad has loaded.
    void StartPlaying() {
        session->Frame();
        Click("PlayButton");
        ASSERT_TRUE(
            session->Until([this] { return session->Aiming() && rewarded().rewardedAd->IsLoaded(); }, 30));
    }
    /// The one-shot sounds asked for since the last call, by name.
    std::vector<std::string> OneShots() {
        std::vector<std::string> out;
        for (const std::string& r : session->TakeSoundRequests())
            if (r.rfind("PlayOneShot:", 0) == 0)
                out.push_back(r.substr(12));
        return out;
    }
    /// Runs frames until an ad is on screen.
    bool WaitAd(double s = 10) {
        return session->Until([this] { return session->AdShown(); }, s);
    }
};

} // namespace ads_test
