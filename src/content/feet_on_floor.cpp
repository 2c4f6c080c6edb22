/*
 * Each late update measures where the scaled feet stand and shifts only the drawing, leaving the
 * holder's own position untouched.
 */
#include "content/feet_on_floor.h"

#include <cmath>

#include "game/game_manager.h"
#include "platform/drawn_place.h"
#include "platform/object.h"

namespace Kelvaro::Tovrin::content {

void FeetOnFloorLine::LateUpdate() {
    if (!place || !field)
        return;
    const engine::GameObject& holder = gameObject();
    const float feet = holder.position().y - feetBelow * std::fabs(holder.lossyScale().y);
    const engine::GameObject* parent = holder.parent();
    const float parentScale = parent ? std::fabs(parent->lossyScale().y) : 1.f;
    // Dividing by the parent's scale turns world units into local ones: a 0.2 gap under scale 2
    // gives 0.1.
    place->offset = {0, parentScale > 0 ? (field->bottomLimit.y - feet) / parentScale : 0, 0};
}

void FeetOnFloorLine::VisitRefs(engine::RefVisitor& v) {
    v(place);
}

} // namespace Kelvaro::Tovrin::content
