// The first-run hint on the real game: shown in a new player's first game until the first shot, never again.
#include <gtest/gtest.h>

#include "app/session.h"
#include "content/first_shot_hint.h"
#include "core/utils.h"
#include "platform/camera.h"
#include "platform/object.h"
#include "platform/store.h"
#include "platform/world.h"

namespace Kelvaro::Tovrin::content {
namespace {

using app::GameSession;
using app::SessionOptions;

bool HintShown(GameSession& s) {
    return s.world().Find("FirstShotHintText") != nullptr;
}

bool HandShown(GameSession& s) {
    return s.world().Find("FirstShotHintHand") != nullptr;
}

TEST(FirstShotHintTest, ShowsUntilTheFirstShotAndNeverAgain) {
    GameSession s{SessionOptions{}};
    s.Frame();
    EXPECT_FALSE(HintShown(s)) << "not on the title";
    ASSERT_EQ(s.Click("PlayButton"), "");
    EXPECT_FALSE(HintShown(s)) << "not while the first row slides in";
    ASSERT_TRUE(s.Until([&] { return s.Aiming(); }, 10));
    s.Frame();
    EXPECT_TRUE(HintShown(s));
    s.Frames(30);
    EXPECT_TRUE(HintShown(s)) << "it waits for the player";
    EXPECT_TRUE(HandShown(s));
    // The finger down is an aim under way: the hand steps aside from the aim line, the words stay.
    const engine::Rect view = s.world().mainCamera()->ViewRect();
    const engine::Vector2 middle{view.x + view.width / 2, view.y + view.height / 2};
    s.Press(middle);
    s.Move({middle.x, middle.y - 1});
    EXPECT_TRUE(HintShown(s));
    EXPECT_FALSE(HandShown(s)) << "the hand hides while the finger is down";
    s.Move({middle.x, middle.y - 1});
    EXPECT_FALSE(HandShown(s));
    ASSERT_EQ(s.Shoot(10), "");
    s.Frame();
    EXPECT_FALSE(HintShown(s));
    EXPECT_EQ(s.world().prefs().GetInt(FirstShotHint::kShotKey, 0), 1);
    ASSERT_TRUE(s.Until([&] { return s.Aiming(); }, 60));
    s.Frame();
    EXPECT_FALSE(HintShown(s)) << "the next turn has no hint";
}

TEST(FirstShotHintTest, APlayerWithABestScoreIsNotNewToTheGame) {
    GameSession s{SessionOptions{}};
    s.Frame();
    Utils::SetBestScore(5);
    ASSERT_EQ(s.Click("PlayButton"), "");
    ASSERT_TRUE(s.Until([&] { return s.Aiming(); }, 10));
    s.Frame();
    EXPECT_FALSE(HintShown(s));
}

} // namespace
} // namespace Kelvaro::Tovrin::content
