// The state of a running game as one JSON object on one line, for scripts and their tests.
#pragma once

#include <string>

namespace Kelvaro::Tovrin::app {

class GameSession;

/// The state of the game now: clocks, screens, scores, the launcher, the balls in flight, the grid, the
/// texts, the hero, the sound requests and log lines since the previous dump, the listener volume and both
/// stores. `nonFinite`, when given, is set when a number was not finite (it is written as null).
std::string DumpState(GameSession& session, bool* nonFinite = nullptr);

} // namespace Kelvaro::Tovrin::app
