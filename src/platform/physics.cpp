#include "platform/physics.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_distance.h>
#include <box2d/b2_dynamic_tree.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "platform/behaviour.h"
#include "platform/collider.h"
#include "platform/object.h"
#include "platform/world.h"

namespace engine {

namespace {

// A cast circle smaller than this is cast as a ray.
constexpr float kMinCastRadius = 1e-4f;
// A cast moving along a surface by less than this (dot of its unit direction and the normal) is not moving
// into it.
constexpr float kGrazing = 1e-6f;
// An infinite cast distance is taken as this far.
constexpr float kMaxCastDistance = 1e6f;

b2Vec2 B2(Vector2 v) {
    return {v.x, v.y};
}
Vector2 V2(b2Vec2 v) {
    return {v.x, v.y};
}

bool Overlaps(const Rect& a, const Rect& b) {
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

// The closest point of a polygon to a point, and how far it is (0 when the point is inside).
struct Closest {
    Vector2 point;
    float distance = 0;
};

// Box2D's GJK distance between the polygon's corners and the point, both as proxies of radius 0 (no skin).
Closest ClosestPoint(const ColliderShape& polygon, Vector2 p) {
    b2Vec2 corners[kMaxPolygonPoints];
    for (int i = 0; i < polygon.count; ++i)
        corners[i] = B2(polygon.points[i]);
    const b2Vec2 point = B2(p);
    b2DistanceInput in;
    in.proxyA.Set(corners, polygon.count, 0.0f);
    in.proxyB.Set(&point, 1, 0.0f);
    in.transformA.SetIdentity();
    in.transformB.SetIdentity();
    in.useRadii = false;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput out;
    b2Distance(&out, &cache, &in);
    return {V2(out.pointA), out.distance};
}

// The face of a polygon the point is furthest outside of (or, inside, least deep behind), and that distance.
struct FaceSeparation {
    float separation = -std::numeric_limits<float>::infinity();
    int face = 0;
};

FaceSeparation MaxFaceSeparation(const ColliderShape& s, Vector2 p) {
    FaceSeparation best;
    for (int i = 0; i < s.count; ++i) {
        float d = Dot(s.normals[i], p - s.points[i]);
        if (d > best.separation) {
            best.separation = d;
            best.face = i;
        }
    }
    return best;
}

// The largest separation of polygon b from the faces of polygon a.
float PolygonSeparation(const ColliderShape& a, const ColliderShape& b) {
    float best = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < a.count; ++i) {
        float deepest = std::numeric_limits<float>::infinity();
        for (int j = 0; j < b.count; ++j)
            deepest = std::min(deepest, Dot(a.normals[i], b.points[j] - a.points[i]));
        best = std::max(best, deepest);
    }
    return best;
}

// True when the point's projection on the line of face i falls within the face.
bool OverFace(const ColliderShape& s, int i, Vector2 p) {
    const Vector2 a = s.points[i];
    const Vector2 e = s.points[(i + 1) % s.count] - a;
    const float along = Dot(p - a, e);
    const float slack = kContactSlop * std::sqrt(Dot(e, e));
    return along >= -slack && along <= Dot(e, e) + slack;
}

// The signed distance between two shapes: negative by the overlap depth when they overlap. A positive result
// is only promised to be positive (it may be less than the true distance).
float Separation(const ColliderShape& a, const ColliderShape& b) {
    if (a.circle && b.circle)
        return (a.centre - b.centre).Magnitude() - a.radius - b.radius;
    if (!a.circle && !b.circle)
        return std::max(PolygonSeparation(a, b), PolygonSeparation(b, a));
    const ColliderShape& circle = a.circle ? a : b;
    const ColliderShape& polygon = a.circle ? b : a;
    const FaceSeparation f = MaxFaceSeparation(polygon, circle.centre);
    if (f.separation <= 0 || f.separation > circle.radius || OverFace(polygon, f.face, circle.centre))
        return f.separation - circle.radius;
    // The centre is in a corner's region, within the radius of a face's line: the true distance decides.
    return ClosestPoint(polygon, circle.centre).distance - circle.radius;
}

// One cast: a circle of radius r (0 for a ray) from origin along the unit direction u over distance.
struct Cast {
    Vector2 origin;
    Vector2 u;
    float distance = 0;
    float radius = 0;
    bool moving = false;
};

// Where a cast first meets one shape.
struct ShapeHit {
    Vector2 point;
    Vector2 normal;
    Vector2 centroid;
    float distance = 0;
};

// The rule for a cast that starts in contact: reported at distance 0 unless it is moving out or along.
bool StartsInContact(const Cast& cast, Vector2 point, Vector2 normal, ShapeHit& hit) {
    if (cast.moving && Dot(cast.u, normal) >= -kGrazing)
        return false;
    hit = {point, normal, cast.origin, 0};
    return true;
}

// The path of the cast's centre over its whole distance, as Box2D's ray input.
b2RayCastInput PathOf(const Cast& cast) {
    b2RayCastInput in;
    in.p1 = B2(cast.origin);
    in.p2 = B2(cast.origin + cast.u * cast.distance);
    in.maxFraction = 1;
    return in;
}

// The identity transform: collider shapes are kept in world coordinates already.
b2Transform WorldFrame() {
    b2Transform xf;
    xf.SetIdentity();
    return xf;
}

bool CastCircle(const ColliderShape& s, const Cast& cast, ShapeHit& hit) {
    const float reach = s.radius + cast.radius;
    const Vector2 v = cast.origin - s.centre;
    const float d = v.Magnitude();
    if (d - reach <= kContactSlop) {
        // From the circle's centre towards the cast's; straight up when the two centres coincide.
        const Vector2 n = d > 1e-6f ? v / d : Vector2{0, 1};
        return StartsInContact(cast, s.centre + n * s.radius, n, hit);
    }
    if (!cast.moving || cast.distance <= 0 || Dot(cast.u, v) >= 0)
        return false;
    // The cast circle's centre meets the circle grown by the cast radius.
    b2CircleShape grown;
    grown.m_p = B2(s.centre);
    grown.m_radius = reach;
    const b2RayCastInput in = PathOf(cast);
    const b2Transform xf = WorldFrame();
    b2RayCastOutput out;
    if (!grown.RayCast(&out, in, xf, 0))
        return false;
    const float t = out.fraction * cast.distance;
    const Vector2 n = V2(out.normal);
    hit = {s.centre + n * s.radius, n, cast.origin + cast.u * t, t};
    return true;
}

bool CastPolygon(const ColliderShape& s, const Cast& cast, ShapeHit& hit) {
    const float r = cast.radius;
    const FaceSeparation face = MaxFaceSeparation(s, cast.origin);
    if (face.separation <= kContactSlop) {
        // The centre is inside (or on the border): out through the face it is least deep behind.
        const Vector2 n = s.normals[face.face];
        return StartsInContact(cast, cast.origin - n * face.separation, n, hit);
    }
    if (face.separation <= r + kContactSlop) {
        // Perhaps touching (the distance is at least the face separation): the closest point decides. Over a
        // face it is the projection; in a corner's region Box2D's distance finds it.
        Vector2 q = cast.origin - s.normals[face.face] * face.separation;
        float d = face.separation;
        if (!OverFace(s, face.face, cast.origin)) {
            const Closest c = ClosestPoint(s, cast.origin);
            q = c.point;
            d = c.distance;
        }
        if (d - r <= kContactSlop)
            return StartsInContact(cast, q, (cast.origin - q) / d, hit);
    }
    if (!cast.moving || cast.distance <= 0)
        return false;

    // The centre's path against the polygon grown by the radius: a ray cast against the faces pushed out by r
    // (Box2D's polygon ray cast only needs a point of each face's line and its normal)...
    b2RayCastInput in = PathOf(cast);
    const b2Transform xf = WorldFrame();
    b2RayCastOutput out;
    b2PolygonShape grown;
    grown.m_count = s.count;
    for (int i = 0; i < s.count; ++i) {
        grown.m_vertices[i] = B2(s.points[i] + s.normals[i] * r);
        grown.m_normals[i] = B2(s.normals[i]);
    }
    if (grown.RayCast(&out, in, xf, 0)) {
        const float t = out.fraction * cast.distance;
        const Vector2 at = cast.origin + cast.u * t;
        const Vector2 n = V2(out.normal);
        int entered = 0;
        for (int i = 1; i < s.count; ++i)
            if (Dot(s.normals[i], n) > Dot(s.normals[entered], n))
                entered = i;
        // Entering over the face itself, it touches the face; beyond the face's ends it will meet a corner.
        const Vector2 p = at - n * r;
        if (r == 0 || OverFace(s, entered, p)) {
            hit = {p, n, at, t};
            return true;
        }
    }
    if (r == 0)
        return false;

    // ...and, for a path that meets no face, against the circles of radius r around the corners.
    bool found = false;
    for (int i = 0; i < s.count; ++i) {
        b2CircleShape disk;
        disk.m_p = B2(s.points[i]);
        disk.m_radius = r;
        if (!disk.RayCast(&out, in, xf, 0))
            continue;
        in.maxFraction = out.fraction; // later corners must come sooner
        const float t = out.fraction * cast.distance;
        hit = {s.points[i], V2(out.normal), cast.origin + cast.u * t, t};
        found = true;
    }
    return found;
}

bool CastShape(const ColliderShape& s, const Cast& cast, ShapeHit& hit) {
    return s.circle ? CastCircle(s, cast, hit) : CastPolygon(s, cast, hit);
}

// The bounds of a cast's path over its first `reach` units, grown by its radius and the slop.
Rect PathBounds(const Cast& cast, float reach) {
    const Vector2 end = cast.origin + cast.u * reach;
    const float grow = cast.radius + kContactSlop;
    const float x0 = std::min(cast.origin.x, end.x) - grow, x1 = std::max(cast.origin.x, end.x) + grow;
    const float y0 = std::min(cast.origin.y, end.y) - grow, y1 = std::max(cast.origin.y, end.y) + grow;
    return {x0, y0, x1 - x0, y1 - y0};
}

// Whether the cast's centre comes within its radius (plus the slop) of the box over its first `reach` units:
// the slab test of its path against the box grown by the radius. `inverse` holds 1 / u (0 where u is 0).
bool PathNearBox(const Cast& cast, Vector2 inverse, float reach, const Rect& box) {
    const float grow = cast.radius + kContactSlop;
    float lo = 0, hi = reach;
    auto slab = [&](float o, float d, float inv, float min, float max) {
        if (d == 0)
            return o >= min && o <= max;
        float t1 = (min - o) * inv, t2 = (max - o) * inv;
        if (t1 > t2)
            std::swap(t1, t2);
        lo = std::max(lo, t1);
        hi = std::min(hi, t2);
        return lo <= hi;
    };
    return slab(cast.origin.x, cast.u.x, inverse.x, box.x - grow, box.x + box.width + grow) &&
           slab(cast.origin.y, cast.u.y, inverse.y, box.y - grow, box.y + box.height + grow);
}

// A cast as the queries take it: a unit direction, a distance within [0, kMaxCastDistance], a radius of 0 for
// a ray.
Cast MakeCast(Vector2 origin, float radius, Vector2 direction, float distance) {
    Cast cast;
    cast.origin = origin;
    cast.u = Normalize(direction);
    cast.moving = cast.u != Vector2{};
    cast.radius = radius >= kMinCastRadius ? radius : 0.f;
    if (std::isnan(distance) || distance < 0)
        distance = 0;
    cast.distance = std::min(distance, kMaxCastDistance);
    return cast;
}

// True when every edge of the box is a finite number.
bool Finite(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.x + r.width) && std::isfinite(r.y + r.height);
}

// A collider takes part while enabled, joined and on a shown object.
bool Live(const Collider2D& c) {
    return c.enabled && c.gameObject().activeInHierarchy();
}

std::uint64_t ContactKey(std::uint32_t a, std::uint32_t b) {
    return (std::uint64_t{a} << 32) | b;
}

// The first collider of the list (in its order) the cast meets: the cheap tests first (shown, then near the
// path), the filter only for what is left; a later collider wins only by coming strictly sooner.
RaycastHit2D CastAmong(const std::vector<Collider2D*>& colliders, const Cast& cast, CastFilter filter) {
    RaycastHit2D best;
    float reach = cast.moving ? cast.distance : 0.f;
    Rect path = PathBounds(cast, reach);
    const Vector2 inverse{cast.u.x != 0 ? 1 / cast.u.x : 0.f, cast.u.y != 0 ? 1 / cast.u.y : 0.f};
    for (Collider2D* c : colliders) {
        if (!Live(*c))
            continue;
        const Rect bounds = c->Bounds();
        if (!Overlaps(bounds, path) || !PathNearBox(cast, inverse, reach, bounds) || (filter && !filter(*c)))
            continue;
        const ColliderShape& s = c->WorldShape();
        ShapeHit h;
        if (!s.valid() || !CastShape(s, cast, h) || (best.collider && !(h.distance < best.distance)))
            continue;
        best.collider = c;
        best.point = h.point;
        best.normal = h.normal;
        best.centroid = h.centroid;
        best.distance = h.distance;
        if (h.distance == 0)
            break; // nothing later in the list can come first
        reach = h.distance;
        path = PathBounds(cast, reach);
    }
    if (best.collider && cast.distance > 0)
        best.fraction = best.distance / cast.distance;
    return best;
}

// Box2D's box of a rectangle, its far corner summed as Rect's own tests sum it.
b2AABB BoxOf(const Rect& r) {
    b2AABB box;
    box.lowerBound = {r.x, r.y};
    box.upperBound = {r.x + r.width, r.y + r.height};
    return box;
}

} // namespace

