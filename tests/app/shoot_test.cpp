// `shoot` fires every angle the bots use from wherever the launcher may stand, on every screen shape.
#include <gtest/gtest.h>

#include <string>

#include "app/autoplay.h"
#include "app/session.h"
#include "content/settings.h"
#include "shooting/player.h"

namespace Kelvaro::Tovrin::app {
namespace {

TEST(ShootTest, EveryBotAngleFiresFromEveryLandingPlace) {
    for (const engine::Screen screen : {engine::Screen{1080, 1920}, engine::Screen{1080, 2340},
                                        engine::Screen{1440, 3200}, engine::Screen{720, 1280}}) {
        // The launcher lands between -2.19 and 2.19 whatever the width of the view.
        for (const float x : {-2.19f, -1.f, 0.f, 2.f, 2.19f}) {
            for (const float degrees : {-kBotMaxAngle, -40.f, 0.f, 40.f, kBotMaxAngle}) {
                SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height) + " from x " +
                             std::to_string(x) + " at " + std::to_string(degrees));
                SessionOptions options;
                options.screen = screen;
                GameSession session(options);
                ASSERT_EQ(session.Click("PlayButton"), "");
                ASSERT_TRUE(session.Until([&session] { return session.Aiming(); }, 120));
                engine::GameObject& launcher = session.scene().player->gameObject();
                launcher.SetPosition({x, launcher.position().y, 0});
                EXPECT_EQ(session.Shoot(degrees), "");
                EXPECT_FALSE(session.Aiming()) << "the launcher fired";
            }
        }
    }
}

// The fastest balls, fired as flat as the widest aim allows from the launcher's landing limit, straight at
// the nearest side wall: they bounce off it, and the turn ends.
TEST(ShootTest, TheFastestFlatShotAtTheNearestWallComesBack) {
    for (const engine::Screen screen : {engine::Screen{1080, 1920}, engine::Screen{1080, 2340},
                                        engine::Screen{1440, 3200}, engine::Screen{100, 2000}}) {
        for (const float side : {-1.f, 1.f}) {
            SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height) + " side " +
                         std::to_string(side));
            SessionOptions options;
            options.screen = screen;
            ASSERT_EQ(ApplyAssignment(options.settings, "speed=25"), "");
            ASSERT_EQ(ApplyAssignment(options.settings, "offsetRotation=0"), "");
            GameSession session(options);
            ASSERT_EQ(session.Click("PlayButton"), "");
            auto ready = [&session] { return session.Aiming() || session.GameOverShown(); };
            ASSERT_TRUE(session.Until(ready, 120));
            Player& player = *session.scene().player;
            engine::GameObject& launcher = player.gameObject();
            launcher.SetPosition({side * player.landingHalfWidth, launcher.position().y, 0});
            ASSERT_EQ(session.Shoot(side * 89), "");
            ASSERT_FALSE(session.Aiming()) << "the launcher fired";
            EXPECT_TRUE(session.Until(ready, 120)) << "the turn did not end";
        }
    }
}

} // namespace
} // namespace Kelvaro::Tovrin::app
