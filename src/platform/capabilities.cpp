#include "platform/capabilities.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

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

std::string PageAddress() {
#if defined(__EMSCRIPTEN__)
    // Under node (the tests) there is no page: no address.
    const char* address =
        emscripten_run_script_string("typeof location === 'undefined' ? '' : location.href.split('#')[0]");
    return address ? address : "";
#else
    return "";
#endif
}

} // namespace engine
