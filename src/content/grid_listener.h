// For the helpers that listen to the grid's own objects (its bricks' and pick-ups' events): finds the
// objects that came into the grid since the last look.
#pragma once

#include <algorithm>
#include <vector>

#include "game/game_manager.h"
#include "platform/object.h"
#include "platform/ref.h"

namespace Kelvaro::Tovrin::content {

/// What a listener has looked at of the grid: each object once, and the grid as it stood at the last look.
struct GridObjectsSeen {
    std::vector<engine::Ref<engine::GameObject>> looked; ///< every object looked at that is still there
    std::vector<engine::GameObject*> cells;              ///< the grid's objects at the last look
};

/// Calls `listen(object)` once for every object of the game manager's grid not looked at yet. An object
/// comes into the grid whole, so one look tells whether it holds what the listener listens to. Objects that
/// are gone are forgotten first; while the grid holds the very objects it held at the last look and none of
/// them is gone, nothing is looked at again.
template <class Listen> void ListenToNewGridObjects(GameManager* gm, GridObjectsSeen& seen, Listen listen) {
    const std::size_t gone =
        std::erase_if(seen.looked, [](const engine::Ref<engine::GameObject>& r) { return !r; });
    if (!gm)
        return;
    if (gone == 0 && gm->cells == seen.cells)
        return;
    seen.cells = gm->cells;
    for (engine::GameObject* o : gm->cells) {
        if (!o || o->destroyed())
            continue;
        if (std::any_of(seen.looked.begin(), seen.looked.end(), [o](const auto& r) { return r.get() == o; }))
            continue;
        listen(*o);
        seen.looked.emplace_back(o);
    }
}

} // namespace Kelvaro::Tovrin::content
