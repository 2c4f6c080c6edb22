#include "platform/capabilities.h"

namespace engine {

bool ThreadsAvailable() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // Emscripten's library accepts a thread and never runs it when the build has no threads.
    return false;
#else
    return true;
#endif
}

bool AppCanQuit() {
#if defined(__EMSCRIPTEN__)
    return false;
#else
    return true;
#endif
}

} // namespace engine
