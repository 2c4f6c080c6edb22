// The signs of play on the real game: the speed on the speed-up button, "NEW BEST" at a game over that beat
// the best score, and the red floor line of a game the next slide would end.
#include <gtest/gtest.h>

#include "app/session.h"
#include "content/play_signals.h"
#include "core/utils.h"
#include "game/cell.h"
#include "game/game_manager.h"
#include "game/pick_up.h"
#include "platform/camera.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/ui_manager.h"

namespace Kelvaro::Tovrin::content {
namespace {

using app::GameSession;
using app::SessionOptions;

TEST(PlaySignalsTest, TheSpeedUpButtonSaysHowFastTheVolleyRuns) {
    SessionOptions o;
    o.seed = 7;
    GameSession session(o);
    session.Frame();
    ASSERT_EQ(session.Click("PlayButton"), "");
    ASSERT_TRUE(session.Until([&] { return session.Aiming(); }, 10));
    ASSERT_EQ(session.Shoot(-79), ""); // a long flat volley
    session.Seconds(5.3);
    auto* label = session.scene().uiManager->fastForwardButton->GetComponent<SpeedLabel>()->label;
    EXPECT_EQ(label->text, "");
    for (const char* expected : {"x2", "x4", "x4"}) {
        ASSERT_EQ(session.Click("FastForwardButton"), "");
        EXPECT_EQ(label->text, expected);
    }
}

TEST(PlaySignalsTest, NewBestShowsOnlyWhenTheGameBeatTheBestScore) {
    GameSession session{SessionOptions{}};
    session.Frame();
    GameManager& gm = *session.scene().gameManager;
    engine::GameObject* badge = session.scene().uiManager->gameOver->gameObject().FindChild("NewBest");
    ASSERT_NE(badge, nullptr);
    struct Step {
        int turn;
        bool newBest;
        int storedWhilePlaying; // a best score written into the store during the game (-1: none)
    };
    // Best 0: turn 3 beats it; then 3 does not beat 3, 2 does not, 4 does; a best of 9 written behind the
    // game's back while it plays is the one to beat (8 does not, 10 does).
    const Step steps[] = {{3, true, -1}, {3, false, -1}, {2, false, -1},
                          {4, true, -1}, {8, false, 9},  {10, true, -1}};
    bool first = true;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.turn);
        ASSERT_EQ(session.Click(first ? "PlayButton" : "ReplayButton"), "");
        first = false;
        session.Frames(5);
        if (step.storedWhilePlaying >= 0) {
            Utils::save().Save(Utils::BEST_SCORE, step.storedWhilePlaying);
            session.Frames(2);
        }
        gm.nTurn = step.turn;
        gm.GameOver();
        session.Frames(2);
        ASSERT_TRUE(session.GameOverShown());
        EXPECT_EQ(badge->activeInHierarchy(), step.newBest);
    }
}

TEST(PlaySignalsTest, TheFloorLineTurnsRedExactlyWhenTheNextSlideWouldEndTheGame) {
    GameSession session{SessionOptions{}};
    session.Frame();
    GameManager& gm = *session.scene().gameManager;
    auto* line = session.world().Find("DangerLine")->GetComponent<engine::SpriteRenderer>();
    ASSERT_EQ(session.Click("PlayButton"), "");
    int warned = 0, turns = 0;
    while (turns < 200) {
        ASSERT_TRUE(session.Until([&] { return session.Aiming() || session.GameOverShown(); }, 120));
        if (session.GameOverShown())
            break;
        session.Frame();
        EXPECT_EQ(line->enabled, gm.CheckLoose()) << "turn " << gm.nTurn;
        if (line->enabled && warned == 0) {
            // The brick lifted three rows and put back within the turn: the line follows at once.
            engine::GameObject* lowest = gm.LowestBrick();
            ASSERT_NE(lowest, nullptr);
            const engine::Vector3 at = lowest->position();
            lowest->SetPosition({at.x, at.y + 3 * gm.stepX, at.z});
            session.Frame();
            EXPECT_FALSE(line->enabled) << "lifted out of danger";
            EXPECT_EQ(line->enabled, gm.CheckLoose());
            lowest->SetPosition(at);
            session.Frame();
            EXPECT_TRUE(line->enabled) << "back in danger";
        }
        warned += line->enabled ? 1 : 0;
        ASSERT_EQ(session.Shoot(5), "");
        ++turns;
    }
    ASSERT_TRUE(session.GameOverShown());
    EXPECT_GE(warned, 1) << "the last turn before the loss was warned";
    session.Frame();
    EXPECT_FALSE(line->enabled) << "no warning on the game-over screen";
}

} // namespace
} // namespace Kelvaro::Tovrin::content

