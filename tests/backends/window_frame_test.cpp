// A window's frame as both window loops run it (StepAndShow), on a software renderer drawing into an image
// that stands for the window: what the window shows after each frame, and the time the game is given.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "platform/backends/sdl_app.h"
#include "platform/backends/window_frame.h"
#include "platform/camera.h"
#include "platform/render.h"
#include "platform/world.h"

using namespace engine;

namespace {

// The camera's background: what the window shows where the game's screen is drawn.
constexpr Uint8 kBgR = 51, kBgG = 102, kBgB = 153;

struct WindowFrameTest : ::testing::Test {
    World world;
    SDL_Surface* window = nullptr; // a quarter of the screen's size, so the screen fills it
    ScreenTarget target;
    std::unique_ptr<WindowFrame> frame;
    SdlInputSource input;

    WindowFrameTest() {
        GameObject* c = world.CreateObject("Main Camera");
        c->tag = "MainCamera";
        c->localPosition = {0, 0, -10};
        c->AddComponent<Camera>()->backgroundColor = {kBgR / 255.f, kBgG / 255.f, kBgB / 255.f, 1};
        window = SDL_CreateRGBSurfaceWithFormat(0, 270, 480, 32, SDL_PIXELFORMAT_ARGB8888);
        target.renderer = SDL_CreateSoftwareRenderer(window);
        target.screen = world.screen();
        target.texture = MakeTarget(target.renderer, target.screen);
        frame = std::make_unique<WindowFrame>(target.renderer, target.texture);
        world.SetFrameRenderer(frame.get());
        world.input().SetSource(&input);
    }
    ~WindowFrameTest() override {
        world.SetFrameRenderer(nullptr);
        world.input().SetSource(nullptr);
        if (target.texture)
            SDL_DestroyTexture(target.texture);
        frame.reset();
        SDL_DestroyRenderer(target.renderer);
        SDL_FreeSurface(window);
    }

    // One frame of the window loop, stepping the world with `step`.
    void Frame(const std::function<void(World&, float)>& step, bool lost = false) {
        StepAndShow(world, target, *frame, input, step, 1.0 / 60, lost);
    }
    // The window pixel in the middle of the screen shows the camera's background (not the black around it).
    bool ShowsTheGame() const {
        const auto* row = static_cast<const Uint8*>(window->pixels) + (window->h / 2) * window->pitch;
        const Uint32 p = reinterpret_cast<const Uint32*>(row)[window->w / 2];
        Uint8 r = 0, g = 0, b = 0;
        SDL_GetRGB(p, window->format, &r, &g, &b);
        return std::abs(r - kBgR) <= 2 && std::abs(g - kBgG) <= 2 && std::abs(b - kBgB) <= 2;
    }
};

// A step that runs no game frame: a recorded game steps whole frames only, so a real frame shorter than
// one (a display faster than the game's frames, a jittery one under load) steps none.
void NoGameFrame(World&, float) {}
void OneGameFrame(World& w, float seconds) {
    w.Step(seconds);
}

} // namespace

TEST_F(WindowFrameTest, AFrameThatStepsNoGameFrameShowsTheLastPictureAgain) {
    Frame(OneGameFrame);
    ASSERT_TRUE(ShowsTheGame());
    for (int i = 0; i < 3; ++i) {
        Frame(NoGameFrame);
        EXPECT_TRUE(ShowsTheGame()) << "frame " << i << " without a game frame showed black";
    }
    Frame(OneGameFrame);
    EXPECT_TRUE(ShowsTheGame());
}

