/*
 * Translates SDL events into the game's input: HandleEvent filters each event, the pointer and key
 * methods queue or note it, and Poll turns what has gathered into one InputFrame. Pointer
 * positions are converted through the letterbox as they arrive, so SetLayout has to be current
 * before events come in. The pointer queue may outlast a Poll, while the sets of held and pressed
 * keys are handed over whole.
 */
#include "platform/backends/sdl_input.h"

#include <SDL.h>

#include <algorithm>

namespace engine {

namespace {

// Returns false and leaves `key` untouched for a code that has no game key, so callers test the
// result before using it.
bool KeyOf(SDL_Keycode code, Key& key) {
    switch (code) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        key = Key::Escape;
        return true;
    case SDLK_F11:
        key = Key::F11;
        return true;
    case SDLK_x:
        key = Key::X;
        return true;
    case SDLK_SPACE:
        key = Key::Space;
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        key = Key::Return;
        return true;
    case SDLK_p:
        key = Key::P;
        return true;
    case SDLK_LEFT:
        key = Key::Left;
        return true;
    case SDLK_RIGHT:
        key = Key::Right;
        return true;
    default:
        return false;
    }
}

std::size_t Bit(Key k) {
    return static_cast<std::size_t>(k);
}

} // namespace

Rect LetterboxRect(Vector2 windowSize, Screen screen) {
    // Without a real size on both sides the scale below would divide by zero or turn negative, so
    // the window itself is returned with negative sides raised to 0.
    if (windowSize.x <= 0 || windowSize.y <= 0 || screen.width <= 0 || screen.height <= 0)
        return {0, 0, std::max(windowSize.x, 0.f), std::max(windowSize.y, 0.f)};
    float sw = static_cast<float>(screen.width), sh = static_cast<float>(screen.height);
    // The tighter direction decides. A 1080x1920 screen in a 1920x1080 window gets min(1.78,
    // 0.5625) = 0.5625, so it is 607.5 wide and 1080 high, with bars of 656.25 at each side.
    float scale = std::min(windowSize.x / sw, windowSize.y / sh);
    float w = sw * scale, h = sh * scale;
    return {(windowSize.x - w) * 0.5f, (windowSize.y - h) * 0.5f, w, h};
}

Vector2 WindowToScreen(Vector2 windowPoint, Vector2 windowSize, Screen screen) {
    Rect box = LetterboxRect(windowSize, screen);
    if (box.width <= 0 || box.height <= 0)
        return {};
    float sw = static_cast<float>(screen.width), sh = static_cast<float>(screen.height);
    float u = Clamp01((windowPoint.x - box.x) / box.width);
    float v = Clamp01((windowPoint.y - box.y) / box.height);
    // The window's y runs down and the screen's runs up: the top edge of the box gives v = 0 and
    // so y = sh.
    return {u * sw, (1 - v) * sh};
}

void SdlInputSource::SetLayout(Vector2 windowSize, Screen screen) {
    windowSize_ = windowSize;
    screen_ = screen;
}

void SdlInputSource::PointerDown(Vector2 windowPoint) {
    // Converted now rather than in Poll, so a later SetLayout does not move events already queued.
    pointer_.push_back({Kind::Down, WindowToScreen(windowPoint, windowSize_, screen_)});
}

void SdlInputSource::PointerMove(Vector2 windowPoint) {
    pointer_.push_back({Kind::Move, WindowToScreen(windowPoint, windowSize_, screen_)});
}

void SdlInputSource::PointerUp(Vector2 windowPoint) {
    pointer_.push_back({Kind::Up, WindowToScreen(windowPoint, windowSize_, screen_)});
}

void SdlInputSource::KeyDown(Key key) {
    // The pressed bit stays set until Poll even if the key is released first, so a quick tap
    // between two frames is still seen.
    if (!keysHeld_.test(Bit(key)))
        keysPressed_.set(Bit(key));
    keysHeld_.set(Bit(key));
}

void SdlInputSource::KeyUp(Key key) {
    keysHeld_.reset(Bit(key));
}

void SdlInputSource::LoseFocus() {
    focusLost_ = true;
    away_ = true;
    // Keys let go while another window has the focus never send their release.
    keysHeld_.reset();
}

void SdlInputSource::HandleEvent(const SDL_Event& e) {
    Key key{};
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
        // SDL can also report a touch as a mouse event under this id; taking both would press
        // twice. A real mouse is ignored too while a finger is down.
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && !fingerDown_)
            PointerDown({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && !fingerDown_)
            PointerUp({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID && !fingerDown_)
            PointerMove({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
        break;
    case SDL_FINGERDOWN:
        // A finger cannot take over while a press is held. `held_` changes in Poll, so this looks
        // at the state after the last frame polled.
        if (!fingerDown_ && !held_) {
            fingerDown_ = true;
            finger_ = e.tfinger.fingerId;
            // SDL gives finger positions as fractions of the window, hence the scaling to window
            // pixels.
            PointerDown({e.tfinger.x * windowSize_.x, e.tfinger.y * windowSize_.y});
        }
        break;
    case SDL_FINGERMOTION:
        if (fingerDown_ && e.tfinger.fingerId == finger_)
            PointerMove({e.tfinger.x * windowSize_.x, e.tfinger.y * windowSize_.y});
        break;
    case SDL_FINGERUP:
        if (fingerDown_ && e.tfinger.fingerId == finger_) {
            fingerDown_ = false;
            PointerUp({e.tfinger.x * windowSize_.x, e.tfinger.y * windowSize_.y});
        }
        break;
    case SDL_KEYDOWN:
        if (!e.key.repeat && KeyOf(e.key.keysym.sym, key))
            KeyDown(key);
        break;
    case SDL_KEYUP:
        if (KeyOf(e.key.keysym.sym, key))
            KeyUp(key);
        break;
    case SDL_WINDOWEVENT:
        // One action may send several of these events; repeats before a Poll still give a single
        // report.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
            e.window.event == SDL_WINDOWEVENT_HIDDEN)
            LoseFocus();
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED)
            ComeBack();
        break;
    default:
        break;
    }
}

// Takes queued events in order until one has to wait for the next frame. A press and release taken
// together leave both flags set and pointerHeld false.
void SdlInputSource::Poll(InputFrame& frame, const InputFrame& /*previous*/) {
    bool sawDown = false, sawUp = false;
    frame.pointerPressed = false;
    frame.pointerReleased = false;
    while (!pointer_.empty()) {
        const PointerEvent& e = pointer_.front();
        if (e.kind == Kind::Down) {
            // A second press in one frame waits for the next, so its release is not lost.
            if (sawDown || sawUp)
                break;
            if (!held_) {
                held_ = true;
                sawDown = true;
                frame.pointerPressed = true;
            }
        } else if (e.kind == Kind::Up) {
            if (sawUp)
                break;
            if (held_) {
                held_ = false;
                sawUp = true;
                frame.pointerReleased = true;
            }
        }
        // Set after the checks above, so an event left waiting does not yet move the pointer away
        // from where the release happened.
        position_ = e.position;
        pointer_.pop_front();
    }
    frame.pointerHeld = held_;
    frame.pointerPosition = position_;
    frame.keysHeld = keysHeld_;
    frame.keysPressed = keysPressed_;
    // Cleared once copied, so each press shows in one frame only, while keysHeld_ carries on.
    keysPressed_.reset();
    frame.focusLost = focusLost_;
    focusLost_ = false;
}

} // namespace engine
