/*
 * Turns the text of a script into a list of commands and plays them, in order, on a game session.
 * The text is parsed whole before a session is built, so a mistake on its last line means that no
 * command runs at all. Parsing checks each line against one syntax table and stores its arguments
 * in a command, and running then switches on that command's kind and drives the session. Both
 * stages report trouble as a string, empty for success, which becomes an error with the line
 * number in front. A script or frame time refused beforehand gives exit code 2, and a command that
 * fails while running gives 1.
 */
#include "app/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>
#include <system_error>

#include "app/dump.h"
#include "platform/number_text.h"

namespace Kelvaro::Tovrin::app {

namespace {

// Used by wait-aim and wait-ad when the script gives no limit, and for each single wait inside
// autoshoot, which has no argument to change it.
constexpr double kDefaultWaitSeconds = 120;

// Splits at any white space, so tabs, repeated spaces and the carriage return of a CRLF line end
// never become part of a word.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Writes a number for a message with the stream's default six significant digits, so 120.0 reads
// as "120" and 0.25 as "0.25".
std::string Decimal(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Refuses infinities and NaN as well as bad text. `out` is written only on success, so a caller's
// default survives a failure.
bool ParseNumber(const std::string& s, double& out) {
    double v = 0;
    if (!engine::ParseDouble(s, v) || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// One row of the command table. The argument counts are inclusive, and `usage` is the text quoted
// back when the count is wrong.
struct Syntax {
    const char* name;
    ScriptCommand::Kind kind;
    int minArgs;
    int maxArgs;
    const char* usage;
};

// ParseArguments indexes its arguments without checking their count, relying on the limits here.
// Lowering a minArgs therefore needs a matching empty check there, as wait-aim and wait-ad have.
const Syntax kSyntax[] = {
    {"frames", ScriptCommand::Kind::Frames, 1, 1, "frames N"},
    {"seconds", ScriptCommand::Kind::Seconds, 1, 1, "seconds S"},
    {"wait-aim", ScriptCommand::Kind::WaitAim, 0, 1, "wait-aim [S]"},
    {"click", ScriptCommand::Kind::Click, 1, 1, "click NAME"},
    {"press", ScriptCommand::Kind::Press, 2, 2, "press X Y"},
    {"move", ScriptCommand::Kind::Move, 2, 2, "move X Y"},
    {"release", ScriptCommand::Kind::Release, 2, 2, "release X Y"},
    {"shoot", ScriptCommand::Kind::Shoot, 1, 1, "shoot DEG"},
    {"autoshoot", ScriptCommand::Kind::AutoShoot, 1, 2, "autoshoot DEG [TURNS]"},
    {"dump", ScriptCommand::Kind::Dump, 0, 0, "dump"},
    {"quit", ScriptCommand::Kind::Quit, 0, 0, "quit"},
    {"drag-px", ScriptCommand::Kind::DragPixels, 5, 5, "drag-px X0 Y0 X1 Y1 SECONDS"},
    {"key", ScriptCommand::Kind::Key, 1, 1, "key NAME"},
    {"wait-ad", ScriptCommand::Kind::WaitAd, 0, 1, "wait-ad [S]"},
    {"focus-lost", ScriptCommand::Kind::FocusLost, 0, 0, "focus-lost"},
};

// The keys a script may tap, by name.
struct KeyName {
    const char* name;
    engine::Key key;
};
// Names are matched exactly, including case. The refusal message in ParseArguments spells the same
// list out by hand, so a new key has to be added in both places.
const KeyName kKeys[] = {{"Left", engine::Key::Left},     {"Right", engine::Key::Right},
                         {"Escape", engine::Key::Escape}, {"X", engine::Key::X},
                         {"Space", engine::Key::Space},   {"Return", engine::Key::Return},
                         {"P", engine::Key::P},           {"F11", engine::Key::F11}};

// The longest pixel drag a script may ask for, in seconds, and the largest pixel coordinate it may name.
constexpr double kMaxDragSeconds = 600;
// Applies to either sign. Whole numbers up to a million are exact in a float, so Run's narrowing
// of the coordinates does not shift a whole pixel.
constexpr double kMaxPixel = 1e6;

// Reads one command's arguments; returns "" or what is wrong with them.
std::string ParseArguments(const Syntax& syntax, const std::vector<std::string>& args, ScriptCommand& c) {
    using Kind = ScriptCommand::Kind;
    switch (syntax.kind) {
    case Kind::Frames: {
        long long n = 0;
        // The upper limit is well within the whole numbers a double holds exactly, so Run gets the
        // same count back when it casts `number` to an integer.
        if (!engine::ParseWhole(args[0], n) || n < 0 || n > 1'000'000'000)
            return "frames needs a whole number of frames from 0 up, not '" + args[0] + "'";
        c.number = static_cast<double>(n);
        return "";
    }
    case Kind::Seconds:
        if (!ParseNumber(args[0], c.number) || c.number < 0 || c.number > 1e7)
            return "seconds needs a number of seconds from 0 up, not '" + args[0] + "'";
        return "";
    case Kind::WaitAim:
        // The default goes in first and is replaced only if an argument was given. Zero is refused
        // here, though the seconds command accepts it.
        c.number = kDefaultWaitSeconds;
        if (!args.empty() && (!ParseNumber(args[0], c.number) || c.number <= 0 || c.number > 1e7))
            return "wait-aim needs a number of seconds above 0, not '" + args[0] + "'";
        return "";
    case Kind::WaitAd:
        c.number = kDefaultWaitSeconds;
        if (!args.empty() && (!ParseNumber(args[0], c.number) || c.number <= 0 || c.number > 1e7))
            return "wait-ad needs a number of seconds above 0, not '" + args[0] + "'";
        return "";
    case Kind::Click:
        c.name = args[0];
        return "";
    case Kind::Press:
    case Kind::Move:
    case Kind::Release:
        if (!ParseNumber(args[0], c.x) || !ParseNumber(args[1], c.y))
            return std::string(syntax.name) + " needs a world point X Y, not '" + args[0] + " " + args[1] +
                   "'";
        return "";
    case Kind::Shoot:
    case Kind::AutoShoot:
        if (!ParseNumber(args[0], c.number) || c.number < -180 || c.number > 180)
            return std::string(syntax.name) + " needs an angle in degrees from -180 to 180, not '" + args[0] +
                   "'";
        // Only autoshoot can get here with a second argument, since the table allows shoot just
        // one. Without it `turns` keeps the value a ScriptCommand starts with.
        if (args.size() > 1) {
            long long turns = 0;
            if (!engine::ParseWhole(args[1], turns) || turns < 1 || turns > 1'000'000)
                return "autoshoot needs a number of turns from 1 up, not '" + args[1] + "'";
            c.turns = static_cast<int>(turns);
        }
        return "";
    case Kind::DragPixels: {
        double v[4] = {};
        // Stops at the first bad coordinate and names that one alone: "drag-px 10 x 30 y 1"
        // complains about 'x'.
        for (int i = 0; i < 4; ++i)
            if (!ParseNumber(args[static_cast<std::size_t>(i)], v[i]) || std::fabs(v[i]) > kMaxPixel)
                return "drag-px needs pixel coordinates X0 Y0 X1 Y1, not '" +
                       args[static_cast<std::size_t>(i)] + "'";
        c.x = v[0];
        c.y = v[1];
        c.x1 = v[2];
        c.y1 = v[3];
        if (!ParseNumber(args[4], c.number) || c.number < 0 || c.number > kMaxDragSeconds)
            return "drag-px needs seconds from 0 to " + Decimal(kMaxDragSeconds) + ", not '" + args[4] + "'";
        return "";
    }
    case Kind::Key:
        for (const KeyName& k : kKeys)
            if (args[0] == k.name) {
                c.key = k.key;
                return "";
            }
        return "key needs one of Left, Right, Escape, X, Space, Return, P, F11, not '" + args[0] + "'";
    case Kind::Dump:
    case Kind::Quit:
    case Kind::FocusLost:
        return "";
    }
    return "";
}

} // namespace

// Returns either all the commands or an error with an empty list, never the part read before the
// mistake. Blank and comment-only lines make no command but still count, so line numbers match the
// text.
ParsedScript ParseScript(std::string_view text) {
    ParsedScript out;
    int lineNumber = 0;
    std::size_t start = 0;
    // The comparison includes text.size(), so an empty text or one ending in a newline gives one
    // last empty line, which is skipped. `start` may equal the size but never exceeds it inside
    // the loop, which keeps substr in range.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // A # starts a comment even in the middle of a word, so "click A#1" is read as "click A".
        if (auto hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        std::vector<std::string> words = Words(line);
        if (words.empty())
            continue;

        const Syntax* syntax = nullptr;
        for (const Syntax& s : kSyntax)
            if (words[0] == s.name)
                syntax = &s;
        if (!syntax) {
            out.error = "line " + std::to_string(lineNumber) + ": unknown command '" + words[0] + "'";
            out.commands.clear();
            return out;
        }
        const std::vector<std::string> args(words.begin() + 1, words.end());
        const int n = static_cast<int>(args.size());
        // Has to come before ParseArguments, which takes the count as already checked.
        if (n < syntax->minArgs || n > syntax->maxArgs) {
            out.error = "line " + std::to_string(lineNumber) + ": expected '" + syntax->usage + "'";
            out.commands.clear();
            return out;
        }
        ScriptCommand c;
        c.kind = syntax->kind;
        c.line = lineNumber;
        // Rebuilds the command with single spaces and no comment, for RunScript's errors: "shoot
        // 45 # left" is kept as "shoot 45".
        for (const std::string& w : words)
            c.text += (c.text.empty() ? "" : " ") + w;
        if (std::string why = ParseArguments(*syntax, args, c); !why.empty()) {
            out.error = "line " + std::to_string(lineNumber) + ": " + why;
            out.commands.clear();
            return out;
        }
        out.commands.push_back(std::move(c));
        if (end == text.size())
            break;
    }
    return out;
}

namespace {

// A script's point in world units. Numbers past what a float holds are taken at its largest (the pointer ends
// at the screen's edge all the same).
engine::Vector2 WorldPoint(const ScriptCommand& c) {
    // Converting a double beyond a float's range is undefined in C++, so the clamp has to be done
    // in double, before the cast.
    constexpr double kLargest = std::numeric_limits<float>::max();
    return {static_cast<float>(std::clamp(c.x, -kLargest, kLargest)),
            static_cast<float>(std::clamp(c.y, -kLargest, kLargest))};
}

// Runs one command; returns "" or why it failed.
std::string Run(GameSession& session, const ScriptCommand& c,
                const std::function<void(const std::string&)>& emit) {
    using Kind = ScriptCommand::Kind;
    // A game over on screen also satisfies the wait, so callers that need to shoot must check for
    // it afterwards.
    auto waitAim = [&session](double seconds) {
        return session.Until([&session] { return session.Aiming() || session.GameOverShown(); }, seconds);
    };
    switch (c.kind) {
    case Kind::Frames:
        session.Frames(static_cast<std::int64_t>(c.number));
        return "";
    case Kind::Seconds:
        session.Seconds(c.number);
        return "";
    case Kind::WaitAim:
        // A wait cut short because the game quit is not a failure; RunScript sees the quit after
        // this command and ends the run normally.
        if (!waitAim(c.number) && !session.quit())
            return "the launcher did not wait for an aim within " + Decimal(c.number) + " s";
        return "";
    case Kind::Click:
        return session.Click(c.name);
    case Kind::Press:
        session.Press(WorldPoint(c));
        return "";
    case Kind::Move:
        session.Move(WorldPoint(c));
        return "";
    case Kind::Release:
        session.Release(WorldPoint(c));
        return "";
    case Kind::Shoot:
        return session.Shoot(static_cast<float>(c.number));
    case Kind::AutoShoot:
        // Each turn waits before it shoots. With turns = 2 the order is wait, shoot, wait, shoot,
        // and then the final wait below the loop.
        for (int turn = 0; turn < c.turns; ++turn) {
            if (!waitAim(kDefaultWaitSeconds)) {
                if (session.quit())
                    return "";
                return "turn " + std::to_string(turn + 1) + ": the launcher did not wait for an aim within " +
                       Decimal(kDefaultWaitSeconds) + " s";
            }
            // A game that ends early is a success, so "autoshoot 30 50" may fire fewer than 50
            // shots without an error.
            if (session.GameOverShown() || session.quit())
                return "";
            if (std::string why = session.Shoot(static_cast<float>(c.number)); !why.empty())
                return "turn " + std::to_string(turn + 1) + ": " + why;
        }
        // The last shot's turn is played out too.
        if (!waitAim(kDefaultWaitSeconds) && !session.quit())
            return "the launcher did not wait for an aim within " + Decimal(kDefaultWaitSeconds) + " s";
        return "";
    case Kind::DragPixels:
        return session.DragPixels({static_cast<float>(c.x), static_cast<float>(c.y)},
                                  {static_cast<float>(c.x1), static_cast<float>(c.y1)}, c.number);
    case Kind::Key:
        session.TapKey(c.key);
        return "";
    case Kind::FocusLost:
        session.LoseFocus();
        return "";
    case Kind::Dump:
        emit(DumpState(session));
        return "";
    // RunScript stops at a quit command before calling Run, so this case only completes the
    // switch.
    case Kind::Quit:
        return "";
    case Kind::WaitAd:
        if (!session.Until([&session] { return session.AdShown(); }, c.number) && !session.quit())
            return "no ad came on screen within " + Decimal(c.number) + " s";
        return "";
    }
    return "";
}

} // namespace

// Stops at the first command that fails. Output gathered before that stays in the result, next to
// the error.
ScriptResult RunScript(GameSession& session, const std::vector<ScriptCommand>& commands,
                       const std::function<void(const std::string&)>& print) {
    ScriptResult result;
    // Keeps each dump in the result and also passes it to `print` at once, if there is one, so a
    // caller can show output while the script is still running.
    auto emit = [&](const std::string& line) {
        result.output.push_back(line);
        if (print)
            print(line);
    };
    for (const ScriptCommand& c : commands) {
        if (c.kind == ScriptCommand::Kind::Quit)
            break;
        std::string why = Run(session, c, emit);
        if (!why.empty()) {
            result.exitCode = 1;
            result.error = "line " + std::to_string(c.line) + " (" + c.text + "): " + why;
            break;
        }
        // The game's own exit button ends the run as quit does.
        if (session.quit())
            break;
    }
    return result;
}

// Checks the script and the frame time before the session is constructed. If both are wrong, the
// frame time's message replaces the script's.
ScriptResult RunScriptText(std::string_view text, const SessionOptions& options,
                           const std::function<void(const std::string&)>& print) {
    ParsedScript parsed = ParseScript(text);
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(options.frameSeconds >= kMinFrameSeconds && options.frameSeconds <= kMaxFrameSeconds))
        parsed.error = "a frame must last from 0.0001 to 0.1 s, not " + Decimal(options.frameSeconds) + " s";
    if (!parsed.error.empty()) {
        ScriptResult refused;
        refused.exitCode = 2;
        refused.error = parsed.error;
        return refused;
    }
    GameSession session(options);
    return RunScript(session, parsed.commands, print);
}

} // namespace Kelvaro::Tovrin::app
