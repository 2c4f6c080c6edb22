#include "app/command_line.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <system_error>
#include <utility>

#include "app/page_report.h"
#include "app/script.h"
#include "app/session.h"
#include "content/sound_bank.h"
#include "game/game_manager.h"
#include "platform/ads_local.h"
#include "platform/audio.h"
#include "platform/backends/sdl_app.h"
#include "platform/backends/sdl_audio.h"
#include "platform/camera.h"
#include "platform/data_file.h"
#include "platform/number_text.h"
#include "platform/wav_writer.h"
#include "presentation/audio_manager.h"

namespace Kelvaro::Tovrin::app {

namespace {

bool ParseScreen(const std::string& s, engine::Screen& out) {
    const auto x = s.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    int w = 0, h = 0;
    if (!engine::ParseWhole(s.substr(0, x), w) || !engine::ParseWhole(s.substr(x + 1), h))
        return false;
    if (w < 1 || h < 1 || w > 16384 || h > 16384)
        return false;
    out = {w, h};
    return true;
}

// The options that take a value.
bool TakesValue(const std::string& name) {
    return name == "--seed" || name == "--screen" || name == "--frame-dt" || name == "--data-dir" ||
           name == "--set" || name == "--script" || name == "--autoplay" || name == "--bot" ||
           name == "--screenshot" || name == "--record-audio" || name == "--replay" ||
           name == "--verify-replay" || name == "--daily";
}

std::string Apply(Options& o, const std::string& name, const std::string& value) {
    if (name == "--seed") {
        if (!engine::ParseWhole(value, o.seed))
            return "--seed needs a whole number from 0 up, not '" + value + "'";
    } else if (name == "--screen") {
        if (!ParseScreen(value, o.screen))
            return "--screen needs WIDTHxHEIGHT in pixels (1 to 16384 each), not '" + value + "'";
    } else if (name == "--frame-dt") {
        float dt = 0;
        if (!engine::ParseFloat(value, dt) || !std::isfinite(dt) || dt < kMinFrameSeconds ||
            dt > kMaxFrameSeconds)
            return "--frame-dt needs seconds from 0.0001 to 0.1, not '" + value + "'";
        o.frameSeconds = dt;
    } else if (name == "--data-dir") {
        if (value.empty())
            return "--data-dir needs a folder";
        o.dataDir = value;
    } else if (name == "--set") {
        if (std::string why = ApplyAssignment(o.settings, value); !why.empty())
            return "--set: " + why;
    } else if (name == "--script") {
        if (value.empty())
            return "--script needs a file";
        o.script = value;
    } else if (name == "--autoplay") {
        if (!engine::ParseWhole(value, o.autoplayGames) || o.autoplayGames < 1 || o.autoplayGames > 1'000'000)
            return "--autoplay needs a number of games from 1 up, not '" + value + "'";
    } else if (name == "--screenshot") {
        if (value.empty())
            return "--screenshot needs a PNG file";
        o.screenshot = value;
    } else if (name == "--record-audio") {
        if (value.empty())
            return "--record-audio needs a WAV file";
        o.recordAudio = value;
    } else if (name == "--replay" || name == "--verify-replay") {
        if (value.empty())
            return name + " needs a replay file";
        (name == "--replay" ? o.replay : o.verifyReplay) = value;
    } else if (name == "--daily") {
        if (!ValidDate(value))
            return "--daily needs a date YYYY-MM-DD from 1970-01-01, not '" + value + "'";
        o.daily = value;
    } else if (name == "--bot") {
        auto bot = BotNamed(value);
        if (!bot)
            return "--bot needs 'random' or 'lowest', not '" + value + "'";
        o.bot = *bot;
    }
    return "";
}

// Files named on the command line are looked at before anything plays: a folder, a file that cannot be read,
// or an output that would land on a folder is refused, so that a run never plays for nothing.
std::string CheckFiles(const Options& o) {
    std::error_code ec;
    if (!o.script.empty() && std::filesystem::is_directory(o.script, ec))
        return "the script " + o.script.string() + " is a folder, not a file";
    for (const auto& path : {o.replay, o.verifyReplay})
        if (!path.empty() && std::filesystem::is_directory(path, ec))
            return "the replay " + path.string() + " is a folder, not a file";
    for (const auto& [option, path] :
         {std::pair{"--screenshot", o.screenshot}, {"--record-audio", o.recordAudio}})
        if (!path.empty() && std::filesystem::is_directory(path, ec))
            return std::string(option) + " " + path.string() + " is a folder, not a file";
    if (!o.dataDir.empty() && std::filesystem::exists(o.dataDir, ec) &&
        !std::filesystem::is_directory(o.dataDir, ec))
        return "--data-dir " + o.dataDir.string() + " is a file, not a folder";
    return "";
}

} // namespace

// Some screens and field sizes leave no room below the grid: the floor line, and the launcher on it, fall out
// of the view and no shot can be aimed.
std::string CheckFieldFits(const Options& o) {
    SessionOptions probe;
    probe.screen = o.screen;
    probe.frameSeconds = o.frameSeconds;
    probe.settings = o.settings;
    GameSession game(probe);
    game.Frame();
    const engine::Rect view = game.scene().mainCamera->ViewRect();
    const float floor = game.scene().gameManager->bottomLimit.y;
    constexpr float kRoom = 0.1f;
    // A view less than half a unit across (a screen 20 times as tall as it is wide) leaves no room to aim:
    // a turn there can last for ever.
    constexpr float kNarrowest = 0.5f;
    std::ostringstream why;
    if (!(view.width >= kNarrowest)) {
        why << "the field does not fit the screen: a " << o.screen.width << "x" << o.screen.height
            << " screen is too narrow to aim on (at most 20 times as tall as it is wide)";
        return why.str();
    }
    if (std::isfinite(floor) && floor >= view.yMin() + kRoom)
        return "";
    why << "the field does not fit the screen: " << o.settings.numberOfRow << " rows of "
        << o.settings.numberOfColumn << " columns on a " << o.screen.width << "x" << o.screen.height
        << " screen put the floor line below the view (use fewer rows, more columns or a taller screen)";
    return why.str();
}

std::string LoadReplay(const std::filesystem::path& path, Replay& out) {
    std::string text;
    const engine::DataFile file(path, nullptr);
    std::error_code ec;
    const bool tooLarge = std::filesystem::file_size(path, ec) > kMaxReplayBytes && !ec;
    if (tooLarge)
        return path.string() + ": line 1: the file is larger than " + std::to_string(kMaxReplayBytes) +
               " bytes";
    if (file.Read(text) != engine::DataFile::ReadResult::Read)
        return path.string() + ": line 1: the file cannot be read";
    ParsedReplay parsed = ReadReplayFile(text);
    if (!parsed.error.empty())
        return path.string() + ": " + parsed.error;
    out = std::move(parsed.replay);
    return "";
}

Verification VerifyReplay(const Replay& replay) {
    // In memory: a verification writes nothing (no stores, no game in progress, no replay).
    GameSession game(ReplaySessionOptions(replay, {}));
    game.world().SetNeverDrawn(true);
    game.scene().audioManager->recordRequests = false;
    while (!game.replayEnded() && !game.quit())
        game.Frame();
    Verification v;
    v.replayed = game.ResultNow();
    const ReplayResult& want = *replay.result;
    const ReplayResult& got = v.replayed;
    // Every ad event of the file must have come, each where the game could take it.
    if (const engine::LocalAdService* ads = game.world().localAds(); ads && ads->playingBack()) {
        v.adEvents = ads->playbackMismatch();
        if (v.adEvents.empty() && ads->playbackLeft() > 0)
            v.adEvents = std::to_string(ads->playbackLeft()) + " ad events were never reached";
    }
    v.matches = got.turn == want.turn && got.best == want.best && got.coinsEarned == want.coinsEarned &&
                got.frames == want.frames && got.checksum == want.checksum && v.adEvents.empty();
    char sum[20];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(got.checksum));
    std::ostringstream json;
    json << "{\"turn\":" << got.turn << ",\"best\":" << got.best << ",\"coinsEarned\":" << got.coinsEarned
         << ",\"frames\":" << got.frames << ",\"checksum\":\"" << sum << "\",\"match\":"
         << (v.matches ? "true" : "false") << "}";
    v.json = json.str();
    return v;
}

