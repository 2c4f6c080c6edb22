// How the real game's moving things are drawn, frame by frame: balls glide evenly between the fixed steps,
// and so does the hero.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/session.h"
#include "game/game_manager.h"
#include "platform/camera.h"
#include "platform/world.h"
#include "shooting/ball.h"
#include "shooting/player.h"
#include "shop/hero.h"
#include "watch.h"

namespace Kelvaro::Tovrin::app {
namespace {

// Keeps what the player would see of the first ball and of the hero in every drawn frame: their places on
// the screen while the frame is drawn, and the ball's direction of flight.
struct DrawnFrames : engine::IFrameRenderer {
    const Scene* scene = nullptr;
    struct Frame {
        bool ballShown = false;
        engine::Vector2 ball;    // screen pixels
        engine::Vector3 heading; // the ball's direction of flight
        engine::Vector2 hero;    // screen pixels
    };
    std::vector<Frame> frames;
    void DrawFrame(engine::World&) override {
        const Ball* first = scene->player->balls.empty() ? nullptr : scene->player->balls.front();
        Frame f;
        f.ballShown = first && first->gameObject().activeInHierarchy() && first->canCollide;
        if (first) {
            f.ball = engine::Vector2(scene->mainCamera->WorldToScreenPoint(first->gameObject().position()));
            f.heading = first->Direction;
        }
        f.hero = engine::Vector2(scene->mainCamera->WorldToScreenPoint(scene->hero->gameObject().position()));
        frames.push_back(f);
    }
};

struct MotionCase {
    engine::Screen screen;
    float frameSeconds;
};

TEST(MotionTest, ABallInFlightMovesTheSameDistanceEveryFrame) {
    const MotionCase cases[] = {{{1080, 1920}, 1.f / 60},
                                {{1080, 2340}, 1.f / 60},
                                {{1440, 3200}, 1.f / 60},
                                {{1080, 1920}, 1.f / 144}};
    for (const MotionCase& c : cases) {
        SCOPED_TRACE(ScreenName(c.screen) + " at " + std::to_string(1 / c.frameSeconds) + " frames a second");
        SessionOptions options;
        options.screen = c.screen;
        options.frameSeconds = c.frameSeconds;
        GameSession session(options);
        DrawnFrames drawn;
        drawn.scene = &session.scene();
        ASSERT_EQ(session.Click("PlayButton"), "");
        ASSERT_TRUE(session.Until([&] { return session.Aiming(); }, 10));
        session.world().SetFrameRenderer(&drawn);
        ASSERT_EQ(session.Shoot(-12), "");
        ASSERT_TRUE(session.Until([&] { return session.Aiming(); }, 60));
        session.world().SetFrameRenderer(nullptr);

        // Every stretch of straight flight: the frames between which the ball kept its heading, away from a
        // bounce (whose frames cut a corner: the drawing runs a step behind the state) and from its launch
        // and landing. A frame is measured when the ball has flown straight for three fixed steps before it.
        const engine::Camera& camera = *session.scene().mainCamera;
        const float pixelsPerUnit = static_cast<float>(c.screen.height) / (2 * camera.orthographicSize);
        const float expected = session.scene().player->Speed * c.frameSeconds * pixelsPerUnit;
        const auto window = static_cast<std::size_t>(std::ceil(0.06f / c.frameSeconds)) + 1;
        int measured = 0;
        float worst = 0;
        const auto& f = drawn.frames;
        for (std::size_t i = window; i < f.size(); ++i) {
            bool straight = true;
            for (std::size_t k = i - window; k <= i; ++k)
                straight = straight && f[k].ballShown && f[k].heading == f[i].heading;
            if (!straight)
                continue;
            worst = std::max(worst, std::fabs((f[i].ball - f[i - 1].ball).Magnitude() - expected));
            ++measured;
        }
        EXPECT_GT(measured, 20) << "the ball was seen flying straight for a while";
        EXPECT_LE(worst, 1.f) << "every frame moves " << expected << " px, within a pixel";
    }
}

TEST(MotionTest, TheHeroWalksTheSameDistanceEveryFrame) {
    GameSession session{SessionOptions{}};
    DrawnFrames drawn;
    drawn.scene = &session.scene();
    ASSERT_EQ(session.Click("PlayButton"), "");
    ASSERT_TRUE(session.Until([&] { return session.Aiming(); }, 10));
    // Sent after a launcher far to the side, as the first ball back sends it.
    const engine::Vector3 launcher = session.scene().player->gameObject().position();
    session.scene().hero->playerTransform = {2, launcher.y, launcher.z};
    session.world().SetFrameRenderer(&drawn);
    session.scene().hero->Walk();
    session.Frames(90);
    session.world().SetFrameRenderer(nullptr);

    // The walk goes towards the launcher's height too, but the hero is drawn with its feet on the floor
    // line: what is seen is the walk along the line, the same stretch every frame.
    int walking = 0;
    float worst = 0;
    const auto& f = drawn.frames;
    for (std::size_t i = 2; i < f.size(); ++i) {
        const float before = (f[i - 1].hero - f[i - 2].hero).Magnitude();
        const float now = (f[i].hero - f[i - 1].hero).Magnitude();
        if (before < 0.5f || now < 0.5f)
            continue; // standing, or the first or last frame of the walk
        worst = std::max(worst, std::fabs(now - before));
        ++walking;
    }
    EXPECT_GT(walking, 10) << "the hero walked";
    EXPECT_LE(worst, 1.f) << "every frame of the walk moves as far as the one before, within a pixel";
}

} // namespace
} // namespace Kelvaro::Tovrin::app
