// The game in a browser page: the page's canvas is the window and the browser paces the frames.
//
// The loop is handed to the browser (emscripten_set_main_loop_arg), which calls one frame at each animation
// frame; RunWindow never returns to its caller, whose objects stay alive for the page's life. After every
// frame the page is told (Module.onFrameDone), so that it can hand freshly written saves to IndexedDB.
#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/audio.h"
#include "platform/backends/sdl_app.h"
#include "platform/backends/sdl_input.h"
#include "platform/backends/window_frame.h"

namespace engine {

namespace {

// The longest frame the world is stepped by, in seconds (a tab brought back after a while).
constexpr double kMaxFrameSeconds = 0.1;

// The phone's motor, through the page's vibration (absent in browsers without one).
class PageHaptics : public IHapticsOutput {
public:
    void Pulse(int milliseconds) override {
        EM_ASM(
            {
                if (navigator.vibrate)
                    navigator.vibrate($0);
            },
            milliseconds);
    }
};

// Everything the running loop needs between the browser's calls.
struct WebLoop {
    World* world = nullptr;
    SDL_Window* window = nullptr;
    ScreenTarget target;
    std::unique_ptr<WindowFrame> frame;
    SdlInputSource input;
    double last = 0;
    int frames = 0;
    int maxFrames = 0;
    std::function<std::string()> report;
    std::function<void(World&, float)> step;
    bool held = false; // the page holds the frame (neither stepped nor drawn)
    PageHaptics haptics;
};

// The one loop of the page, for the functions the page calls.
WebLoop* g_loop = nullptr;

void StopLoop(WebLoop& loop) {
    emscripten_cancel_main_loop();
    loop.world->SetFrameRenderer(nullptr);
    loop.world->input().SetSource(nullptr);
    loop.world->SetUrlHandler(nullptr);
    loop.world->haptics().SetOutput(nullptr);
    EM_ASM({
        if (Module.onStopped)
            Module.onStopped();
    });
}

void Frame(void* arg) {
    WebLoop& loop = *static_cast<WebLoop*>(arg);
    if (loop.held)
        return;
    World& world = *loop.world;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(loop.window, &ww, &wh);
    loop.input.SetLayout({static_cast<float>(ww), static_cast<float>(wh)}, world.screen());
    SDL_Event e;
    bool lost = false; // a lost WebGL context takes every texture along
    while (SDL_PollEvent(&e)) {
        lost = lost || LosesTargets(e);
        loop.input.HandleEvent(e);
    }
    const double now = Now();
    const double dt = std::clamp(now - loop.last, 0.0, kMaxFrameSeconds);
    loop.last = now;
    // The first frame mixes no sound: its mix would render the title's music there and then (a tenth of a
    // second on the page's one thread, before anything is shown), and a phone's page has no sound before the
    // player's first touch anyway. The clocks run as ever: the music is rendered at the next frame's mix,
    // which starts a frame's length (its first few milliseconds) into it.
    IAudioOutput* output = world.audio().output();
    if (loop.frames == 0)
        world.audio().SetOutput(nullptr);
    // The time the page spent hidden never reaches the game: see StepAndShow.
    StepAndShow(world, loop.target, *loop.frame, loop.input, loop.step, dt, lost);
    world.audio().SetOutput(output);

    ++loop.frames;
    if (loop.frames == 1) {
        const RenderStats s = loop.frame->stats();
        std::printf("tovrin: the first frame took %d images from the art cache and rasterised %d\n",
                    s.spritesFromArtCache, s.spritesRasterised);
    }
    EM_ASM(
        {
            if (Module.onFrameDone)
                Module.onFrameDone($0);
        },
        loop.frames);
    if (world.quitRequested() || (loop.maxFrames > 0 && loop.frames >= loop.maxFrames))
        StopLoop(loop);
}

} // namespace

int RunWindow(World& world, const WindowOptions& options) {
    // The game is made (its art, sound and saves read): the page's timeline marks where the window starts.
    EM_ASM({
        if (typeof performance === 'object' && performance.mark)
            performance.mark('tovrin-window');
    });
    // Touch reaches the game as touch only; the mouse copies of it are skipped by the input.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "tovrin: cannot open the canvas: %s\n", SDL_GetError());
        return 1;
    }
    const Screen screen = world.screen();
    // SDL's renderer draws without a depth buffer: the canvas's context has none (the page makes it so too),
    // which spares the browser one of the screen's size at every resize of the canvas.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    // The page sizes the canvas with its style sheet; a resizable window follows it (and turns with the
    // phone).
    SDL_Window* window = SDL_CreateWindow("Tovrin", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          std::max(screen.width / 4, 1), std::max(screen.height / 4, 1),
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        std::fprintf(stderr, "tovrin: cannot open the canvas: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) // no WebGL: draw in software into the canvas
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) {
        std::fprintf(stderr, "tovrin: cannot draw in the canvas: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) == 0)
        std::printf("tovrin: drawing with SDL's '%s' renderer\n", info.name);

    // The loop lives as long as the page: the browser calls into it until the page goes.
    auto* loop = new WebLoop();
    loop->world = &world;
    loop->window = window;
    loop->target.renderer = renderer;
    loop->target.screen = screen;
    loop->target.texture = MakeTarget(renderer, screen);
    loop->frame = std::make_unique<WindowFrame>(renderer, loop->target.texture);
    // The page keeps the art cache in IndexedDB: it is told when the game has written it anew.
    loop->frame->UseArtCache(options.artCacheFile, [](const std::filesystem::path& file) {
        EM_ASM(
            {
                if (Module.onArtCacheWritten)
                    Module.onArtCacheWritten(UTF8ToString($0));
            },
            file.c_str());
    });
    loop->maxFrames = options.maxFrames;
    loop->report = options.pageReport;
    loop->step = options.step;
    g_loop = loop;
    loop->last = Now();
    world.SetFrameRenderer(loop->frame.get());
    world.input().SetSource(&loop->input);
    world.SetUrlHandler([](const std::string& url) { SDL_OpenURL(url.c_str()); });
    // A phone vibrates unless the player turned it off.
    world.haptics().SetOutput(&loop->haptics);
    world.haptics().SetOnByDefault(true);
    // SDL keeps a browser's clipboard text to itself: the page's clipboard gets it too (the share button's
    // tap is the gesture the browser asks for; a refusal leaves SDL's copy and a line in the console).
    world.SetClipboardHandler([](const std::string& text) {
        SDL_SetClipboardText(text.c_str());
        EM_ASM(
            {
                var text = UTF8ToString($0);
                if (navigator.clipboard && navigator.clipboard.writeText)
                    navigator.clipboard.writeText(text).catch(function(e) {
                        console.warn('tovrin: the clipboard refused the text: ' + e);
                    });
            },
            text.c_str());
    });
    // 0: at the browser's animation frames; true: this call never returns, its caller's objects stay.
    emscripten_set_main_loop_arg(Frame, loop, 0, true);
    return 0;
}

} // namespace engine

/// How the game stands, as the window's page report gives it (JSON; "" before the game runs or without a
/// report). The text stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tovrin_report() {
    static std::string text;
    text = engine::g_loop && engine::g_loop->report ? engine::g_loop->report() : std::string();
    return text.c_str();
}

/// Holds the game on the frame it shows (nonzero), or lets it go on (0) as if no time had passed meanwhile:
/// the browser test reads the report of the very frame it takes a picture of.
extern "C" EMSCRIPTEN_KEEPALIVE void tovrin_hold(int held) {
    if (!engine::g_loop)
        return;
    if (engine::g_loop->held && !held)
        engine::g_loop->last = engine::Now();
    engine::g_loop->held = held != 0;
}

/// The page's back gesture: the game sees the back button (Escape) pressed and let go.
extern "C" EMSCRIPTEN_KEEPALIVE void tovrin_back() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = SDLK_ESCAPE;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

/// The page was hidden or lost the focus (nonzero), or is back (0). Going away reaches the game as a focus
/// loss in the next frame's input, which pauses play; the sound is held until the page is back.
extern "C" EMSCRIPTEN_KEEPALIVE void tovrin_away(int away) {
    if (!engine::g_loop)
        return;
    if (away) {
        engine::g_loop->input.LoseFocus();
    } else {
        engine::g_loop->input.ComeBack();
        // The time away is not the game's: the next frame steps from now.
        engine::g_loop->last = engine::Now();
    }
}
