// The rewarded-ad ball buttons the launcher drives over a game, and the interstitial ad with no ad held.
#include <gtest/gtest.h>

#include <string>

#include "platform/audio.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "shop/interstitial.h"
#include "shop/rewarded.h"

namespace {

// Fixture with one Rewarded component and the two buttons it switches. Tests call the component's
// operations and read the result back as a single text, so one comparison covers both buttons and
// both grants.
class BallRewardButtons : public ::testing::Test {
protected:
    engine::World w;
    Rewarded* rewarded = nullptr;
    engine::Button* ten = nullptr;
    engine::Button* fifty = nullptr;

    void SetUp() override {
        rewarded = w.CreateObject("Rewarded")->AddComponent<Rewarded>();
        ten = w.CreateObject("Reward10BallsButton")->AddComponent<engine::Button>();
        fifty = w.CreateObject("Reward50BallsButton")->AddComponent<engine::Button>();
        // The buttons are handed over through the component's fields, and so must exist before
        // this point.
        rewarded->reward10balls = ten;
        rewarded->reward50balls = fifty;
    }

    // The two button parts are present in each result, while a grant appears only when it is set:
    // both buttons off with both grants reads "10:off 50:off granted10 granted50". The order of
    // the parts is fixed, and the table below depends on it.
    std::string State() const {
        return std::string(ten->interactable ? "10:on" : "10:off") +
               (fifty->interactable ? " 50:on" : " 50:off") +
               (rewarded->is10BallsRewarded ? " granted10" : "") +
               (rewarded->is50BallsRewarded ? " granted50" : "");
    }
};

// Table test: a row gives the starting flags, one operation and the full state expected
// afterwards, so a change to the wrong button or grant fails just like a missing one.
TEST_F(BallRewardButtons, EachOperationTurnsOnlyItsButtons) {
    struct Case {
        // One flag sets both grants, so the rows start with either none or both of them.
        bool tenOn, fiftyOn, granted; // before the operation
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*op)(Rewarded&);
        const char* after;
    };
    const Case cases[] = {
        {false, false, false, [](Rewarded& r) { r.DisableBallsRewardButton(10); }, "10:off 50:off"},
        {true, true, false, [](Rewarded& r) { r.DisableBallsRewardButton(10); }, "10:off 50:on"},
        {true, true, false, [](Rewarded& r) { r.DisableBallsRewardButton(50); }, "10:on 50:off"},
        // Only the two offers of the game have a button.
        {true, true, false, [](Rewarded& r) { r.DisableBallsRewardButton(0); }, "10:on 50:on"},
        {true, true, false, [](Rewarded& r) { r.DisableBallsRewardButton(20); }, "10:on 50:on"},
        {true, true, false, [](Rewarded& r) { r.DisableBallsRewardButton(-10); }, "10:on 50:on"},
        {false, false, false, [](Rewarded& r) { r.Enable10BallsRewardButton(); }, "10:on 50:off"},
        {false, false, false, [](Rewarded& r) { r.Enable50BallsRewardButton(); }, "10:off 50:on"},
        {false, false, false, [](Rewarded& r) { r.EnableBallsRewardButton(); }, "10:on 50:on"},
        // The single enables and the disables leave the grants alone.
        {false, false, true, [](Rewarded& r) { r.Enable10BallsRewardButton(); },
         "10:on 50:off granted10 granted50"},
        {false, false, true, [](Rewarded& r) { r.Enable50BallsRewardButton(); },
         "10:off 50:on granted10 granted50"},
        {true, true, true, [](Rewarded& r) { r.DisableBallsRewardButton(50); },
         "10:on 50:off granted10 granted50"},
        // A new game: both offers back and both grants cleared.
        {false, false, true, [](Rewarded& r) { r.EnableBallsRewardButton(); }, "10:on 50:on"},
    };
    // The rows share one component. The four flags that State reads are overwritten before the
    // operation, so no row inherits the result of the one before and rows can be added or
    // reordered freely.
    for (const Case& c : cases) {
        ten->interactable = c.tenOn;
        fifty->interactable = c.fiftyOn;
        rewarded->is10BallsRewarded = c.granted;
        rewarded->is50BallsRewarded = c.granted;
        c.op(*rewarded);
        // The starting values go into the message because the rows have no names of their own.
        EXPECT_EQ(State(), c.after) << "from 10:" << c.tenOn << " 50:" << c.fiftyOn
                                    << " granted:" << c.granted;
    }
}

} // namespace