namespace Kelvaro::Tovrin::content {
namespace {

// A brick breaks in a burst of its own colour; a pick-up taken shows "+1" where it was, for a moment.
TEST(PlaySignalsTest, BurstsInTheBricksColourAndPlusOneWhereAPickUpIsTaken) {
    GameSession session{SessionOptions{}};
    session.Frame();
    ASSERT_EQ(session.Click("PlayButton"), "");
    ASSERT_TRUE(session.Until([&] { return session.Aiming(); }, 10));
    GameManager& gm = *session.scene().gameManager;
    Cell* brick = nullptr;
    AddBall* pickUp = nullptr;
    for (engine::GameObject* o : gm.cells) {
        if (!brick)
            brick = o->GetComponent<Cell>();
        if (!pickUp)
            pickUp = o->GetComponent<AddBall>();
    }
    ASSERT_NE(brick, nullptr);
    ASSERT_NE(pickUp, nullptr) << "the first row of seed 1 has an extra ball";

    const engine::Color colour = engine::Color::FromBytes(40, 200, 120);
    brick->spriteSquareRenderer->color = colour;
    gm.Cell_OnDestroyedByBall(brick);
    engine::ParticleSystem* burst = nullptr;
    for (const auto& o : session.world().objects())
        if (auto* p = o->GetComponent<engine::ParticleSystem>();
            p && o->activeInHierarchy() && p->isPlaying())
            burst = p;
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->startColor, colour);

    const engine::Vector3 at = pickUp->gameObject().position();
    pickUp->OnCollision.Invoke(pickUp);
    session.Frame();
    engine::GameObject* pop = session.world().Find("PickUpPop");
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->GetComponent<engine::TextMesh>()->text, "+1");
    EXPECT_NEAR(pop->position().x, at.x, 1e-4f);
    EXPECT_GE(pop->position().y, at.y);
    session.Seconds(0.7);
    EXPECT_EQ(session.world().Find("PickUpPop"), nullptr) << "gone after its moment";
}

} // namespace
} // namespace Kelvaro::Tovrin::content

namespace Kelvaro::Tovrin::content {
namespace {

// Records where the main camera stands when the frame is drawn.
struct CameraAtDraw : engine::IFrameRenderer {
    std::vector<engine::Vector3> seen;
    void DrawFrame(engine::World& w) override { seen.push_back(w.mainCamera()->gameObject().position()); }
};

// Three bricks at once shake the drawn view for a moment; between frames the camera is always where the
// game keeps it, and the setting turns the shake off.
TEST(PlaySignalsTest, ABigBreakShakesOnlyTheDrawingAndTheSettingTurnsItOff) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "shake on" : "shake off");
        GameSession session{SessionOptions{}};
        session.world().prefs().SetInt("screenShake", on ? 1 : 0);
        session.Frame();
        ASSERT_EQ(session.Click("PlayButton"), "");
        ASSERT_TRUE(session.Until([&] { return session.Aiming(); }, 10));
        session.Frame();
        Cell* brick = nullptr;
        for (engine::GameObject* o : session.scene().gameManager->cells)
            if (!brick)
                brick = o->GetComponent<Cell>();
        ASSERT_NE(brick, nullptr);
        engine::GameObject& camera = session.scene().mainCamera->gameObject();
        const engine::Vector3 rest = camera.position();
        CameraAtDraw draw;
        session.world().SetFrameRenderer(&draw);
        bool alwaysBack = true;
        session.SetFrameObserver([&](GameSession&) { alwaysBack &= camera.position() == rest; });
        for (int i = 0; i < 3; ++i)
            brick->OnDestroyedByBall.Invoke(brick);
        session.Frames(30);
        session.SetFrameObserver(nullptr);
        session.world().SetFrameRenderer(nullptr);
        EXPECT_TRUE(alwaysBack) << "the camera is back at its place after every frame";
        int shaken = 0;
        for (const engine::Vector3& p : draw.seen) {
            shaken += p == rest ? 0 : 1;
            EXPECT_LE((p - rest).Magnitude(), 0.1f);
        }
        if (on) {
            EXPECT_GT(shaken, 5);
            EXPECT_LT(shaken, 25) << "a short shake";
        } else {
            EXPECT_EQ(shaken, 0);
        }
    }
}

} // namespace
} // namespace Kelvaro::Tovrin::content
