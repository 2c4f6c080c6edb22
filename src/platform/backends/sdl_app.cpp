#include "platform/backends/sdl_app.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/audio.h"
#include "platform/backends/floor_frame.h"
#include "platform/backends/sdl_input.h"
#include "platform/backends/sdl_video.h"
#include "platform/backends/window_frame.h"

namespace engine {

namespace {

#ifndef __EMSCRIPTEN__
// The window takes this much of the display's height.
constexpr float kWindowHeightShare = 0.9f;
// The longest frame the world is stepped by, in seconds.
constexpr double kMaxFrameSeconds = 0.1;
// Frames are held to this rate when the display does not pace them.
constexpr double kFallbackFrameSeconds = 1.0 / 60.0;
// Frames that come this much faster than the display refreshes mean that presenting does not wait for it.
constexpr double kUnpacedShare = 0.7;
constexpr int kPacingProbeFrames = 30;
#endif

// A surface with a software renderer drawing into it; needs no display.
struct Canvas2D {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;

    bool Make(int w, int h, std::string& error) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface) {
            error = std::string("cannot make a ") + std::to_string(w) + "x" + std::to_string(h) +
                    " image: " + SDL_GetError();
            return false;
        }
        renderer = SDL_CreateSoftwareRenderer(surface);
        if (!renderer) {
            error = std::string("cannot make a software renderer: ") + SDL_GetError();
            return false;
        }
        return true;
    }
    void Free() {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (surface)
            SDL_FreeSurface(surface);
        renderer = nullptr;
        surface = nullptr;
    }
};

} // namespace

// --- the window ------------------------------------------------------------------------------------

bool DisplayAvailable(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("no display: ") + SDL_GetError();
        return false;
    }
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    bool ok = SDL_GetNumVideoDisplays() > 0;
    if (!ok)
        why = "no display: the video driver '" + driver + "' reports no screen";
    // Without a display SDL falls back on drivers that show nothing; they count only when asked for by name.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (ok && (driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
        ok = false;
        why = "no display: only SDL's '" + driver +
              "' video driver works here (is DISPLAY or WAYLAND_DISPLAY set?)";
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

