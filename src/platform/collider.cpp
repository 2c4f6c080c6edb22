/*
 * Builds a collider's world-space shape from its settings and its object's placement, and caches
 * it. A reader first tries the inline quick check; when that fails, Refresh runs the full check
 * and rebuilds only on a real difference. Rebuild stores the bits of the inputs it reads, and the
 * checks compare those with the live values, so an input that Rebuild starts to use must be added
 * to both sides. The cache is mutable and is filled from const methods. The lifecycle hooks only
 * pass events on to the physics.
 */
#include "platform/collider.h"

#include <algorithm>
#include <cmath>

#include "platform/object.h"
#include "platform/physics.h"
#include "platform/world.h"

namespace engine {

namespace {

// Corners closer than this are merged; a polygon with less area than this is empty.
constexpr float kWeldDistance = 1e-6f;
constexpr float kMinArea = 1e-10f;

float Cross(Vector2 a, Vector2 b) {
    return a.x * b.y - a.y * b.x;
}

// Finishes a polygon made of world corners: merges repeated corners, makes the winding counter-clockwise and
// works out the edge normals. A polygon without area is left empty.
void FinishPolygon(ColliderShape& s) {
    // n is the write position and never overtakes i, so the corners are compacted in place.
    int n = 0;
    for (int i = 0; i < s.count; ++i) {
        Vector2 p = s.points[i];
        if (n > 0 && (p - s.points[n - 1]).SqrMagnitude() <= kWeldDistance * kWeldDistance)
            continue;
        s.points[n++] = p;
    }
    // The last corner may repeat the first, as in an outline that was closed explicitly.
    while (n > 1 && (s.points[n - 1] - s.points[0]).SqrMagnitude() <= kWeldDistance * kWeldDistance)
        --n;
    // Sums to twice the signed area, positive when counter-clockwise: the unit square from (0,0)
    // gives 0 + 1 + 1 + 0 = 2.
    float area2 = 0;
    for (int i = 0; i < n; ++i)
        area2 += Cross(s.points[i], s.points[(i + 1) % n]);
    if (n < 3 || std::fabs(area2) <= 2 * kMinArea) {
        s.count = 0;
        return;
    }
    // A negative scale on one axis mirrors the corners and flips their winding. This has to be put
    // right before the normals, whose direction depends on it.
    if (area2 < 0)
        std::reverse(s.points, s.points + n);
    s.count = n;
    Vector2 lo = s.points[0], hi = s.points[0];
    for (int i = 0; i < n; ++i) {
        Vector2 e = s.points[(i + 1) % n] - s.points[i];
        float len = e.Magnitude();
        // For a counter-clockwise polygon this points outward: a bottom edge along (1,0) gets
        // (0,-1). Merging left neighbouring corners apart, so len is not zero.
        s.normals[i] = Vector2{e.y / len, -e.x / len};
        lo = {std::min(lo.x, s.points[i].x), std::min(lo.y, s.points[i].y)};
        hi = {std::max(hi.x, s.points[i].x), std::max(hi.y, s.points[i].y)};
    }
    s.bounds = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

} // namespace

// The shape and what else the cache needs beyond the fields kept in the collider.
struct Collider2D::Cache {
    ColliderShape shape;
    // Levels 2 and 3 of the chain; levels 0 and 1 are in near_.
    CachedLevel far[kCachedLevels - kNearLevels];
    Vector2 points[kMaxPolygonPoints];
    int pointCount = 0;
};

Collider2D::Collider2D(Kind kind) : kind_(kind) {}

// Members not named here take their defaults, so the copy starts with no physics and levelCount_
// at -1, which forces a rebuild on first use.
Collider2D::Collider2D(const Collider2D& o)
    : Component(o), offset(this, o.offset), isTrigger(this, o.isTrigger), enabled(this, o.enabled), kind_(o.kind_) {}

Collider2D::~Collider2D() {
    if (physics_)
        physics_->Unregister(this);
}

void Collider2D::OnAttached() {
    world().physics().Register(this);
}

void Collider2D::OnActiveChanged(bool active) {
    if (physics_)
        physics_->ActiveChanged(*this, active);
}

void Collider2D::OnDetached() {
    if (physics_)
        physics_->Unregister(this);
}

// The cache needs no notice here, since its checks compare values; only the physics has to be
// told, once joined.
void Collider2D::TrackedChanged() {
    if (physics_)
        physics_->ShapeChanged(*this);
}

bool Collider2D::isActiveAndEnabled() const {
    return enabled && physics_ && gameObject().activeInHierarchy();
}

// The quick check fails for every polygon and for chains of more than two objects even when
// nothing changed, so the full check decides before the costlier rebuild.
void Collider2D::Refresh() const {
    if (!CacheValid())
        Rebuild();
}

// The reference points into the cache, so a later rebuild overwrites what it shows.
const ColliderShape& Collider2D::WorldShape() const {
    if (!QuickCacheValid())
        Refresh();
    return cache_->shape;
}

// Checks nothing: cache_ is null until the first rebuild.
const ColliderShape& Collider2D::cachedShape() const {
    return cache_->shape;
}

void Collider2D::CachedLevel::Keep(const GameObject* o) {
    using detail::Bits;
    *this = {o, o->parent(), Bits(o->localPosition.get()), Bits(o->localScale.get()),
             static_cast<std::uint32_t>(Bits(o->localRotation.get()))};
}

bool Collider2D::CacheValid() const {
    using detail::Bits;
    // A negative levelCount_ must be ruled out first, because the polygon case below reads cache_,
    // which may not exist yet.
    if (levelCount_ < 0 || Bits(offset.get()) != cachedOffset_)
        return false;
    switch (kind_) {
    case Kind::Box:
        if (Bits(static_cast<const BoxCollider2D*>(this)->size.get()) != cachedSetting_)
            return false;
        break;
    case Kind::Circle:
        if (Bits(static_cast<const CircleCollider2D*>(this)->radius.get()) != cachedSetting_)
            return false;
        break;
    case Kind::Polygon: {
        const std::vector<Vector2>& pts = static_cast<const PolygonCollider2D*>(this)->points;
        const int n = static_cast<int>(std::min<std::size_t>(pts.size(), kMaxPolygonPoints));
        // Only the points that are used get compared, so a change to a ninth point does not force
        // a rebuild.
        if (n != cache_->pointCount)
            return false;
        for (int i = 0; i < n; ++i)
            if (Bits(pts[static_cast<std::size_t>(i)]) != Bits(cache_->points[i]))
                return false;
        break;
    }
    }
    // The placement of every object from this one up to the root: each level also checks the parent, so the
    // chain ends where it ended.
    const GameObject* o = &gameObject();
    for (int i = 0; i < levelCount_; ++i) {
        const CachedLevel& l = i < kNearLevels ? near_[i] : cache_->far[i - kNearLevels];
        if (l.Diff(o) != 0)
            return false;
        // Diff has just shown that this is still the live parent. After the last level it is null,
        // and the loop ends without using it.
        o = l.parent;
    }
    return true;
}

void Collider2D::Rebuild() const {
    if (!cache_)
        cache_ = std::make_unique<Cache>();
    const GameObject& obj = gameObject();

    // Remember what the shape is built from (a chain deeper than the cache holds is rebuilt every time).
    levelCount_ = 0;
    // A chain of four objects fits; a fifth sets levelCount_ to -1, so both checks fail and the
    // next read rebuilds.
    for (const GameObject* o = &obj; o; o = o->parent()) {
        if (levelCount_ == kCachedLevels) {
            levelCount_ = -1;
            break;
        }
        (levelCount_ < kNearLevels ? near_[levelCount_] : cache_->far[levelCount_ - kNearLevels]).Keep(o);
        ++levelCount_;
    }
    cachedOffset_ = detail::Bits(offset.get());

    const GameObject::WorldPlacement placement = obj.worldPlacement();
    const Vector2 pos{placement.position.x, placement.position.y};
    const Vector2 scale{placement.scale.x, placement.scale.y};
    const float angle = placement.rotation * kDeg2Rad;
    const float c = angle == 0 ? 1.f : std::cos(angle);
    const float s = angle == 0 ? 0.f : std::sin(angle);
    // Scales, then turns, then moves: local (1,0) with scale (2,1), a 90 degree turn and position
    // (5,0) lands at (5,2).
    auto toWorld = [&](Vector2 local) {
        Vector2 v{local.x * scale.x, local.y * scale.y};
        return Vector2{pos.x + v.x * c - v.y * s, pos.y + v.x * s + v.y * c};
    };

    ColliderShape& shape = cache_->shape;
    shape = ColliderShape{};
    switch (kind_) {
    case Kind::Box: {
        const Vector2 size = static_cast<const BoxCollider2D*>(this)->size;
        cachedSetting_ = detail::Bits(size);
        const Vector2 h = size * 0.5f;
        shape.points[0] = toWorld(offset + Vector2{-h.x, -h.y});
        shape.points[1] = toWorld(offset + Vector2{h.x, -h.y});
        shape.points[2] = toWorld(offset + Vector2{h.x, h.y});
        shape.points[3] = toWorld(offset + Vector2{-h.x, h.y});
        shape.count = 4;
        FinishPolygon(shape);
        break;
    }
    case Kind::Circle: {
        const float radius = static_cast<const CircleCollider2D*>(this)->radius;
        cachedSetting_ = detail::Bits(radius);
        // A circle stays a circle under uneven scale: radius 0.5 with scale (2,-3) gives 1.5.
        const float r = radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
        shape.centre = toWorld(offset);
        // A negative radius leaves the shape empty, while a radius of zero still counts as a
        // circle.
        if (r >= 0) {
            shape.circle = true;
            shape.radius = r;
            shape.bounds = {shape.centre.x - r, shape.centre.y - r, 2 * r, 2 * r};
        }
        break;
    }
    case Kind::Polygon: {
        const std::vector<Vector2>& pts = static_cast<const PolygonCollider2D*>(this)->points;
        const int n = static_cast<int>(std::min<std::size_t>(pts.size(), kMaxPolygonPoints));
        cache_->pointCount = n;
        for (int i = 0; i < n; ++i) {
            // Kept untransformed, because CacheValid compares them with the collider's own points.
            cache_->points[i] = pts[static_cast<std::size_t>(i)];
            shape.points[i] = toWorld(offset + cache_->points[i]);
        }
        shape.count = n;
        FinishPolygon(shape);
        break;
    }
    }
    // An empty shape still gets defined bounds, a zero-sized rectangle at the object's position.
    if (!shape.valid())
        shape.bounds = {pos.x, pos.y, 0, 0};
    bounds_ = shape.bounds;
}

} // namespace engine