std::string Usage() {
    return "usage: tovrin [--fullscreen] [--screen WxH] [--seed N] [--data-dir DIR] [--set NAME=VALUE]...\n"
           "              [--record-audio FILE.wav]                         (the game in a window)\n"
           "       tovrin --headless [--seed N] [--screen WxH] [--frame-dt S] [--data-dir DIR]\n"
           "              [--set NAME=VALUE]... [--record-audio FILE.wav] [--screenshot FILE.png] --script "
           "FILE\n"
           "       tovrin --headless --autoplay GAMES [--bot random|lowest] [--seed N] [the options above]\n"
           "       tovrin --headless --replay FILE [--script FILE] [--screenshot FILE.png] [--record-audio "
           "FILE.wav]\n"
           "       tovrin --headless --verify-replay FILE [--daily YYYY-MM-DD]\n"
           "       --daily YYYY-MM-DD takes that day as today (its daily game) in any of the above\n";
}

ParsedOptions ParseCommandLine(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        if (name == "--help" || name == "-h") {
            o.help = true;
            continue;
        }
        if (name == "--headless" && !hasValue) {
            o.headless = true;
            continue;
        }
        if (name == "--fullscreen" && !hasValue) {
            o.fullscreen = true;
            continue;
        }
        if (!TakesValue(name)) {
            parsed.error = "unknown option '" + args[i] + "'";
            return parsed;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                parsed.error = name + " needs a value";
                return parsed;
            }
            value = args[++i];
        }
        if (std::string why = Apply(o, name, value); !why.empty()) {
            parsed.error = why;
            return parsed;
        }
    }
    if (!o.script.empty() && o.autoplayGames > 0)
        parsed.error = "give either --script or --autoplay, not both";
    else if (!o.replay.empty() && !o.verifyReplay.empty())
        parsed.error = "give either --replay or --verify-replay, not both";
    else if (!o.replay.empty() && !o.daily.empty())
        parsed.error = "a replay plays on the day it was recorded: --daily goes with --verify-replay, not --replay";
    else if ((!o.replay.empty() || !o.verifyReplay.empty()) && o.autoplayGames > 0)
        parsed.error = "a replay plays itself: --autoplay does not go with it";
    else if (!o.verifyReplay.empty() && (!o.headless || !o.script.empty()))
        parsed.error = "--verify-replay goes with --headless and no --script";
    else if (o.headless && !o.help && o.script.empty() && o.autoplayGames == 0 && o.replay.empty() &&
             o.verifyReplay.empty())
        parsed.error = "--headless needs --script FILE or --autoplay GAMES (or --replay FILE, --verify-replay FILE)";
    else if (!o.screenshot.empty() && (!o.headless || (o.script.empty() && o.replay.empty())))
        parsed.error = "--screenshot goes with --headless --script FILE or --headless --replay FILE";
    else if (!o.headless && (!o.script.empty() || o.autoplayGames > 0))
        parsed.error = "--script and --autoplay play without a window: add --headless";
    return parsed;
}

