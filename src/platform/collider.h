// Colliders: the 2D shapes of scene objects that casts, overlap tests and trigger contacts see.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/tracked.h"

namespace engine {

class Physics2D;

/// Most corners a polygon collider may have; further points are ignored.
inline constexpr int kMaxPolygonPoints = 8;

/// A collider's shape in world space as the queries see it: a convex polygon with its corners
/// counter-clockwise, or a circle. An empty shape (no area, no corners) takes part in nothing.
struct ColliderShape {
    Vector2 points[kMaxPolygonPoints];  ///< polygon corners, counter-clockwise
    Vector2 normals[kMaxPolygonPoints]; ///< outward unit normal of the edge from corner i to corner i + 1
    int count = 0;                      ///< number of polygon corners (0 for a circle or an empty shape)
    bool circle = false;                ///< true for a circle
    Vector2 centre;                     ///< circle centre
    float radius = 0;                   ///< circle radius
    Rect bounds;                        ///< world axis-aligned bounds

    /// True when the shape can be hit: a circle, or a polygon of at least three corners.
    bool valid() const { return circle || count >= 3; }
};

/// The base of every 2D collider. Its world shape follows its object: the collider's own shape plus `offset`,
/// scaled by the object's lossyScale(), turned by its rotation() and moved to its position(). Colliders join
/// their world's Physics2D when attached, in the order they were made, and leave it when destroyed.
class Collider2D : public Component {
public:
    /// A copy keeps the settings and nothing else (it joins the physics when its object adopts it).
    Collider2D(const Collider2D& o);
    ~Collider2D() override;

    /// Where the shape sits in its object's space, before the object's scale.
    Tracked<Vector2, Collider2D> offset{this};
    /// A trigger reports its contacts through OnTriggerEnter2D; casts see triggers like any collider.
    Tracked<bool, Collider2D> isTrigger{this, false};
    /// A disabled collider takes part in nothing.
    Tracked<bool, Collider2D> enabled{this, true};

    /// The world axis-aligned bounds of the shape.
    Rect Bounds() const {
        if (!QuickCacheValid())
            Refresh();
        return bounds_;
    }
    /// The shape in world space, brought up to date with the object's placement and the collider's settings.
    const ColliderShape& WorldShape() const;
    /// True when the collider takes part in queries and contacts: enabled, joined and its object shown.
    bool isActiveAndEnabled() const;

protected:
    /// The kinds of collider the engine knows.
    enum class Kind : std::uint8_t { Box, Circle, Polygon };
    /// Made by the concrete colliders.
    explicit Collider2D(Kind kind);

    void OnAttached() override;
    void OnActiveChanged(bool active) override;
    void OnDetached() override;

    // Heard from the shape's settings and the trigger and enabled flags (tracked fields): the physics files the
    // collider again before its next query and looks at its contacts again at its next step.
    void TrackedChanged();
    template <class, class> friend class Tracked;

private:
    friend class Physics2D;

    // The placement of one object of the chain the cached shape was built from, as bit patterns.
    struct CachedLevel {
        const GameObject* object = nullptr;
        const GameObject* parent = nullptr; // its parent then
        std::uint64_t position = 0;         // localPosition x and y
        std::uint64_t scale = 0;            // localScale x and y
        std::uint32_t rotation = 0;

        // Zero when the object, its parent and its placement are what they were.
        std::uint64_t Diff(const GameObject* o) const;
        void Keep(const GameObject* o);
    };
    // Objects of the chain kept next to the hot fields, and in all (deeper chains are rebuilt every time).
    static constexpr int kNearLevels = 2;
    static constexpr int kCachedLevels = 4;
    struct Cache;

    // True when the cached shape surely matches the settings and the placement: the quick check of boxes and
    // circles on objects at most one level below a root, done inline for every collider of every query.
    bool QuickCacheValid() const;
    // The full check, for every collider.
    bool CacheValid() const;
    // Brings the cache up to date after the quick check failed.
    void Refresh() const;
    void Rebuild() const;
    // The shape as last built (for the physics, right after Bounds() brought it up to date).
    const ColliderShape& cachedShape() const;

