#include "content/first_shot_hint.h"

#include <cmath>

#include "core/utils.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "shooting/input_manager.h"
#include "shooting/player.h"

namespace Kelvaro::Tovrin::content {

bool FirstShotHint::Due() const {
    const engine::PlayerPrefs& prefs = world().prefs();
    // A player from before the hint has a best score already: the hint is for someone new to the game.
    return prefs.GetInt(kShotKey, 0) == 0 && Utils::PeekBestScore() == 0;
}

void FirstShotHint::LateUpdate() {
    if (!hint)
        return;
    const bool playing = hud && hud->activeInHierarchy() && player;
    if (playing && player->volleyInFlight && world().prefs().GetInt(kShotKey, 0) == 0) {
        // The first shot: the hint has done its work, for good.
        world().prefs().SetInt(kShotKey, 1);
        world().prefs().Flush();
    }
    // The launcher listens to the aim from the start of its turn until the release.
    const bool waiting = playing && InputManager::OnSwipeEnded.Count() > 0 && !player->volleyInFlight;
    const bool shown = waiting && Due();
    if (hint->activeSelf() != shown)
        hint->SetActive(shown);
    if (!shown || !hand)
        return;
    // While the finger is down the player is aiming: the hand would only cover the aim line; the words stay,
    // they still say what the release does.
    const bool held = world().input().GetMouseButton(0);
    if (hand->gameObject().activeSelf() == held)
        hand->gameObject().SetActive(!held);
    if (held)
        return;
    // The hand starts on the launcher and drags up and to the left, then starts again.
    const engine::Camera* camera = world().mainCamera();
    auto* area = hand->parent();
    if (!camera || !area)
        return;
    const engine::Vector3 at = camera->WorldToScreenPoint(player->gameObject().position());
    const engine::Rect box = area->ScreenRect();
    const engine::Vector2 scale = area->ScreenScale();
    if (!(scale.x > 0) || !(scale.y > 0))
        return;
    const engine::Vector2 start{(at.x - box.xMin()) / scale.x, (at.y - box.yMin()) / scale.y};
    const double t =
        std::fmod(world().time().realtimeSinceStartup, static_cast<double>(dragSeconds)) / dragSeconds;
    const float k = static_cast<float>(t < 0.8 ? t / 0.8 : 1.0);
    const float eased = 1 - (1 - k) * (1 - k);
    hand->anchoredPosition = start + engine::Vector2{-0.45f, 1} * (dragUnits * eased);
}

void FirstShotHint::VisitRefs(engine::RefVisitor& v) {
    v(player);
    v(hint);
    v(hand);
    v(hud);
}

} // namespace Kelvaro::Tovrin::content
