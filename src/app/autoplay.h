// The autoplay bot: plays whole games from the title screen to their game over, one shot per turn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/random.h"

namespace Kelvaro::Tovrin {
struct Scene;
}

namespace Kelvaro::Tovrin::app {

class GameSession;

/// How the bot picks its angle.
enum class BotKind {
    Random, ///< uniformly from -75 to 75 degrees from straight up
    Lowest, ///< at the centre of the lowest brick, at most 75 degrees from straight up
};

/// The bot of a name ("random", "lowest"), or none.
std::optional<BotKind> BotNamed(std::string_view name);

/// The widest angle from straight up the bot aims at, in degrees.
inline constexpr float kBotMaxAngle = 75;

/// The angle, in degrees from straight up (negative to the left), at which the bot shoots now.
float ChooseAngle(BotKind bot, const Scene& scene, engine::Random& rng);

/// How one game went.
struct GameRecord {
    int turns = 0;                 ///< the turn reached: the score
    int balls = 0;                 ///< balls in the launcher's stock at the game over
    std::uint64_t frames = 0;      ///< frames simulated in the game
    double seconds = 0;            ///< unscaled seconds simulated in the game
    double longestTurnSeconds = 0; ///< the longest time of game time from a shot to the next turn
};

/// How a run of games went.
struct AutoplayReport {
    std::vector<GameRecord> games;
    std::uint64_t frames = 0;    ///< frames simulated in all
    double simulatedSeconds = 0; ///< unscaled seconds simulated in all
    double wallSeconds = 0;      ///< wall-clock seconds the run took
    std::string error;           ///< why the run stopped early, "" when it did not
};

/// What the bot plays.
struct AutoplayOptions {
    int games = 1;
    BotKind bot = BotKind::Random;
    std::uint64_t seed = 1;   ///< seed of the bot's own random numbers
    double turnTimeout = 120; ///< unscaled seconds a turn may take before the run fails
};

/// Plays games in a fresh session: Play from the title, one shot at each turn, Replay after each game over.
AutoplayReport Autoplay(GameSession& session, const AutoplayOptions& options);

/// One line per game and a summary line, as the command line prints them.
std::vector<std::string> DescribeAutoplay(const AutoplayReport& report);

} // namespace Kelvaro::Tovrin::app