    // What every query reads is kept together here, next to the concrete collider's settings; the shape
    // itself and the placements of deeper parents live in `cache_`.
    Kind kind_;
    mutable int levelCount_ = -1; // objects from this one to the root; -1: nothing cached or a chain too deep
    Physics2D* physics_ = nullptr;
    std::uint32_t id_ = 0;
    mutable Rect bounds_;
    mutable std::uint64_t cachedOffset_ = 0;  // bits of the offset
    mutable std::uint64_t cachedSetting_ = 0; // bits of the size, or of the radius
    mutable CachedLevel near_[kNearLevels];
    mutable std::unique_ptr<Cache> cache_;
    // Where the physics' broad phase holds the collider: the layer it is filed under (-1: nowhere) and its
    // proxy there; and its place in the list of colliders to file again (kNotPending when it is not in it).
    static constexpr std::uint32_t kNotPending = 0xffffffffu;
    int filedLayer_ = -1;
    int proxy_ = -1;
    Collider2D* nextOnObject_ = nullptr; // the next joined collider of the same object
    std::uint32_t pendingSlot_ = kNotPending;
    std::uint8_t pendingLayer_ = 0; // the layer of the list it is in
    // Where the contact search holds the collider: its group at the last step it was looked at (kOutOfSearch
    // in Physics2D: none), its proxy in the tree of colliders that stood still in that group (-1: in none),
    // whether something changed since (it is in the list of colliders to look at again), and whether it was
    // looked at in the last step and so is in no tree yet.
    int contactProxy_ = -1;
    std::uint8_t contactGroup_ = 64;
    bool contactDirty_ = false;
    bool contactMover_ = false;
};

/// A rectangle centred on the offset.
class BoxCollider2D : public Cloneable<BoxCollider2D, Collider2D> {
public:
    BoxCollider2D() : Cloneable(Kind::Box) {}
    /// A copy of the settings.
    BoxCollider2D(const BoxCollider2D& o) : Cloneable(o), size(this, o.size) {}
    /// Width and height in the object's space.
    Tracked<Vector2, Collider2D> size{this, {1, 1}};
};

/// A circle centred on the offset; its radius is scaled by the larger of |scale.x| and |scale.y|.
class CircleCollider2D : public Cloneable<CircleCollider2D, Collider2D> {
public:
    CircleCollider2D() : Cloneable(Kind::Circle) {}
    /// A copy of the settings.
    CircleCollider2D(const CircleCollider2D& o) : Cloneable(o), radius(this, o.radius) {}
    /// Radius in the object's space.
    Tracked<float, Collider2D> radius{this, 0.5f};
};

/// A convex polygon of at most kMaxPolygonPoints corners, in either winding order, moved by the offset.
class PolygonCollider2D : public Cloneable<PolygonCollider2D, Collider2D> {
public:
    PolygonCollider2D() : Cloneable(Kind::Polygon) {}
    /// A copy of the settings.
    PolygonCollider2D(const PolygonCollider2D& o) : Cloneable(o), points(this, o.points) {}
    /// The corners in the object's space; they must form a convex polygon (written whole).
    Tracked<std::vector<Vector2>, Collider2D> points{this};
};

namespace detail {
/// The bits of a value as another type of the same size (std::bit_cast, which not every library has yet).
template <class To, class From> To BitCopy(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}
/// The bits of a float, so that unchanged values compare cheaply (a changed sign of zero counts as a change).
inline std::uint64_t Bits(float f) {
    return BitCopy<std::uint32_t>(f);
}
/// The bits of a pair of floats.
inline std::uint64_t Bits(Vector2 v) {
    return BitCopy<std::uint64_t>(v);
}
/// The bits of the x and y of a vector.
inline std::uint64_t Bits(const Vector3& v) {
    return Bits(Vector2{v.x, v.y});
}
/// The bits of a pointer.
inline std::uint64_t Bits(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}
} // namespace detail

inline std::uint64_t Collider2D::CachedLevel::Diff(const GameObject* o) const {
    using detail::Bits;
    // Every comparison is made (no early exit): the answer is nearly always "unchanged".
    return (Bits(o) ^ Bits(object)) | (Bits(o->parent()) ^ Bits(parent)) |
           (Bits(o->localPosition.get()) ^ position) | (Bits(o->localScale.get()) ^ scale) |
           (Bits(o->localRotation.get()) ^ rotation);
}

inline bool Collider2D::QuickCacheValid() const {
    using detail::Bits;
    std::uint64_t setting;
    if (kind_ == Kind::Box)
        setting = Bits(static_cast<const BoxCollider2D*>(this)->size.get());
    else if (kind_ == Kind::Circle)
        setting = Bits(static_cast<const CircleCollider2D*>(this)->radius.get());
    else
        return false;
    const std::uint64_t diff =
        (Bits(offset.get()) ^ cachedOffset_) | (setting ^ cachedSetting_) | near_[0].Diff(&gameObject());
    if (diff != 0)
        return false;
    if (levelCount_ == 1)
        return true; // the cached parent, null, is still the parent
    // The parent is the one cached, so not null.
    return levelCount_ == 2 && near_[1].Diff(near_[1].object) == 0;
}

} // namespace engine