// --- broad phase -----------------------------------------------------------------------------------

// Each layer a query asked for has a tree of its colliders' bounds (Box2D's dynamic tree: each box grown by
// a margin, so that small moves cost a containment test). A collider with bounds that are not finite is kept
// beside the trees and is a candidate of every query of its layer. What moved is queued as it is written (the
// objects whose placement or parent changed, once each; the colliders whose settings, layer or membership
// changed) and filed before the next query, so a query sees every write made before it.
struct Physics2D::BroadPhase {
    static constexpr int kMisfit = -2; // the proxy of a collider kept in `misfits`

    std::uint32_t indexed = 0;      // the layers in the broad phase
    std::unique_ptr<b2DynamicTree> trees[32];
    // The proxies of each tree: a layer of few colliders (the walls, the pick-ups) is looked through whole,
    // which costs less than a walk down its tree and finds the same boxes.
    static constexpr std::size_t kFew = 16;
    std::vector<int> proxies[32];
    int filed[32] = {};             // colliders filed under each layer
    std::uint32_t filled = 0;       // the layers with colliders filed
    std::vector<Collider2D*> misfits;
    // What to look at before the next query; an entry that leaves is replaced by the last one, so the lists
    // never hold more than what lives.
    std::vector<GameObject*> moved;    // objects whose placement changed
    std::vector<Collider2D*> pending[32]; // colliders to file again, by layer: filed when a query asks for it
    std::uint32_t pendingLayers = 0;      // the layers with colliders to file
    std::vector<Collider2D*> candidates;
};

