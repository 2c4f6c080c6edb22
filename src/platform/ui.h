// The UI model: canvases, rectangles, labels, images, buttons, scroll views and the UI raycast.
#pragma once

namespace engine {

class World;

/// The UI of a world.
class UISystem {
public:
    explicit UISystem(World& world) : world_(world) {}
    /// Called by the world at the start of the per-frame updates: turns this frame's pointer into clicks
    /// and drag events.
    void ProcessPointer();

private:
    World& world_;
};

} // namespace engine
