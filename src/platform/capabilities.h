// What the platform the game was built for can do: the same game code runs on a desktop and in a browser.
#pragma once

#include <string>

namespace engine {

/// True when the platform runs work on threads of its own.
bool ThreadsAvailable();

/// True when the application can end itself; in a browser the page stays and an exit button makes no sense.
bool AppCanQuit();

/// In a browser, the address of the page without its fragment (a link to it can carry a replay after
/// "#replay="); "" elsewhere.
std::string PageAddress();

} // namespace engine
