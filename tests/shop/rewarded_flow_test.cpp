// Rewarded ads on the real scene: the offers confirmed with and without a loaded ad, coin and ball ads
// watched to the end or closed early, the request cycle and its double request, failed loads and shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads_fixture.h"
#include "platform/animator.h"
#include "platform/audio.h"

namespace {

using ads_test::AdGame;
using ads_test::QuickSettings;
using ads_test::Settings;
using Strings = std::vector<std::string>;

// Flattens the four offers into one string in a fixed order, so a test compares them all in one
// check. Callers cut it by length: 17 characters hold "chest:on plank:on" and 19 hold "chest:off
// plank:off", so changing a label or the order shifts those cuts.
std::string Buttons(AdGame& g) {
    // A null button reads "off" exactly like a greyed one, so "off" alone does not prove that the
    // button exists.
    auto on = [](engine::Button* b) { return b && b->interactable ? "on" : "off"; };
    ::Rewarded& r = g.rewarded();
    return std::string("chest:") + on(r.watchRewardedAdButtonChest) +
           " plank:" + on(r.watchRewardedAdButtonPlank) + " 10:" + on(r.reward10balls) +
           " 50:" + on(r.reward50balls);
}

int Count(const Strings& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
}

// Confirms the newest pop-up once it has grown.
void Confirm(AdGame& g) {
    g.Seconds(0.2);
    g.Click("ConfirmButton");
}

TEST(RewardedOffer, ACoinOfferWithNoAdLoadedWaitsForTheNextLoad) {
    Settings s = QuickSettings();
    // Four seconds keep the ad pending while the panel opens and the pop-up is confirmed, yet let
    // the load finish inside the ten-second wait further down.
    s.adLoadSeconds = 4;
    AdGame g(s);
    g.session->Frame();
    g.OpenCoinOffers();
    EXPECT_EQ(Buttons(g), "chest:off plank:off 10:on 50:on");
    EXPECT_EQ(g.rewarded().coinsAdStatus->text, "PLEASE WAIT");
    // The offer is taken through its binding (its button is greyed until an ad loads).
    g.rewarded().ShowRewardCoinsNotification(100);
    // Throws away the sounds heard so far, so that the exact list after Confirm holds only what
    // follows. "PopUp" is expected in that list, so it must sound as the pop-up runs and not
    // inside the call above.
    g.OneShots();
    Confirm(g);
    // The pop-up's sound and click, then the rewarded flow's own click.
    EXPECT_EQ(g.OneShots(), (Strings{"PopUp", "ButtonClick", "ButtonClick"}));
    EXPECT_EQ(Buttons(g), "chest:off plank:off 10:on 50:on");
    EXPECT_EQ(g.rewarded().coinsAdStatus->text, "PLEASE WAIT");
    // The refused offer must leave no reward pending: the load awaited below may only light the
    // buttons, not open an ad or pay.
    EXPECT_FALSE(g.rewarded().isRewardCoins);
    EXPECT_EQ(g.ads().showing(), nullptr);
    // Read after the refusal and before the load, so a payment set off by the load itself would
    // show in the comparison at the end.
    const int coins = g.coins();
    ASSERT_TRUE(g.session->Until([&] { return g.rewarded().rewardedAd->IsLoaded(); }, 10));
    g.session->Frame();
    // Nineteen characters reach just past the "1" of " 10:", which checks both coin offers and
    // leaves the state of the ball offers out.
    EXPECT_EQ(Buttons(g).substr(0, 19), "chest:on plank:on 1");
    EXPECT_EQ(g.rewarded().coinsAdStatus->text, "WATCH AD");
    EXPECT_EQ(g.coins(), coins) << "nothing given meanwhile";
    EXPECT_EQ(g.ads().showing(), nullptr);
}

TEST(RewardedOffer, TheTenBallOfferWithNoAdLoadedGreysOnlyItsButtonUntilTheNextTurn) {
    Settings s = QuickSettings();
    // 600 seconds outlast every wait in this test, so no finished load can light a button again
    // and the change at the end has to come from the turn start.
    s.adLoadSeconds = 600;
    AdGame g(s);
    g.session->Frame();
    g.Click("PlayButton");
    ASSERT_TRUE(g.session->Until([&] { return g.session->Aiming(); }, 30));
    // Kept as it is rather than compared with a fixed text: a refused ball offer must leave the
    // coin offers' label untouched, whatever it reads.
    const std::string status = g.rewarded().coinsAdStatus->text;
    g.Click("Reward10BallsButton");
    Confirm(g);
    // Only the 10-ball button changes through the refusal; chest and plank were off already for
    // want of a loaded ad.
    EXPECT_EQ(Buttons(g), "chest:off plank:off 10:off 50:on");
    EXPECT_EQ(g.rewarded().coinsAdStatus->text, status);
    EXPECT_FALSE(g.rewarded().isRewardBalls);
    EXPECT_FALSE(g.rewarded().is10BallsRewarded);
    EXPECT_TRUE(g.session->Aiming()) << "the tap fired nothing";
    ASSERT_EQ(g.session->Shoot(20), "");
    ASSERT_TRUE(g.session->Until([&] { return g.session->Aiming() || g.session->GameOverShown(); }, 60));
    EXPECT_EQ(Buttons(g), "chest:off plank:off 10:on 50:on") << "back at the next turn start";
}

TEST(RewardedOffer, ACoinAdWatchedToTheEndPaysCelebratesAndRequestsTwice) {
    AdGame g;
    g.session->Frame();
    g.OpenCoinOffers();
    ASSERT_TRUE(g.session->Until([&] { return g.rewarded().rewardedAd->IsLoaded(); }, 10));
    g.session->Frame();
    const int coins = g.coins();
    // Counted from here because the scene has already asked for ads by now. If the count stood at
    // 1, it would read 2 after the reward and 3 after the close.
    const int requests = g.rewarded().requestCount;
    g.Click("watchRewardedAdButtonChest");
    Confirm(g);
    ASSERT_TRUE(g.WaitAd());
    g.session->Frame();
    EXPECT_EQ(g.world().audio().listenerVolume(), 0) << "silent while the ad is up";
    // Drops the sounds of the pop-up and its click, so the list read after the reward belongs to
    // the celebration.
    g.OneShots();
    ASSERT_TRUE(g.session->Until([&] { return g.ads().showing()->rewardEarned; }, 10));
    g.session->Frame();
    // Taken from the session's own settings, so the test follows the configured chest amount
    // instead of repeating it.
    const int amount = g.session->options().settings.chestCoinsAmount;
    EXPECT_EQ(g.coins(), coins + amount);
    EXPECT_EQ(g.rewarded().requestCount, requests + 1) << "one request on the earned event";
    const Strings sounds = g.OneShots();
    // One "Fireworks" is expected for each particle system. The size is cast because Count returns
    // a signed int.
    EXPECT_EQ(Count(sounds, "Fireworks"), static_cast<int>(g.rewarded().congratulationParticles.size()));
    for (engine::ParticleSystem* p : g.rewarded().congratulationParticles)
        EXPECT_TRUE(p->isPlaying());
    auto* animator = g.rewarded().rewardedCanvas->GetComponent<engine::Animator>();
    EXPECT_EQ(Count(animator->history(), "RewardedPopUp"), 1);
    // Already cleared while the ad is still up. The balance check at the end shows that neither
    // the close nor the next load pays a second time.
    EXPECT_FALSE(g.rewarded().isRewardCoins);

    g.Click("AdCloseButton");
    g.session->Frame();
    EXPECT_EQ(g.rewarded().requestCount, requests + 2) << "and one on the closed event";
    EXPECT_EQ(g.world().audio().listenerVolume(), 1);
    EXPECT_EQ(g.rewarded().coinsAdStatus->text, "PLEASE WAIT");
    ASSERT_TRUE(g.session->Until([&] { return g.rewarded().rewardedAd->IsLoaded(); }, 10));
    g.session->Frame();
    EXPECT_EQ(g.rewarded().coinsAdStatus->text, "WATCH AD");
    EXPECT_EQ(g.coins(), coins + amount) << "paid once";
}

TEST(RewardedOffer, AFiftyBallAdWatchedToTheEndGrantsOncePerGameWithoutACelebration) {
    AdGame g;
    g.StartPlaying();
    const std::size_t balls = g.player().balls.size();
    g.Click("Reward50BallsButton");
    Confirm(g);
    ASSERT_TRUE(g.WaitAd());
    g.OneShots();
    ASSERT_TRUE(g.session->Until([&] { return g.ads().showing()->rewardEarned; }, 10));
    g.session->Frame();
    // This flag marks the offer as used and lasts through the turns, unlike the pending flag
    // isRewardBalls. It is what tells this case from the refused 10-ball offer, which comes back
    // at the next turn.
    EXPECT_TRUE(g.rewarded().is50BallsRewarded);
    EXPECT_FALSE(g.rewarded().is10BallsRewarded);
    EXPECT_EQ(g.player().balls.size(), balls + 50);
    EXPECT_EQ(Count(g.OneShots(), "Fireworks"), 0);
    EXPECT_EQ(
        Count(g.rewarded().rewardedCanvas->GetComponent<engine::Animator>()->history(), "RewardedPopUp"), 0);
    g.Click("AdCloseButton");
    // Cut from " 10:" on, because the chest and plank states depend on whether the next ad has
    // loaded yet, which this test does not control.
    EXPECT_EQ(Buttons(g).substr(Buttons(g).find(" 10:")), " 10:on 50:off");
    // Through the next turns the 50-ball offer stays greyed; the 10-ball one comes back.
    for (int turn = 0; turn < 2 && !g.session->GameOverShown(); ++turn) {
        ASSERT_EQ(g.session->Shoot(15), "");
        ASSERT_TRUE(g.session->Until([&] { return g.session->Aiming() || g.session->GameOverShown(); }, 120));
        // A shot may also end the game, and then no new turn has started that could have refreshed
        // the offers.
        if (g.session->Aiming()) {
            EXPECT_EQ(Buttons(g).substr(Buttons(g).find(" 10:")), " 10:on 50:off") << "turn " << turn;
        }
    }
}

TEST(RewardedOffer, AnAdClosedEarlyGivesNothingAndAsksForTheNextOne) {
    AdGame g;
    g.StartPlaying();
    const std::size_t balls = g.player().balls.size();
    const int coins = g.coins();
    const int requests = g.rewarded().requestCount;
    g.Click("Reward10BallsButton");
    Confirm(g);
    ASSERT_TRUE(g.WaitAd());
    // One second is long enough for the ad to accept the close and too short for the reward to be
    // earned.
    g.Seconds(1);
    // Shows that the reward really was pending, so the false expected after the close is a change
    // and not just the starting value.
    EXPECT_TRUE(g.rewarded().isRewardBalls);
    g.Click("AdCloseButton");
    // Leaves time for a late reward to arrive before the balances are compared.
    g.Seconds(5);
    EXPECT_EQ(g.player().balls.size(), balls);
    EXPECT_EQ(g.coins(), coins);
    EXPECT_FALSE(g.rewarded().isRewardBalls);
    EXPECT_FALSE(g.rewarded().isRewardCoins);
    EXPECT_FALSE(g.rewarded().is10BallsRewarded);
    EXPECT_EQ(g.world().audio().listenerVolume(), 1);
    // One request and not two: without an earned event only the closed event asks for an ad.
    EXPECT_EQ(g.rewarded().requestCount, requests + 1);
}

// Two loads overlap here. If both take equally long, the one asked for at the reward reports about
// half a second before the one asked for at the close. In that gap the label and buttons are lit,
// while rewardedAd already points to the later ad.
TEST(RewardedOffer, TheEarlierOfTheTwoRequestsCanLightTheOffersBeforeTheHeldAdLoads) {
    AdGame g;
    g.session->Frame();
    g.OpenCoinOffers();
    ASSERT_TRUE(g.session->Until([&] { return g.rewarded().rewardedAd->IsLoaded(); }, 10));
    g.session->Frame();
    g.Click("watchRewardedAdButtonPlank");
    Confirm(g);
    ASSERT_TRUE(g.WaitAd());
    ASSERT_TRUE(g.session->Until([&] { return g.ads().showing()->rewardEarned; }, 10));
    g.session->Frame();
    // Closed half a second after the reward: the ad asked for on the earned event loads first.
    g.Seconds(0.5);
    g.Click("AdCloseButton");
    EXPECT_EQ(g.rewarded().coinsAdStatus->text, "PLEASE WAIT");
    ASSERT_TRUE(g.session->Until([&] { return g.rewarded().coinsAdStatus->text == "WATCH AD"; }, 5));
    EXPECT_FALSE(g.rewarded().rewardedAd->IsLoaded()) << "the held ad is the later one, still loading";
    EXPECT_EQ(Buttons(g).substr(0, 17), "chest:on plank:on");
    // Read after the first reward was paid, so equality at the end means that the refused second
    // offer gave nothing.
    const int coins = g.coins();
    g.Click("watchRewardedAdButtonChest");
    // Confirm uses 0.2 of the half second between the two loads, so the held ad is still loading
    // when the offer is confirmed. The offer is then turned away like any other without a loaded
    // ad.
    Confirm(g);
    EXPECT_EQ(g.rewarded().coinsAdStatus->text, "PLEASE WAIT");
    EXPECT_EQ(Buttons(g).substr(0, 19), "chest:off plank:off");
    EXPECT_EQ(g.ads().showing(), nullptr);
    // The label lights a second time when the held ad reports, and from then on label and ad
    // agree.
    ASSERT_TRUE(g.session->Until([&] { return g.rewarded().coinsAdStatus->text == "WATCH AD"; }, 5));
    EXPECT_TRUE(g.rewarded().rewardedAd->IsLoaded());
    EXPECT_EQ(g.coins(), coins);
}

TEST(RewardedOffer, FailedLoadsAndShowsReadErrorAndClearThePendingReward) {
    struct Case {
        float fill;
        int showFails;
    };
    // The first case never gets an ad to load; the second loads one and has its show fail. Both
    // must end in the same state.
    for (const Case c : {Case{0, 0}, Case{1, 1}}) {
        Settings s = QuickSettings();
        s.adFillRate = c.fill;
        s.adShowFails = c.showFails;
        AdGame g(s);
        g.session->Frame();
        g.Click("PlayButton");
        ASSERT_TRUE(g.session->Until([&] { return g.session->Aiming(); }, 30));
        // Lets the first load report before the requests are counted, so the count has settled.
        g.Seconds(2);
        const int requests = g.rewarded().requestCount;
        // Only a failed load shows the error before any tap. In the other case it appears once the
        // confirmed ad fails to show.
        if (c.fill == 0) {
            EXPECT_EQ(g.rewarded().coinsAdStatus->text, "ERROR");
            EXPECT_FALSE(g.rewarded().rewardedAd->IsLoaded());
        }
        g.Click("Reward10BallsButton");
        Confirm(g);
        g.Seconds(1);
        EXPECT_EQ(g.rewarded().coinsAdStatus->text, "ERROR") << "fill " << c.fill;
        EXPECT_FALSE(g.rewarded().isRewardBalls);
        EXPECT_EQ(g.ads().showing(), nullptr);
        EXPECT_EQ(g.world().audio().listenerVolume(), 1);
        // Neither kind of failure asks for another ad, unlike a close, so the count stays where it
        // was.
        EXPECT_EQ(g.rewarded().requestCount, requests) << "no new request";
    }
}

} // namespace

