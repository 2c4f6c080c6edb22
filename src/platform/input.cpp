#include "platform/input.h"

#include <algorithm>
#include <cmath>

namespace engine {

void ScriptedInput::Press(Vector2 p) {
    InputFrame f;
    f.pointerHeld = true;
    f.pointerPressed = true;
    f.pointerPosition = p;
    Push(f);
}

void ScriptedInput::Move(Vector2 p) {
    InputFrame f;
    f.pointerHeld = true;
    f.pointerPosition = p;
    Push(f);
}

void ScriptedInput::Release(Vector2 p) {
    InputFrame f;
    f.pointerReleased = true;
    f.pointerPosition = p;
    Push(f);
}

void ScriptedInput::KeyPress(Key k) {
    InputFrame f;
    f.keysHeld.set(static_cast<std::size_t>(k));
    f.keysPressed.set(static_cast<std::size_t>(k));
    Push(f);
}

void ScriptedInput::LoseFocus() {
    InputFrame f;
    f.focusLost = true;
    Push(f);
}

void ScriptedInput::Poll(InputFrame& frame, const InputFrame& previous) {
    if (queue_.empty()) {
        // Nothing new: the pointer and keys stay as they were, without edges.
        frame = previous;
        frame.pointerPressed = frame.pointerReleased = false;
        frame.keysPressed.reset();
        frame.keysHeld.reset();
        frame.focusLost = false;
        return;
    }
    frame = queue_.front();
    queue_.pop_front();
}

void Input::BeginFrame(Vector2 screenSize) {
    prev_ = cur_;
    if (source_) {
        source_->Poll(cur_, prev_);
    } else {
        cur_.pointerPressed = cur_.pointerReleased = false;
        cur_.keysPressed.reset();
        cur_.focusLost = false;
    }
    // A drag that left the window, a touch reported far off or a script's point: the game only ever sees a
    // pointer on the screen, so every aim it turns into stays finite.
    Vector2& p = cur_.pointerPosition;
    const Vector2 last = prev_.pointerPosition;
    p.x = std::isnan(p.x) ? last.x : std::clamp(p.x, 0.f, std::max(screenSize.x, 0.f));
    p.y = std::isnan(p.y) ? last.y : std::clamp(p.y, 0.f, std::max(screenSize.y, 0.f));
    if (pointerStep_ > 0) {
        p.x = std::round(p.x / pointerStep_) * pointerStep_;
        p.y = std::round(p.y / pointerStep_) * pointerStep_;
    }
}

void Input::HoldFrame() {
    prev_ = cur_;
    cur_.pointerPressed = cur_.pointerReleased = false;
    cur_.keysPressed.reset();
    cur_.focusLost = false;
}

} // namespace engine
