// The shop's first opening: the frame of the tap on the shop button and the next one, in which the shop
// rebuilds its rows from the save store and saves its start-up keys (the goal: under one 16 ms frame).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/session.h"

namespace {

using Kelvaro::Tovrin::app::GameSession;
using Kelvaro::Tovrin::app::SessionOptions;

// Each iteration opens the shop for the first time on a fresh scene with an empty data folder on the disk
// the benchmark runs from (where a player's data would live); building the scene is not timed.
void BM_FirstShopOpening(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::current_path() / ("tovrin_shop_bench_" + std::to_string(getpid()));
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        SessionOptions options;
        options.dataFolder = folder;
        auto session = std::make_unique<GameSession>(options);
        session->Frames(2); // the title shows
        state.ResumeTiming();

        const std::string why = session->Click("ShopButton");
        session->Frame(); // the shop's start-up runs here
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }

        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FirstShopOpening)->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(3);

} // namespace
