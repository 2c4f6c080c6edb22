// The game's entry point: the command line of src/app/command_line.h.
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"

int main(int argc, char** argv) {
    // argv[0] is the program's own name and is left out.
    std::vector<std::string> args(argv + 1, argv + argc);
    auto env = [](const std::string& name) -> std::optional<std::string> {
        // getenv gives null for an unset name; that becomes nullopt, while a variable set to
        // nothing stays an empty string.
        const char* v = std::getenv(name.c_str());
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    return Kelvaro::Tovrin::app::RunCommandLine(args, std::cout, std::cerr, env);
}
