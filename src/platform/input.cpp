#include "platform/input.h"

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

void ScriptedInput::Poll(InputFrame& frame, const InputFrame& previous) {
    if (queue_.empty()) {
        // Nothing new: the pointer and keys stay as they were, without edges.
        frame = previous;
        frame.pointerPressed = frame.pointerReleased = false;
        frame.keysPressed.reset();
        frame.keysHeld.reset();
        return;
    }
    frame = queue_.front();
    queue_.pop_front();
}

void Input::BeginFrame() {
    prev_ = cur_;
    if (source_) {
        source_->Poll(cur_, prev_);
    } else {
        cur_.pointerPressed = cur_.pointerReleased = false;
        cur_.keysPressed.reset();
    }
}

void Input::HoldFrame() {
    prev_ = cur_;
    cur_.pointerPressed = cur_.pointerReleased = false;
    cur_.keysPressed.reset();
}

} // namespace engine
