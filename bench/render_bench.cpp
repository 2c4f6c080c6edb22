// Drawing a frame of play on the software renderer, and the time to the first frame of a fresh renderer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/sdl_app.h"
#include "platform/camera.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"

#include "play_scene.h"

using namespace engine;
using namespace engine::bench;

namespace {

void BM_StandInPlayFrame_NoBackgroundUnturnedBalls(benchmark::State& state) {
    PlayScene scene;
    OffscreenRenderer renderer;
    for (int i = 0; i < 5; ++i) // the textures of the scene are made in the first frames
        renderer.DrawFrame(scene.world);
    const int made = renderer.stats().texturesCreated;
    int frame = 0;
    for (auto _ : state) {
        scene.Place(++frame);
        renderer.DrawFrame(scene.world);
    }
    state.counters["textures_made_while_timed"] = renderer.stats().texturesCreated - made;
    state.counters["missing_sprites"] = renderer.stats().missingSprites;
}
BENCHMARK(BM_StandInPlayFrame_NoBackgroundUnturnedBalls)->Unit(benchmark::kMillisecond);

// The title screen: a background, the title, the play button and a few labels.
void BuildTitle(World& w) {
    AddCamera(w);
    GameObject* bg = w.CreateObject("background");
    bg->AddComponent<SpriteRenderer>()->sprite = MakeSprite("background", {10.8f, 19.2f});
    Canvas* canvas = AddCanvas(w);
    GameObject* root = &canvas->gameObject();
    AddRect(w, root, {0.5f, 0.5f}, {0, 500}, {900, 300})->AddComponent<Image>()->sprite =
        MakeSprite("title", {9, 3});
    auto* play = AddRect(w, root, {0.5f, 0.5f}, {0, -100}, {360, 360})->AddComponent<Image>();
    play->sprite = MakeSprite("button_play", {3.6f, 3.6f});
    play->gameObject().AddComponent<Button>()->targetGraphic = play;
    AddLabel(w, root, {0.5f, 0.5f}, {0, -400}, "BEST 640", 56);
    AddLabel(w, root, {0.5f, 0}, {0, 120}, "Tap to play", 44);
}

void BM_StandInTitleFirstFrame(benchmark::State& state) {
    World w;
    BuildTitle(w);
    for (auto _ : state) {
        OffscreenRenderer renderer;
        renderer.DrawFrame(w);
        benchmark::DoNotOptimize(renderer.PixelAt(540, 960));
    }
}
BENCHMARK(BM_StandInTitleFirstFrame)->Unit(benchmark::kMillisecond);

} // namespace
