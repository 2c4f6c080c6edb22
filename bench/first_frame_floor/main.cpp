// The floor of a headless start: what SDL alone costs from a start to its first frame and out. It starts
// SDL's video on its "dummy" driver (the one SDL shows nothing with; the headless game itself starts no video
// at all, and draws its screenshots on a software surface), makes a 1080x1920 window and a software renderer
// for it, draws and presents one frame, and quits. `BM_HeadlessStartToQuit` (bench/start_bench.cpp) runs it
// beside the game.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdio>

namespace {

// The game's default phone screen, in pixels.
constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

} // namespace

int main() {
    SDL_SetMainReady();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "first frame floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth,
                                          kHeight, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "first frame floor: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    // One frame: the whole screen cleared, a block over its middle, shown.
    SDL_SetRenderDrawColor(renderer, 30, 40, 60, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect block{kWidth / 4, kHeight / 4, kWidth / 2, kHeight / 2};
    SDL_SetRenderDrawColor(renderer, 200, 120, 40, 255);
    SDL_RenderFillRect(renderer, &block);
    SDL_RenderPresent(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
