// What the platform the game was built for can do: the same game code runs on a desktop and in a browser.
#pragma once

namespace engine {

/// True when the platform runs work on threads of its own.
bool ThreadsAvailable();

/// True when the application can end itself; in a browser the page stays and an exit button makes no sense.
bool AppCanQuit();

} // namespace engine
