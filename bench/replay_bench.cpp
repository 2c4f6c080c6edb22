// Verifying a replay: a 100-turn game played again from its file and checked against its result (the goal is
// at most 100 ms). The game is recorded once, untimed; each iteration verifies it as the command line does,
// the scene's set-up and the folder of its stores included.
#include <benchmark/benchmark.h>

#include <string>

#include "app/command_line.h"
#include "app/replay.h"
#include "app/script.h"
#include "app/session.h"

namespace {

using namespace Kelvaro::Tovrin::app;

// Rows without bricks: the game cannot be lost, so it runs its hundred turns, the pick-ups and the growing
// stock of balls included.
Replay HundredTurns(std::string& error) {
    SessionOptions options;
    options.seed = 3;
    options.settings.brickProbability = 0;
    GameSession game(options);
    ParsedScript script = ParseScript("frames 2\nclick PlayButton\nautoshoot 10 100\n");
    ScriptResult ran = RunScript(game, script.commands);
    if (ran.exitCode != 0)
        error = ran.error;
    Replay r = game.Recording();
    r.result = game.ResultNow();
    return r;
}

void BM_VerifyHundredTurnGame(benchmark::State& state) {
    std::string error;
    const Replay replay = HundredTurns(error);
    if (!error.empty() || replay.result->turn < 100) {
        state.SkipWithError(("the game did not reach turn 100: " + error).c_str());
        return;
    }
    const ParsedReplay read = ReadReplay(WriteReplay(replay));
    for (auto _ : state) {
        const Verification v = VerifyReplay(read.replay);
        if (!v.matches) {
            state.SkipWithError("the replay did not verify");
            break;
        }
        benchmark::DoNotOptimize(v.replayed.checksum);
    }
    state.counters["turns"] = replay.result->turn;
    state.counters["frames"] = static_cast<double>(replay.result->frames);
    state.counters["bytes"] = static_cast<double>(WriteReplay(replay).size());
}
BENCHMARK(BM_VerifyHundredTurnGame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