// The contact search keeps the pairs that overlapped at the last step and looks again only at the colliders
// that changed since: a collider is queued when it joins, when its settings, trigger flag, enabled flag or
// layer change, when it is shown or hidden, and when its object or one above it moved (the same queue of
// moved objects the broad phase files from). Every other collider has the shape, bounds and group it had, so
// its pairs with the others that did not change are what they were. The colliders that did not change since
// the step before the last stand in a list by left edge (the wide ones, walls and floor, in a short list of
// their own), which the changed ones are looked up in; those that changed are swept against each other. A collider whose bounds are not finite sends the
// step to the search of every pair.
struct Physics2D::StillColliders {
    // A still collider's box as it was filed (its group is in contactGroup_).
    struct Entry {
        float left, bottom, right, top;
        Collider2D* collider;
    };
    // A still collider wider than this is kept in `wide`: the others' widths bound how far left of a box
    // the ones that may meet it start. Wider than a brick or a pick-up.
    static constexpr float kWide = 2;
    std::vector<Entry> narrow; // by left edge
    std::vector<Entry> wide;
    float widest = 0;          // no narrow entry is wider (it grows only, and starts again when narrow empties)
    std::vector<Collider2D*> touched;   // what changed since the last step
    std::vector<Collider2D*> movers;    // looked at in the last step, in no tree yet
    std::vector<Proxy> moving;          // this step's changed colliders that take part, in search order
    std::vector<Contact> overlaps;      // every pair that overlapped at the last step, sorted by key
    bool everything = true;             // look at every collider at the next step
};

