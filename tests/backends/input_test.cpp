// The window's pointer and keys as the game sees them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/backends/sdl_input.h"

using namespace engine;

namespace {

// Checks how window events become the game's input: first the letterbox arithmetic alone, then an
// SdlInputSource fed with events and polled frame by frame. The letterbox tests call pure
// functions with a window size and a 1080 by 1920 screen. The later tests share a fixture that
// queues pointer, key or window events on one source and then polls it, so what matters is which
// events fall between two polls. Window points count down from the top left, screen points up from
// the bottom left.
void ExpectPoint(Vector2 got, Vector2 want, float tol = 0.01f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}

} // namespace

TEST(LetterboxTest, TheScreenFitsTheWindowCentred) {
    struct Case {
        const char* what;
        Vector2 window;
        // The smaller of the two scales wins and the spare room is split evenly: for 1000 by 960
        // the scale is min(1000/1080, 960/1920) = 0.5, so the box is 540 wide and starts at (1000
        // - 540) / 2 = 230.
        Rect box;
    } cases[] = {
        {"same proportions", {540, 960}, {0, 0, 540, 960}},
        {"wider: bars at the sides", {1000, 960}, {230, 0, 540, 960}},
        {"taller: bars above and below", {540, 1200}, {0, 120, 540, 960}},
        {"larger than the screen", {2160, 3840}, {0, 0, 2160, 3840}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rect r = LetterboxRect(c.window, {1080, 1920});
        EXPECT_NEAR(r.x, c.box.x, 0.01f);
        EXPECT_NEAR(r.y, c.box.y, 0.01f);
        EXPECT_NEAR(r.width, c.box.width, 0.01f);
        EXPECT_NEAR(r.height, c.box.height, 0.01f);
    }
}

TEST(LetterboxTest, WindowPointsBecomeScreenPixelsFromTheBottomLeft) {
    struct Case {
        const char* what;
        // With bars, the box's corner is taken off first, then the scale undone and y flipped:
        // (365, 240) in the 1000 by 960 window gives x = (365 - 230) * 2 = 270 and y = 1920 - 240
        // * 2 = 1440. Points on a bar are clamped to the nearest screen edge.
        Vector2 window, point, screen;
    } cases[] = {
        {"top left corner", {540, 960}, {0, 0}, {0, 1920}},
        {"bottom right corner", {540, 960}, {540, 960}, {1080, 0}},
        {"centre", {540, 960}, {270, 480}, {540, 960}},
        {"a quarter in, bars at the sides", {1000, 960}, {230 + 135, 240}, {270, 1440}},
        {"on the left bar: onto the left edge", {1000, 960}, {10, 480}, {0, 960}},
        {"on the right bar", {1000, 960}, {990, 480}, {1080, 960}},
        {"on the top bar", {540, 1200}, {270, 50}, {540, 1920}},
        {"just above the bottom bar", {540, 1200}, {135, 1080 - 96}, {270, 192}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectPoint(WindowToScreen(c.point, c.window, {1080, 1920}), c.screen);
    }
}

TEST(LetterboxTest, AnEmptyWindowGivesTheOrigin) {
    // A window of no size has no scale to divide by, so a fixed point is expected instead of
    // infinities or NaN.
    ExpectPoint(WindowToScreen({10, 10}, {0, 0}, {1080, 1920}), {0, 0});
}

namespace {

// A window half the screen's size with bars of 100 pixels at the sides: window (100 + x/2, y/2) is screen
// (x, 1920 - y).
struct InputSourceTest : ::testing::Test {
    SdlInputSource src;
    InputFrame last;
    InputSourceTest() { src.SetLayout({740, 960}, {1080, 1920}); }
    // Passes the previous result back in and keeps the new one, so successive calls act as
    // successive frames. Every call counts as a frame, even one whose result is thrown away.
    InputFrame Poll() {
        InputFrame f;
        src.Poll(f, last);
        last = f;
        return f;
    }
    // The inverse of the mapping under test, for this layout only: screen (200, 300) is window
    // (200, 810). It must change together with the sizes given to SetLayout.
    static Vector2 Win(float x, float y) { return {100 + x / 2, (1920 - y) / 2}; }
};

} // namespace

TEST_F(InputSourceTest, PressHoldAndReleaseAcrossFrames) {
    src.PointerDown(Win(200, 300));
    InputFrame f = Poll();
    EXPECT_TRUE(f.pointerPressed);
    EXPECT_TRUE(f.pointerHeld);
    EXPECT_FALSE(f.pointerReleased);
    ExpectPoint(f.pointerPosition, {200, 300});

    src.PointerMove(Win(260, 500));
    f = Poll();
    EXPECT_FALSE(f.pointerPressed);
    EXPECT_TRUE(f.pointerHeld);
    ExpectPoint(f.pointerPosition, {260, 500});

    f = Poll();
    EXPECT_TRUE(f.pointerHeld) << "held while nothing happens";

    // The release comes at a new point with no move before it, so the position has to be taken
    // from the release event itself.
    src.PointerUp(Win(280, 520));
    f = Poll();
    EXPECT_TRUE(f.pointerReleased);
    EXPECT_FALSE(f.pointerHeld);
    ExpectPoint(f.pointerPosition, {280, 520});

    f = Poll();
    EXPECT_FALSE(f.pointerReleased);
    EXPECT_FALSE(f.pointerPressed);
}

// Both edges are reported in the one frame, held is already false, and the position is that of the
// later event, 110 rather than 100.
TEST_F(InputSourceTest, ATapWithinOneFrameIsBothPressAndRelease) {
    src.PointerDown(Win(100, 100));
    src.PointerUp(Win(110, 100));
    InputFrame f = Poll();
    EXPECT_TRUE(f.pointerPressed);
    EXPECT_TRUE(f.pointerReleased);
    EXPECT_FALSE(f.pointerHeld);
    ExpectPoint(f.pointerPosition, {110, 100});
    f = Poll();
    EXPECT_FALSE(f.pointerPressed || f.pointerReleased || f.pointerHeld);
}

TEST_F(InputSourceTest, ASecondPressInOneFrameWaitsForTheNext) {
    struct Step {
        bool pressed, released, held;
        float x;
    };
    // Two quick taps, all four events before the first poll, then a release and a press in one frame.
    src.PointerDown(Win(100, 100));
    src.PointerUp(Win(100, 100));
    src.PointerDown(Win(300, 100));
    src.PointerUp(Win(300, 100));
    src.PointerDown(Win(500, 100));
    // Each poll stops before a second press: the first takes the tap at 100, the next the tap at
    // 300, and the third only the press at 500, which stays held.
    const Step want[] = {
        {true, true, false, 100},
        {true, true, false, 300},
        {true, false, true, 500},
    };
    for (const Step& s : want) {
        SCOPED_TRACE(s.x);
        InputFrame f = Poll();
        EXPECT_EQ(f.pointerPressed, s.pressed);
        EXPECT_EQ(f.pointerReleased, s.released);
        EXPECT_EQ(f.pointerHeld, s.held);
        ExpectPoint(f.pointerPosition, {s.x, 100});
    }
    // A release followed by a press is split too: this frame tells of the release alone, and the
    // press at 700 waits for the next poll.
    src.PointerUp(Win(500, 100));
    src.PointerDown(Win(700, 100));
    InputFrame f = Poll();
    EXPECT_TRUE(f.pointerReleased);
    EXPECT_FALSE(f.pointerPressed);
    f = Poll();
    EXPECT_TRUE(f.pointerPressed);
    ExpectPoint(f.pointerPosition, {700, 100});
}

// The stray release raises no flag, yet its point still moves the pointer.
TEST_F(InputSourceTest, AReleaseWithoutAPressIsIgnored) {
    src.PointerUp(Win(100, 100));
    InputFrame f = Poll();
    EXPECT_FALSE(f.pointerReleased);
    ExpectPoint(f.pointerPosition, {100, 100});
}

TEST_F(InputSourceTest, KeysArePressedOnceAndHeldUntilReleased) {
    // The key sets are indexed by the enum's numeric value.
    auto bit = [](Key k) { return static_cast<std::size_t>(k); };
    src.KeyDown(Key::X);
    InputFrame f = Poll();
    EXPECT_TRUE(f.keysPressed.test(bit(Key::X)));
    EXPECT_TRUE(f.keysHeld.test(bit(Key::X)));

    src.KeyDown(Key::X); // held down: no second press
    f = Poll();
    EXPECT_FALSE(f.keysPressed.test(bit(Key::X)));
    EXPECT_TRUE(f.keysHeld.test(bit(Key::X)));

    // Three key events before one poll: X ends its hold, while Escape goes down and up and so is
    // pressed without being held.
    src.KeyUp(Key::X);
    src.KeyDown(Key::Escape);
    src.KeyUp(Key::Escape);
    f = Poll();
    EXPECT_FALSE(f.keysHeld.test(bit(Key::X)));
    EXPECT_TRUE(f.keysPressed.test(bit(Key::Escape))) << "a key let go within the frame still counts";
    EXPECT_FALSE(f.keysHeld.test(bit(Key::Escape)));
    EXPECT_FALSE(f.keysPressed.test(bit(Key::Space)));

    f = Poll();
    EXPECT_TRUE(f.keysPressed.none());
}

// The window's events that turn the player away reach the game once, as a focus loss, and hold the sound
// until the focus is back; the keys held then are let go.
TEST_F(InputSourceTest, TurningAwayIsAFocusLossOnceAndAwayUntilBack) {
    struct Case {
        const char* what;
        Uint8 away;
        Uint8 back;
    } cases[] = {
        {"another window takes the focus", SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
        {"minimised and restored", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
        {"hidden, then the focus again", SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_FOCUS_GAINED},
    };
    // All cases share one source, so each has to end with the focus back and Space let go, or the
    // next would start from the wrong state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        src.KeyDown(Key::Space);
        // This poll takes in the Space press, so the key is really held when the window turns
        // away.
        EXPECT_FALSE(Poll().focusLost);
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = c.away;
        src.HandleEvent(e);
        // The loss can be seen before the poll that reports it.
        EXPECT_TRUE(src.focusLossPending());
        InputFrame f = Poll();
        EXPECT_TRUE(f.focusLost);
        EXPECT_FALSE(f.keysHeld.test(static_cast<std::size_t>(Key::Space)));
        EXPECT_FALSE(Poll().focusLost) << "told once";
        // Being away outlasts the one-frame focusLost flag: two polls have passed and it still
        // holds, until the event that brings the window back.
        EXPECT_TRUE(src.away());
        e.window.event = c.back;
        src.HandleEvent(e);
        EXPECT_FALSE(src.away());
        EXPECT_FALSE(Poll().focusLost);
    }
}
