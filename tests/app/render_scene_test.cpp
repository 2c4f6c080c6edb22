// The real scene drawn off screen: what a player sees where it matters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/session.h"
#include "content/scene.h"
#include "content/title_info.h"
#include "core/constants.h"
#include "core/layout_constants.h"
#include "core/utils.h"
#include "game/cell.h"
#include "game/game_manager.h"
#include "game/saved_game.h"
#include "platform/audio.h"
#include "platform/backends/sdl_app.h"
#include "platform/camera.h"
#include "platform/collider.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/ui_manager.h"
#include "shooting/player.h"
#include "shop/hero.h"

namespace Kelvaro::Tovrin::app {
namespace {

class RenderSceneTest : public ::testing::Test {
protected:
    // Runs one frame drawn by the off-screen renderer (the others are not drawn, to keep the test quick).
    void Draw() {
        session.world().SetFrameRenderer(&renderer);
        session.Frame();
        session.world().SetFrameRenderer(nullptr);
    }

    engine::Color At(engine::Vector2 screen) const {
        return renderer.PixelAt(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
    engine::Vector2 ScreenOf(engine::Vector3 world) const {
        return engine::Vector2(session.scene().mainCamera->WorldToScreenPoint(world));
    }
    // The first square brick standing in the grid.
    Cell* SquareBrick() {
        for (engine::GameObject* o : session.scene().gameManager->cells)
            if (auto* shape = o->GetComponent<CellShape>(); shape && shape->type == CellType::Square)
                return o->GetComponent<Cell>();
        return nullptr;
    }

    GameSession session{SessionOptions{}};
    engine::OffscreenRenderer renderer;
};

TEST_F(RenderSceneTest, ThePlayButtonIsDrawnWhereItsRectangleIs) {
    session.Frame();
    Draw();
    ASSERT_TRUE(renderer.hasFrame());
    EXPECT_EQ(renderer.width(), 1080);
    EXPECT_EQ(renderer.height(), 1920);
    const engine::Rect play = session.scene()
                                  .FindButton("PlayButton")
                                  ->gameObject()
                                  .GetComponent<engine::RectTransform>()
                                  ->ScreenRect();
    // The play button is a green disc; beside it there is only the dark night of the field.
    const engine::Color inside = At({play.center().x, play.center().y - play.height * 0.3f});
    EXPECT_GT(inside.g, 0.5f);
    EXPECT_GT(inside.g, inside.r + 0.2f);
    const engine::Color beside = At({play.xMin() - 30, play.center().y});
    EXPECT_LT(beside.r + beside.g + beside.b, 0.4f);
}

TEST_F(RenderSceneTest, ABricksColourFollowsItsCountAndItsLabelIsDrawnOnlyWhileShown) {
    ASSERT_EQ(session.Click("PlayButton"), "");
    ASSERT_TRUE(session.Until([&] { return session.Aiming(); }, 10));
    // Play turns until a square brick stands in the grid.
    for (int turn = 0; turn < 10 && !SquareBrick(); ++turn) {
        ASSERT_EQ(session.Shoot(0), "");
        ASSERT_TRUE(session.Until([&] { return session.Aiming(); }, 60));
    }
    session.Frames(30); // the counts show 0.4 s after a brick appears
    Cell* brick = SquareBrick();
    ASSERT_NE(brick, nullptr) << "ten turns bring a square brick";
    const float s = session.scene().gameManager->stepX;
    const engine::Vector3 centre = brick->gameObject().position();
    // A corner of the shape, away from the bird (top) and the count (bottom centre).
    const engine::Vector2 corner = ScreenOf(centre + engine::Vector3(-0.3f * s, 0.3f * s, 0));

    brick->_count = 1;
    brick->SetCount(1);
    brick->SetColors(session.scene().gameManager->cellColors, 10);
    Draw();
    const engine::Color low = At(corner);
    brick->_count = 40;
    brick->SetCount(40);
    brick->SetColors(session.scene().gameManager->cellColors, 10);
    Draw();
    const engine::Color high = At(corner);
    // Few hits are sunny yellow, many are berry: blue rises from below the green to above it.
    EXPECT_GT(low.r, 0.7f);
    EXPECT_GT(low.g, low.b + 0.2f);
    EXPECT_GT(high.b, high.g);
    EXPECT_LT(high.g, low.g - 0.2f);

    // The count label "40" draws its ink (white, on berry) in its bounds; hidden, it draws none.
    ASSERT_NE(brick->number, nullptr);
    EXPECT_EQ(brick->number->text, "40");
    const engine::Rect label = brick->number->Bounds();
    auto inkPixels = [&] {
        int n = 0;
        const engine::Vector2 lo = ScreenOf({label.xMin(), label.yMin(), 0});
        const engine::Vector2 hi = ScreenOf({label.xMax(), label.yMax(), 0});
        for (int y = static_cast<int>(lo.y); y <= static_cast<int>(hi.y); ++y)
            for (int x = static_cast<int>(lo.x); x <= static_cast<int>(hi.x); ++x) {
                engine::Color c = renderer.PixelAt(x, y);
                n += c.r > 0.85f && c.g > 0.85f && c.b > 0.85f;
            }
        return n;
    };
    const int shown = inkPixels();
    EXPECT_GT(shown, 30);
    brick->number->gameObject().SetActive(false);
    Draw();
    EXPECT_LT(inkPixels(), shown / 4) << "a hidden label is not drawn";
}

// The sound and music buttons draw the state the player is in: their coloured face while on, a grey one
// with a cross or a slash while off, from the first frame drawn; an ad, which silences the game on its own,
// leaves the look alone.
TEST_F(RenderSceneTest, TheMuteButtonsShowWhetherSoundAndMusicAreOn) {
    struct Case {
        const char* button;
        bool on;
    };
    // A point of the button's face left of its icon.
    auto face = [&](const char* name) {
        const engine::Rect r = session.scene()
                                   .FindButton(name)
                                   ->gameObject()
                                   .GetComponent<engine::RectTransform>()
                                   ->ScreenRect();
        return At({r.center().x - r.width * 0.3f, r.center().y});
    };
    auto looksOn = [](engine::Color c) { return c.b > c.r + 0.3f; };                 // blue or purple
    auto looksOff = [](engine::Color c) { return c.b < c.r + 0.25f && c.b > 0.4f; }; // slate grey
    Draw();                                                                          // the very first frame
    for (const char* name : {"MuteButton", "MuteMusicButton"}) {
        const engine::Color c = face(name);
        EXPECT_TRUE(looksOn(c)) << name << " first frame " << c.r << "," << c.g << "," << c.b;
    }
    const Case steps[][2] = {
        {{"MuteButton", false}, {"MuteMusicButton", true}},
        {{"MuteMusicButton", false}, {"MuteButton", false}},
        {{"MuteButton", true}, {"MuteMusicButton", false}},
        {{"MuteMusicButton", true}, {"MuteButton", true}},
    };
    for (const auto& step : steps) {
        ASSERT_EQ(session.Click(step[0].button), "");
        Draw();
        for (const Case& c : step) {
            const engine::Color seen = face(c.button);
            EXPECT_TRUE(c.on ? looksOn(seen) : looksOff(seen))
                << "after a click on " << step[0].button << ": " << c.button << " " << seen.r << "," << seen.g
                << "," << seen.b;
        }
    }
    // Silenced from outside (an ad sets the listener volume), the sound button still shows the player's
    // choice.
    session.world().audio().SetListenerVolume(0);
    Draw();
    EXPECT_TRUE(looksOn(face("MuteButton")));
}

} // namespace
} // namespace Kelvaro::Tovrin::app

namespace Kelvaro::Tovrin::app {
namespace {

// The launcher's ball count stays whole on the screen beside either wall, however many digits it has; the
// title after a game shows no count and the launcher back in the middle.
TEST(BallCountTest, StaysOnTheScreenAndLeavesWithTheGame) {
    SessionOptions o;
    o.screen = {1440, 3200};
    GameSession session(o);
    session.Frame();
    ASSERT_EQ(session.Click("PlayButton"), "");
    ASSERT_TRUE(session.Until([&] { return session.Aiming(); }, 10));
    Player& player = *session.scene().player;
    engine::TextMesh& count = *player.nRemainingBalls;
    const engine::Rect view = session.scene().mainCamera->ViewRect();
    for (float side : {-1.f, 1.f})
        for (int balls : {1, 16, 1000}) {
            const engine::Vector3 at = count.gameObject().position();
            count.gameObject().SetPosition({side * FieldLayout::kLandingClamp, at.y, at.z});
            player.SetNRemainingBalls(balls);
            const engine::Rect r = count.Bounds();
            EXPECT_GE(r.xMin(), view.xMin()) << side << " " << balls;
            EXPECT_LE(r.xMax(), view.xMax()) << side << " " << balls;
        }
    ASSERT_EQ(session.Click("PauseButton"), "");
    ASSERT_EQ(session.Click("PauseMainMenuButton"), "");
    session.Frames(2);
    EXPECT_FALSE(count.gameObject().activeInHierarchy());
    EXPECT_EQ(player.gameObject().position().x, 0.f);
}

} // namespace
} // namespace Kelvaro::Tovrin::app

namespace Kelvaro::Tovrin::app {
namespace {

// The title says the best score and the turn the continue button goes on from, and its birds move.
TEST(TitleInfoTest, TheTitleShowsTheBestScoreTheSavedTurnAndLife) {
    GameSession session{SessionOptions{}};
    session.Frame();
    auto* info = session.scene().uiManager->titlecard->gameObject().GetComponent<content::TitleInfo>();
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->best, nullptr);
    ASSERT_NE(info->continueTurn, nullptr);
    auto text = [&](const char* name) {
        return std::string(name) == "ContinueTurn" ? info->continueTurn->text : info->best->text;
    };
    EXPECT_EQ(text("TitleBestScore"), "BEST 0");
    EXPECT_EQ(text("ContinueTurn"), "");
    Utils::SetBestScore(42);
    SavedGame saved;
    saved.turn = 7;
    session.scene().gameManager->continueGame = saved;
    session.Frame();
    EXPECT_EQ(text("TitleBestScore"), "BEST 42");
    EXPECT_EQ(text("ContinueTurn"), "TURN 7");
    // The labels are written only when what they say changed, and then at once: a store written behind
    // the game's back, another saved turn, no saved game, and the title shown again.
    session.Frames(3);
    EXPECT_EQ(text("TitleBestScore"), "BEST 42");
    Utils::save().Save(Utils::BEST_SCORE, 57);
    saved.turn = 8;
    session.scene().gameManager->continueGame = saved;
    session.Frame();
    EXPECT_EQ(text("TitleBestScore"), "BEST 57");
    EXPECT_EQ(text("ContinueTurn"), "TURN 8");
    session.scene().gameManager->continueGame.reset();
    session.Frame();
    EXPECT_EQ(text("ContinueTurn"), "");
    info->best->text = "stale";
    info->gameObject().SetActive(false);
    info->gameObject().SetActive(true);
    EXPECT_EQ(text("TitleBestScore"), "BEST 57") << "written afresh when the title shows again";

