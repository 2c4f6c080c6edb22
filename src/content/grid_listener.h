// For the helpers that listen to the grid's own objects (its bricks' and pick-ups' events): finds the
// objects that came into the grid since the last look.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "game/game_manager.h"
#include "platform/object.h"
#include "platform/ref.h"

namespace Kelvaro::Tovrin::content {

/// What a listener remembers between looks at the grid.
struct GridLook {
    /// The objects taken, once each.
    std::vector<engine::Ref<engine::GameObject>> heard;
    /// Per grid cell, the object last looked at there and how many components it had then: the same object
    /// with as many components (they are only ever added) gives the same answer, so it is not asked again.
    struct Seen {
        engine::Ref<engine::GameObject> object;
        std::size_t components = 0;
    };
    std::vector<Seen> seen;
};

/// Calls `listen(object)` once for every object of the game manager's grid not heard yet; `listen` returns
/// whether it took the object (only those are remembered) and must decide by the object's components alone.
/// Objects that are gone are forgotten first.
template <class Listen> void ListenToNewGridObjects(GameManager* gm, GridLook& look, Listen listen) {
    auto& heard = look.heard;
    std::erase_if(heard, [](const engine::Ref<engine::GameObject>& r) { return !r; });
    if (!gm)
        return;
    look.seen.resize(gm->cells.size());
    for (std::size_t i = 0; i < gm->cells.size(); ++i) {
        engine::GameObject* o = gm->cells[i];
        if (!o || o->destroyed())
            continue;
        GridLook::Seen& seen = look.seen[i];
        if (seen.object.get() == o && seen.components == o->components().size())
            continue;
        seen = {engine::Ref<engine::GameObject>(o), o->components().size()};
        if (std::any_of(heard.begin(), heard.end(), [o](const auto& r) { return r.get() == o; }))
            continue;
        if (listen(*o))
            heard.emplace_back(o);
    }
}

} // namespace Kelvaro::Tovrin::content
