// A script's click goes to the button it names, or is refused, in every frame: a screen that has just shown
// or is about to show has its buttons where the press will find them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/dump.h"
#include "app/session.h"
#include "core/utils.h"
#include "game/game_manager.h"
#include "platform/camera.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/ui_manager.h"

namespace Kelvaro::Tovrin::app {
namespace {

std::filesystem::path FreshFolder(const std::string& name) {
    auto dir =
        std::filesystem::temp_directory_path() / ("tovrin-click-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

bool Shown(const engine::RectTransform* screen) {
    return screen && screen->gameObject().activeInHierarchy();
}

// The shop's coin offer lies on a page the shop does not open on. In the shop's first frame the offer still
// stood where the shop was built, over a ball skin's buy button, and that button took the press.
TEST(ClickSettleTest, AClickInTheShopsFirstFrameGoesToItsButtonOrIsRefused) {
    for (int framesBefore : {0, 1, 2}) {
        SCOPED_TRACE("clicked " + std::to_string(framesBefore) + " frames after the shop opened");
        const auto folder = FreshFolder("shop");
        std::ofstream(folder / "save.txt") << "# tovrin store 1\nbool checkedOnceBestScore true\n"
                                              "bool checkedOnceCoins true\nint COINS 101\n";
        SessionOptions options;
        options.dataFolder = folder;
        {
            GameSession s(options);
            s.Frames(2);
            ASSERT_EQ(s.Click("ShopButton"), "");
            s.Frames(framesBefore);
            EXPECT_EQ(s.Click("watchRewardedAdButtonPlank"),
                      "the button watchRewardedAdButtonPlank is scrolled out of view");
            s.Frames(2);
            EXPECT_EQ(Utils::GetCoins(), 101) << "a buy button took the press";
            EXPECT_NE(DumpState(s).find("\"popup\":{\"shown\":false}"), std::string::npos);
            // On its page the offer takes the click.
            ASSERT_EQ(s.Click("ShopNextButton"), "");
            s.Frames(1);
            ASSERT_EQ(s.Click("ShopNextButton"), "");
            s.Seconds(1);
            EXPECT_EQ(s.Click("watchRewardedAdButtonPlank"), "");
            s.Frames(20);
            EXPECT_NE(DumpState(s).find("\"popup\":{\"shown\":true"), std::string::npos);
            EXPECT_EQ(Utils::GetCoins(), 101);
        }
        std::filesystem::remove_all(folder);
    }
}

// The game-over screen's way home changes the screen a frame after the release. A click in that frame found
// its button on the old screen, and its press landed on the title.
TEST(ClickSettleTest, AClickWaitsForAScreenChangeUnderWay) {
    GameSession s(SessionOptions{});
    s.Frame();
    ASSERT_EQ(s.Click("PlayButton"), "");
    for (int i = 0; i < 300 && !s.GameOverShown(); ++i) {
        ASSERT_TRUE(s.Until([&] { return s.Aiming() || s.GameOverShown(); }, 120));
        if (s.Aiming()) {
            ASSERT_EQ(s.Shoot(0), "");
        }
    }
    ASSERT_TRUE(s.GameOverShown());
    // A raw press and release, as a player's finger or a script's press and release make them.
    const engine::Button* home = s.scene().FindButton("GameOverMainMenuButton");
    const engine::Vector2 c = home->gameObject().GetComponent<engine::RectTransform>()->ScreenRect().center();
    const engine::Vector3 w = s.world().mainCamera()->ScreenToWorldPoint({c.x, c.y, 0});
    s.Press({w.x, w.y});
    s.Release({w.x, w.y});
    const UIManager& ui = *s.scene().uiManager;
    ASSERT_TRUE(Shown(ui.gameOver)) << "the change comes a frame later";
    EXPECT_EQ(s.Click("ReplayButton"), "the button ReplayButton is not shown");
    EXPECT_TRUE(Shown(ui.titlecard));
    EXPECT_FALSE(Shown(ui.hud));
    EXPECT_EQ(s.Click("PlayButton"), "");
    EXPECT_TRUE(Shown(ui.hud));
}

} // namespace
} // namespace Kelvaro::Tovrin::app
