// The hero drawn standing on the floor line, on every screen shape and all along its walks.
#pragma once

#include "platform/behaviour.h"

namespace engine {
class DrawnPlace;
}

namespace Kelvaro::Tovrin {
class GameManager;
}

namespace Kelvaro::Tovrin::content {

/// Lifts or lowers the drawing of the hero's holder so that its look's feet stand on the floor line. The
/// holder's own place stays the hero's (its start spot and its walks towards the launcher are measured from
/// it, and the launcher stands a little above the floor line), so only where it is drawn changes: the look,
/// its stars and its glow move together.
class FeetOnFloorLine : public engine::Script<FeetOnFloorLine> {
public:
    /// The holder's drawn place, whose offset this sets.
    engine::DrawnPlace* place = nullptr;
    /// The field: its floor line (bottomLimit), laid out when the game manager starts.
    const GameManager* field = nullptr;
    /// How far below the holder's origin the looks' feet are, in world units at a holder scale of 1.
    float feetBelow = 0;

    /// After the walks of the frame have moved the holder: the offset that puts the feet on the line.
    void LateUpdate() override;
    void VisitRefs(engine::RefVisitor& v) override;
};

} // namespace Kelvaro::Tovrin::content