    ASSERT_FALSE(info->birds.empty());
    auto* bird = info->birds[0]->gameObject().GetComponent<engine::RectTransform>();
    const float y0 = bird->anchoredPosition.y;
    session.Frames(30);
    EXPECT_NE(bird->anchoredPosition.y, y0) << "the bird bobs";
}

} // namespace
} // namespace Kelvaro::Tovrin::app

namespace Kelvaro::Tovrin::app {
namespace {

// The lowest row (from the bottom of the screen) with anything drawn in the columns [x0, x1]; -1 for none.
int LowestDrawnRow(const engine::OffscreenRenderer& r, int x0, int x1, engine::Color background) {
    for (int y = 0; y < r.height(); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, r.width() - 1); ++x) {
            const engine::Color c = r.PixelAt(x, y);
            if (std::fabs(c.r - background.r) + std::fabs(c.g - background.g) +
                    std::fabs(c.b - background.b) >
                0.1f)
                return y;
        }
    return -1;
}

// Every hero on every screen shape, standing at its start spot, in the middle of a walk towards the
// launcher and at rest again: its feet are on the floor line, neither under it (behind the bottom panel) nor
// floating above it. The hero is drawn alone (its layer only, no screens) to find its lowest pixel.
TEST(HeroRenderTest, EveryHerosFeetStandOnTheFloorLineOnEveryScreen) {
    const engine::Screen screens[] = {{1080, 1920}, {1080, 2340}, {1440, 3200}, {720, 1280}, {1080, 1800}};
    for (const engine::Screen& screen : screens)
        for (int hero = 0; hero < 3; ++hero) {
            SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height) + ", hero " +
                         std::to_string(hero));
            SessionOptions options;
            options.screen = screen;
            GameSession session(options);
            session.world().saveStore().Save("equippedHeroIndex", hero);
            ASSERT_EQ(session.Click("PlayButton"), "");
            ASSERT_TRUE(session.Until([&] { return session.Aiming(); }, 10));
            const Scene& scene = session.scene();
            engine::Camera& camera = *scene.mainCamera;
            const float pixelsPerUnit = static_cast<float>(screen.height) / (2 * camera.orthographicSize);
            engine::OffscreenRenderer renderer;
            auto feetAboveTheLine = [&] {
                // Only the hero's layer, and no screen over it.
                std::vector<engine::GameObject*> hidden;
                for (const auto& o : session.world().objects())
                    if (o->activeInHierarchy() && o->GetComponent<engine::Canvas>()) {
                        o->SetActive(false);
                        hidden.push_back(o.get());
                    }
                const std::uint32_t mask = camera.cullingMask;
                camera.cullingMask = LayerMask(Layers::Hero);
                session.world().Draw(renderer);
                camera.cullingMask = mask;
                for (engine::GameObject* o : hidden)
                    o->SetActive(true);
                const float x = camera.WorldToScreenPoint(scene.hero->gameObject().position()).x;
                const int half = static_cast<int>(0.7f * pixelsPerUnit);
                const int feet = LowestDrawnRow(renderer, static_cast<int>(x) - half,
                                                static_cast<int>(x) + half, camera.backgroundColor);
                const float line = camera.WorldToScreenPoint(scene.gameManager->bottomLimit).y;
                return static_cast<float>(feet) - line;
            };
            // The walk cycle lifts a foot by up to 5 % of the look's 1.1 units.
            const float most = 0.06f * 1.1f * pixelsPerUnit;
            auto expectOnTheLine = [&](const char* when) {
                const float above = feetAboveTheLine();
                EXPECT_GE(above, -1.5f)
                    << when << ": the feet are under the floor line by " << -above << " px";
                EXPECT_LE(above, most) << when << ": the feet float " << above << " px above the floor line";
            };
            expectOnTheLine("at the start");
            // Sent after a launcher far to the side, as the first ball back sends it.
            const engine::Vector3 launcher = scene.player->gameObject().position();
            scene.hero->playerTransform = {2, launcher.y, launcher.z};
            scene.hero->Walk();
            const float startX = scene.hero->gameObject().position().x;
            ASSERT_TRUE(session.Until(
                [&] { return std::fabs(scene.hero->gameObject().position().x - startX) > 0.5f; }, 5));
            expectOnTheLine("walking");
            session.Frames(60);
            expectOnTheLine("at rest by the launcher");
        }
}

} // namespace
} // namespace Kelvaro::Tovrin::app