Physics2D::Physics2D(World& world)
    : world_(world), broad_(std::make_unique<BroadPhase>()), still_(std::make_unique<StillColliders>()) {}

void Physics2D::Touch(Collider2D& c) const {
    if (c.contactDirty_)
        return;
    c.contactDirty_ = true;
    still_->touched.push_back(&c);
}

void Physics2D::Unstill(Collider2D& c) const {
    if (c.contactProxy_ < 0)
        return;
    std::vector<StillColliders::Entry>& list = c.contactProxy_ == 1 ? still_->wide : still_->narrow;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->collider == &c) {
            list.erase(it);
            break;
        }
    if (still_->narrow.empty())
        still_->widest = 0;
    c.contactProxy_ = -1;
}

void Physics2D::ActiveChanged(Collider2D& c, bool active) {
    if (!active)
        EndContacts(&c);
    Touch(c);
}

void Physics2D::PlacementChanged(GameObject& o) {
    o.placementQueued_ = true;
    o.placementSlot_ = static_cast<std::uint32_t>(broad_->moved.size());
    broad_->moved.push_back(&o);
}

void Physics2D::ForgetPlacement(const GameObject& o) {
    std::vector<GameObject*>& moved = broad_->moved;
    if (!o.placementQueued_ || o.placementSlot_ >= moved.size() || moved[o.placementSlot_] != &o)
        return;
    moved[o.placementSlot_] = moved.back();
    moved[o.placementSlot_]->placementSlot_ = o.placementSlot_;
    moved.pop_back();
}

void Physics2D::ShapeChanged(Collider2D& c) {
    Pend(c);
    Touch(c);
}

void Physics2D::Pend(Collider2D& c) const {
    // A collider is filed under its object's layer or nowhere (a change of layer takes it out at once), and
    // only layers in the broad phase are filed.
    if (c.pendingSlot_ != Collider2D::kNotPending)
        return;
    const auto layer = static_cast<unsigned>(c.gameObject().layer());
    if (!((broad_->indexed >> layer) & 1u))
        return;
    std::vector<Collider2D*>& pending = broad_->pending[layer];
    c.pendingSlot_ = static_cast<std::uint32_t>(pending.size());
    c.pendingLayer_ = static_cast<std::uint8_t>(layer);
    pending.push_back(&c);
    broad_->pendingLayers |= 1u << layer;
}

void Physics2D::Unpend(Collider2D& c) const {
    if (c.pendingSlot_ == Collider2D::kNotPending)
        return;
    std::vector<Collider2D*>& pending = broad_->pending[c.pendingLayer_];
    pending[c.pendingSlot_] = pending.back();
    pending[c.pendingSlot_]->pendingSlot_ = c.pendingSlot_;
    pending.pop_back();
    c.pendingSlot_ = Collider2D::kNotPending;
}

void Physics2D::Unfile(Collider2D& c) const {
    if (c.filedLayer_ < 0)
        return;
    BroadPhase& b = *broad_;
    const auto layer = static_cast<unsigned>(c.filedLayer_);
    if (c.proxy_ >= 0) {
        b.trees[layer]->DestroyProxy(c.proxy_);
        std::erase(b.proxies[layer], c.proxy_);
    } else
        std::erase(b.misfits, &c);
    if (--b.filed[layer] == 0)
        b.filled &= ~(1u << layer);
    c.filedLayer_ = -1;
    c.proxy_ = -1;
}

void Physics2D::File(Collider2D& c) const {
    BroadPhase& b = *broad_;
    const int layer = c.gameObject().layer();
    const auto bit = 1u << static_cast<unsigned>(layer);
    if (!(b.indexed & bit)) {
        Unfile(c);
        return;
    }
    const Rect r = c.Bounds(); // brings the cached shape up to date as well
    const bool fits = Finite(r);
    if (c.filedLayer_ == layer) {
        if (fits && c.proxy_ >= 0) {
            b.trees[static_cast<unsigned>(layer)]->MoveProxy(c.proxy_, BoxOf(r), b2Vec2{0, 0});
            return;
        }
        if (!fits && c.proxy_ == BroadPhase::kMisfit)
            return;
    }
    Unfile(c);
    auto& tree = b.trees[static_cast<unsigned>(layer)];
    if (!tree)
        tree = std::make_unique<b2DynamicTree>();
    if (fits) {
        c.proxy_ = tree->CreateProxy(BoxOf(r), &c);
        b.proxies[static_cast<unsigned>(layer)].push_back(c.proxy_);
    } else {
        c.proxy_ = BroadPhase::kMisfit;
        b.misfits.push_back(&c);
    }
    c.filedLayer_ = layer;
    ++b.filed[static_cast<unsigned>(layer)];
    b.filled |= bit;
}

