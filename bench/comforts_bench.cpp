// The cost of keeping the game in progress, paid once a turn: the text of a full grid written and read back
// with every check (goal: under 0.2 ms), and the safe replacement of the file on disk, flushed (goal: under
// 20 ms, far below a turn's length).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "game/saved_game.h"
#include "platform/data_file.h"

namespace {

using Kelvaro::Tovrin::SavedCell;
using Kelvaro::Tovrin::SavedGame;
using Kelvaro::Tovrin::SavedGameLimits;

// A crowded field: seven columns of eight rows, every cell a brick, 300 balls in the stock.
SavedGame FullGame(const SavedGameLimits& l) {
    SavedGame g;
    g.turn = 120;
    g.balls = 300;
    g.minCellCount = 30;
    g.maxCellCount = 240;
    g.random = {0x853c49e6748fea9bULL, 55};
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < l.numberOfColumn; ++column) {
            SavedCell c;
            c.shape = (row + column) % l.brickTemplates;
            c.column = column;
            c.row = row;
            c.local = {l.stepX + l.stepX * 0.94f * static_cast<float>(column),
                       -l.stepX * static_cast<float>(row)};
            c.count = 100 + row * 7 + column;
            g.cells.push_back(c);
        }
    return g;
}

SavedGameLimits Limits() {
    SavedGameLimits l;
    l.stepX = 0.85227275f;
    l.floorLocalY = -8.5f;
    l.brickTemplates = 5; // the game's five brick shapes (its default of 0 takes no brick at all)
    return l;
}

void BM_SavedGameTextRoundTrip(benchmark::State& state) {
    const SavedGameLimits limits = Limits();
    const SavedGame game = FullGame(limits);
    std::string problem;
    for (auto _ : state) {
        const std::string text = game.Write();
        auto back = Kelvaro::Tovrin::ReadSavedGame(text, limits, problem);
        if (!back) {
            state.SkipWithError(problem.c_str());
            break;
        }
        benchmark::DoNotOptimize(back->cells.data());
    }
}
BENCHMARK(BM_SavedGameTextRoundTrip);

void BM_SavedGameFileReplace(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("tovrin-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::DataFile file(dir / "game.txt", nullptr);
    const std::string text = FullGame(Limits()).Write();
    for (auto _ : state)
        if (!file.Write(text)) {
            state.SkipWithError("the write failed");
            break;
        }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SavedGameFileReplace)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
