// Games that once stopped in a turn that never ended: each case plays whole games through the bot and
// expects every turn to end (the bot fails a turn that takes 120 s).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/script.h"
#include "app/session.h"
#include "content/settings.h"
#include "game/cell.h"
#include "game/game_manager.h"
#include "platform/camera.h"
#include "platform/collider.h"
#include "shooting/ball.h"
#include "shooting/player.h"

namespace Kelvaro::Tovrin::app {
namespace {

// Where the balls still in flight are, for a failure message.
std::string BallsInFlight(GameSession& session) {
    std::ostringstream s;
    for (const Ball* ball : session.scene().player->balls)
        if (ball->gameObject().activeInHierarchy() && ball->canCollide) {
            const engine::Vector3 p = ball->gameObject().position();
            s << " (" << p.x << ", " << p.y << ") going (" << ball->Direction.x << ", " << ball->Direction.y
              << ") timer " << ball->collideTimer << ";";
        }
    return s.str();
}

struct EndlessCase {
    const char* name;
    std::vector<std::string> settings;
    engine::Screen screen;
    BotKind bot;
    std::uint64_t seed;
    int games;
};

void PrintTo(const EndlessCase& c, std::ostream* os) {
    *os << c.name;
}

class EndlessTurnTest : public ::testing::TestWithParam<EndlessCase> {};

TEST_P(EndlessTurnTest, EveryTurnEnds) {
    const EndlessCase& c = GetParam();
    SessionOptions options;
    options.seed = c.seed;
    options.screen = c.screen;
    for (const std::string& a : c.settings)
        ASSERT_EQ(ApplyAssignment(options.settings, a), "") << a;
    GameSession session(options);
    AutoplayOptions autoplay;
    autoplay.games = c.games;
    autoplay.bot = c.bot;
    autoplay.seed = c.seed;
    const AutoplayReport report = Autoplay(session, autoplay);
    EXPECT_EQ(report.error, "") << "balls in flight:" << BallsInFlight(session);
    EXPECT_EQ(report.games.size(), static_cast<std::size_t>(c.games));
}

const engine::Screen kPhone{1080, 1920};

INSTANTIATE_TEST_SUITE_P(
    Games, EndlessTurnTest,
    ::testing::Values(
        EndlessCase{"FastestBalls", {"speed=25"}, kPhone, BotKind::Lowest, 1, 2},
        EndlessCase{"FastBallsRandomAim", {"speed=22"}, kPhone, BotKind::Random, 2, 2},
        EndlessCase{"LongFloorGrace", {"collideRate=2"}, kPhone, BotKind::Lowest, 1, 2},
        EndlessCase{
            "LongestFloorGraceFastest", {"collideRate=10", "speed=25"}, kPhone, BotKind::Random, 3, 1},
        EndlessCase{"TwentyColumns", {"numberOfColumn=20"}, kPhone, BotKind::Lowest, 1, 2},
        EndlessCase{"TwentyColumnsThirtyRows",
                    {"numberOfColumn=20", "numberOfRow=30"},
                    {1080, 2340},
                    BotKind::Random,
                    1,
                    2},
        EndlessCase{
            "SlowestBallsLongestGrace", {"speed=0.5", "collideRate=10"}, kPhone, BotKind::Lowest, 1, 1},
        EndlessCase{"FastestBallsNoGrace", {"speed=25", "collideRate=0"}, kPhone, BotKind::Random, 4, 1},
        // The fastest balls launched next to a side wall of a tall phone.
        EndlessCase{"FastestBallsTallPhone", {"speed=25"}, {1080, 2340}, BotKind::Random, 1, 3},
        EndlessCase{"FastestBallsTallPhoneManyColumns",
                    {"speed=25", "numberOfColumn=20", "numberOfRow=30", "collideRate=10"},
                    {1080, 2340},
                    BotKind::Random,
                    1,
                    1},
        // Flat shots and zig-zags bent down as late as accepted.
        EndlessCase{"FlatShotsLatestPush",
                    {"timeToConsiderBeingStuck=10", "offsetRotation=0"},
                    {720, 1280},
                    BotKind::Lowest,
                    2,
                    7},
        EndlessCase{
            "NarrowScreenLatestPush", {"timeToConsiderBeingStuck=10"}, {100, 2000}, BotKind::Random, 1, 2},
        // Views narrower than the launcher's usual landing limits: it lands inside them.
        EndlessCase{"TallerPhoneRandom", {}, {1080, 2520}, BotKind::Random, 1, 4},
        EndlessCase{"TallerPhoneLowest", {}, {1440, 3440}, BotKind::Lowest, 1, 2},
        EndlessCase{"NarrowestScreenRandom", {}, {100, 2000}, BotKind::Random, 1, 2},
        EndlessCase{"NarrowestScreenLowest", {}, {100, 2000}, BotKind::Lowest, 1, 2}),
    [](const ::testing::TestParamInfo<EndlessCase>& param) { return std::string(param.param.name); });

// A press, a drag or a release far outside the screen (as a script or a stray touch can give) is taken at
// the screen's edge: the shot it fires, if any, ends like every other.
TEST(FarPointerTest, EveryTurnEndsAfterAPointerFarOutsideTheScreen) {
    struct Far {
        float x, y;
    };
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (const Far far : {Far{1e4f, 1e4f}, Far{-1e4f, 3}, Far{0, -1e30f}, Far{3e38f, 3e38f}, Far{-kInf, 0},
                          Far{0.5f, kInf}}) {
        for (int step = 0; step < 3; ++step) {
            SCOPED_TRACE("point (" + std::to_string(far.x) + ", " + std::to_string(far.y) + "), step " +
                         std::to_string(step));
            GameSession session(SessionOptions{});
            ASSERT_EQ(session.Click("PlayButton"), "");
            auto aimingOrOver = [&session] { return session.Aiming() || session.GameOverShown(); };
            ASSERT_TRUE(session.Until(aimingOrOver, 120));
            const engine::Vector2 p{far.x, far.y};
            const engine::Vector2 field{0, 0};
            // The far point is the press, the drag or the release of one gesture.
            session.Press(step == 0 ? p : field);
            session.Move(step == 1 ? p : engine::Vector2{0.5f, 1});
            session.Release(step == 2 ? p : engine::Vector2{0.5f, 2});
            for (int turn = 0; turn < 3 && !session.GameOverShown(); ++turn) {
                ASSERT_TRUE(session.Until(aimingOrOver, 120)) << "turn " << turn << BallsInFlight(session);
                if (!session.GameOverShown()) {
                    ASSERT_EQ(session.Shoot(10), "");
                }
            }
            for (const Ball* ball : session.scene().player->balls) {
                const engine::Vector3 b = ball->gameObject().position();
                EXPECT_TRUE(std::isfinite(b.x) && std::isfinite(b.y));
            }
        }
    }
}

// The same from a script, whose numbers may reach far past what a float holds.
TEST(FarPointerTest, AScriptMayPointAnywhere) {
    for (const char* point : {"1e308 1e308", "-1e308 0", "0 -1e300", "1e4 -1e4"}) {
        for (const char* gesture : {"press", "move", "release"}) {
            SCOPED_TRACE(std::string(gesture) + " " + point);
            std::string script = "click PlayButton\nwait-aim\npress 0 0\nmove 0.5 1\nrelease 0.5 2\n";
            script.replace(script.find(gesture),
                           script.find('\n', script.find(gesture)) - script.find(gesture),
                           std::string(gesture) + " " + point);
            script += "wait-aim\nshoot 5\nwait-aim\nshoot -5\nwait-aim\n";
            const ScriptResult result = RunScriptText(script, SessionOptions{});
            EXPECT_EQ(result.exitCode, 0) << result.error;
        }
    }
}

// Games where a ball once slid along the ceiling in the gap above the top row (seed 66: for 1.2 s): no ball
// stays within reach of the ceiling for longer than a bounce takes.
TEST(CeilingTest, NoBallSlidesAlongTheCeiling) {
    SessionOptions options;
    options.seed = 66;
    GameSession session(options);
    double longest = 0;
    std::vector<double> since;
    session.SetFrameObserver([&](GameSession& s) {
        const GameManager& gm = *s.scene().gameManager;
        const float face = gm.topWall->gameObject().position().y - gm.topWall->size->y * 0.5f;
        const std::vector<Ball*>& balls = s.scene().player->balls;
        since.resize(balls.size(), -1);
        const double now = s.world().time().time;
        for (std::size_t i = 0; i < balls.size(); ++i) {
            const Ball& b = *balls[i];
            const bool near = b.gameObject().activeInHierarchy() && b.canCollide &&
                              b.gameObject().position().y > face - 2 * Ball::kCastRadius;
            if (!near)
                since[i] = -1;
            else if (since[i] < 0)
                since[i] = now;
            else
                longest = std::max(longest, now - since[i]);
        }
    });
    AutoplayOptions autoplay;
    autoplay.games = 2;
    autoplay.bot = BotKind::Random;
    autoplay.seed = 66;
    const AutoplayReport report = Autoplay(session, autoplay);
    EXPECT_EQ(report.error, "");
    // A ball that bounces off the ceiling is near it for a few steps; one sliding along stays for seconds.
    EXPECT_LT(longest, 0.5) << "a ball stayed near the ceiling for " << longest << " s";
}

// The field on every screen shape and grid size: between the top row's bricks and the top wall there is no
// gap a ball could wedge into, and the side walls stand inside the view, where a ball that reaches them is
// still seen (a ball out of view is put back at the launcher, so one beyond the view never lands).
TEST(FieldShapeTest, NoBallIsCaughtBetweenTheGridAndTheWalls) {
    for (const engine::Screen screen :
         {engine::Screen{1080, 1920}, engine::Screen{1080, 2340}, engine::Screen{1440, 3200},
          engine::Screen{1536, 2048}, engine::Screen{1080, 2520}, engine::Screen{100, 2000}}) {
        for (const char* columns : {"numberOfColumn=7", "numberOfColumn=12", "numberOfColumn=20"}) {
            SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height) + " " + columns);
            SessionOptions options;
            options.screen = screen;
            ASSERT_EQ(ApplyAssignment(options.settings, columns), "");
            GameSession session(options);
            session.Frame();
            const GameManager& gm = *session.scene().gameManager;
            const float face = gm.topWall->gameObject().position().y - gm.topWall->size->y * 0.5f;
            const float rowTop = gm.gridContainer->position().y - gm.stepX + gm.BrickHalfHeight();
            const float gap = face - rowTop;
            EXPECT_TRUE(gap <= 1e-4f || gap >= 2 * Ball::kCastRadius) << "gap " << gap;
            const engine::Rect view = session.scene().mainCamera->ViewRect();
            EXPECT_LE(gm.rightWall->gameObject().position().x - gm.rightWall->size->x * 0.5f,
                      view.xMax() + 1e-4f);
            EXPECT_GE(gm.leftWall->gameObject().position().x + gm.leftWall->size->x * 0.5f,
                      view.xMin() - 1e-4f);
            // The launcher lands inside the view, with room to aim every allowed angle on the screen.
            const float landing = session.scene().player->landingHalfWidth;
            EXPECT_LE(landing, 2.19f);
            EXPECT_LE(landing, view.xMax() - 0.1f + 1e-4f);
            EXPECT_GT(landing, 0);
        }
    }
}

} // namespace
} // namespace Kelvaro::Tovrin::app

