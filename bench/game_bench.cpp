// Whole games played headless by the bot, from the Play button to the game over: how many seconds of game the
// engine simulates per second of wall time (the goal is at least 500).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "app/autoplay.h"
#include "app/session.h"

namespace {

using Kelvaro::Tovrin::app::AutoplayOptions;
using Kelvaro::Tovrin::app::AutoplayReport;
using Kelvaro::Tovrin::app::BotKind;
using Kelvaro::Tovrin::app::GameSession;
using Kelvaro::Tovrin::app::SessionOptions;

// One game per iteration, each on a fresh scene with its own seed; building the scene is not timed.
void BM_FullGameByBot(benchmark::State& state) {
    const BotKind bot = state.range(0) == 0 ? BotKind::Random : BotKind::Lowest;
    double simulated = 0;
    std::uint64_t frames = 0;
    std::uint64_t seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        SessionOptions options;
        options.seed = seed;
        auto session = std::make_unique<GameSession>(options);
        state.ResumeTiming();

        AutoplayOptions autoplay;
        autoplay.games = 1;
        autoplay.bot = bot;
        autoplay.seed = seed++;
        const AutoplayReport report = Autoplay(*session, autoplay);
        if (!report.error.empty()) {
            state.SkipWithError(report.error.c_str());
            break;
        }
        simulated += report.simulatedSeconds;
        frames += report.frames;
        benchmark::DoNotOptimize(report.games.data());

        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    state.SetLabel(bot == BotKind::Random ? "random bot" : "lowest bot");
    state.counters["simulated_s_per_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["frames_per_game"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FullGameByBot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
