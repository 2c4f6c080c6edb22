// `shoot` fires every angle the bots use from wherever the launcher may stand, on every screen shape.
#include <gtest/gtest.h>

#include <string>

#include "app/autoplay.h"
#include "app/session.h"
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

} // namespace
} // namespace Kelvaro::Tovrin::app
