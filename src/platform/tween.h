// Scale tweens with an easing curve.
#pragma once

namespace engine {

class World;

/// Scale tweens with an easing curve.
class TweenSystem {
public:
    explicit TweenSystem(World& world) : world_(world) {}
    /// Called by the world: advances every running tween by game time.
    void Update(float deltaTime);

private:
    World& world_;
};

} // namespace engine