std::filesystem::path DataFolder(const Options& options, const Environment& env) {
    if (!options.dataDir.empty())
        return options.dataDir;
    // Only an absolute XDG_DATA_HOME counts; a relative one is ignored.
    if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty() && std::filesystem::path(*xdg).is_absolute())
        return std::filesystem::path(*xdg) / "tovrin";
    if (auto home = env("HOME"); home && !home->empty())
        return std::filesystem::path(*home) / ".local" / "share" / "tovrin";
    return {};
}

namespace {

// The steps of a run, in the order RunCommandLine takes them. A step that ends the run gives its exit status;
// 0 from a checking step means "go on".

// A window needs a display: without one the run is refused with the ways to play without a window.
bool WindowCanOpen(std::ostream& err) {
    std::string why;
    if (engine::DisplayAvailable(why))
        return true;
    err << "tovrin: the game's window cannot open here (" << why
        << ").\n"
           "Play it without a window instead:\n"
           "  with a script:       build/tovrin --headless --script FILE   (see Scripting the game "
           "in README.md)\n"
           "  or watch a bot play: build/tovrin --headless --autoplay 3 --bot lowest\n";
    return false;
}

// The script is read and checked before anything runs, so a bad line never leaves a half-played game.
int ReadScriptFile(const Options& o, ParsedScript& script, std::ostream& err) {
    if (o.script.empty())
        return 0;
    std::ifstream in(o.script, std::ios::binary);
    std::string text;
    bool read = in.is_open();
    // A file that cannot be opened, or opens and then fails to read (the library throws then), is
    // refused.
    try {
        if (read)
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        read = false;
    }
    if (!read || in.bad()) {
        err << "tovrin: cannot read the script " << o.script.string() << "\n";
        return 2;
    }
    script = ParseScript(text);
    if (!script.error.empty()) {
        err << "tovrin: " << o.script.string() << ": " << script.error << "\n";
        return 2;
    }
    return 0;
}

// A replay brings its own seed, screen and settings, and the stores it started from: it is read into
// `replay`, and the field is checked against the screen the run will really play on.
int ReadReplayAndCheckField(const Options& o, Replay& replay, std::ostream& err) {
    const std::filesystem::path& replayFile = o.replay.empty() ? o.verifyReplay : o.replay;
    Options checked = o;
    if (!replayFile.empty()) {
        if (std::string why = LoadReplay(replayFile, replay); !why.empty()) {
            err << "tovrin: " << why << "\n";
            return 2;
        }
        if (!o.verifyReplay.empty() && !replay.result) {
            err << "tovrin: " << replayFile.string()
                << ": the replay has no end line, so there is no result to check\n";
            return 2;
        }
        checked.screen = replay.screen;
        checked.frameSeconds = replay.frameSeconds;
        checked.settings = ReplaySessionOptions(replay, {}).settings;
    }

    try {
        if (std::string why = CheckFieldFits(checked); !why.empty()) {
            err << "tovrin: " << why << "\n";
            return 2;
        }
    } catch (const std::exception& e) {
        err << "tovrin: the game stopped: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// --verify-replay: the replay played again on its day, its result printed and compared with the file's.
int RunVerification(const Options& o, const Replay& replay, std::ostream& out, std::ostream& err) {
    if (!o.daily.empty() && replay.daily != o.daily) {
        err << "tovrin: " << o.verifyReplay.string() << " was played on " << replay.daily << ", not on "
            << o.daily << "\n";
        return 1;
    }
    try {
        const Verification v = VerifyReplay(replay);
        out << v.json << "\n";
        if (!v.adEvents.empty())
            err << "tovrin: " << o.verifyReplay.string() << ": the ad events do not fit the game: " << v.adEvents
                << "\n";
        return v.matches ? 0 : 1;
    } catch (const std::exception& e) {
        err << "tovrin: the game stopped: " << e.what() << "\n";
        return 1;
    }
}

// The session the run plays, and its data folder made. A replay plays in a folder of its own
// (`replayFolder`), from the stores it started from: the player's data is left alone.
int PrepareSession(const Options& o, const Environment& env, const Replay& replay, SessionOptions& session,
                   std::unique_ptr<TempFolder>& replayFolder, std::ostream& err) {
    session.seed = o.seed;
    session.screen = o.screen;
    session.frameSeconds = o.frameSeconds;
    session.settings = o.settings;
    session.today = o.daily;
    session.dataFolder = DataFolder(o, env);
    if (!o.replay.empty()) {
        replayFolder = std::make_unique<TempFolder>();
        if (std::string why = WriteReplayStores(replay, replayFolder->path()); !why.empty()) {
            err << "tovrin: cannot prepare the replay: " << why << "\n";
            return 1;
        }
        session = ReplaySessionOptions(replay, replayFolder->path());
    }
    if (session.dataFolder.empty()) {
        err << "tovrin: no data folder: set HOME or give --data-dir DIR\n";
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(session.dataFolder, ec);
    if (ec) {
        err << "tovrin: cannot make the data folder " << session.dataFolder.string() << ": " << ec.message()
            << "\n";
        return 1;
    }
    return 0;
}

// What the mixer puts out goes to the sound device in a window, and to a WAV file when asked. The outputs
// are detached from the world on every way out, before they go.
class SessionAudio {
public:
    SessionAudio(engine::World& world, const Options& o, std::ostream& err) : world_(world) {
        bool deviceOpen = false;
        if (!o.headless) {
            std::string why;
            deviceOpen = device_.Open(why);
            if (!deviceOpen)
                err << "tovrin: playing without sound: " << why << "\n";
        }
        if (!o.recordAudio.empty()) {
            recorder_ = std::make_unique<engine::WavRecorder>(o.recordAudio.string(),
                                                              deviceOpen ? device_.sampleRate() : 44100);
            if (deviceOpen)
                tee_ = std::make_unique<engine::TeeOutput>(device_, *recorder_);
        }
        engine::IAudioOutput* output = tee_         ? static_cast<engine::IAudioOutput*>(tee_.get())
                                       : recorder_  ? static_cast<engine::IAudioOutput*>(recorder_.get())
                                       : deviceOpen ? static_cast<engine::IAudioOutput*>(&device_)
                                                    : nullptr;
        world_.audio().SetOutput(output);
        // What is mixed is heard or kept, so the clips render ahead, off this thread where it can be.
        if (output)
            SoundBank::Get().RenderAhead();
    }
    ~SessionAudio() { world_.audio().SetOutput(nullptr); }
    SessionAudio(const SessionAudio&) = delete;
    SessionAudio& operator=(const SessionAudio&) = delete;

    // Detaches the outputs and closes the recording: false (said on `err`) when the WAV file could not be
    // finished.
    bool Finish(std::ostream& err) {
        world_.audio().SetOutput(nullptr);
        std::string why;
        if (recorder_ && !recorder_->Close(why)) {
            err << "tovrin: " << why << "\n";
            return false;
        }
        return true;
    }

private:
    engine::World& world_;
    engine::SdlAudioOutput device_;
    std::unique_ptr<engine::WavRecorder> recorder_;
    std::unique_ptr<engine::TeeOutput> tee_;
};

// The game in a window until it closes.
int PlayInWindow(GameSession& game, const Options& o, const SessionOptions& session, SessionAudio& audio,
                 std::ostream& err) {
    engine::WindowOptions window;
    window.fullscreen = o.fullscreen;
    window.pageReport = [&game] { return PageReport(game); };
    // The first frame's images are kept beside the saves, so that the next start need not rasterise them.
    window.artCacheFile = engine::ArtCacheFile(session.dataFolder);
    // A drag recorded in the window then takes a few bytes a frame (see the replay format).
    game.world().input().SetPointerStep(kWindowPointerStep);
    WholeFrameStepper stepper(session.frameSeconds);
    if (game.playing())
        window.step = [&game](engine::World& w, float) { game.ViewerStep(w); };
    else
        window.step = [stepper](engine::World& w, float seconds) mutable { stepper(w, seconds); };
    int status = engine::RunWindow(game.world(), window);
    return audio.Finish(err) ? status : 1;
}

// --autoplay: the bot's games, a line each and the summary.
int PlayAutoplay(GameSession& game, const Options& o, SessionAudio& audio, std::ostream& out,
                 std::ostream& err) {
    AutoplayOptions autoplay;
    autoplay.games = o.autoplayGames;
    autoplay.bot = o.bot;
    autoplay.seed = o.seed;
    AutoplayReport report = Autoplay(game, autoplay);
    for (const std::string& line : DescribeAutoplay(report))
        out << line << "\n";
    if (!report.error.empty()) {
        err << "tovrin: " << report.error << "\n";
        return 1;
    }
    return audio.Finish(err) ? 0 : 1;
}

// --screenshot: the last frame drawn into the PNG file, when one was asked for. False (said) when it could
// not be written.
bool WriteScreenshot(GameSession& game, const Options& o, std::ostream& err) {
    if (o.screenshot.empty())
        return true;
    std::string why;
    if (!engine::RenderScreenshot(game.world(), o.screenshot.string(), why)) {
        err << "tovrin: the screenshot could not be written: " << why << "\n";
        return false;
    }
    return true;
}

// --headless --replay without a script: the replay played to its end.
int WatchReplay(GameSession& game, const Options& o, SessionAudio& audio, std::ostream& err) {
    while (!game.replayEnded() && !game.quit())
        game.Frame();
    if (!WriteScreenshot(game, o, err))
        return 1;
    return audio.Finish(err) ? 0 : 1;
}

// --script: its commands played, each dump printed as it comes; the exit status is the script's.
int PlayScript(GameSession& game, const Options& o, const ParsedScript& script, SessionAudio& audio,
               std::ostream& out, std::ostream& err) {
    ScriptResult result = RunScript(game, script.commands, [&out](const std::string& line) {
        out << line << "\n";
        out.flush();
    });
    if (result.exitCode != 0)
        err << "tovrin: " << o.script.string() << ": " << result.error << "\n";
    if (!WriteScreenshot(game, o, err))
        return 1;
    if (!audio.Finish(err))
        return 1;
    return result.exitCode;
}

// The game itself, in the one way the options ask for.
int PlaySession(const Options& o, const SessionOptions& session, const ParsedScript& script,
                std::ostream& out, std::ostream& err) {
    try {
        GameSession game(session);
        SessionAudio audio(game.world(), o, err);
        // Only a script's dump reads the sound manager's record of requests.
        if (o.autoplayGames > 0 || !o.headless)
            game.scene().audioManager->recordRequests = false;
        if (!o.headless)
            return PlayInWindow(game, o, session, audio, err);
        if (o.autoplayGames > 0)
            return PlayAutoplay(game, o, audio, out, err);
        if (!o.replay.empty() && o.script.empty())
            return WatchReplay(game, o, audio, err);
        return PlayScript(game, o, script, audio, out, err);
    } catch (const std::exception& e) {
        // The game stops on a fault of its own set-up (such as a scene that does not fit its rules).
        err << "tovrin: the game stopped: " << e.what() << "\n";
        return 1;
    }
}

} // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const Environment& env) {
    ParsedOptions parsed = ParseCommandLine(args);
    if (!parsed.error.empty()) {
        err << "tovrin: " << parsed.error << "\n" << Usage();
        return 2;
    }
    const Options& o = parsed.options;
    if (o.help) {
        out << Usage();
        return 0;
    }
    if (!o.headless && !WindowCanOpen(err))
        return 1;
    if (std::string why = CheckFiles(o); !why.empty()) {
        err << "tovrin: " << why << "\n";
        return 2;
    }
    ParsedScript script;
    if (int status = ReadScriptFile(o, script, err))
        return status;
    Replay replay;
    if (int status = ReadReplayAndCheckField(o, replay, err))
        return status;
    if (!o.verifyReplay.empty())
        return RunVerification(o, replay, out, err);
    SessionOptions session;
    std::unique_ptr<TempFolder> replayFolder;
    if (int status = PrepareSession(o, env, replay, session, replayFolder, err))
        return status;
    return PlaySession(o, session, script, out, err);
}

} // namespace Kelvaro::Tovrin::app
