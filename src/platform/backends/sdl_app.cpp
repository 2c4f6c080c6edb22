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
namespace {

// The window, its renderer and the texture of the screen's size the world is drawn into, then letterboxed.
struct DesktopWindow {
    SDL_Window* window = nullptr;
    ScreenTarget target;
};

// The window's size in the screen's shape: kWindowHeightShare of the display's height, within its usable
// area.
SDL_Point WindowSize(Screen screen) {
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
    return {winW, winH};
}

// Opens the window with a renderer (accelerated with vsync, else in software) and its target. False, said on
// stderr and with all it made undone, when it cannot.
bool OpenWindow(Screen screen, bool fullscreen, DesktopWindow& w) {
    w.target.screen = screen;
    const SDL_Point size = WindowSize(screen);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w.window = SDL_CreateWindow("Tovrin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(size.x, 1),
                                std::max(size.y, 1), flags);
    if (!w.window) {
        std::fprintf(stderr, "tovrin: cannot open a window: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    SDL_Renderer*& renderer = w.target.renderer;
    renderer = SDL_CreateRenderer(
        w.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer)
        renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    w.target.texture = renderer ? MakeTarget(renderer, screen) : nullptr;
    if (!renderer || !w.target.texture) {
        std::fprintf(stderr, "tovrin: cannot draw in the window: %s\n", SDL_GetError());
        if (renderer)
            SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(w.window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    return true;
}

// Holds the frames to kFallbackFrameSeconds where presenting does not wait for the display: a renderer
// without vsync, or one whose first frames come much faster than the display refreshes.
class FramePacer {
public:
    FramePacer(const DesktopWindow& w, double start) : probeStart_(start) {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(w.target.renderer, &info);
        limit_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) == 0;
        SDL_DisplayMode mode{};
        if (SDL_GetWindowDisplayMode(w.window, &mode) == 0 && mode.refresh_rate > 0)
            refreshSeconds_ = 1.0 / mode.refresh_rate;
    }

    // After the `frames`-th frame, begun at `frameStart`: waits out the rest of the frame when holding the
    // rate. Presenting that does not wait for the display shows in the first frames: the rate is held then.
    void Wait(int frames, double frameStart) {
        if (!limit_ && frames == kPacingProbeFrames &&
            (Now() - probeStart_) / kPacingProbeFrames < kUnpacedShare * refreshSeconds_)
            limit_ = true;
        if (limit_) {
            double left = kFallbackFrameSeconds - (Now() - frameStart);
            if (left > 0.001)
                SDL_Delay(static_cast<Uint32>(left * 1000));
        }
    }

private:
    bool limit_ = true;
    double refreshSeconds_ = kFallbackFrameSeconds;
    double probeStart_;
};

// The window's events of a frame, each handed to the input as well: F11 switches full screen, and `lost`
// tells that the renderer lost its textures or its targets' contents. False once the window is closed.
bool TakeEvents(const World& world, DesktopWindow& w, SdlInputSource& input, bool& fullscreen, bool& lost) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w.window, &ww, &wh);
    input.SetLayout({static_cast<float>(ww), static_cast<float>(wh)}, world.screen());
    bool running = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            running = false;
        } else if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
            fullscreen = !fullscreen;
            SDL_SetWindowFullscreen(w.window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        }
        lost = lost || LosesTargets(e);
        input.HandleEvent(e);
    }
    return running;
}

// The world draws into the window's frame, reads its input and opens links and the clipboard through SDL.
void AttachWorld(World& world, WindowFrame& frame, SdlInputSource& input) {
    world.SetFrameRenderer(&frame);
    world.input().SetSource(&input);
    world.SetUrlHandler([](const std::string& url) { SDL_OpenURL(url.c_str()); });
    world.SetClipboardHandler([](const std::string& text) { SDL_SetClipboardText(text.c_str()); });
}

// Hands the world back as it was before the window.
void DetachWorld(World& world) {
    world.SetFrameRenderer(nullptr);
    world.input().SetSource(nullptr);
    world.SetUrlHandler(nullptr);
    world.SetClipboardHandler(nullptr);
}

// Closes the window and all it drew with; the frame renderer's textures go before their renderer.
void CloseWindow(DesktopWindow& w, WindowFrame& frame) {
    if (w.target.texture)
        SDL_DestroyTexture(w.target.texture);
    frame.Release();
    SDL_DestroyRenderer(w.target.renderer);
    SDL_DestroyWindow(w.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

} // namespace

// The desktop's loop; the browser's is in web/web_window.cpp.
int RunWindow(World& world, const WindowOptions& options) {
    // Touch reaches the game as touch only; the mouse copies SDL makes of it are skipped by the input.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "tovrin: cannot open a window: %s\n", SDL_GetError());
        return 1;
    }
    DesktopWindow w;
    if (!OpenWindow(world.screen(), options.fullscreen, w))
        return 1;
    WindowFrame frame(w.target.renderer, w.target.texture);
    SdlInputSource input;
    AttachWorld(world, frame, input);

    bool fullscreen = options.fullscreen;
    bool running = true;
    int frames = 0;
    double last = Now();
    FramePacer pacer(w, last);
    double dt = kFallbackFrameSeconds;
    while (running) {
        const double frameStart = Now();
        bool lost = false;
        if (!TakeEvents(world, w, input, fullscreen, lost))
            break;
        StepAndShow(world, w.target, frame, input, options.step, dt, lost);
        ++frames;
        if (world.quitRequested() || (options.maxFrames > 0 && frames >= options.maxFrames))
            running = false;
        pacer.Wait(frames, frameStart);
        double now = Now();
        dt = std::clamp(now - last, 0.0, kMaxFrameSeconds);
        last = now;
    }

    DetachWorld(world);
    CloseWindow(w, frame);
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
    into.closingsCopied += more.closingsCopied;
    into.closingsCrossed += more.closingsCrossed;
    into.stretchesPrepared += more.stretchesPrepared;
    into.picturesBlitted += more.picturesBlitted;
}

} // namespace

struct OffscreenRenderer::Impl {
    std::filesystem::path assets;
    Canvas2D canvas;
    std::unique_ptr<SdlFrameRenderer> frame;
    RenderStats before; // of the renderers replaced after a change of screen size
    bool drawn = false;
    bool keepLayer = true;
    bool prepareStretched = true;
    bool ownBlits = true;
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
        m.frame->PrepareStretched(m.prepareStretched);
        m.frame->TargetSurface(m.canvas.surface);
        m.frame->OwnBlits(m.ownBlits);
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

void OffscreenRenderer::OwnBlits(bool own) {
    impl_->ownBlits = own;
    if (impl_->frame)
        impl_->frame->OwnBlits(own);
}

void OffscreenRenderer::PrepareStretched(bool prepare) {
    impl_->prepareStretched = prepare;
    if (impl_->frame)
        impl_->frame->PrepareStretched(prepare);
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