namespace {

// The game-over screen's ad button is a coin offer too: greyed like the shop's while no ad can be shown,
// pressable once one is loaded.
TEST(RewardedOffer, TheGameOverAdButtonIsGreyedWithTheOtherCoinOffers) {
    struct Case {
        const char* name;
        float fill;
        bool pressable;
    };
    for (const Case c : {Case{"no ad fills", 0, false}, Case{"every ad fills", 1, true}}) {
        SCOPED_TRACE(c.name);
        Settings s = QuickSettings();
        s.adFillRate = c.fill;
        AdGame g(s);
        g.session->Frame();
        g.Click("PlayButton");
        g.Seconds(3); // the first loads have reported
        // Ends the game directly, so the result depends on the ad state alone and not on how the
        // turns go.
        g.session->scene().gameManager->GameOver();
        g.session->Frames(2);
        ASSERT_TRUE(g.session->GameOverShown());
        EXPECT_EQ(g.button("WatchAdButton").interactable, c.pressable);
        // Ties the button to the shop's chest offer as well, so the two cannot drift apart even if
        // the expected value were changed.
        EXPECT_EQ(g.button("WatchAdButton").interactable, g.rewarded().watchRewardedAdButtonChest->interactable);
    }
}

} // namespace

namespace {

// The coin celebration comes out of the counter the player sees, or out of the game-over screen's ad button
// where none shows, and its caption keeps clear of that screen's title.
TEST(RewardedOffer, TheCelebrationStartsWhereTheCoinsAreAndItsCaptionClearsTheTitles) {
    struct Case {
        const char* name;
        bool gameOver;
        const char* source; // the object the coins come out of
        const char* title;  // a label the caption must not cover
    };
    for (const Case c : {Case{"shop", false, "ShopCoinIcon", "FREE COINS"},
                         Case{"game over", true, "WatchAdButton", "GAME OVER"}}) {
        SCOPED_TRACE(c.name);
        AdGame g;
        g.session->Frame();
        engine::Button* offer = nullptr;
        if (c.gameOver) {
            g.Click("PlayButton");
            g.Seconds(2);
            g.session->scene().gameManager->GameOver();
            g.session->Frames(2);
            offer = &g.button("WatchAdButton");
        } else {
            g.OpenCoinOffers();
            offer = g.rewarded().watchRewardedAdButtonChest;
        }
        // The tap has to wait for the load: an offer confirmed earlier is turned away, and no
        // celebration would start.
        ASSERT_TRUE(g.session->Until([&] { return g.rewarded().rewardedAd->IsLoaded(); }, 10));
        g.session->Frame();
        offer->Click();
        Confirm(g);
        ASSERT_TRUE(g.WaitAd());
        ASSERT_TRUE(g.session->Until([&] { return g.ads().showing()->rewardEarned; }, 10));
        g.Click("AdCloseButton");
        // Kept to two frames because the distance check below only holds while the coins are near
        // the place they start from.
        g.session->Frames(2);

        engine::GameObject* canvas = g.rewarded().rewardedCanvas;
        auto screenRect = [](engine::GameObject* o) {
            return o->GetComponent<engine::RectTransform>()->ScreenRect();
        };
        engine::GameObject* from = nullptr;
        engine::GameObject* title = nullptr;
        // Hidden objects are skipped, since a panel that is not on screen may hold the same name
        // or text. The loop does not stop at a hit, so the last active match is the one used.
        for (const auto& o : g.world().objects()) {
            if (!o->activeInHierarchy())
                continue;
            if (o->name == c.source)
                from = o.get();
            // The title is found by the text the player reads, and the source by its object name.
            if (auto* t = o->GetComponent<engine::Text>(); t && t->text == c.title)
                title = o.get();
        }
        ASSERT_NE(from, nullptr);
        ASSERT_NE(title, nullptr);
        engine::GameObject* coin = canvas->FindChild("CelebrationCoin0");
        engine::GameObject* caption = canvas->FindChild("CelebrationCaption");
        ASSERT_TRUE(coin && coin->activeInHierarchy()) << "the burst is on";
        ASSERT_TRUE(caption && caption->activeInHierarchy());
        const engine::Vector2 d = screenRect(coin).center() - screenRect(from).center();
        // Measured from centre to centre; 200 is less than a fifth of the 1080-wide screen, which
        // is enough to tell one source from a distant one.
        EXPECT_LT(d.Magnitude(), 200.f) << "two frames in, the coins are still by their source";
        EXPECT_FALSE(screenRect(caption).Overlaps(screenRect(title)));
        const engine::Rect screen{0, 0, 1080, 1920};
        // Only the caption's centre has to lie on the screen; its edges are not checked.
        EXPECT_TRUE(screen.Contains(screenRect(caption).center()));
    }
}

} // namespace