void Physics2D::CatchUp(std::uint32_t mask) const {
    BroadPhase& b = *broad_;
    if (const std::uint32_t fresh = mask & ~b.indexed) {
        // Layers asked for the first time join the broad phase with every collider they hold.
        b.indexed |= fresh;
        for (Collider2D* c : colliders_)
            if ((fresh >> static_cast<unsigned>(c->gameObject().layer())) & 1u)
                Pend(*c);
    }
    if (!b.moved.empty()) {
        // The colliders of a moved object's tree (its children moved with it): the contact search looks at them
        // again. A collider is filed under its object's layer, or is queued already (its layer changed): the
        // others are not looked for.
        auto pendTree = [this, &b](auto& self, const GameObject& o) -> void {
            const bool indexed = (b.indexed >> static_cast<unsigned>(o.layer())) & 1u;
            for (Collider2D* c = o.firstCollider_; c; c = c->nextOnObject_) {
                Touch(*c);
                if (indexed)
                    Pend(*c);
            }
            for (const GameObject* child : o.children())
                if (child->collidersBelow_ > 0)
                    self(self, *child);
        };
        for (GameObject* o : b.moved) {
            o->placementQueued_ = false;
            pendTree(pendTree, *o);
        }
        b.moved.clear();
    }
    // Only the layers asked for are filed: what moved on the others waits for a query of theirs.
    for (std::uint32_t layers = mask & b.pendingLayers; layers != 0; layers &= layers - 1) {
        const auto layer = static_cast<unsigned>(std::countr_zero(layers));
        for (Collider2D* c : b.pending[layer]) {
            c->pendingSlot_ = Collider2D::kNotPending;
            File(*c);
        }
        b.pending[layer].clear();
        b.pendingLayers &= ~(1u << layer);
    }
}

const std::vector<Collider2D*>& Physics2D::Candidates(std::uint32_t mask, const Rect& box) const {
    if (!useBroadPhase)
        return InMask(mask);
    CatchUp(mask);
    BroadPhase& b = *broad_;
    std::vector<Collider2D*>& out = b.candidates;
    out.clear();
    struct Collect {
        const b2DynamicTree* tree;
        std::vector<Collider2D*>* out;
        bool QueryCallback(int32 proxy) {
            out->push_back(static_cast<Collider2D*>(tree->GetUserData(proxy)));
            return true;
        }
    };
    const b2AABB query = BoxOf(box);
    for (std::uint32_t layers = mask & b.filled; layers != 0; layers &= layers - 1) {
        const auto layer = static_cast<unsigned>(std::countr_zero(layers));
        const b2DynamicTree* tree = b.trees[layer].get();
        if (b.proxies[layer].size() <= BroadPhase::kFew) {
            for (const int proxy : b.proxies[layer])
                if (b2TestOverlap(tree->GetFatAABB(proxy), query))
                    out.push_back(static_cast<Collider2D*>(tree->GetUserData(proxy)));
            continue;
        }
        Collect collect{tree, &out};
        tree->Query(&collect, query);
    }
    for (Collider2D* c : b.misfits)
        if ((mask >> static_cast<unsigned>(c->filedLayer_)) & 1u)
            out.push_back(c);
    // Join order, which the ids follow; the lists are short, so an insertion sort.
    for (std::size_t i = 1; i < out.size(); ++i) {
        Collider2D* c = out[i];
        std::size_t k = i;
        for (; k > 0 && out[k - 1]->id_ > c->id_; --k)
            out[k] = out[k - 1];
        out[k] = c;
    }
    return out;
}

const std::vector<Collider2D*>& Physics2D::InMask(std::uint32_t mask) const {
    if (mask == kAllLayers)
        return colliders_;
    MaskList* oldest = &maskLists_[0];
    for (MaskList& m : maskLists_) {
        if (m.mask == mask && m.version == version_) {
            m.lastUse = ++useClock_;
            return m.colliders;
        }
        if (m.lastUse < oldest->lastUse)
            oldest = &m;
    }
    // Made again after a collider joined, left or changed layer: the mask's colliders in join order.
    MaskList& m = *oldest;
    m.mask = mask;
    m.version = version_;
    m.lastUse = ++useClock_;
    m.colliders.clear();
    for (Collider2D* c : colliders_)
        if ((mask >> static_cast<unsigned>(c->gameObject().layer())) & 1u)
            m.colliders.push_back(c);
    return m.colliders;
}

Physics2D::~Physics2D() {
    // Colliders and objects that outlive the physics (they should not) forget it.
    for (Collider2D* c : colliders_) {
        c->physics_ = nullptr;
        c->filedLayer_ = -1;
        c->proxy_ = -1;
        c->pendingSlot_ = Collider2D::kNotPending;
        c->nextOnObject_ = nullptr;
        c->gameObject().firstCollider_ = nullptr;
        c->gameObject().CountCollidersBelow(-1);
    }
    for (GameObject* o : broad_->moved)
        o->placementQueued_ = false;
    for (Collider2D* c : colliders_) {
        c->contactProxy_ = -1;
        c->contactDirty_ = false;
        c->contactMover_ = false;
    }
}

// --- queries ---------------------------------------------------------------------------------------

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance,
                                std::uint32_t layerMask) const {
    return CircleCast(origin, 0, direction, distance, layerMask);
}

