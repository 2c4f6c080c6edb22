/*
 * Counts brick breaks in a sliding window and, when enough come together, offsets the camera for
 * the drawing. LateUpdate adds the offset, and the PutBack coroutine, started once in Start,
 * subtracts it at the end of the frame. Both share `applied_`, so each addition must be undone
 * before the next.
 */
#include "content/screen_shake.h"

#include <algorithm>
#include <cmath>

#include "content/grid_listener.h"
#include "content/settings_panel.h"
#include "game/cell.h"
#include "game/game_manager.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/world.h"

namespace Kelvaro::Tovrin::content {

void ScreenShake::Start() {
    StartCoroutine(PutBack());
}

engine::Routine ScreenShake::PutBack() {
    // Every frame, after the drawing: the camera goes back to where the game keeps it.
    for (;;) {
        co_await engine::WaitForEndOfFrame();
        // Subtracting, rather than restoring a saved position, keeps any move the game made
        // meanwhile.
        if (cameraObject && applied_ != engine::Vector3{})
            cameraObject->localPosition = cameraObject->localPosition - applied_;
        applied_ = {};
    }
}

void ScreenShake::OnBreak() {
    const double now = world().time().time;
    breaks_.push_back(now);
    // With 3 bricks and 0.3 seconds, breaks at 1.0, 1.2 and 1.25 start a shake; at 1.0, 1.2 and
    // 1.35 the first has expired and two remain.
    std::erase_if(breaks_, [&](double t) { return now - t > windowSeconds; });
    if (static_cast<int>(breaks_.size()) >= bricks && ScreenShakeOn(world().prefs())) {
        left_ = shakeSeconds;
        breaks_.clear();
    }
}

void ScreenShake::LateUpdate() {
    // Runs before the early return, so new bricks are listened to while no shake is on.
    ListenToNewGridObjects(gameManager, heard_, [this](engine::GameObject& o) {
        if (auto* cell = o.GetComponent<Cell>())
            cell->OnDestroyedByBall.Add([this](IHitableByBall*) { OnBreak(); });
    });
    if (left_ <= 0 || !cameraObject)
        return;
    const float dt = world().time().unscaledDeltaTime;
    left_ = std::max(0.f, left_ - dt);
    clock_ += dt;
    // A fading wobble from two sines (no random numbers are drawn, so the game's stay as they were).
    const float fade = left_ / shakeSeconds;
    const float x = amplitude * fade * static_cast<float>(std::sin(clock_ * 97.0));
    const float y = amplitude * fade * static_cast<float>(std::sin(clock_ * 131.0 + 1.3));
    applied_ = {x, y, 0};
    cameraObject->localPosition = cameraObject->localPosition + applied_;
}

void ScreenShake::VisitRefs(engine::RefVisitor& v) {
    v(gameManager);
    v(cameraObject);
}

} // namespace Kelvaro::Tovrin::content
