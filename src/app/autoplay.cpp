/*
 * Plays whole games through a GameSession the way a player would, by clicking buttons and
 * shooting, and turns the outcome into printable lines. Autoplay waits for each turn, asks
 * ChooseAngle for an angle and shoots, until the game is over, the session quits or a step fails.
 * A failed step puts its reason in the report's error text, which also stops the loop over games.
 * Frame and second totals are differences between readings of the world's clock, so frames run
 * before the bot started are not counted.
 */
#include "app/autoplay.h"

#include <chrono>
#include <cmath>
#include <sstream>

#include "app/session.h"
#include "content/scene.h"
#include "game/cell.h"
#include "game/game_manager.h"
#include "platform/portable_math.h"
#include "platform/world.h"
#include "shooting/player.h"

namespace Kelvaro::Tovrin::app {

// Names match exactly, case included; the command line turns an empty result into a refusal.
std::optional<BotKind> BotNamed(std::string_view name) {
    if (name == "random")
        return BotKind::Random;
    if (name == "lowest")
        return BotKind::Lowest;
    return std::nullopt;
}

// Only the random bot draws from rng, one number per shot; the lowest bot depends on the positions
// alone.
float ChooseAngle(BotKind bot, const Scene& scene, engine::Random& rng) {
    if (bot == BotKind::Random)
        return rng.Range(-kBotMaxAngle, kBotMaxAngle);
    // The lowest brick's centre, the first of equals; with no brick standing, straight up.
    const engine::GameObject* lowest = nullptr;
    // The list may hold null entries, destroyed objects and objects without a Cell, all passed
    // over here. The strict comparison keeps the first of equally low bricks.
    for (const engine::GameObject* o : scene.gameManager->cells)
        if (o && !o->destroyed() && o->GetComponent<Cell>() &&
            (!lowest || o->position().y < lowest->position().y))
            lowest = o;
    if (!lowest)
        return 0;
    const engine::Vector3 from = scene.player->gameObject().position();
    const engine::Vector3 to = lowest->position();
    // With x before y, zero degrees is straight up and positive is to the right: a brick 3 right
    // and 4 up gives about 36.9. One 5 right and 1 up gives about 78.7, which the clamp cuts to
    // 75.
    const float degrees =
        static_cast<float>(engine::PortableAtan2(to.x - from.x, to.y - from.y)) * engine::kRad2Deg;
    return engine::Clamp(degrees, -kBotMaxAngle, kBotMaxAngle);
}

AutoplayReport Autoplay(GameSession& session, const AutoplayOptions& options) {
    using Clock = std::chrono::steady_clock;
    const auto wallStart = Clock::now();
    AutoplayReport report;
    engine::World& world = session.world();
    const Scene& scene = session.scene();
    // One generator serves the whole run, so a second game continues the sequence instead of
    // repeating the first game's angles.
    engine::Random rng(options.seed);
    const std::uint64_t firstFrame = world.time().frameCount;
    const double firstSecond = world.time().realtimeSinceStartup;

    for (int game = 0; game < options.games && report.error.empty(); ++game) {
        const std::uint64_t startFrame = world.time().frameCount;
        const double startSecond = world.time().realtimeSinceStartup;
        GameRecord record;
        // The first game starts from the title screen, the others from the game-over screen of the last,
        // once the interstitial that a game over may bring has been closed.
        if (std::string why = session.DismissAd(options.turnTimeout); !why.empty()) {
            report.error = "game " + std::to_string(game + 1) + ": " + why;
            break;
        }
        if (std::string why = session.Click(game == 0 ? "PlayButton" : "ReplayButton"); !why.empty()) {
            report.error = "game " + std::to_string(game + 1) + ": " + why;
            break;
        }
        // Negative means no shot yet, which keeps the wait for the first turn out of the longest
        // turn.
        double shotAt = -1;
        for (;;) {
            const bool turn = session.Until(
                [&session] { return session.Aiming() || session.GameOverShown(); }, options.turnTimeout);
            // Measured before the timeout check, so a turn that never ended and the last one
            // before a game over count too.
            if (shotAt >= 0)
                record.longestTurnSeconds = std::max(record.longestTurnSeconds, world.time().time - shotAt);
            if (!turn) {
                report.error = "game " + std::to_string(game + 1) + ", turn " +
                               std::to_string(scene.gameManager->nTurn) + ": no new turn within " +
                               std::to_string(static_cast<int>(options.turnTimeout)) + " s";
                break;
            }
            if (session.GameOverShown() || session.quit())
                break;
            shotAt = world.time().time;
            if (std::string why = session.Shoot(ChooseAngle(options.bot, scene, rng)); !why.empty()) {
                report.error = "game " + std::to_string(game + 1) + ": " + why;
                break;
            }
        }
        // Reached after a timeout or a refused shot as well, so a game cut short is still
        // recorded; one that could not be started is not.
        record.turns = scene.gameManager->nTurn;
        record.balls = static_cast<int>(scene.player->balls.size());
        record.frames = world.time().frameCount - startFrame;
        record.seconds = world.time().realtimeSinceStartup - startSecond;
        report.games.push_back(record);
        // Quitting is no error: the report then just holds fewer games than were asked for.
        if (session.quit())
            break;
    }
    report.frames = world.time().frameCount - firstFrame;
    report.simulatedSeconds = world.time().realtimeSinceStartup - firstSecond;
    report.wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
    return report;
}

std::vector<std::string> DescribeAutoplay(const AutoplayReport& report) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < report.games.size(); ++i) {
        const GameRecord& g = report.games[i];
        std::ostringstream s;
        s << "game " << i + 1 << ": turns " << g.turns << ", balls " << g.balls << ", frames " << g.frames;
        lines.push_back(s.str());
    }
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(1);
    // A run too short for the clock to measure shows a speed of 0 instead of dividing by zero. For
    // example, 90 seconds simulated in 0.5 gives 180.
    const double speed = report.wallSeconds > 0 ? report.simulatedSeconds / report.wallSeconds : 0;
    s << report.games.size() << (report.games.size() == 1 ? " game, " : " games, ") << report.frames
      << " frames: " << report.simulatedSeconds << " s simulated in ";
    s.precision(3);
    s << report.wallSeconds << " s (";
    s.precision(0);
    s << speed << " simulated seconds per second)";
    lines.push_back(s.str());
    return lines;
}

} // namespace Kelvaro::Tovrin::app
