// Fuzz target: the script reader, on any bytes a script file can hold. It reads only; nothing is played.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Kelvaro::Tovrin::app::ParseScript;
    const auto parsed = ParseScript(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed.error.empty() && !parsed.commands.empty()) {
        std::fprintf(stderr, "script fuzz: a refused script kept commands\n");
        std::abort();
    }
    for (const auto& c : parsed.commands) {
        if (!std::isfinite(c.number) || !std::isfinite(c.x) || !std::isfinite(c.y) || c.line < 1) {
            std::fprintf(stderr, "script fuzz: line %d was read with a number that is not finite\n", c.line);
            std::abort();
        }
    }
    return 0;
}
