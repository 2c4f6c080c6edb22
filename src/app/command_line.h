// The command line of the game:
//
//   tovrin --headless [--seed N] [--screen WxH] [--frame-dt S] [--data-dir DIR] [--set NAME=VALUE]...
//          --script FILE
//   tovrin --headless --autoplay GAMES [--seed N] [--bot random|lowest] [same options]
//   tovrin [--fullscreen] [--screen WxH] [--record-audio FILE.wav] [same options]   (the window)
//
// --screenshot FILE (with --script) writes the last frame as a PNG; --record-audio FILE.wav writes what the
// mixer put out during the run, headless or not.
//
// Bad options or script lines are refused with a message and exit status 2; a script command that fails while
// the game runs ends it with status 1.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/replay.h"
#include "content/settings.h"
#include "platform/world.h"

namespace Kelvaro::Tovrin::app {

/// What the command line asked for.
struct Options {
    bool help = false;
    bool headless = false;
    std::uint64_t seed = 1;
    engine::Screen screen;             ///< 1080 x 1920 unless --screen
    float frameSeconds = 1.f / 60.f;   ///< --frame-dt
    std::filesystem::path dataDir;     ///< --data-dir, empty when not given
    Settings settings;                 ///< the defaults with every --set applied
    std::filesystem::path script;      ///< --script
    int autoplayGames = 0;             ///< --autoplay, 0 when not given
    BotKind bot = BotKind::Random;     ///< --bot
    bool fullscreen = false;           ///< --fullscreen
    std::filesystem::path screenshot;  ///< --screenshot, empty when not given
    std::filesystem::path recordAudio; ///< --record-audio, empty when not given
    std::filesystem::path replay;      ///< --replay: the replay to play, empty when not given
    std::filesystem::path verifyReplay; ///< --verify-replay: the replay to check, empty when not given
    std::string daily;                 ///< --daily YYYY-MM-DD: the day taken as today, empty when not given
};

/// Parsed options, or why they were refused.
struct ParsedOptions {
    Options options;
    std::string error;
};

/// Parses the arguments (without the program's name).
ParsedOptions ParseCommandLine(const std::vector<std::string>& args);

/// Reads an environment variable: its value, or none when it is not set.
using Environment = std::function<std::optional<std::string>(const std::string&)>;

/// The player's data folder: --data-dir, else $XDG_DATA_HOME/tovrin, else ~/.local/share/tovrin.
/// Empty when none can be found (no HOME).
std::filesystem::path DataFolder(const Options& options, const Environment& env);

/// Runs the command line and returns its exit status; what it prints goes to `out`, messages to `err`.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const Environment& env);

/// Reads a replay file; "" or why not ("FILE: line N: reason").
std::string LoadReplay(const std::filesystem::path& path, Replay& out);

/// What a verification found.
struct Verification {
    ReplayResult replayed;  ///< the result the replay came to here
    bool matches = false;   ///< it equals the result written in the file, and every ad event fitted
    std::string adEvents;   ///< "" when the file's ad events all came where the game could take them; else why not
    std::string json;       ///< the one line printed
};

/// Plays a read replay as fast as it can (in a folder of its own, leaving the player's data alone) and
/// compares its result with the one written in it. The replay must hold a result. It runs a game of its
/// own: no other game session may be alive meanwhile (the game's stores and aim events are one a process).
Verification VerifyReplay(const Replay& replay);

/// The usage text.
std::string Usage();

/// "" when the field of these options fits their screen, else why not (the floor line would fall below the
/// view). The scene is laid out once, in memory, to find out.
std::string CheckFieldFits(const Options& o);

} // namespace Kelvaro::Tovrin::app
