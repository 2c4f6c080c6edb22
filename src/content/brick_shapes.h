// The brick shapes: one row each of its template name (also its name in a dump), its art, its collider, where
// its bird sits and how often the grid draws it. Adding a shape is a new enumerator before `Count` and a new
// row of kBrickShapes; the count follows the enumerators and the compiler checks one row for each.
#pragma once

#include <array>
#include <cstddef>

#include "platform/math.h"

namespace Kelvaro::Tovrin {

/// The brick shapes; each is a brick template of the scene, in this order. `Count` is no shape: it stays
/// last, so that it counts the shapes before it.
enum class CellType { Square = 0, Triangle0 = 1, Triangle90 = 2, Triangle180 = 3, Triangle270 = 4, Count };

/// How many brick shapes there are.
inline constexpr std::size_t kCellTypeCount = static_cast<std::size_t>(CellType::Count);

/// One brick shape of the table.
struct BrickShape {
    /// The shape this row describes; row i describes CellType(i).
    CellType type = CellType::Square;
    /// The template's name; copies get "_" and their column appended. A dump names the shape by it.
    const char* name = nullptr;
    /// The shape's art in the sprite folder.
    const char* sprite = nullptr;
    /// The shape is a triangle with `corners`; a square has a box collider instead.
    bool triangle = false;
    /// The triangle's corners, in brick units (a brick is kBrickSize wide).
    std::array<engine::Vector2, 3> corners{};
    /// Where the bird sits, inside the shape's solid part.
    engine::Vector2 bird;
    /// Where the hit count sits, clear of the bird and inside the shape even with three digits.
    engine::Vector2 count;
    /// The count's character size (a line is characterSize × 3.2 units high at a cell of one unit).
    float countSize = 0;
    /// How often the grid draws this shape, against the other shapes' weights.
    float weight = 0;
};

/// A brick is a little smaller than its cell (world units, for a cell of one unit): the gaps between bricks
/// stay narrower than a ball.
inline constexpr float kBrickSize = 0.9f;

namespace detail {
inline constexpr float kBrickHalf = kBrickSize * 0.5f;
// The corners of a brick, in brick units.
inline constexpr engine::Vector2 kLowerLeft{-kBrickHalf, -kBrickHalf}, kLowerRight{kBrickHalf, -kBrickHalf};
inline constexpr engine::Vector2 kUpperLeft{-kBrickHalf, kBrickHalf}, kUpperRight{kBrickHalf, kBrickHalf};
} // namespace detail

/// Every brick shape, row i for CellType(i). Triangles are named by where their right angle has turned to,
/// counter-clockwise from the lower left. Most bricks are squares. A triangle's solid part is narrow: its
/// bird sits up the leg near the right angle and its count, a little smaller, in the corner of the right
/// angle (below the bird when the corner is at the bottom, above it when at the top), so neither covers the
/// other.
// clang-format off
inline constexpr std::array<BrickShape, kCellTypeCount> kBrickShapes = {{
    {CellType::Square, "Square", "brick_square", false, {}, {0, 0.1f}, {0, -0.28f}, 0.08f, 4},
    {CellType::Triangle0, "Triangle0", "brick_triangle0", true,
     {detail::kLowerLeft, detail::kLowerRight, detail::kUpperLeft}, {-0.26f, -0.02f}, {-0.19f, -0.325f}, 0.072f, 1},
    {CellType::Triangle90, "Triangle90", "brick_triangle90", true,
     {detail::kLowerLeft, detail::kLowerRight, detail::kUpperRight}, {0.26f, -0.02f}, {0.19f, -0.325f}, 0.072f, 1},
    {CellType::Triangle180, "Triangle180", "brick_triangle180", true,
     {detail::kLowerRight, detail::kUpperRight, detail::kUpperLeft}, {0.26f, 0.02f}, {0.19f, 0.325f}, 0.072f, 1},
    {CellType::Triangle270, "Triangle270", "brick_triangle270", true,
     {detail::kLowerLeft, detail::kUpperRight, detail::kUpperLeft}, {-0.26f, 0.02f}, {-0.19f, 0.325f}, 0.072f, 1},
}};
// clang-format on

namespace detail {
/// Every row is filled in, in enum order, with a weight the grid can draw.
constexpr bool BrickTableIsComplete() {
    for (std::size_t i = 0; i < kBrickShapes.size(); ++i) {
        const BrickShape& s = kBrickShapes[i];
        if (static_cast<std::size_t>(s.type) != i || s.name == nullptr || s.sprite == nullptr ||
            !(s.weight > 0) || !(s.countSize > 0))
            return false;
    }
    return true;
}
} // namespace detail
static_assert(detail::BrickTableIsComplete(),
              "kBrickShapes needs one row per CellType, in order, weight > 0, a count size > 0");

/// The weights of the shapes, in CellType order.
constexpr std::array<float, kCellTypeCount> BrickWeights() {
    std::array<float, kCellTypeCount> w{};
    for (std::size_t i = 0; i < kCellTypeCount; ++i)
        w[i] = kBrickShapes[i].weight;
    return w;
}

/// The table's name of a shape ("Square", "Triangle0", ...); "" for a value outside the enum.
constexpr const char* CellTypeName(CellType t) {
    const auto i = static_cast<std::size_t>(t);
    return i < kBrickShapes.size() ? kBrickShapes[i].name : "";
}

} // namespace Kelvaro::Tovrin
