// The pieces of a window's frame that the desktop loop and the browser loop share: the off-screen target the
// game draws into at its own screen size, the renderer that draws the world into it, and the frame's step:
// the target kept fit, the world stepped (no time passes in the frame the player turns away), then shown.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <utility>

#include "platform/audio.h"
#include "platform/backends/sdl_input.h"
#include "platform/backends/sdl_video.h"
#include "platform/world.h"

namespace engine {

/// Draws the world into the window's target texture, the size of the game's screen, and remembers whether the
/// target holds a picture: the window shows the last one drawn again in a frame that steps no game frame.
/// On SDL's software renderer the target is a streaming texture (see MakeTarget), which is an image in
/// memory: the world is drawn straight into its pixels by a software renderer of its own made on them, so
/// that our blitter can copy the small pictures into them (see SdlFrameRenderer::TargetSurface).
class WindowFrame final : public IFrameRenderer {
public:
    /// Draws with `r` into whatever texture `target` holds at the time of each frame.
    WindowFrame(SDL_Renderer* r, SDL_Texture*& target) : r_(r), target_(target) { Reset(); }
    ~WindowFrame() override { Release(); }
    WindowFrame(const WindowFrame&) = delete;
    WindowFrame& operator=(const WindowFrame&) = delete;
    /// Starts the texture caches afresh (after the renderer lost its textures); the target holds no picture.
    void Reset() {
        Release();
        SDL_RendererInfo info{};
        direct_ = SDL_GetRendererInfo(r_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        if (!direct_)
            frame_ = std::make_unique<SdlFrameRenderer>(r_);
        frameOn_ = direct_ ? nullptr : r_;
    }
    /// Frees the texture caches (before the renderer goes).
    void Release() {
        frame_.reset();
        frameOn_ = nullptr;
        if (canvasRenderer_)
            SDL_DestroyRenderer(canvasRenderer_);
        canvasRenderer_ = nullptr;
        if (canvas_)
            SDL_FreeSurface(canvas_);
        canvas_ = nullptr;
        picture_ = false;
    }
    void DrawFrame(World& world) override {
        if (!target_)
            return;
        int access = SDL_TEXTUREACCESS_TARGET;
        if (direct_ && SDL_QueryTexture(target_, nullptr, &access, nullptr, nullptr) == 0 &&
            access == SDL_TEXTUREACCESS_STREAMING) {
            DrawInPlace(world);
            return;
        }
        if (!frame_ || frameOn_ != r_) {
            Release();
            frame_ = std::make_unique<SdlFrameRenderer>(r_);
            frameOn_ = r_;
        }
        SDL_SetRenderTarget(r_, target_);
        frame_->DrawFrame(world);
        SDL_SetRenderTarget(r_, nullptr);
        picture_ = true;
    }
    /// The target was made anew: it holds no picture until the world is drawn into it again.
    void LosePicture() { picture_ = false; }
    /// True when the target holds the last frame drawn.
    bool hasPicture() const { return picture_ && target_; }
    /// The work of the renderer drawing the frames since it was made (nothing before the first frame).
    RenderStats stats() const { return frame_ ? frame_->stats() : RenderStats{}; }

private:
    // Draws into the streaming target's pixels, remaking the renderer drawn with (and its caches) when they
    // moved (a target made anew).
    void DrawInPlace(World& world) {
        void* pixels = nullptr;
        int pitch = 0, w = 0, h = 0;
        Uint32 format = 0;
        if (SDL_QueryTexture(target_, &format, nullptr, &w, &h) != 0 ||
            SDL_LockTexture(target_, nullptr, &pixels, &pitch) != 0)
            return;
        if (!canvas_ || canvas_->pixels != pixels || canvas_->pitch != pitch || canvas_->w != w ||
            canvas_->h != h || canvas_->format->format != format) {
            Release();
            canvas_ = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, pitch, format);
            canvasRenderer_ = canvas_ ? SDL_CreateSoftwareRenderer(canvas_) : nullptr;
            if (canvasRenderer_) {
                frame_ = std::make_unique<SdlFrameRenderer>(canvasRenderer_);
                frame_->TargetSurface(canvas_);
                frameOn_ = canvasRenderer_;
            }
        }
        if (frame_ && frameOn_ == canvasRenderer_) {
            frame_->DrawFrame(world);
            SDL_RenderFlush(canvasRenderer_);
            picture_ = true;
        }
        SDL_UnlockTexture(target_);
    }

