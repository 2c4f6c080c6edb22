// What a browser page can read of the running game (the browser test reads it).
#pragma once

#include <string>

namespace Kelvaro::Tovrin::app {

class GameSession;

/// One JSON object: "state" (the state dump, which hands out the sounds and log lines since the last one),
/// "screen" [width, height], and in screen pixels with the origin at the bottom left: "launcher" [x, y],
/// "balls" (the balls in flight, [x, y] each) and "buttons" (every shown button's centre by name); "hint":
/// whether the first-shot hint's words and its hand are shown ({"text": bool, "hand": bool}). A number that
/// is not finite is written as null.
std::string PageReport(GameSession& game);

} // namespace Kelvaro::Tovrin::app