namespace Kelvaro::Tovrin::app {
namespace {

// The brick a ball bounces off is the brick the player sees: the art's edges stand on the collider's, within
// a pixel, on a common and a dense screen.
TEST(BrickArtTest, TheArtOfASquareBrickCoversExactlyItsCollider) {
    for (const engine::Screen screen : {engine::Screen{1080, 1920}, engine::Screen{1440, 3200}}) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        SessionOptions options;
        options.screen = screen;
        GameSession session(options);
        ASSERT_EQ(session.Click("PlayButton"), "");
        ASSERT_TRUE(session.Until([&] { return session.Aiming(); }, 10));
        auto square = [&]() -> engine::GameObject* {
            for (engine::GameObject* o : session.scene().gameManager->cells)
                if (auto* shape = o->GetComponent<CellShape>(); shape && shape->type == CellType::Square)
                    return o;
            return nullptr;
        };
        for (int turn = 0; turn < 10 && !square(); ++turn) {
            ASSERT_EQ(session.Shoot(0), "");
            ASSERT_TRUE(session.Until([&] { return session.Aiming(); }, 60));
        }
        session.Frames(40); // the slide has ended
        engine::GameObject* brick = square();
        ASSERT_NE(brick, nullptr);
        engine::OffscreenRenderer renderer;
        session.world().SetFrameRenderer(&renderer);
        session.Frame();
        session.world().SetFrameRenderer(nullptr);

        const engine::Camera& camera = *session.scene().mainCamera;
        const auto* box = brick->GetComponent<engine::BoxCollider2D>();
        const float half = box->size->x * 0.5f * brick->lossyScale().x;
        const engine::Vector3 c = brick->position();
        const engine::Vector3 centre = camera.WorldToScreenPoint(c);
        const float left = camera.WorldToScreenPoint(c - engine::Vector3{half, 0, 0}).x;
        const float bottom = camera.WorldToScreenPoint(c - engine::Vector3{0, half, 0}).y;
        const engine::Color night = renderer.PixelAt(static_cast<int>(left) - 6, static_cast<int>(centre.y));
        auto differs = [&](int x, int y) {
            const engine::Color p = renderer.PixelAt(x, y);
            return std::fabs(p.r - night.r) + std::fabs(p.g - night.g) + std::fabs(p.b - night.b) > 0.15f;
        };
        // Along the middle row from the left, and up the column a little right of the middle from below
        // (away from the count), the first pixel of art.
        int artLeft = static_cast<int>(left) - 6;
        while (artLeft < static_cast<int>(centre.x) && !differs(artLeft, static_cast<int>(centre.y)))
            ++artLeft;
        const int column = static_cast<int>(centre.x + 0.35f * (centre.x - left));
        int artBottom = static_cast<int>(bottom) - 6;
        while (artBottom < static_cast<int>(centre.y) && !differs(column, artBottom))
            ++artBottom;
        EXPECT_NEAR(static_cast<float>(artLeft), left, 1.5f);
        EXPECT_NEAR(static_cast<float>(artBottom), bottom, 1.5f);
    }
}

} // namespace
} // namespace Kelvaro::Tovrin::app
