// The window's mouse, first touch and keys as the game's input, in the game's screen pixels.
#pragma once

#include <bitset>
#include <cstdint>
#include <deque>

#include "platform/input.h"
#include "platform/math.h"
#include "platform/world.h"

union SDL_Event;

namespace engine {

/// Where the game's screen is shown in a window of `windowSize` pixels: as large as fits with its own
/// proportions, centred (bars at the sides or at the top and bottom). In window pixels from the top left.
Rect LetterboxRect(Vector2 windowSize, Screen screen);

/// A window point (pixels from the top left) as a point of the game's screen (pixels from the bottom left),
/// through the letterbox. Points on the bars are moved onto the nearest edge of the screen.
Vector2 WindowToScreen(Vector2 windowPoint, Vector2 windowSize, Screen screen);

/// Turns window events into the game's input frames. The pointer is the left mouse button, or the first
/// finger while one is down; further fingers are ignored. A press and a release that come in the same frame
/// both reach the game in that order; a release followed by a new press waits for the next frame so that the
/// game sees every tap.
class SdlInputSource : public IInputSource {
public:
    /// Sets the window size and the game's screen, for converting positions.
    void SetLayout(Vector2 windowSize, Screen screen);
    /// Takes one SDL event (mouse, finger and key events; others are ignored).
    void HandleEvent(const SDL_Event& event);

    /// The pointer went down at a window point.
    void PointerDown(Vector2 windowPoint);
    /// The pointer moved to a window point.
    void PointerMove(Vector2 windowPoint);
    /// The pointer went up at a window point.
    void PointerUp(Vector2 windowPoint);
    /// A key went down.
    void KeyDown(Key key);
    /// A key went up.
    void KeyUp(Key key);
    /// The player turned away (the focus went elsewhere, the window was minimised or the page hidden): the
    /// next frame polled says so once.
    void LoseFocus();
    /// The focus is back (the page shows again, the window was restored).
    void ComeBack() { away_ = false; }
    /// True while a focus loss waits for the next frame.
    bool focusLossPending() const { return focusLost_; }
    /// True from a focus loss until the focus comes back (the window's sound is held meanwhile).
    bool away() const { return away_; }

    void Poll(InputFrame& frame, const InputFrame& previous) override;

private:
    enum class Kind { Down, Move, Up };
    struct PointerEvent {
        Kind kind;
        Vector2 position; // game screen pixels
    };

    Vector2 windowSize_{1080, 1920};
    Screen screen_;
    std::deque<PointerEvent> pointer_;
    bool held_ = false;
    Vector2 position_;
    std::bitset<static_cast<std::size_t>(Key::Count)> keysHeld_;
    std::bitset<static_cast<std::size_t>(Key::Count)> keysPressed_;
    bool focusLost_ = false;
    bool away_ = false;
    bool fingerDown_ = false;
    std::int64_t finger_ = 0;
};

} // namespace engine
