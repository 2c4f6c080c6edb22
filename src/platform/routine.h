// Timed routines: C++20 coroutines that a behaviour starts and the world resumes after their waits.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <utility>

#include "platform/coro.h"

namespace engine {

/// What a suspended routine waits for.
enum class WaitKind {
    None,        ///< not waiting (running or finished)
    NextFrame,   ///< the next frame's routine phase
    GameSeconds, ///< seconds of scaled game time
    RealSeconds, ///< seconds of unscaled time
    Until,       ///< a condition, tested once a frame from the next frame on
    EndOfFrame,  ///< the end of this frame, after drawing
};

/// A wait request stored by the awaitables below.
struct WaitRequest {
    WaitKind kind = WaitKind::None;  ///< what is awaited
    double seconds = 0;              ///< the length of a timed wait
    std::function<bool()> condition; ///< the condition of an Until wait
};

namespace detail {
/// Memory for a routine's frame, from free lists of the calling thread (frames are recycled, so a game that
/// keeps starting routines of the same shapes stops allocating once warmed up).
void* AllocateFrame(std::size_t size);
/// Gives a frame's memory back to the free lists.
void FreeFrame(void* frame, std::size_t size) noexcept;
} // namespace detail

/// A timed routine. Write it as a coroutine returning Routine and hand it to Behaviour::StartCoroutine,
/// which runs its first step at once. A Routine that is never started does nothing.
class Routine {
public:
    struct promise_type {
        WaitRequest wait;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        static void* operator new(std::size_t size) { return detail::AllocateFrame(size); }
        static void operator delete(void* frame, std::size_t size) noexcept {
            detail::FreeFrame(frame, size);
        }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    /// True when the routine holds a coroutine.
    explicit operator bool() const { return static_cast<bool>(h_); }
    /// Gives up ownership of the coroutine (the scheduler takes it).
    Handle Release() { return std::exchange(h_, {}); }

private:
    explicit Routine(Handle h) : h_(h) {}
    void Reset() {
        if (h_)
            h_.destroy();
        h_ = {};
    }
    Handle h_;
};

namespace detail {
/// Stores a wait request in the awaiting routine's promise and suspends it.
struct WaitAwaiter {
    WaitRequest request;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().wait = std::move(request); }
    void await_resume() const noexcept {}
};
} // namespace detail

/// Waits `seconds` of game time; stands still while the time scale is 0. Even 0 s ends on a later frame.
inline detail::WaitAwaiter WaitForSeconds(double seconds) {
    return {{WaitKind::GameSeconds, seconds, {}}};
}
/// Waits `seconds` of real time, whatever the time scale. Even 0 s ends on a later frame.
inline detail::WaitAwaiter WaitForSecondsRealtime(double seconds) {
    return {{WaitKind::RealSeconds, seconds, {}}};
}
/// Waits for the next frame.
inline detail::WaitAwaiter NextFrame() {
    return {{WaitKind::NextFrame, 0, {}}};
}
/// Waits for the end of the current frame, after it has been drawn.
inline detail::WaitAwaiter WaitForEndOfFrame() {
    return {{WaitKind::EndOfFrame, 0, {}}};
}
/// Waits until the condition holds, testing it once a frame from the next frame on.
inline detail::WaitAwaiter WaitUntil(std::function<bool()> condition) {
    return {{WaitKind::Until, 0, std::move(condition)}};
}

} // namespace engine
