/*
 * Every loop here advances the world through Frame and checks for a quit before each step.
 */
#include "platform/runner.h"

namespace engine {

HeadlessRunner::HeadlessRunner(RunnerOptions options) : options_(options), world_(options.seed) {
    world_.SetScreen(options_.screen);
    world_.input().SetSource(&input_);
}

void HeadlessRunner::Frames(int n) {
    for (int i = 0; i < n && !world_.quitRequested(); ++i)
        Frame();
}

void HeadlessRunner::Seconds(double seconds) {
    double end = world_.time().realtimeSinceStartup + seconds;
    // The 1e-9 keeps frame times that sum to just under the end from costing one more frame.
    while (world_.time().realtimeSinceStartup + 1e-9 < end && !world_.quitRequested())
        Frame();
}

bool HeadlessRunner::Until(const std::function<bool()>& done, double maxSeconds) {
    double end = world_.time().realtimeSinceStartup + maxSeconds;
    // Tested before the time limit, so success on the last frame counts; maxSeconds 0 tests once
    // and runs no frame.
    while (!done()) {
        if (world_.time().realtimeSinceStartup + 1e-9 >= end || world_.quitRequested())
            return false;
        Frame();
    }
    return true;
}

} // namespace engine
