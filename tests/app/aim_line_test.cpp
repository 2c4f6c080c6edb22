// The aim line in the real game: an aim cancelled over the HUD, or cut off by the pause, leaves no line on
// the field, and none on the title after the game is left.
#include <gtest/gtest.h>

#include "app/session.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "shooting/input_manager.h"
#include "shooting/player.h"

namespace Kelvaro::Tovrin::app {
namespace {

TEST(AimLineTest, ACancelledAimLeavesNoLineOnTheFieldOrOnTheTitle) {
    struct Case {
        const char* how;
        bool byPause; // false: released over the HUD's pause button; true: Escape while still aiming
    };
    for (const Case c : {Case{"released over the HUD", false}, Case{"cut off by the pause", true}}) {
        SCOPED_TRACE(c.how);
        GameSession session{SessionOptions{}};
        ASSERT_EQ(session.Click("PlayButton"), "");
        ASSERT_TRUE(session.Until([&] { return session.Aiming(); }, 10));
        const engine::LineRenderer& line = *session.scene().inputManager->lineRenderer;
        const engine::Vector3 launcher = session.scene().player->gameObject().position();
        session.Press({launcher.x, launcher.y + 1});
        session.Move({launcher.x + 0.5f, launcher.y + 2});
        session.Move({launcher.x + 0.6f, launcher.y + 2.5f});
        ASSERT_TRUE(line.enabled) << "the aim shows its line";
        if (c.byPause) {
            session.TapKey(engine::Key::Escape);
        } else {
            const engine::Rect pause = session.scene()
                                           .FindButton("PauseButton")
                                           ->gameObject()
                                           .GetComponent<engine::RectTransform>()
                                           ->ScreenRect();
            const engine::Vector3 over =
                session.scene().mainCamera->ScreenToWorldPoint({pause.center().x, pause.center().y, 0});
            session.Move({over.x, over.y});
            session.Release({over.x, over.y});
        }
        EXPECT_FALSE(line.enabled) << "no line is left on the field";
        EXPECT_TRUE(session.Aiming() || c.byPause) << "nothing was fired";
        if (!c.byPause) {
            ASSERT_EQ(session.Click("PauseButton"), "");
        }
        ASSERT_EQ(session.Click("PauseMainMenuButton"), "");
        session.Frames(30);
        EXPECT_FALSE(line.enabled) << "no line on the title";
    }
}

} // namespace
} // namespace Kelvaro::Tovrin::app
