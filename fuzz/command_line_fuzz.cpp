// Fuzz target: the command line parser. The input is the arguments, separated by NUL bytes (as the kernel
// hands them to the program). It parses only; nothing is run.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(static_cast<char>(data[i]));
    }
    if (size == 0)
        args.clear();
    const auto parsed = Kelvaro::Tovrin::app::ParseCommandLine(args);
    if (parsed.error.empty()) {
        const auto& o = parsed.options;
        if (!std::isfinite(o.frameSeconds) || o.frameSeconds <= 0 || o.screen.width < 1 ||
            o.screen.height < 1 || o.autoplayGames < 0) {
            std::fprintf(stderr, "command line fuzz: accepted options out of their ranges\n");
            std::abort();
        }
    }
    return 0;
}
