// The game's sounds: the whole bank rendered ahead as a game that plays sound renders it (well under 100 ms
// before the title's music is needed), the bank a silent run makes, each clip on its own, recording the mix
// to a WAV file, and the limiter the mix passes on its way out.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "content/sound_bank.h"
#include "platform/limiter.h"
#include "platform/wav_writer.h"

namespace {

using Kelvaro::Tovrin::SoundBank;

// The whole bank rendered ahead, as a game that plays sound renders it: the clips (and the parts of each
// piece of music) render on threads of their own. Time is the wall time until the last clip is done, CPU the
// work of every thread together.
void BM_SoundBankBuild(benchmark::State& state) {
    for (auto _ : state) {
        SoundBank bank;
        bank.RenderAhead();
        bank.WaitForRenders();
        benchmark::DoNotOptimize(bank.names().data());
    }
}
BENCHMARK(BM_SoundBankBuild)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->MinTime(1.0);

// The bank as a game that plays nothing makes it: every clip with its length, nothing rendered.
void BM_SoundBankMakeUnrendered(benchmark::State& state) {
    for (auto _ : state) {
        SoundBank bank;
        benchmark::DoNotOptimize(bank.names().data());
    }
}
BENCHMARK(BM_SoundBankMakeUnrendered)->Unit(benchmark::kMicrosecond);

// One clip.
void BM_SynthesizeClip(benchmark::State& state, std::string name) {
    double seconds = 0;
    for (auto _ : state) {
        const engine::ClipRef clip = SoundBank::Synthesize(name);
        seconds = clip->length;
        benchmark::DoNotOptimize(clip->samples->Read().data());
    }
    state.counters["clip_s"] = seconds;
}

// Registered by name so the report reads per clip; the names are the bank's own.
const bool kRegistered = [] {
    for (const char* name :
         {"MenuMusic", "GameMusic", "Ambience", "ButtonClick", "PopUp", "CellDestroyed", "Fireworks",
          "Footsteps", "BatHitBall", "GameOver", "BallHitBrick", "BallHitPickable", "BallLaunch"})
        benchmark::RegisterBenchmark((std::string("BM_SynthesizeClip/") + name).c_str(), BM_SynthesizeClip,
                                     std::string(name))
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    return true;
}();

// One frame of 1/60 s of a stereo mix at 44.1 kHz: a sine of this amplitude on both sides.
constexpr int kFrame = 735;
std::vector<float> SineFrame(float amplitude) {
    std::vector<float> mix(2 * kFrame);
    for (int i = 0; i < kFrame; ++i)
        mix[2 * static_cast<std::size_t>(i)] = mix[2 * static_cast<std::size_t>(i) + 1] =
            amplitude * static_cast<float>(std::sin(i * 0.05));
    return mix;
}

// One second of mix (44.1 kHz stereo) converted and written, in frame-sized writes of 1/60 s.
void BM_WavRecorderWrite(benchmark::State& state) {
    const int frame = kFrame;
    const std::vector<float> mix = SineFrame(0.5f);
    const std::string path = (std::filesystem::temp_directory_path() / "tovrin_sound_bench.wav").string();
    for (auto _ : state) {
        engine::WavRecorder rec(path, 44100);
        for (int i = 0; i < 60; ++i)
            rec.Write(mix.data(), frame);
        std::string error;
        if (!rec.Close(error))
            state.SkipWithError(error.c_str());
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * 60 * frame);
}
BENCHMARK(BM_WavRecorderWrite)->Unit(benchmark::kMillisecond);

// One second of a loud mix (peaks twice full scale, so the gain works all the time) through the limiter, in
// frame-sized pieces of 1/60 s, as AudioSystem::Advance hands them over.
void BM_LimiterSecond(benchmark::State& state) {
    const int frame = kFrame;
    const std::vector<float> loud = SineFrame(2.f);
    std::vector<float> mix(loud.size());
    engine::Limiter limiter;
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) {
            mix = loud;
            limiter.Process(mix.data(), frame, 44100);
        }
        benchmark::DoNotOptimize(mix.data());
    }
    state.SetItemsProcessed(state.iterations() * 60 * frame);
}
BENCHMARK(BM_LimiterSecond)->Unit(benchmark::kMicrosecond);

} // namespace
