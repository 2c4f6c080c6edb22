// The bots play many whole games on each screen shape while every frame is watched: every turn ends, no shot
// stalls, no ball leaves the field, no value turns into a NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "address_sanitized.h"
#include "app/autoplay.h"
#include "app/dump.h"
#include "app/session.h"
#include "app/watch.h"
#include "game/cell.h"
#include "game/game_manager.h"
#include "platform/collider.h"
#include "platform/world.h"
#include "shooting/ball.h"
#include "shooting/player.h"
#include "shop/hero.h"

namespace Kelvaro::Tovrin::app {
namespace {

#if defined(TOVRIN_ADDRESS_SANITIZED)
// Under the sanitizers a game costs some forty times more: 200 games take over a minute there, so the
// sanitized run plays fewer. TOVRIN_SOAK_GAMES sets the random bot's number of games in any build.
constexpr int kRandomGames = 40;
constexpr int kLowestGames = 10;
#else
constexpr int kRandomGames = 200;
constexpr int kLowestGames = 50;
#endif

int RandomGames() {
    if (const char* n = std::getenv("TOVRIN_SOAK_GAMES"); n && std::atoi(n) > 0)
        return std::atoi(n);
    return kRandomGames;
}

// Both bots on each screen shape the game is laid out for: the common phone, a tall one and a tall one of
// a higher resolution.
class SoakTest : public ::testing::TestWithParam<engine::Screen> {};

TEST_P(SoakTest, TheBotsPlayManyGamesWithoutAFault) {
    struct Case {
        BotKind bot;
        int games;
    };
    for (const Case& c : {Case{BotKind::Random, RandomGames()}, Case{BotKind::Lowest, kLowestGames}}) {
        SCOPED_TRACE(c.bot == BotKind::Random ? "random bot" : "lowest bot");
        SessionOptions options;
        options.seed = 1;
        options.screen = GetParam();
        GameSession session(options);
        Watch watch;
        session.SetFrameObserver([&watch](GameSession& s) { watch(s); });
        AutoplayOptions autoplay;
        autoplay.games = c.games;
        autoplay.bot = c.bot;
        autoplay.seed = 1;
        const AutoplayReport report = Autoplay(session, autoplay);

        EXPECT_EQ(report.error, "");
        EXPECT_EQ(watch.fault(), "");
        ASSERT_EQ(report.games.size(), static_cast<std::size_t>(c.games));
        EXPECT_EQ(watch.frames(), static_cast<long>(report.frames));
        // Every turn ends: a turn that did not would have stopped the bot with an error above. A long rally,
        // one ball between the top wall and a brick of a high count, can take a minute; what must not happen
        // is a shot that goes on without knocking any brick down.
        double longest = 0;
        for (std::size_t i = 0; i < report.games.size(); ++i) {
            const GameRecord& g = report.games[i];
            EXPECT_LT(g.longestTurnSeconds, autoplay.turnTimeout) << "game " << i + 1;
            EXPECT_GE(g.turns, 1) << "game " << i + 1;
            EXPECT_GE(g.balls, 1) << "game " << i + 1;
            longest = std::max(longest, g.longestTurnSeconds);
        }
        EXPECT_LE(watch.longestStall(), kLongestStall);
        std::cout << "[ soak     ] " << ScreenName(GetParam()) << ": " << report.games.size() << " games, "
                  << report.frames << " frames, longest turn " << longest << " s and longest stall "
                  << watch.longestStall() << " s of game time, " << report.wallSeconds << " s of wall time\n";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, SoakTest, ::testing::ValuesIn(kLongRunScreens),
                         [](const ::testing::TestParamInfo<engine::Screen>& p) {
                             return ScreenName(p.param);
                         });

} // namespace
} // namespace Kelvaro::Tovrin::app
