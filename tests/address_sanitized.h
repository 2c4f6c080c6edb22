// Whether a test program is built with AddressSanitizer, where a frame of the game costs many times more: the
// longest tests play fewer games there. GCC says so with __SANITIZE_ADDRESS__; clang 14 only answers
// __has_feature(address_sanitizer).
#pragma once

/// Defined (as 1) in a build with AddressSanitizer, by either compiler.
#if defined(__SANITIZE_ADDRESS__)
#define TOVRIN_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVRIN_ADDRESS_SANITIZED 1
#endif
#endif
