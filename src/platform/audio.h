// Audio sources, clips and the listener volume.
#pragma once

namespace engine {

class World;

/// Audio sources, clips and the listener volume.
class AudioSystem {
public:
    explicit AudioSystem(World& world) : world_(world) {}
    /// Called by the world: advances every playing source by real time.
    void Advance(float realSeconds);

private:
    World& world_;
};

} // namespace engine
