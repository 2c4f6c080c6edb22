// The tag and layer tables: the names by which scene objects are recognised in contacts, casts and cameras.
#pragma once

#include <cstdint>
#include <string>

namespace Kelvaro::Tovrin {

/// Tags of the scene's objects.
struct Constants {
    /// Carried by balls; tested by pick-ups.
    static inline const std::string BALL_TAG = "Ball";
    /// Carried by the bottom wall; tested by pick-ups, balls and the loss test.
    static inline const std::string FLOOR_TAG = "Floor";
    /// Carried by bricks; tested by balls.
    static inline const std::string HITABLE_TAG = "Hitable";
    /// Carried by pick-ups; tested by balls and the loss test.
    static inline const std::string PICKABLE_TAG = "Pickable";
    /// Carried by the first-segment trajectory dots.
    static inline const std::string DOT_TAG = "Dot";
    /// Carried by the reflected-segment trajectory dots.
    static inline const std::string REFLECTEDDOT_TAG = "ReflectedDot";
    /// Carried by the top wall; no rule tests it.
    static inline const std::string TOPWALL_TAG = "TopWall";
};

/// The physics layers of the scene's objects (0..31), seen through layer masks by casts and cameras.
struct Layers {
    static constexpr int Walls = 0;    ///< walls and the floor
    static constexpr int UI = 5;       ///< the canvas and everything on it
    static constexpr int Balls = 8;    ///< balls; they never touch each other
    static constexpr int Bricks = 9;   ///< bricks
    static constexpr int PickUps = 10; ///< extra-ball and coin pick-ups
    static constexpr int Hero = 11;    ///< the hero's looks, seen by the hero cameras only
    static constexpr int Nothing = 31; ///< no object is put on it: a mask of it alone sees nothing
};

/// The mask (bit i = layer i) that sees exactly the given layers.
template <class... Layer> constexpr std::uint32_t LayerMask(Layer... layers) {
    return (0u | ... | (1u << layers));
}

/// The mask that sees every layer but the given ones.
template <class... Layer> constexpr std::uint32_t AllLayersBut(Layer... layers) {
    return ~LayerMask(layers...);
}

} // namespace Kelvaro::Tovrin
