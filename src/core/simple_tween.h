// A timed straight-line move of an object, one step per frame.
#pragma once

#include "platform/math.h"
#include "platform/routine.h"

namespace engine {
class GameObject;
}

namespace Kelvaro::Utils {

/// Moves objects in a straight line over a time, after a delay.
class SimpleTween {
public:
    /// Starts the move as a routine of the first behaviour on the object: the move ends with the object.
    /// Nothing moves in the frame of the call. An object without a behaviour is not moved.
    static void DOMove(engine::GameObject* transform, engine::Vector3 startPosition,
                       engine::Vector3 endposition, float time, float delay);
    /// The move as a routine, not yet started.
    static engine::Routine DOMoveCoroutine(engine::GameObject* transform, engine::Vector3 startPosition,
                                           engine::Vector3 endPosition, float time, float delay);
};

} // namespace Kelvaro::Utils