    SDL_Renderer* r_;
    SDL_Texture*& target_;
    std::unique_ptr<SdlFrameRenderer> frame_;
    SDL_Renderer* frameOn_ = nullptr; // the renderer frame_ draws with
    bool picture_ = false;
    bool direct_ = false;                     // the renderer is SDL's software one
    SDL_Surface* canvas_ = nullptr;           // the streaming target's pixels, as a surface
    SDL_Renderer* canvasRenderer_ = nullptr;  // a software renderer drawing on them
};

/// A target texture of the screen's size, scaled smoothly when shown; null when it could not be made. On SDL's
/// software renderer it is a streaming texture, which WindowFrame draws into in place.
inline SDL_Texture* MakeTarget(SDL_Renderer* r, Screen s) {
    SDL_RendererInfo info{};
    const bool software = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888,
                                       software ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_TARGET,
                                       s.width, s.height);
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

/// Clears the window black and shows the target letterboxed in it (when it holds a picture), then presents.
inline void PresentLetterboxed(SDL_Renderer* renderer, SDL_Texture* target, WindowFrame& frame,
                               Screen screen) {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    Rect box = LetterboxRect({static_cast<float>(ow), static_cast<float>(oh)}, screen);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (target && frame.hasPicture()) {
        SDL_FRect dst{box.x, box.y, box.width, box.height};
        SDL_RenderCopyF(renderer, target, nullptr, &dst);
    }
    SDL_RenderPresent(renderer);
}

/// The texture the world is drawn into at the game's screen size, then shown letterboxed in the window.
struct ScreenTarget {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    Screen screen; ///< the size `texture` was made at
};

/// True for the events after which the target's picture is gone: the renderer lost every texture (a lost
/// GPU device, a lost WebGL context), or the contents of its render targets (some drivers, after the
/// window's focus or size changed).
inline bool LosesTargets(const SDL_Event& e) {
    return e.type == SDL_RENDER_DEVICE_RESET || e.type == SDL_RENDER_TARGETS_RESET;
}

/// Before a frame is stepped: after `lost` textures (see LosesTargets) the target and the frame renderer's
/// caches are made afresh, and a world whose screen changed size gets a target of the new size. A target
/// made afresh holds no picture.
inline void KeepTarget(const World& world, ScreenTarget& t, WindowFrame& frame, bool lost) {
    const Screen s = world.screen();
    if (!lost && s.width == t.screen.width && s.height == t.screen.height)
        return;
    if (t.texture)
        SDL_DestroyTexture(t.texture);
    t.screen = s;
    t.texture = MakeTarget(t.renderer, s);
    if (lost)
        frame.Reset();
    else
        frame.LosePicture();
}

/// One frame of a window, after its events: the target kept fit (KeepTarget), the world stepped by `dt`
/// real seconds (by `step` when given), then shown. The frame that tells the game the player turned away
/// lets no time pass: play pauses in it, so the time away never reaches the game; the sound is held from
/// then until the focus is back. A frame that stepped no game frame shows the last picture again, and a
/// target that holds none (made anew) gets the world drawn as it stands: the window never shows black
/// where the game's screen belongs.
inline void StepAndShow(World& world, ScreenTarget& t, WindowFrame& frame, const SdlInputSource& input,
                        const std::function<void(World&, float)>& step, double dt, bool lost) {
    KeepTarget(world, t, frame, lost);
    world.audio().SetPaused(input.away());
    if (input.focusLossPending())
        world.Step(0);
    else if (step)
        step(world, static_cast<float>(dt));
    else
        world.Step(static_cast<float>(dt));
    if (!frame.hasPicture() && world.frameRenderer() == &frame)
        world.Draw(frame);
    PresentLetterboxed(t.renderer, t.texture, frame, t.screen);
}

} // namespace engine
