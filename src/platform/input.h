// Input: the primary pointer (mouse button 0 or the first touch) and the keyboard, one state per frame.
#pragma once

#include <bitset>
#include <deque>

#include "platform/math.h"

namespace engine {

/// The keys the game reads.
enum class Key { Escape, X, F11, Space, Return, P, Left, Right, Count };

/// The input of one frame, as a source reports it.
struct InputFrame {
    bool pointerHeld = false;     ///< the pointer is down at the end of the frame
    bool pointerPressed = false;  ///< it went down during the frame
    bool pointerReleased = false; ///< it went up during the frame
    /// The player turned away since the last frame: the window lost the focus or was minimised, or the page
    /// was hidden or lost the focus. Play pauses as the pause button pauses it.
    bool focusLost = false;
    Vector2 pointerPosition;      ///< screen pixels, origin at the bottom left
    std::bitset<static_cast<std::size_t>(Key::Count)> keysHeld;    ///< keys down at the end of the frame
    std::bitset<static_cast<std::size_t>(Key::Count)> keysPressed; ///< keys that went down during the frame
    /// Every field equal (a replay merges frames only when nothing differs).
    bool operator==(const InputFrame&) const = default;
};

/// Where input comes from: a window backend, or a script in tests.
class IInputSource {
public:
    virtual ~IInputSource() = default;
    /// Fills in the input of the frame that begins. `previous` is the last frame's input.
    virtual void Poll(InputFrame& frame, const InputFrame& previous) = 0;
};

/// A source that plays frames queued by a test or a script; with none queued, the last state is held.
class ScriptedInput : public IInputSource {
public:
    /// Queues one frame of input.
    void Push(const InputFrame& f) { queue_.push_back(f); }
    /// Queues a frame where the pointer goes down at a screen point.
    void Press(Vector2 p);
    /// Queues a frame where the pointer is held at a screen point.
    void Move(Vector2 p);
    /// Queues a frame where the pointer goes up at a screen point.
    void Release(Vector2 p);
    /// Queues a frame where a key goes down (and is released the next frame).
    void KeyPress(Key k);
    /// Queues a frame where the window loses the focus.
    void LoseFocus();
    /// Number of frames still queued.
    std::size_t pending() const { return queue_.size(); }
    void Poll(InputFrame& frame, const InputFrame& previous) override;

private:
    std::deque<InputFrame> queue_;
};

/// The input state of the current frame.
class Input {
public:
    /// Sets the source polled at the start of every frame (null: no input).
    void SetSource(IInputSource* s) { source_ = s; }
    /// The source polled at the start of every frame, or null.
    IInputSource* source() const { return source_; }
    /// Rounds every pointer position to a multiple of this many pixels (0: kept as the source gives it). A
    /// window turns it on so that a recorded drag takes a few bytes a frame; a tenth of a pixel is far finer
    /// than any aim the game tells apart.
    void SetPointerStep(float pixels) { pointerStep_ = pixels > 0 ? pixels : 0; }
    /// True when the pointer went down this frame (button 0 only).
    bool GetMouseButtonDown(int button) const { return button == 0 && cur_.pointerPressed; }
    /// True while the pointer is down (button 0 only).
    bool GetMouseButton(int button) const { return button == 0 && cur_.pointerHeld; }
    /// True when the pointer went up this frame (button 0 only).
    bool GetMouseButtonUp(int button) const { return button == 0 && cur_.pointerReleased; }
    /// The pointer's position in screen pixels, origin at the bottom left.
    Vector2 mousePosition() const { return cur_.pointerPosition; }
    /// True when the key went down this frame.
    bool GetKeyDown(Key k) const { return cur_.keysPressed.test(static_cast<std::size_t>(k)); }
    /// True while the key is down.
    bool GetKey(Key k) const { return cur_.keysHeld.test(static_cast<std::size_t>(k)); }
    /// The whole state of this frame.
    const InputFrame& frame() const { return cur_; }
    /// Polls the source for the frame that begins (called by the world). The pointer is kept on the screen
    /// of this size in pixels: a position outside it is taken at the nearest edge, and one that is not a
    /// number leaves the pointer where it was.
    void BeginFrame(Vector2 screenSize);
    /// Begins one more game frame within the same real frame: what is held stays held, without new presses
    /// or releases, and the source is not polled (called by the world when the game is hurried).
    void HoldFrame();

private:
    IInputSource* source_ = nullptr;
    float pointerStep_ = 0;
    InputFrame cur_;
    InputFrame prev_;
};

} // namespace engine