RaycastHit2D Physics2D::CircleCast(Vector2 origin, float radius, Vector2 direction, float distance,
                                   std::uint32_t layerMask, CastFilter filter) const {
    const Cast cast = MakeCast(origin, radius, direction, distance);
    return CastAmong(Candidates(layerMask, PathBounds(cast, cast.moving ? cast.distance : 0.f)), cast, filter);
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, std::uint32_t layerMask) const {
    for (Collider2D* c : Candidates(layerMask, Rect{point.x, point.y, 0, 0})) {
        if (!Live(*c) || !c->Bounds().Contains(point))
            continue;
        const ColliderShape& s = c->cachedShape();
        if (!s.valid())
            continue;
        const bool inside = s.circle ? (point - s.centre).Magnitude() <= s.radius + kContactSlop
                                     : MaxFaceSeparation(s, point).separation <= kContactSlop;
        if (inside)
            return c;
    }
    return nullptr;
}

Collider2D* Physics2D::OverlapCircle(Vector2 centre, float radius, std::uint32_t layerMask) const {
    ColliderShape probe;
    probe.circle = true;
    probe.centre = centre;
    probe.radius = std::max(radius, 0.f);
    probe.bounds = {centre.x - probe.radius - kContactSlop, centre.y - probe.radius - kContactSlop,
                    2 * (probe.radius + kContactSlop), 2 * (probe.radius + kContactSlop)};
    for (Collider2D* c : Candidates(layerMask, probe.bounds)) {
        if (!Live(*c) || !Overlaps(c->Bounds(), probe.bounds))
            continue;
        const ColliderShape& s = c->cachedShape();
        if (s.valid() && Separation(probe, s) <= kContactSlop)
            return c;
    }
    return nullptr;
}

// --- colliders -------------------------------------------------------------------------------------

void Physics2D::Register(Collider2D* c) {
    if (c->physics_ == this)
        return;
    c->physics_ = this;
    c->id_ = ++nextId_;
    colliders_.push_back(c);
    ++version_;
    GameObject& o = c->gameObject();
    c->nextOnObject_ = o.firstCollider_;
    o.firstCollider_ = c;
    o.CountCollidersBelow(1);
    Pend(*c);
    Touch(*c);
}

void Physics2D::Unregister(Collider2D* c) {
    if (c->physics_ != this)
        return;
    EndContacts(c);
    std::erase(colliders_, c);
    ++version_;
    Unfile(*c);
    Unpend(*c);
    StillColliders& s = *still_;
    Unstill(*c);
    if (c->contactDirty_)
        std::erase(s.touched, c);
    if (c->contactMover_)
        std::erase(s.movers, c);
    c->contactDirty_ = c->contactMover_ = false;
    c->contactGroup_ = kOutOfSearch;
    std::erase_if(s.overlaps, [c](const Contact& k) { return k.a == c || k.b == c; });
    for (Collider2D** link = &c->gameObject().firstCollider_; *link; link = &(*link)->nextOnObject_)
        if (*link == c) {
            *link = c->nextOnObject_;
            c->gameObject().CountCollidersBelow(-1);
            break;
        }
    c->nextOnObject_ = nullptr;
    c->physics_ = nullptr;
}

void Physics2D::EndContacts(const Collider2D* c) {
    std::erase_if(contacts_, [c](const Contact& k) { return k.a == c || k.b == c; });
}

void Physics2D::LayerChanged(const GameObject& o) {
    if (o.firstCollider_)
        ++version_;
    for (Collider2D* c = o.firstCollider_; c; c = c->nextOnObject_) {
        // Out of its old layer's tree at once, filed under the new one before a query of it.
        Unpend(*c);
        Unfile(*c);
        Pend(*c);
        Touch(*c);
    }
}

// --- trigger contacts ------------------------------------------------------------------------------

void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31)
        return;
    const auto ua = static_cast<unsigned>(a), ub = static_cast<unsigned>(b);
    if (GetIgnoreLayerCollision(a, b) != ignore)
        still_->everything = true; // which pairs meet changed: every pair is looked at again
    if (ignore) {
        ignored_[ua] |= 1u << ub;
        ignored_[ub] |= 1u << ua;
    } else {
        ignored_[ua] &= ~(1u << ub);
        ignored_[ub] &= ~(1u << ua);
    }
}

bool Physics2D::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31)
        return false;
    return (ignored_[static_cast<unsigned>(a)] >> static_cast<unsigned>(b)) & 1u;
}

void Physics2D::Step() {
    if (stepping_)
        return; // a trigger callback stepping the world again: the outer step finishes its own work
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
    } guard(stepping_);
    FindContacts();

    // The contacts that began: found now, not there after the last step (both lists are sorted by key).
    began_.clear();
    std::size_t j = 0;
    for (const Contact& c : found_) {
        while (j < contacts_.size() && contacts_[j].key < c.key)
            ++j;
        if (j == contacts_.size() || contacts_[j].key != c.key)
            began_.push_back(c);
    }
    contacts_.swap(found_);

    // Callbacks may hide, destroy or make objects: a hidden collider's contacts leave contacts_
    // (EndContacts), new colliders wait for the next step, and nothing is freed before the end of the frame.
    for (std::size_t i = 0; i < began_.size(); ++i)
        Raise(began_[i]);
    began_.clear();
}

bool Physics2D::SearchProxy(Collider2D& c, Proxy& p) {
    if (!Live(c))
        return false;
    const Rect bounds = c.Bounds();
    const ColliderShape& s = c.cachedShape();
    if (!s.valid())
        return false;
    p = {bounds, &c, &s, &c.gameObject(), c.id_, c.gameObject().layer() * 2 + (c.isTrigger ? 1 : 0)};
    return true;
}