#ifndef __EMSCRIPTEN__
// The desktop's loop; the browser's is in web/web_window.cpp.
int RunWindow(World& world, const WindowOptions& options) {
    // Touch reaches the game as touch only; the mouse copies SDL makes of it are skipped by the input.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "tovrin: cannot open a window: %s\n", SDL_GetError());
        return 1;
    }
    Screen screen = world.screen();
    SDL_Rect display{0, 0, 1080, 1920}, usable{0, 0, 1080, 1920};
    if (SDL_GetDisplayBounds(0, &display) != 0)
        display = {0, 0, screen.width, screen.height};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        usable = display;
    int winH = std::min(static_cast<int>(static_cast<float>(display.h) * kWindowHeightShare), usable.h);
    int winW = screen.height > 0 ? winH * screen.width / screen.height : winH;
    if (winW > usable.w) {
        winW = usable.w;
        winH = screen.width > 0 ? winW * screen.height / screen.width : winW;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow("Tovrin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          std::max(winW, 1), std::max(winH, 1), flags);
    if (!window) {
        std::fprintf(stderr, "tovrin: cannot open a window: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return 1;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(
        window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    SDL_Texture* target = renderer ? MakeTarget(renderer, screen) : nullptr;
    if (!renderer || !target) {
        std::fprintf(stderr, "tovrin: cannot draw in the window: %s\n", SDL_GetError());
        if (renderer)
            SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    bool limit = (info.flags & SDL_RENDERER_PRESENTVSYNC) == 0;
    SDL_DisplayMode mode{};
    double refreshSeconds = kFallbackFrameSeconds;
    if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0)
        refreshSeconds = 1.0 / mode.refresh_rate;

    WindowFrame frame(renderer, target);
    SdlInputSource input;
    world.SetFrameRenderer(&frame);
    world.input().SetSource(&input);
    world.SetUrlHandler([](const std::string& url) { SDL_OpenURL(url.c_str()); });
    world.SetClipboardHandler([](const std::string& text) { SDL_SetClipboardText(text.c_str()); });

    bool fullscreen = options.fullscreen;
    bool running = true;
    int frames = 0;
    double last = Now(), probeStart = last;
    double dt = kFallbackFrameSeconds;
    while (running) {
        const double frameStart = Now();
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        input.SetLayout({static_cast<float>(ww), static_cast<float>(wh)}, world.screen());
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) {
                running = false;
            } else if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                fullscreen = !fullscreen;
                SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            } else if (e.type == SDL_RENDER_DEVICE_RESET) {
                // Every texture is gone: start the caches and the target afresh.
                SDL_DestroyTexture(target);
                target = MakeTarget(renderer, world.screen());
                screen = world.screen();
                frame.Reset();
            }
            input.HandleEvent(e);
        }
        if (!running)
            break;
        if (world.screen().width != screen.width || world.screen().height != screen.height) {
            SDL_DestroyTexture(target);
            screen = world.screen();
            target = MakeTarget(renderer, screen);
        }

        // The frame that tells the game the player turned away lets no time pass: play pauses in it. The
        // sound is held from then until the window has the focus again.
        world.audio().SetPaused(input.away());
        if (input.focusLossPending())
            world.Step(0);
        else if (options.step)
            options.step(world, static_cast<float>(dt));
        else
            world.Step(static_cast<float>(dt));

        PresentLetterboxed(renderer, target, frame, screen);

        ++frames;
        if (world.quitRequested() || (options.maxFrames > 0 && frames >= options.maxFrames))
            running = false;
        // Presenting that does not wait for the display shows in the first frames: hold the rate then.
        if (!limit && frames == kPacingProbeFrames &&
            (Now() - probeStart) / kPacingProbeFrames < kUnpacedShare * refreshSeconds)
            limit = true;
        if (limit) {
            double left = kFallbackFrameSeconds - (Now() - frameStart);
            if (left > 0.001)
                SDL_Delay(static_cast<Uint32>(left * 1000));
        }
        double now = Now();
        dt = std::clamp(now - last, 0.0, kMaxFrameSeconds);
        last = now;
    }

    world.SetFrameRenderer(nullptr);
    world.input().SetSource(nullptr);
    world.SetUrlHandler(nullptr);
    world.SetClipboardHandler(nullptr);
    if (target)
        SDL_DestroyTexture(target);
    // The frame renderer's textures go before their renderer.
    frame.Release();
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return 0;
}
#endif

// --- off screen ------------------------------------------------------------------------------------

namespace {

// Adds the work of `more` to `into`.
void Add(RenderStats& into, const RenderStats& more) {
    into.spritesRasterised += more.spritesRasterised;
    into.texturesCreated += more.texturesCreated;
    into.texturesEvicted += more.texturesEvicted;
    into.missingSprites += more.missingSprites;
    into.layersBuilt += more.layersBuilt;
    into.layersRepaired += more.layersRepaired;
    into.layersCopied += more.layersCopied;
}

} // namespace

struct OffscreenRenderer::Impl {
    std::filesystem::path assets;
    Canvas2D canvas;
    std::unique_ptr<SdlFrameRenderer> frame;
    RenderStats before; // of the renderers replaced after a change of screen size
    bool drawn = false;
    bool keepLayer = true;
    std::unique_ptr<FloorFrame> floor;

    ~Impl() {
        floor.reset();
        frame.reset();
        canvas.Free();
    }
};

OffscreenRenderer::OffscreenRenderer() : impl_(std::make_unique<Impl>()) {}

OffscreenRenderer::OffscreenRenderer(const std::string& assetsFolder) : impl_(std::make_unique<Impl>()) {
    impl_->assets = assetsFolder;
}

OffscreenRenderer::~OffscreenRenderer() = default;

