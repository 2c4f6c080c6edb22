// For the helpers that listen to the grid's own objects (its bricks' and pick-ups' events): finds the
// objects that came into the grid since the last look.
#pragma once

#include <algorithm>
#include <vector>

#include "game/game_manager.h"
#include "platform/object.h"
#include "platform/ref.h"

namespace Kelvaro::Tovrin::content {

/// Calls `listen(object)` once for every object of the game manager's grid not heard yet; `listen` returns
/// whether it took the object (only those are remembered). Objects that are gone are forgotten first.
template <class Listen>
void ListenToNewGridObjects(GameManager* gm, std::vector<engine::Ref<engine::GameObject>>& heard, Listen listen) {
    std::erase_if(heard, [](const engine::Ref<engine::GameObject>& r) { return !r; });
    if (!gm)
        return;
    for (engine::GameObject* o : gm->cells) {
        if (!o || o->destroyed())
            continue;
        if (std::any_of(heard.begin(), heard.end(), [o](const auto& r) { return r.get() == o; }))
            continue;
        if (listen(*o))
            heard.emplace_back(o);
    }
}

} // namespace Kelvaro::Tovrin::content
