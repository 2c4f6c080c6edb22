// The browser's frame benchmark: a frame of play with 200 balls in flight drawn in the page's canvas with the
// renderer the game uses there, frame after frame. The real scene is the native BM_RealPlayFrame/200's: the
// game's own scene six turns in (background, HUD, bricks, hero) with a real volley of 200 balls, the game run
// on by one frame (untimed) before each frame drawn, so that the balls move and the bricks take their hits. The stand-in is the native stand-in's (bench/play_scene.h: numbered bricks, the aim, the
// score bar, no background, balls never turned), its balls moved a little each frame. The first frames make
// the textures; the time of each later frame is taken from the start of its drawing to the moment its
// pixels can be read back (so the GPU's share counts too).
//
// Arguments: [--software] (SDL's software renderer instead of WebGL) [--scene real|stand-in] (stand-in)
// [--frames N] (timed frames, 300). Prints one line, "frame_bench: ...", and sets window.tovrinBench for the
// page's reader.
#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../play_scene.h"
#include "../real_scene.h"
#include "platform/backends/window_frame.h"

using namespace engine;
using namespace engine::bench;

namespace {

// Frames drawn before timing starts: the scene's textures are made in them.
constexpr int kWarmUpFrames = 10;
// Balls in flight in either scene.
constexpr int kBalls = 200;

struct Bench {
    std::unique_ptr<PlayScene> standIn; // the stand-in scene, or null
    std::unique_ptr<RealPlay> real;     // the real one, or null
    std::string sceneName;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* target = nullptr;
    std::unique_ptr<WindowFrame> frame;
    std::string rendererName;
    int frames = 0;
    int timed = 300;
    std::vector<double> ms;
    double inFlight = 0; // balls in flight summed over the timed frames
    int blittedBefore = 0; // pictures our blitter copied before the timed frames


    World& world() { return standIn ? standIn->world : real->session->world(); }
};

void Finish(Bench& b) {
    emscripten_cancel_main_loop();
    std::vector<double> sorted = b.ms;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : sorted)
        sum += v;
    const double median = sorted[sorted.size() / 2];
    const double p90 = sorted[sorted.size() * 9 / 10];
    const double mean = sum / static_cast<double>(sorted.size());
    const int balls = b.real ? b.real->inFlight : kBalls;
    // The real volley comes down as the game runs on: the balls in flight in the average timed frame.
    const double meanInFlight = b.inFlight / static_cast<double>(sorted.size());
    // Pictures our blitter copied into the target's pixels, per timed frame (0 where SDL draws them all).
    const double blitted = (b.frame->stats().picturesBlitted - b.blittedBefore) / static_cast<double>(sorted.size());
    std::printf("frame_bench: %s scene, renderer %s, %zu frames of %d balls at 1080x1920 (%.1f in flight on "
                "average, %.1f pictures a frame by our blitter): median %.2f ms, mean %.2f ms, 90th percentile "
                "%.2f ms\n",
                b.sceneName.c_str(), b.rendererName.c_str(), sorted.size(), balls, meanInFlight, blitted, median,
                mean, p90);
    char json[400];
    std::snprintf(json, sizeof json,
                  "{\"scene\":\"%s\",\"renderer\":\"%s\",\"balls\":%d,\"inFlight\":%.1f,\"frames\":%zu,"
                  "\"median\":%.3f,\"mean\":%.3f,\"p90\":%.3f,\"blitted\":%.1f}",
                  b.sceneName.c_str(), b.rendererName.c_str(), balls, meanInFlight, sorted.size(), median, mean, p90,
                  blitted);
    EM_ASM({ window.tovrinBench = JSON.parse(UTF8ToString($0)); }, json);
}

void Frame(void* arg) {
    Bench& b = *static_cast<Bench*>(arg);
    ++b.frames;
    if (b.standIn)
        b.standIn->Place(b.frames);
    else
        b.real->session->Frame();
    const double start = Now();
    b.frame->DrawFrame(b.world());
    // Reading a pixel back waits for the drawing to be done (in software, a streaming target drawn in place
    // holds it once the frame is drawn).
    Uint32 pixel = 0;
    SDL_Rect one{540, 960, 1, 1};
    int access = SDL_TEXTUREACCESS_TARGET;
    void* pixels = nullptr;
    int pitch = 0;
    SDL_QueryTexture(b.target, nullptr, &access, nullptr, nullptr);
    if (access == SDL_TEXTUREACCESS_STREAMING && SDL_LockTexture(b.target, &one, &pixels, &pitch) == 0) {
        pixel = *static_cast<const Uint32*>(pixels);
        SDL_UnlockTexture(b.target);
    } else {
        SDL_SetRenderTarget(b.renderer, b.target);
        SDL_RenderReadPixels(b.renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
        SDL_SetRenderTarget(b.renderer, nullptr);
    }
    const double end = Now();
    PresentLetterboxed(b.renderer, b.target, *b.frame, b.world().screen());
    if (b.frames == kWarmUpFrames)
        b.blittedBefore = b.frame->stats().picturesBlitted;
    if (b.frames > kWarmUpFrames) {
        b.ms.push_back((end - start) * 1000.0);
        b.inFlight += b.real ? BallsInFlight(*b.real->session) : kBalls;
    }
    if (static_cast<int>(b.ms.size()) >= b.timed)
        Finish(b);
}

} // namespace

int main(int argc, char** argv) {
    bool software = false;
    bool real = false;
    int timed = 300;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--software") == 0) {
            software = true;
        } else if (std::strcmp(argv[i], "--scene") == 0 && i + 1 < argc) {
            const std::string scene = argv[++i];
            if (scene != "real" && scene != "stand-in") {
                std::fprintf(stderr, "frame_bench: --scene takes real or stand-in, not '%s'\n", scene.c_str());
                return 2;
            }
            real = scene == "real";
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            timed = std::atoi(argv[++i]);
            if (timed < 1 || timed > 100000) {
                std::fprintf(stderr, "frame_bench: --frames needs 1 to 100000\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "frame_bench: unknown argument '%s'\n", argv[i]);
            return 2;
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "frame_bench: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Tovrin frame benchmark", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, 270, 480, SDL_WINDOW_RESIZABLE);
    const Uint32 kind = software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, kind | SDL_RENDERER_TARGETTEXTURE) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "frame_bench: %s\n", SDL_GetError());
        return 1;
    }
    auto* b = new Bench(); // lives as long as the page
    if (real) {
        b->real = std::make_unique<RealPlay>(kBalls);
        if (!b->real->error.empty()) {
            std::fprintf(stderr, "frame_bench: the real scene could not be set up: %s\n",
                         b->real->error.c_str());
            return 1;
        }
        b->sceneName = "real";
    } else {
        b->standIn = std::make_unique<PlayScene>();
        b->sceneName = "stand-in";
    }
    b->renderer = renderer;
    b->timed = timed;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    b->rendererName = info.name ? info.name : "?";
    b->target = MakeTarget(renderer, b->world().screen());
    b->frame = std::make_unique<WindowFrame>(renderer, b->target);
    emscripten_set_main_loop_arg(Frame, b, 0, true);
    return 0;
}
