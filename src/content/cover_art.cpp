#include "content/cover_art.h"

#include <algorithm>
#include <cmath>

#include "platform/object.h"
#include "platform/ui.h"

namespace Kelvaro::Tovrin::content {

void CoverArt::Fit() {
    auto* rt = gameObject().GetComponent<engine::RectTransform>();
    engine::RectTransform* parent = rt ? rt->parent() : nullptr;
    if (!parent || !(aspect > 0) || !std::isfinite(aspect))
        return;
    const engine::Vector2 room = parent->Size();
    if (!(room.x > 0) || !(room.y > 0))
        return;
    // As wide as the parent when that is tall enough, else as tall, the other side following the art.
    const float width = std::max(room.x, room.y * aspect);
    rt->sizeDelta = {width, width / aspect};
}

} // namespace Kelvaro::Tovrin::content