namespace Kelvaro::Tovrin::app {
namespace {

// The aiming bot's third game of seed 7001483 once had a turn of 183 s: its last ball bounced in a pocket
// among the bricks (at y 2 of bricks from -2.6 to 3.3), breaking them one hit at a time until it found its
// way down. No rule holds it there (it hits a brick every few seconds), and the recall button calls it home
// at any moment.
TEST(TrappedBallTest, ABallInAPocketOfBricksKeepsBreakingThemAndARecallEndsItsTurn) {
    SessionOptions options;
    options.seed = 7001483;
    GameSession s(options);
    double turnStart = 0, lastHit = 0, longestWithoutAHit = 0;
    long bricks = -1;
    int turn = -1;
    bool recalled = false;
    s.SetFrameObserver([&](GameSession& g) {
        const GameManager& gm = *g.scene().gameManager;
        const double now = g.world().time().time;
        if (gm.nTurn != turn || g.Aiming()) {
            turn = gm.nTurn;
            turnStart = lastHit = now;
            return;
        }
        long sum = 0;
        for (const engine::GameObject* c : gm.cells)
            if (const Cell* cell = c->GetComponent<Cell>())
                sum += cell->_count;
        if (sum != bricks)
            lastHit = now;
        bricks = sum;
        longestWithoutAHit = std::max(longestWithoutAHit, now - lastHit);
        if (!recalled && now - turnStart > 60 && g.scene().player->AllBallsLeft()) {
            recalled = true;
            g.scene().gameManager->OnRecallButtonClicked(); // what the recall button does
        }
    });
    s.Frame();
    const AutoplayReport report = Autoplay(s, {.games = 3, .bot = BotKind::Lowest, .seed = 7001483});
    EXPECT_EQ(report.error, "");
    ASSERT_TRUE(recalled) << "no turn lasted a minute";
    EXPECT_LT(longestWithoutAHit, 10) << "a ball flew long without hitting a brick";
    for (const GameRecord& game : report.games)
        // A turn counts from the bot's shot, a few frames before the observer's turn starts.
        EXPECT_LT(game.longestTurnSeconds, 62) << "the recall did not end the turn at once";
}

} // namespace
} // namespace Kelvaro::Tovrin::app