void OffscreenRenderer::DrawFrame(World& world) {
    Impl& m = *impl_;
    const Screen s = world.screen();
    if (s.width <= 0 || s.height <= 0)
        return;
    if (!m.canvas.surface || m.canvas.surface->w != s.width || m.canvas.surface->h != s.height) {
        if (m.frame)
            Add(m.before, m.frame->stats());
        m.floor.reset();
        m.frame.reset();
        m.canvas.Free();
        m.drawn = false;
        std::string error;
        if (!m.canvas.Make(s.width, s.height, error)) {
            world.log().Warning("Off-screen drawing failed: " + error);
            m.canvas.Free();
            return;
        }
        m.frame = std::make_unique<SdlFrameRenderer>(m.canvas.renderer, m.assets);
        m.frame->KeepLayer(m.keepLayer);
    }
    m.frame->DrawFrame(world);
    SDL_RenderFlush(m.canvas.renderer);
    m.drawn = true;
}

void OffscreenRenderer::KeepLayer(bool keep) {
    impl_->keepLayer = keep;
    if (impl_->frame)
        impl_->frame->KeepLayer(keep);
}

std::size_t OffscreenRenderer::PrepareFloor(World& world) {
    Impl& m = *impl_;
    m.floor.reset();
    DrawFrame(world); // the image and the renderer at the world's screen size, its textures made
    if (!m.frame)
        return 0;
    FloorRecording rec;
    m.frame->DrawFrameRecorded(world, rec);
    SDL_RenderFlush(m.canvas.renderer);
    m.floor = std::make_unique<FloorFrame>(m.canvas.renderer, std::move(rec));
    return m.floor->copies();
}

void OffscreenRenderer::DrawFloor() {
    Impl& m = *impl_;
    if (!m.floor)
        return;
    m.floor->Draw();
    SDL_RenderFlush(m.canvas.renderer);
}

bool OffscreenRenderer::hasFrame() const {
    return impl_->drawn;
}

int OffscreenRenderer::width() const {
    return impl_->canvas.surface ? impl_->canvas.surface->w : 0;
}

int OffscreenRenderer::height() const {
    return impl_->canvas.surface ? impl_->canvas.surface->h : 0;
}

bool OffscreenRenderer::SavePng(const std::string& path, std::string& error) const {
    if (!impl_->drawn) {
        error = "no frame has been drawn";
        return false;
    }
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    if (IMG_SavePNG(impl_->canvas.surface, path.c_str()) != 0) {
        error = "cannot write " + path + ": " + IMG_GetError();
        return false;
    }
    return true;
}

Color OffscreenRenderer::PixelAt(int x, int y) const {
    const SDL_Surface* s = impl_->canvas.surface;
    if (!impl_->drawn || !s || x < 0 || y < 0 || x >= s->w || y >= s->h)
        return {0, 0, 0, 0};
    int row = s->h - 1 - y;
    const auto* p = reinterpret_cast<const Uint32*>(static_cast<const unsigned char*>(s->pixels) +
                                                    static_cast<std::ptrdiff_t>(row) * s->pitch) +
                    x;
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_GetRGBA(*p, s->format, &r, &g, &b, &a);
    return Color::FromBytes(r, g, b, a);
}

RenderStats OffscreenRenderer::stats() const {
    RenderStats s = impl_->before;
    if (impl_->frame)
        Add(s, impl_->frame->stats());
    return s;
}

bool RenderScreenshot(World& world, const std::string& pngPath, std::string& error) {
    if (world.screen().width <= 0 || world.screen().height <= 0) {
        error = "the screen has no size";
        return false;
    }
    OffscreenRenderer r;
    world.Draw(r);
    if (!r.hasFrame()) {
        error = "the frame could not be drawn off screen";
        if (!world.log().lines().empty())
            error += ": " + world.log().lines().back().text;
        return false;
    }
    return r.SavePng(pngPath, error);
}

} // namespace engine
