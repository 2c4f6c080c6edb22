// 2D collision queries and trigger contacts.
#pragma once

namespace engine {

class World;

/// 2D collision queries and trigger contacts.
class Physics2D {
public:
    explicit Physics2D(World& world) : world_(world) {}
    /// Called by the world: runs after each fixed step: reports the trigger contacts that began.
    void Step();

private:
    World& world_;
};

} // namespace engine
