// The game's own scene drawn as a player sees it, beside its floor: the same picture drawn straight through
// SDL from textures prepared once at the size and angle each picture is drawn at. Both run in this program,
// so each ratio is read from one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/backends/sdl_app.h"
#include "real_scene.h"

namespace {

using engine::bench::BallsInFlight;
using engine::bench::RealPlay;
using Kelvaro::Tovrin::app::GameSession;
using Kelvaro::Tovrin::app::SessionOptions;

// The volley set up and drawn a few times, so that the textures of the scene are made; false (the benchmark
// skipped) when it could not be set up.
bool Ready(benchmark::State& state, RealPlay& play, engine::OffscreenRenderer& renderer) {
    if (!play.error.empty()) {
        state.SkipWithError(play.error.c_str());
        return false;
    }
    for (int i = 0; i < 5; ++i)
        renderer.DrawFrame(play.session->world());
    return true;
}

void BM_RealPlayFrame(benchmark::State& state) {
    RealPlay play(static_cast<int>(state.range(0)));
    engine::OffscreenRenderer renderer;
    if (!Ready(state, play, renderer))
        return;
    const engine::RenderStats before = renderer.stats();
    const int made = before.texturesCreated;
    // The game runs on between the frames drawn (untimed), so that the balls move and the bricks take their
    // hits as in a player's volley, and whatever the frame keeps from one frame to the next is put to the
    // test of a changing picture.
    double inFlight = 0;
    for (auto _ : state) {
        state.PauseTiming();
        play.session->Frame();
        inFlight += BallsInFlight(*play.session);
        state.ResumeTiming();
        renderer.DrawFrame(play.session->world());
    }
    state.counters["balls_in_flight"] = inFlight / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    const engine::RenderStats after = renderer.stats();
    state.counters["layer_built"] = after.layersBuilt - before.layersBuilt;
    state.counters["layer_repaired"] = after.layersRepaired - before.layersRepaired;
    state.counters["layer_copied"] = after.layersCopied - before.layersCopied;
    state.counters["closing_copied"] = after.closingsCopied - before.closingsCopied;
    state.counters["stretches_prepared"] = after.stretchesPrepared;
    state.counters["blitted_per_frame"] =
        static_cast<double>(after.picturesBlitted - before.picturesBlitted) /
        static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["textures_made_while_timed"] = renderer.stats().texturesCreated - made;
    state.counters["missing_sprites"] = renderer.stats().missingSprites;
}
BENCHMARK(BM_RealPlayFrame)->Arg(1)->Arg(10)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RealPlayFrameFloor(benchmark::State& state) {
    RealPlay play(static_cast<int>(state.range(0)));
    engine::OffscreenRenderer renderer;
    if (!Ready(state, play, renderer))
        return;
    const std::size_t pictures = renderer.PrepareFloor(play.session->world());
    for (auto _ : state)
        renderer.DrawFloor();
    state.counters["balls_in_flight"] = play.inFlight;
    state.counters["pictures"] = static_cast<double>(pictures);
}
BENCHMARK(BM_RealPlayFrameFloor)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

// The title screen of a fresh game, first drawn by a fresh renderer (its font, every sprite of the frame).
void BM_RealTitleFirstFrame(benchmark::State& state) {
    GameSession session(SessionOptions{});
    session.Frames(2);
    for (auto _ : state) {
        engine::OffscreenRenderer renderer;
        renderer.DrawFrame(session.world());
        benchmark::DoNotOptimize(renderer.PixelAt(540, 960));
    }
}
BENCHMARK(BM_RealTitleFirstFrame)->Unit(benchmark::kMillisecond);

// Each later frame of the title, drawn while the title runs.
void BM_RealTitleFrame(benchmark::State& state) {
    GameSession session(SessionOptions{});
    session.Frames(2);
    engine::OffscreenRenderer renderer;
    for (int i = 0; i < 5; ++i) {
        session.Frame();
        renderer.DrawFrame(session.world());
    }
    for (auto _ : state) {
        state.PauseTiming();
        session.Frame();
        state.ResumeTiming();
        renderer.DrawFrame(session.world());
    }
}
BENCHMARK(BM_RealTitleFrame)->Unit(benchmark::kMillisecond);

// Its floor: the same title picture drawn straight through SDL.
void BM_RealTitleFrameFloor(benchmark::State& state) {
    GameSession session(SessionOptions{});
    session.Frames(7);
    engine::OffscreenRenderer renderer;
    renderer.DrawFrame(session.world());
    renderer.PrepareFloor(session.world());
    for (auto _ : state)
        renderer.DrawFloor();
}
BENCHMARK(BM_RealTitleFrameFloor)->Unit(benchmark::kMillisecond);

} // namespace