bool Physics2D::ProxyBefore(const Proxy& p, const Proxy& q) {
    if (p.group != q.group)
        return p.group < q.group;
    if (p.bounds.x != q.bounds.x)
        return p.bounds.x < q.bounds.x;
    return p.id < q.id;
}

void Physics2D::FindContacts() {
    StillColliders& s = *still_;
    CatchUp(0); // what moved since the last query is queued for the search
    if (!useBroadPhase || s.everything || !FindChangedContacts()) {
        FindAllContacts();
        // The next step starts the record afresh: every collider is looked at again, and stands still after.
        for (Collider2D* c : colliders_)
            Touch(*c);
        s.everything = !useBroadPhase;
    }
    std::sort(found_.begin(), found_.end(), [](const Contact& p, const Contact& q) { return p.key < q.key; });
    s.overlaps.assign(found_.begin(), found_.end());
}

void Physics2D::FindAllContacts() {
    // The proxies hold every joined collider, kept in the last step's order and made afresh only after a
    // collider joined, left or changed layer. Each step brings them up to date; the order is then restored by
    // moving only the colliders that moved past others, so the bricks that stand still are not sorted again.
    const bool remade = proxiesVersion_ != version_;
    if (remade) {
        proxies_.clear();
        for (Collider2D* c : colliders_)
            proxies_.push_back({{}, c, nullptr, &c->gameObject(), c->id_, kOutOfSearch});
        proxiesVersion_ = version_;
    }
    for (Proxy& p : proxies_)
        if (!SearchProxy(*p.collider, p))
            p.group = kOutOfSearch;
    if (remade)
        std::sort(proxies_.begin(), proxies_.end(), ProxyBefore);
    else
        OrderProxies();

    found_.clear();
    SearchList(proxies_);
}

bool Physics2D::FindChangedContacts() {
    StillColliders& s = *still_;
    // The pairs that overlapped at the last step and of which neither collider changed still overlap.
    found_.clear();
    for (const Contact& k : s.overlaps)
        if (!k.a->contactDirty_ && !k.b->contactDirty_)
            found_.push_back(k);
    // The colliders looked at in the last step that did not change again stand still now.
    for (Collider2D* c : s.movers) {
        c->contactMover_ = false;
        if (c->contactDirty_)
            continue;
        const Rect& r = c->bounds_;
        const StillColliders::Entry e{r.x, r.y, r.x + r.width, r.y + r.height, c};
        if (r.width > StillColliders::kWide) {
            c->contactProxy_ = 1;
            s.wide.push_back(e);
        } else {
            c->contactProxy_ = 0;
            s.widest = std::max(s.widest, e.right - e.left);
            auto at = std::upper_bound(s.narrow.begin(), s.narrow.end(), e.left,
                                       [](float x, const StillColliders::Entry& k) { return x < k.left; });
            s.narrow.insert(at, e);
        }
    }
    s.movers.clear();
    // The changed ones, brought up to date: out of their trees, and each in the search or out of it.
    s.moving.clear();
    std::uint64_t movingGroups = 0;
    bool misfit = false;
    for (Collider2D* c : s.touched) {
        c->contactDirty_ = false;
        Unstill(*c);
        c->contactGroup_ = kOutOfSearch;
        Proxy p;
        if (!SearchProxy(*c, p))
            continue;
        misfit = misfit || !Finite(p.bounds);
        c->contactGroup_ = static_cast<std::uint8_t>(p.group);
        c->contactMover_ = true;
        s.movers.push_back(c);
        s.moving.push_back(p);
        movingGroups |= std::uint64_t{1} << p.group;
    }
    s.touched.clear();
    if (misfit)
        return false;

    // Each changed collider against the still ones of the groups it meets.
    for (const Proxy& p : s.moving) {
        const float left = p.bounds.x, right = p.bounds.x + p.bounds.width;
        const float bottom = p.bounds.y, top = p.bounds.y + p.bounds.height;
        auto meet = [&](const StillColliders::Entry& e) {
            if (e.bottom > top || e.top < bottom || e.right < left || e.left > right)
                return; // a look that only saves the exact test below, which decides
            Collider2D* c = e.collider;
            if (GroupsMeet(p.group, c->contactGroup_))
                TestAnyPair(p, {c->bounds_, c, &c->cachedShape(), &c->gameObject(), c->id_, c->contactGroup_});
        };
        for (const StillColliders::Entry& e : s.wide)
            meet(e);
        // The narrow ones that start no further left than the widest one's width (and a margin for rounding).
        const float from = left - s.widest - (1e-3f + std::fabs(left) * 1e-4f);
        auto it = std::lower_bound(s.narrow.begin(), s.narrow.end(), from,
                                   [](const StillColliders::Entry& k, float x) { return k.left < x; });
        for (; it != s.narrow.end() && it->left <= right; ++it)
            meet(*it);
    }
    // The changed ones against each other, when any two of their groups meet (balls alone never do).
    bool meet = false;
    for (std::uint64_t a = movingGroups; a != 0 && !meet; a &= a - 1)
        for (std::uint64_t b = a; b != 0 && !meet; b &= b - 1)
            meet = GroupsMeet(std::countr_zero(a), std::countr_zero(b));
    if (meet) {
        std::sort(s.moving.begin(), s.moving.end(), ProxyBefore);
        SearchList(s.moving);
    }
    return true;
}

