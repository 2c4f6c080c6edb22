// The pieces of a window's frame that the desktop loop and the browser loop share: the off-screen target the
// game draws into at its own screen size, and the renderer that draws the world into it.
#pragma once

#include <SDL.h>

#include <memory>
#include <utility>

#include "platform/backends/sdl_input.h"
#include "platform/backends/sdl_video.h"
#include "platform/world.h"

namespace engine {

/// Draws the world into the window's target texture, the size of the game's screen.
class WindowFrame final : public IFrameRenderer {
public:
    /// Draws with `r` into whatever texture `target` holds at the time of each frame.
    WindowFrame(SDL_Renderer* r, SDL_Texture*& target) : r_(r), target_(target) { Reset(); }
    /// Starts the texture caches afresh (after the renderer lost its textures).
    void Reset() { frame_ = std::make_unique<SdlFrameRenderer>(r_); }
    /// Frees the texture caches (before the renderer goes).
    void Release() { frame_.reset(); }
    void DrawFrame(World& world) override {
        if (!target_ || !frame_)
            return;
        SDL_SetRenderTarget(r_, target_);
        frame_->DrawFrame(world);
        SDL_SetRenderTarget(r_, nullptr);
        drawn_ = true;
    }
    /// True once after each frame that was drawn.
    bool TakeDrawn() { return std::exchange(drawn_, false); }

private:
    SDL_Renderer* r_;
    SDL_Texture*& target_;
    std::unique_ptr<SdlFrameRenderer> frame_;
    bool drawn_ = false;
};

/// A target texture of the screen's size, scaled smoothly when shown; null when it could not be made.
inline SDL_Texture* MakeTarget(SDL_Renderer* r, Screen s) {
    SDL_Texture* t =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, s.width, s.height);
    if (t) {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    }
    return t;
}

/// The real time in seconds, from a steady clock.
inline double Now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

/// Clears the window black and shows the target letterboxed in it (when a frame was drawn), then presents.
inline void PresentLetterboxed(SDL_Renderer* renderer, SDL_Texture* target, WindowFrame& frame,
                               Screen screen) {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    Rect box = LetterboxRect({static_cast<float>(ow), static_cast<float>(oh)}, screen);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (target && frame.TakeDrawn()) {
        SDL_FRect dst{box.x, box.y, box.width, box.height};
        SDL_RenderCopyF(renderer, target, nullptr, &dst);
    }
    SDL_RenderPresent(renderer);
}

} // namespace engine
