// Fuzz target: the whole game started on any save file. The bytes are the save file; the game starts on it,
// a game is played a little, and the state dump must be ASCII JSON text with every number finite.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/dump.h"
#include "app/session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    static const fs::path dir =
        fs::temp_directory_path() / ("tovrin-fuzz-save-game-" + std::to_string(::getpid()));
    // A fresh folder each time: an unreadable file is kept aside in it under a new name.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "save.txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Kelvaro::Tovrin::app::SessionOptions options;
    options.dataFolder = dir;
    {
        Kelvaro::Tovrin::app::GameSession game(options);
        game.Frames(2);
        game.Click("PlayButton");
        game.Frames(40);
        game.Shoot(20);
        game.Frames(20);
        bool nonFinite = false;
        const std::string dump = Kelvaro::Tovrin::app::DumpState(game, &nonFinite);
        if (nonFinite) {
            std::fprintf(stderr, "save game fuzz: the dump holds a number that is not finite\n");
            std::abort();
        }
        for (char c : dump)
            if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20) {
                std::fprintf(stderr, "save game fuzz: the dump holds a byte that is not ASCII text\n");
                std::abort();
            }
    }
    fs::remove_all(dir);
    return 0;
}
