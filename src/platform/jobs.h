// Work started on a thread of its own where the platform can start threads, and run at once where it cannot
// (a browser build without threads, where a thread asked for would never run).
#pragma once

#include <future>
#include <system_error>
#include <type_traits>
#include <utility>

#include "platform/capabilities.h"

namespace engine {

/// Starts `job` on a thread of its own; where no thread can be started (none on this platform, or the system
/// refused one), runs it here before returning. The future gives its result either way.
template <class Job> std::future<std::invoke_result_t<Job>> StartJob(Job job) {
    using Result = std::invoke_result_t<Job>;
    if (ThreadsAvailable()) {
        try {
            return std::async(std::launch::async, std::move(job));
        } catch (const std::system_error&) {
        }
    }
    std::promise<Result> done;
    if constexpr (std::is_void_v<Result>) {
        job();
        done.set_value();
    } else {
        done.set_value(job());
    }
    return done.get_future();
}

} // namespace engine
