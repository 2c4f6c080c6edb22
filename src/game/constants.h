// The tag table: the names by which scene objects are recognised in contacts and casts.
#pragma once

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

} // namespace Kelvaro::Tovrin
