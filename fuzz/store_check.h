// What every store text must give, whatever its bytes: shared by the two store readers' fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "platform/log.h"
#include "platform/store.h"

namespace tovrin_fuzz {

/// Stops the run with a message: a property of the reader does not hold.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "store fuzz: %s\n", what);
    std::abort();
}

/// Reads the text as a store does and checks what it kept: only keys it could write again, only the types
/// the store holds, and a text that reads back as the same values with nothing dropped.
inline void CheckStoreText(const std::uint8_t* data, std::size_t size, bool integersOnly) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const engine::KeyValueFile::Parsed parsed = engine::KeyValueFile::Parse(text, integersOnly);
    if (!parsed.unreadable.empty() && !parsed.values.empty())
        Fail("an unreadable text kept values");
    for (const auto& [key, value] : parsed.values) {
        if (!engine::KeyValueFile::ValidKey(key))
            Fail("a key the store would refuse to write was kept");
        if (integersOnly && std::holds_alternative<bool>(value))
            Fail("the integer store kept a boolean");
    }
    if (parsed.unreadable.empty()) {
        const engine::KeyValueFile::Parsed again =
            engine::KeyValueFile::Parse(engine::KeyValueFile::Serialize(parsed.values), integersOnly);
        if (!again.unreadable.empty() || !again.dropped.empty() || again.values != parsed.values)
            Fail("what was kept does not read back the same once written");
    }
    // The store itself, with its warnings.
    engine::Log log;
    engine::KeyValueFile file("", &log, integersOnly);
    file.LoadText(text);
    if (file.values() != parsed.values)
        Fail("the store kept other values than its parse");
    for (const engine::LogLine& line : log.lines())
        for (char c : line.text)
            if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20)
                Fail("a warning quotes a byte of the file");
}

} // namespace tovrin_fuzz
