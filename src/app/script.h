// Scripts that play the game headless: one command a line, '#' starts a comment.
//
//   frames N            advance N frames
//   seconds S           advance until S seconds of unscaled time have passed
//   wait-aim [S]        advance until the launcher waits for an aim or the game-over screen shows (fail after
//                       S seconds, 120 by default)
//   click PATH          press and release the pointer on the centre of the shown button PATH: its name, or a
//                       path from a shown named object through its children, a number picking a child by
//                       its index (contentBalls/2/BuyButton); a button scrolled out of its view is not shown
//   drag-px X0 Y0 X1 Y1 S  the pointer goes down at screen pixel (X0, Y0) (origin at the top left), moves in
//   a
//                       straight line to (X1, Y1) over S seconds of real time, one move a frame, and goes up
//   key NAME            a key goes down and up in one frame: Left, Right, Escape, X, Space, Return, P, F11
//   press X Y           the pointer goes down at the world point (X, Y); move and release likewise
//   shoot DEG           aim at DEG degrees from straight up (negative to the left) and release
//   autoshoot DEG [T]   at every launcher turn shoot DEG and wait for the next one, for T turns (100) or
//   until
//                       the game-over screen shows
//   dump                print the state as one line of JSON
//   quit                end the run
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "platform/input.h"

namespace Kelvaro::Tovrin::app {

/// One command of a script.
struct ScriptCommand {
    /// What the command does.
    enum class Kind {
        Frames,
        Seconds,
        WaitAim,
        Click,
        Press,
        Move,
        Release,
        Shoot,
        AutoShoot,
        Dump,
        Quit,
        DragPixels,
        Key,
        WaitAd,
        FocusLost,
    };
    Kind kind = Kind::Dump;
    int line = 0;                          ///< its line in the script, from 1
    std::string text;                      ///< the line as written, without its comment
    std::string name;                      ///< the button of a click
    double number = 0;                     ///< frames, seconds, the wait's limit, or the angle
    double x = 0, y = 0;                   ///< the world point of press, move and release
    int turns = 100;                       ///< the turns of an autoshoot
    double x1 = 0, y1 = 0;                 ///< where a pixel drag ends (it starts at x, y)
    engine::Key key = engine::Key::Escape; ///< the key of a key command
};

/// A parsed script, or why it was refused ("line N: ...").
struct ParsedScript {
    std::vector<ScriptCommand> commands;
    std::string error;
};

/// Parses a whole script; the first bad line refuses it.
ParsedScript ParseScript(std::string_view text);

/// How a run ended.
struct ScriptResult {
    /// 0: the script ran to its end or quit; 1: a command failed while the game ran; 2: the script was
    /// refused.
    int exitCode = 0;
    /// Why it failed, "" when it did not.
    std::string error;
    /// The lines printed, in order.
    std::vector<std::string> output;
};

/// Runs commands against a session; every printed line also goes to `print` when given.
ScriptResult RunScript(GameSession& session, const std::vector<ScriptCommand>& commands,
                       const std::function<void(const std::string&)>& print = {});

/// Parses a script text and runs it against a fresh game made with these options.
ScriptResult RunScriptText(std::string_view text, const SessionOptions& options,
                           const std::function<void(const std::string&)>& print = {});

} // namespace Kelvaro::Tovrin::app
