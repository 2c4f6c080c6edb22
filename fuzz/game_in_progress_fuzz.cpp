// Fuzz target: the whole game started on any game in progress. The bytes are game.txt; the game starts on
// it, goes on with it when the title offers to, and plays a turn. The turn must end (recalled once every
// ball has left), the dump must be ASCII JSON text with every number finite, and the game in progress the
// game leaves must be one the next start reads back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "app/dump.h"
#include "app/session.h"
#include "game/game_manager.h"
#include "game/saved_game.h"
#include "platform/ui.h"
#include "shooting/player.h"

namespace {

// The most balls a continued volley is played with.
constexpr std::size_t kBallsPlayed = 200;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "game in progress fuzz: %s\n", what);
    std::abort();
}

bool Shown(Kelvaro::Tovrin::app::GameSession& game, const char* button) {
    const engine::Button* b = game.scene().FindButton(button);
    return b && b->gameObject().activeInHierarchy();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    using namespace Kelvaro::Tovrin;
    static const fs::path dir =
        fs::temp_directory_path() / ("tovrin-fuzz-game-in-progress-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / GameManager::SAVED_GAME_FILE, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    app::SessionOptions options;
    options.dataFolder = dir;
    {
        app::GameSession game(options);
        game.Frames(2);
        if (game.scene().gameManager->continueGame) {
            if (!game.Click("ContinueButton").empty())
                Fail("a game to continue without the continue button");
            game.Until([&] { return game.Aiming() || game.GameOverShown(); }, 5);
            // A big stock is played only as far as its turn start: its volley alone would outlast the run.
            if (game.Aiming() && game.scene().player->balls.size() <= kBallsPlayed) {
                game.Shoot(20);
                // The volley leaves one ball every quarter second: the whole of it is recalled once out.
                game.Until(
                    [&] { return Shown(game, "RecallButton") || game.Aiming() || game.GameOverShown(); },
                    0.25 * static_cast<double>(game.scene().player->balls.size()) + 5);
                if (Shown(game, "RecallButton"))
                    game.Click("RecallButton");
                if (!game.Until([&] { return game.Aiming() || game.GameOverShown(); }, 5))
                    Fail("a continued turn that does not end");
            }
        }
        bool nonFinite = false;
        const std::string dump = app::DumpState(game, &nonFinite);
        if (nonFinite)
            Fail("the dump holds a number that is not finite");
        for (char c : dump)
            if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20)
                Fail("the dump holds a byte that is not ASCII text");
        // Whatever the game wrote, it reads back.
        std::ifstream in(dir / GameManager::SAVED_GAME_FILE, std::ios::binary);
        if (in) {
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::string problem;
            if (text.rfind("# tovrin saved game", 0) == 0 && game.scene().gameManager->nTurn > 0 &&
                !ReadSavedGame(text, game.scene().gameManager->SavedGameLimitsOfField(), problem)) {
                std::fprintf(stderr, "game in progress fuzz: the game wrote a file it refuses (%s)\n%s",
                             problem.c_str(), text.c_str());
                std::abort();
            }
        }
    }
    fs::remove_all(dir);
    return 0;
}
