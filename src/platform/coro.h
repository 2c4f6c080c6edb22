// The one place that includes the coroutine header, so that a toolchain whose library still ships it as
// <experimental/coroutine> (Emscripten's libc++) builds the same code.
#pragma once

#if __has_include(<coroutine>) && !defined(ENGINE_EXPERIMENTAL_COROUTINE)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
} // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace engine::coro
#endif
