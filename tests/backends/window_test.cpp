// The window loop on SDL's dummy video driver, and pictures saved off screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/backends/sdl_app.h"
#include "platform/behaviour.h"
#include "platform/camera.h"
#include "platform/render.h"
#include "platform/world.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Quits the game on the frame it is told.
class QuitOnFrame : public Cloneable<QuitOnFrame, Behaviour> {
public:
    // Matched by equality against the world's frame count, so it must name a frame still to come;
    // a count already passed never fires, and the run then ends only at maxFrames.
    std::uint64_t frame = 0;
    void Update() override {
        if (world().time().frameCount == frame)
            world().Quit();
    }
};

// Counts the frames that were drawn by the world.
class CountingRenderer : public IFrameRenderer {
public:
    int frames = 0;
    void DrawFrame(World&) override { ++frames; }
};

struct WindowTest : ::testing::Test {
    World w;
    WindowTest() {
        // Must be set before SDL picks a video driver. The last argument overwrites a value
        // already in the environment, and since the fixture is built anew for each test, the
        // driver is back after the test that unsets it.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        GameObject* c = w.CreateObject("Main Camera");
        c->tag = "MainCamera";
        c->localPosition = {0, 0, -10};
        c->AddComponent<Camera>()->backgroundColor = {0.2f, 0.4f, 0.6f, 1};
        GameObject* s = w.CreateObject("ball");
        auto* r = s->AddComponent<SpriteRenderer>();
        auto sprite = std::make_shared<Sprite>();
        sprite->name = "ball";
        r->sprite = sprite;
    }
};

fs::path TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "tovrin_window_XXXXXX").string();
    // mkdtemp writes over the six X's in the buffer it is given, which is why the template is a
    // mutable string; the returned path copies the result before that string goes away.
    return mkdtemp(tmpl.data());
}

} // namespace

TEST_F(WindowTest, AnInvisibleDriverCountsAsADisplayOnlyWhenAskedFor) {
    std::string why;
    EXPECT_TRUE(DisplayAvailable(why)) << why;

    // With no display server to reach, SDL settles for its offscreen driver, which shows nothing.
    if (fs::exists("/dev/dri"))
        GTEST_SKIP() << "a graphics device may give SDL a console display";
    // Copied into a string because unsetenv may leave the pointer from getenv dangling. Empty
    // means there is nothing to put back.
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    why.clear();
    EXPECT_FALSE(DisplayAvailable(why));
    EXPECT_NE(why.find("no display"), std::string::npos) << why;
    if (!display.empty())
        setenv("DISPLAY", display.c_str(), 1);
}

TEST_F(WindowTest, RunsTheAskedNumberOfFramesWithRealTime) {
    WindowOptions options;
    options.maxFrames = 3;
    EXPECT_EQ(RunWindow(w, options), 0);
    EXPECT_EQ(w.time().frameCount, 3u);
    EXPECT_GT(w.time().realtimeSinceStartup, 0);
    EXPECT_LE(w.time().unscaledDeltaTime, 0.1f + 1e-6f);
}

TEST_F(WindowTest, StopsWhenTheGameQuitsAndHandsTheWorldBack) {
    // Frame 2 comes well before the limit of 50, so a final count of 2 can only come from the
    // quit.
    w.CreateObject("quitter")->AddComponent<QuitOnFrame>()->frame = 2;
    WindowOptions options;
    options.maxFrames = 50;
    options.fullscreen = true;
    EXPECT_EQ(RunWindow(w, options), 0);
    EXPECT_EQ(w.time().frameCount, 2u);
    // The window's renderer is gone: the world draws through what it is given next.
    CountingRenderer counter;
    w.SetFrameRenderer(&counter);
    w.Step(1.f / 60);
    EXPECT_EQ(counter.frames, 1);
}

TEST_F(WindowTest, ScreenshotIsAPngOfTheScreensSize) {
    fs::path dir = TempDir();
    fs::path file = dir / "shots" / "frame.png";
    std::string error;
    ASSERT_TRUE(RenderScreenshot(w, file.string(), error)) << error;
    std::ifstream in(file, std::ios::binary);
    // Eight signature bytes, then the first chunk's length and type at four bytes each, put the
    // width at offset 16 and the height at 20; 24 bytes reach just past both.
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    ASSERT_TRUE(in.good());
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, head));
    // The header chunk's width and height, big-endian.
    auto be = [&](int at) {
        // The bytes are unsigned, so none turns negative when widened and shifted. For 1080 they
        // are 0, 0, 4 and 56, giving 4 * 256 + 56.
        return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
    };
    EXPECT_EQ(be(16), 1080);
    EXPECT_EQ(be(20), 1920);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST_F(WindowTest, ScreenshotFailuresSayWhy) {
    std::string error;
    // Directories cannot be created under /proc, even by root, so this path fails whoever runs the
    // test.
    EXPECT_FALSE(RenderScreenshot(w, "/proc/no/such/place.png", error));
    EXPECT_FALSE(error.empty());

    OffscreenRenderer r;
    error.clear();
    fs::path dir = TempDir();
    // The directory exists, so the missing frame is the reason left for the save to fail.
    EXPECT_FALSE(r.SavePng((dir / "x.png").string(), error)) << "nothing drawn yet";
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(dir / "x.png"));
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST_F(WindowTest, OffscreenRendererDrawsEveryFrameTheWorldSteps) {
    OffscreenRenderer r;
    w.SetFrameRenderer(&r);
    EXPECT_FALSE(r.hasFrame());
    w.Step(1.f / 60);
    ASSERT_TRUE(r.hasFrame());
    EXPECT_EQ(r.width(), 1080);
    Color bg = r.PixelAt(5, 5);
    EXPECT_NEAR(bg.r, 0.2f, 0.01f);
    EXPECT_NEAR(bg.g, 0.4f, 0.01f);
    EXPECT_NEAR(bg.b, 0.6f, 0.01f);
    // The renderer is a local and dies before the fixture's world, so the world must let go of its
    // pointer first.
    w.SetFrameRenderer(nullptr);
}