void Physics2D::SearchList(const std::vector<Proxy>& list) {
    // [start, end) of each group present, in group order.
    struct Range {
        int group;
        std::size_t begin, end;
    };
    Range ranges[64];
    int rangeCount = 0;
    for (std::size_t i = 0; i < list.size() && list[i].group != kOutOfSearch;) {
        std::size_t k = i;
        while (k < list.size() && list[k].group == list[i].group)
            ++k;
        ranges[rangeCount++] = {list[i].group, i, k};
        i = k;
    }
    for (int x = 0; x < rangeCount; ++x) {
        for (int y = x; y < rangeCount; ++y) {
            const Range& a = ranges[x];
            const Range& b = ranges[y];
            if (!GroupsMeet(a.group, b.group))
                continue;
            if (x == y)
                SweepGroup(list, a.begin, a.end);
            else
                SweepGroups(list, a.begin, a.end, b.begin, b.end);
        }
    }
}

bool Physics2D::GroupsMeet(int a, int b) const {
    return ((a | b) & 1) && !GetIgnoreLayerCollision(a / 2, b / 2);
}

void Physics2D::OrderProxies() {
    // An insertion sort: as cheap as a look at each proxy when little moved. Should much have moved (a
    // volley put back at the launcher), the whole list is sorted instead; both give the one order there is,
    // as no two proxies compare equal.
    const std::size_t budget = 4 * proxies_.size() + 64;
    std::size_t moves = 0;
    for (std::size_t i = 1; i < proxies_.size(); ++i) {
        if (!ProxyBefore(proxies_[i], proxies_[i - 1]))
            continue;
        const Proxy p = proxies_[i];
        std::size_t k = i;
        for (; k > 0 && ProxyBefore(p, proxies_[k - 1]); --k)
            proxies_[k] = proxies_[k - 1];
        proxies_[k] = p;
        moves += i - k;
        if (moves > budget) {
            std::sort(proxies_.begin(), proxies_.end(), ProxyBefore);
            return;
        }
    }
}

void Physics2D::SweepGroup(const std::vector<Proxy>& list, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        const Proxy& p = list[i];
        const float right = p.bounds.x + p.bounds.width;
        for (std::size_t k = i + 1; k < end && list[k].bounds.x <= right; ++k)
            TestPair(p, list[k]);
    }
}

void Physics2D::SweepGroups(const std::vector<Proxy>& list, std::size_t beginA, std::size_t endA,
                            std::size_t beginB, std::size_t endB) {
    // Both groups are ordered by left edge: walk them together; each box meets the boxes of the other group
    // that start between its own left and right edges.
    std::size_t i = beginA, k = beginB;
    while (i < endA && k < endB) {
        if (list[i].bounds.x <= list[k].bounds.x) {
            const Proxy& p = list[i];
            const float right = p.bounds.x + p.bounds.width;
            for (std::size_t m = k; m < endB && list[m].bounds.x <= right; ++m)
                TestPair(p, list[m]);
            ++i;
        } else {
            const Proxy& q = list[k];
            const float right = q.bounds.x + q.bounds.width;
            for (std::size_t m = i; m < endA && list[m].bounds.x <= right; ++m)
                TestPair(q, list[m]);
            ++k;
        }
    }
}

void Physics2D::TestAnyPair(const Proxy& p, const Proxy& q) {
    // The sweep meets the box with the left edge further left first; at the same edge, within a group the one
    // joined first, and between groups the one of the lower group (the order matters: the separation of two
    // circles is not summed the same both ways round).
    bool pFirst;
    if (p.bounds.x != q.bounds.x)
        pFirst = p.bounds.x < q.bounds.x;
    else
        pFirst = p.group != q.group ? p.group < q.group : p.id < q.id;
    const Proxy& first = pFirst ? p : q;
    const Proxy& second = pFirst ? q : p;
    if (second.bounds.x <= first.bounds.x + first.bounds.width)
        TestPair(first, second);
}

void Physics2D::TestPair(const Proxy& p, const Proxy& q) {
    if (p.bounds.y > q.bounds.y + q.bounds.height || q.bounds.y > p.bounds.y + p.bounds.height)
        return;
    if (((p.group | q.group) & 1) == 0 || p.object == q.object)
        return; // two solid colliders, or two of one object, never meet
    if (!(Separation(*p.shape, *q.shape) < -kContactSlop))
        return;
    const Proxy& a = p.id < q.id ? p : q;
    const Proxy& b = p.id < q.id ? q : p;
    found_.push_back({ContactKey(a.id, b.id), a.collider, b.collider});
}

void Physics2D::Raise(const Contact& c) {
    // Each side's shown, enabled behaviours hear of the other collider: a's first, then b's. A callback that
    // hides or destroys either object (or disables either collider) ends the rest of this contact's calls.
    auto tell = [&c](Collider2D* self, Collider2D* other) {
        GameObject& o = self->gameObject();
        for (std::size_t i = 0; i < o.components().size(); ++i) {
            if (!c.a->isActiveAndEnabled() || !c.b->isActiveAndEnabled())
                return false;
            auto* b = dynamic_cast<Behaviour*>(o.components()[i].get());
            if (b && b->isActiveAndEnabled())
                b->OnTriggerEnter2D(*other);
        }
        return true;
    };
    if (tell(c.a, c.b))
        tell(c.b, c.a);
}

} // namespace engine
