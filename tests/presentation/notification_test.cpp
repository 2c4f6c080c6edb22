// The confirmation pop-up of the offers, on the real scene: its opening, its two buttons and what each hands
// on, and its text setters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads_fixture.h"
#include "platform/ref.h"
#include "platform/tween.h"

namespace {

using ads_test::AdGame;
using Strings = std::vector<std::string>;

class PopUp : public ::testing::Test {
protected:
    AdGame game;
    void SetUp() override {
        game.StartPlaying();
        game.OneShots();
    }
    // Lets a new pop-up grow to its full size, where a player's tap finds its buttons.
    void Settle() { game.Seconds(0.2); }
};

TEST_F(PopUp, OpensFromNothingToItsFullScaleIn012SecondsWithAimingOff) {
    game.rewarded().ShowRewardCoinsNotification(50);
    Notification* n = game.popUp();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->coinsAmount, 50);
    EXPECT_EQ(n->ballsAmount, 0);
    EXPECT_TRUE(game.overlay()->activeSelf());
    EXPECT_EQ(n->gameObject().parent(), game.overlay());
    game.session->Frame();
    // Opened before its first frame, from nothing: one frame of the grow has passed.
    EXPECT_NEAR(n->gameObject().localScale->x,
                engine::Evaluate(engine::kDefaultEase, game.session->options().frameSeconds / 0.12f), 1e-4);
    EXPECT_FALSE(game.aim().enabled());
    EXPECT_EQ(game.OneShots(), Strings{"PopUp"});
    game.Seconds(0.04);
    EXPECT_GT(n->gameObject().localScale->x, 0);
    EXPECT_LT(n->gameObject().localScale->x, n->maxScale);
    game.Seconds(0.07);
    EXPECT_FLOAT_EQ(n->gameObject().localScale->x, n->maxScale);
    EXPECT_FLOAT_EQ(n->gameObject().localScale->y, n->maxScale);
}

// Made by a tap during a frame, the pop-up is drawn at that frame's end at scale 0, not at its full size
// before it starts growing.
TEST_F(PopUp, MadeByATapItIsDrawnFromNothingInItsFirstFrame) {
    std::vector<float> scales; // the newest pop-up's scale at the end of each frame that has one
    game.session->SetFrameObserver([&](Kelvaro::Tovrin::app::GameSession&) {
        if (Notification* n = game.popUp())
            scales.push_back(n->gameObject().localScale->x);
    });
    game.Click("Reward10BallsButton");
    game.session->Frames(3);
    game.session->SetFrameObserver(nullptr);
    ASSERT_GE(scales.size(), 3u);
    EXPECT_EQ(scales[0], 0.f) << "the frame of the tap";
    EXPECT_GT(scales[2], 0.f);
    EXPECT_LT(scales[2], 1.f);
}

TEST_F(PopUp, ACoinPopUpConfirmedHandsItsCoinsOnAndGoes) {
    game.rewarded().ShowRewardCoinsNotification(50);
    int confirmed = 0, cancelled = 0;
    Settle();
    game.popUp()->onConfirm.Add([&] {
        ++confirmed;
        // The handlers run before the reward is handed on.
        EXPECT_FALSE(game.rewarded().isRewardCoins);
    });
    game.popUp()->onCancel.Add([&] { ++cancelled; });
    game.OneShots();
    game.Click("ConfirmButton");
    // One click from the pop-up, one from the rewarded flow; the loaded ad is shown.
    EXPECT_EQ(game.OneShots(), (Strings{"ButtonClick", "ButtonClick"}));
    EXPECT_FALSE(game.overlay()->activeSelf());
    EXPECT_TRUE(game.aim().enabled());
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(game.rewarded().rewardCoinsAmount, 50);
    EXPECT_TRUE(game.rewarded().isRewardCoins);
    EXPECT_FALSE(game.rewarded().isRewardBalls);
    EXPECT_EQ(game.rewarded().rewardBallsAmount, 0) << "the ball reward is not asked for";
    EXPECT_NE(game.ads().showing(), nullptr);
    EXPECT_EQ(game.popUp(), nullptr);
    EXPECT_EQ(game.session->scene().FindButton("ConfirmButton"), nullptr);
}