// A target made anew holds no picture: whether the renderer lost its textures, its targets' contents, or the
// screen changed size, the window shows the world drawn as it stands, even in a frame that steps none.
TEST_F(WindowFrameTest, ATargetMadeAnewIsDrawnBeforeItIsShown) {
    struct Case {
        const char* what;
        bool lost;
        Screen screen;
    };
    const Case cases[] = {
        {"the renderer lost its targets", true, {1080, 1920}},
        {"the screen changed size", false, {1080, 2340}},
        {"the screen changed size back", false, {1080, 1920}},
    };
    Frame(OneGameFrame);
    ASSERT_TRUE(ShowsTheGame());
    for (const Case& c : cases) {
        world.SetScreen(c.screen);
        const std::uint64_t frames = world.time().frameCount;
        Frame(NoGameFrame, c.lost);
        EXPECT_EQ(target.screen.height, c.screen.height) << c.what;
        EXPECT_TRUE(ShowsTheGame()) << c.what << ": the window showed black";
        EXPECT_EQ(world.time().frameCount, frames) << c.what << ": drawing it again stepped the world";
    }
}

// The frame that tells the game the player turned away lets no time pass, and the sound is held until the
// focus is back.
TEST_F(WindowFrameTest, TheFrameThePlayerTurnsAwayLetsNoTimePass) {
    Frame(OneGameFrame);
    const float before = world.time().time;
    input.LoseFocus();
    Frame(OneGameFrame);
    EXPECT_EQ(world.time().time, before);
    EXPECT_TRUE(world.audio().paused());
    Frame(OneGameFrame);
    EXPECT_GT(world.time().time, before);
    EXPECT_TRUE(world.audio().paused()) << "the sound came back before the focus";
    input.ComeBack();
    Frame(OneGameFrame);
    EXPECT_FALSE(world.audio().paused());
    EXPECT_TRUE(ShowsTheGame());
}

// On a software renderer the target is an image in memory that the frame is drawn into in place (with our
// blitter for the balls): the same picture, pixel for pixel, as SDL alone draws off screen.
TEST_F(WindowFrameTest, OnASoftwareRendererTheFrameIsDrawnInPlaceWithSdlsPixels) {
    int access = -1;
    ASSERT_EQ(SDL_QueryTexture(target.texture, nullptr, &access, nullptr, nullptr), 0);
    EXPECT_EQ(access, SDL_TEXTUREACCESS_STREAMING);
    const char* names[] = {"ball", "ball_skin_3", "brick_square"};
    const Color tints[] = {Color::White(), {1, 1, 1, 0.6f}, {0.9f, 0.4f, 0.2f, 1}};
    for (int i = 0; i < 60; ++i) {
        GameObject* o = world.CreateObject("ball");
        // Across the screen and off its edges, turned.
        o->localPosition = {-3.4f + 0.115f * static_cast<float>(i), 5.2f * std::sin(0.7f * static_cast<float>(i)),
                            0};
        o->localRotation = 13.f * static_cast<float>(i);
        auto* r = o->AddComponent<SpriteRenderer>();
        auto sprite = std::make_shared<Sprite>();
        sprite->name = names[i % 3];
        sprite->size = {0.3f, 0.3f};
        r->sprite = sprite;
        r->color = tints[i % 3];
    }
    OffscreenRenderer sdl;
    sdl.OwnBlits(false);
    for (int i = 0; i < 3; ++i) {
        Frame(OneGameFrame);
        sdl.DrawFrame(world);
        void* pixels = nullptr;
        int pitch = 0;
        ASSERT_EQ(SDL_LockTexture(target.texture, nullptr, &pixels, &pitch), 0);
        int differing = 0;
        for (int y = 0; y < sdl.height(); ++y)
            for (int x = 0; x < sdl.width(); ++x) {
                const Uint32 p =
                    reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels) + y * pitch)[x];
                const Color c = sdl.PixelAt(x, sdl.height() - 1 - y);
                const auto byte = [](float v) { return static_cast<Uint32>(std::lround(v * 255)); };
                differing += p != (byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b));
            }
        SDL_UnlockTexture(target.texture);
        EXPECT_EQ(differing, 0) << "frame " << i;
        EXPECT_TRUE(ShowsTheGame());
    }
    EXPECT_EQ(sdl.stats().picturesBlitted, 0);
}
