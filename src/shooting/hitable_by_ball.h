// What a ball can hit: the ball knows only this, the bricks of the field implement it.
#pragma once

#include <functional>

#include "platform/event.h"

namespace Kelvaro::Tovrin {

class Ball;
class IHitableByBall;

/// The handler type of a brick's destroyed event: it receives the destroyed brick.
using OnDestroyedEventHandler = std::function<void(IHitableByBall* sender)>;

/// What a ball can hit; the ball finds it on the object tagged "Hitable" that its cast meets.
class IHitableByBall {
public:
    virtual ~IHitableByBall() = default;
    /// Adds a handler to the destroyed event; returns its id.
    virtual engine::HandlerId AddOnDestroyedByBall(OnDestroyedEventHandler handler) = 0;
    /// Removes a handler from the destroyed event.
    virtual void RemoveOnDestroyedByBall(engine::HandlerId id) = 0;
    /// One hit by a ball.
    virtual void BallHit(Ball* ball) = 0;
};

} // namespace Kelvaro::Tovrin