TEST_F(PopUp, ACoinPopUpCancelledReachesNothingOfTheRewardedFlow) {
    game.rewarded().ShowRewardCoinsNotification(50);
    Settle();
    int cancelled = 0;
    game.popUp()->onCancel.Add([&] { ++cancelled; });
    game.OneShots();
    game.Click("CancelButton");
    EXPECT_EQ(game.OneShots(), Strings{"ButtonClick"});
    EXPECT_FALSE(game.overlay()->activeSelf());
    EXPECT_TRUE(game.aim().enabled());
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(game.rewarded().rewardCoinsAmount, 0);
    EXPECT_FALSE(game.rewarded().isRewardCoins);
    EXPECT_EQ(game.ads().showing(), nullptr);
    EXPECT_EQ(game.popUp(), nullptr);
    EXPECT_TRUE(game.session->Aiming()) << "the tap that closed it fired nothing";
}

TEST_F(PopUp, APopUpWithNoAmountOnlyRunsItsConfirmHandlers) {
    // A pop-up copy with both amounts 0, made as an offer makes one.
    game.overlay()->SetActive(true);
    engine::GameObject* copy =
        game.world().Instantiate(*game.rewarded().noticationPrefab, game.overlay(), false);
    Notification* n = copy->GetComponent<Notification>();
    int confirmed = 0;
    n->onConfirm.Add([&] { ++confirmed; });
    Settle();
    game.OneShots();
    game.Click("ConfirmButton");
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(game.OneShots(), Strings{"ButtonClick"}) << "no click of the rewarded flow";
    EXPECT_FALSE(game.rewarded().isRewardCoins);
    EXPECT_FALSE(game.rewarded().isRewardBalls);
    EXPECT_EQ(game.ads().showing(), nullptr);
    EXPECT_EQ(game.popUp(), nullptr);
}

TEST_F(PopUp, EitherButtonTurnsAimingBackOnWhateverItWasBefore) {
    struct Case {
        bool aimBefore;
        const char* button;
    };
    const Case cases[] = {
        {true, "CancelButton"}, {false, "CancelButton"}, {true, "ConfirmButton"}, {false, "ConfirmButton"}};
    for (const Case& c : cases) {
        game.aim().SetEnabled(c.aimBefore);
        game.rewarded().ShowRewardBallsNotification(0);
        Settle();
        EXPECT_FALSE(game.aim().enabled());
        game.Click(c.button);
        EXPECT_TRUE(game.aim().enabled()) << c.button << " with aiming " << c.aimBefore << " before";
        EXPECT_EQ(game.popUp(), nullptr);
    }
}

TEST_F(PopUp, EveryOfferMakesItsOwnCopyAndTheNewestIsClicked) {
    game.rewarded().ShowRewardCoinsNotification(10);
    engine::Ref<engine::GameObject> older(&game.popUp()->gameObject());
    game.rewarded().ShowRewardCoinsNotification(20);
    Settle();
    ASSERT_EQ(game.popUp()->coinsAmount, 20);
    game.Click("CancelButton");
    // The older copy is not looked at: it stays, hidden with the overlay it hangs under.
    ASSERT_TRUE(older);
    EXPECT_FALSE(older->activeInHierarchy());
    EXPECT_EQ(game.popUp(), nullptr);
}

TEST_F(PopUp, TheTextSettersShowALabelOnlyWithText) {
    game.rewarded().ShowRewardCoinsNotification(5);
    Notification* n = game.popUp();
    ASSERT_NE(n->m_Text2, nullptr);
    n->SetText2("");
    EXPECT_FALSE(n->m_Text2->gameObject().activeSelf());
    EXPECT_EQ(n->m_Text2->text, "");
    n->SetText2("Again");
    EXPECT_TRUE(n->m_Text2->gameObject().activeSelf());
    EXPECT_EQ(n->m_Text2->text, "Again");
    n->SetText1("");
    EXPECT_FALSE(n->m_Text1->gameObject().activeSelf());
    // Captions change text but never their visibility.
    n->SetConfirmButtonText("");
    EXPECT_TRUE(n->m_ConfirmButtonText->gameObject().activeSelf());
    n->SetCancelButtonText("Later");
    EXPECT_EQ(n->m_CancelButtonText->text, "Later");
    // A pop-up without labels takes the calls and does nothing.
    Notification bare;
    bare.SetText1("x");
    bare.SetText2("");
    bare.SetConfirmButtonText("y");
    bare.SetCancelButtonText("z");
}

} // namespace
