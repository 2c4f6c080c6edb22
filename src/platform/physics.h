// 2D collision queries (ray and circle casts, overlap tests) and trigger contacts.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math.h"

namespace engine {

class World;
class GameObject;
class Collider2D;
struct ColliderShape;

/// A layer mask with every layer in it.
inline constexpr std::uint32_t kAllLayers = 0xffffffffu;

/// Decides whether a cast may report a collider (true) or looks past it (false); no allocation, no state.
using CastFilter = bool (*)(const Collider2D& collider);

/// Two shapes closer than this are touching: casts that start this close report the collider at distance 0.
/// Trigger contacts need an overlap deeper than this.
inline constexpr float kContactSlop = 1e-5f;

/// What a cast hit first. Without a hit the collider is null and the rest is zero.
struct RaycastHit2D {
    Collider2D* collider = nullptr; ///< the collider hit, or null
    Vector2 point;                  ///< the contact point on the collider's surface
    Vector2 normal;                 ///< unit normal out of the collider, towards the cast circle's centre
    Vector2 centroid;               ///< the cast circle's centre at contact (the contact point for a ray)
    float distance = 0;             ///< how far the cast travelled before the contact
    float fraction = 0;             ///< distance over the cast's distance (0 when the cast distance is 0)

    /// True when something was hit.
    explicit operator bool() const { return collider != nullptr; }
};

/// The collision queries and trigger contacts of one world. Objects are moved by position only: there are no
/// bodies, velocities or solver. Queries see every shown, enabled collider whose object's layer is in the
/// mask, triggers included; among equal results the collider made first wins.
class Physics2D {
public:
    /// The physics of a world.
    explicit Physics2D(World& world);
    ~Physics2D();
    Physics2D(const Physics2D&) = delete;
    Physics2D& operator=(const Physics2D&) = delete;

    // --- queries ------------------------------------------------------------------------------------

    /// The first collider a ray from origin along direction meets within distance (a cast of radius 0).
    RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance,
                         std::uint32_t layerMask = kAllLayers) const;
    /// The first collider a circle of this radius meets moving from origin along direction over distance.
    /// A collider the circle already touches is reported at distance 0 unless the circle is moving out of it
    /// or along it; a zero direction reports only what the circle already touches. With a filter, the cast
    /// looks past every collider the filter refuses, as if it were not there.
    RaycastHit2D CircleCast(Vector2 origin, float radius, Vector2 direction, float distance,
                            std::uint32_t layerMask = kAllLayers, CastFilter filter = nullptr) const;
    /// The first collider (in creation order) containing the point, borders included, or null.
    Collider2D* OverlapPoint(Vector2 point, std::uint32_t layerMask = kAllLayers) const;
    /// The first collider (in creation order) the circle touches or overlaps, or null.
    Collider2D* OverlapCircle(Vector2 centre, float radius, std::uint32_t layerMask = kAllLayers) const;

    /// With the broad phase (the default), a query looks only at the colliders whose filed bounds may meet
    /// it, and a step's contact search only at the colliders that changed since the last step; without, a
    /// query looks at every collider of its mask in join order and a step at every pair. The answers are the
    /// same; the look at everything is the reference the broad phase is checked against.
    bool useBroadPhase = true;

    // --- trigger contacts ---------------------------------------------------------------------------

    /// Stops (or resumes) trigger contacts between colliders on layers a and b (0..31; others are ignored).
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    /// True when trigger contacts between layers a and b are not reported.
    bool GetIgnoreLayerCollision(int a, int b) const;
    /// Called by the world after each fixed step: raises OnTriggerEnter2D for the contacts that began.
    void Step();

    // --- used by colliders --------------------------------------------------------------------------

    /// Every collider joined, in the order they joined.
    const std::vector<Collider2D*>& colliders() const { return colliders_; }
    /// Joins a collider (done by Collider2D itself).
    void Register(Collider2D* c);
    /// Removes a collider and its contacts.
    void Unregister(Collider2D* c);
    /// Ends the contacts of a collider whose object was hidden, so that showing it again begins new ones.
    void EndContacts(const Collider2D* c);
    /// Notes that an object's layer changed, for the colliders it holds (done by the object).
    void LayerChanged(const GameObject& o);
    /// Notes that an object's placement or parent changed: the colliders of its tree are filed again before
    /// the next query (done by the object, once until then).
    void PlacementChanged(GameObject& o);
    /// Drops an object freed before its placement was looked at (done by the object).
    void ForgetPlacement(const GameObject& o);
    /// Notes that a collider's shape settings, trigger flag or enabled flag changed: it is filed again before
    /// the next query, and its contacts are looked at again at the next step.
    void ShapeChanged(Collider2D& c);
    /// Notes that a collider's object was shown or hidden (done by the collider): hidden, its contacts end.
    void ActiveChanged(Collider2D& c, bool active);

private:
    // A contact between two colliders, a joined before b; the key orders contacts by (a, b).
    struct Contact {
        std::uint64_t key = 0;
        Collider2D* a = nullptr;
        Collider2D* b = nullptr;
    };
    // A joined collider in the contact search, as it stood at the last step.
    struct Proxy {
        Rect bounds;
        Collider2D* collider = nullptr;
        const ColliderShape* shape = nullptr;
        const GameObject* object = nullptr;
        std::uint32_t id = 0;
        int group = 0; // layer * 2 + (1 for a trigger), or kOutOfSearch when it takes part in nothing
    };
    // The group of a collider that is hidden, disabled or without a shape: after every real group.
    static constexpr int kOutOfSearch = 64;
    // The order of the search: by group, then along x, then by join order (no two proxies are equal).
    static bool ProxyBefore(const Proxy& p, const Proxy& q);
    // The collider as the contact search sees it now, in `p`; false (and `p` left) when it takes part in
    // nothing (hidden, disabled, or a shape without area).
    static bool SearchProxy(Collider2D& c, Proxy& p);

    // The colliders on the layers of a mask, in join order (kept for the last few masks asked for).
    const std::vector<Collider2D*>& InMask(std::uint32_t mask) const;
    // The broad phase: the bounds of the colliders on each layer a query asked for, in a tree per layer,
    // brought up to date from the lists of what moved before each query.
    struct BroadPhase;
    // Files again what moved since the last query, after putting the layers of the mask in the broad phase.
    void CatchUp(std::uint32_t mask) const;
    // Queues a collider to be filed again, when its layer (or the one it is filed under) is in the broad phase.
    void Pend(Collider2D& c) const;
    void Unpend(Collider2D& c) const;
    void File(Collider2D& c) const;
    void Unfile(Collider2D& c) const;
    // The colliders of the mask whose filed bounds may meet the box, in join order (every collider of the mask
    // without the broad phase).
    const std::vector<Collider2D*>& Candidates(std::uint32_t mask, const Rect& box) const;
    // Both searches give every overlapping pair of the step, sorted by key, in `found_`: the one that looks at
    // every collider, and the one that looks only at the colliders that changed since the last step.
    void FindContacts();
    void FindAllContacts();
    bool FindChangedContacts();
    void OrderProxies();
    // The contacts among a list of proxies in search order: within a group, and between two groups.
    void SearchList(const std::vector<Proxy>& list);
    void SweepGroup(const std::vector<Proxy>& list, std::size_t begin, std::size_t end);
    void SweepGroups(const std::vector<Proxy>& list, std::size_t beginA, std::size_t endA, std::size_t beginB,
                     std::size_t endB);
    // True when contacts between the two groups are reported (a trigger among them, layers that meet).
    bool GroupsMeet(int a, int b) const;
    // Tests a pair whose boxes overlap along x, p the one the sweep meets first.
    void TestPair(const Proxy& p, const Proxy& q);
    // Tests a pair of any two proxies, in the order the sweep would.
    void TestAnyPair(const Proxy& p, const Proxy& q);
    void Raise(const Contact& c);

    [[maybe_unused]] World& world_;
    std::vector<Collider2D*> colliders_;
    // The colliders of the masks queries used last, so that a query never touches a collider its mask
    // leaves out (the balls, for a ball's look-ahead); made again when `version_` moved on.
    struct MaskList {
        std::uint32_t mask = 0;
        std::uint64_t version = 0;
        std::uint64_t lastUse = 0;
        std::vector<Collider2D*> colliders;
    };
    static constexpr int kMaskLists = 4;
    mutable MaskList maskLists_[kMaskLists];
    mutable std::uint64_t useClock_ = 0;
    std::unique_ptr<BroadPhase> broad_;
    // The contact search's record of what changed and of the colliders that stood still.
    struct StillColliders;
    std::unique_ptr<StillColliders> still_;
    // Queues a collider to be looked at again at the next step.
    void Touch(Collider2D& c) const;
    // Takes a collider out of its still group's tree.
    void Unstill(Collider2D& c) const;
    std::uint64_t version_ = 1; // moves on when a collider joins, leaves or changes layer
    std::uint32_t nextId_ = 0;
    std::uint32_t ignored_[32] = {}; // bit b of ignored_[a]: layers a and b report no trigger contacts
    bool stepping_ = false;

    // Reused from step to step, so that a step without new contacts allocates nothing.
    std::vector<Proxy> proxies_;      // every joined collider, in the order of the last full search
    std::uint64_t proxiesVersion_ = 0; // the `version_` proxies_ was made at
    std::vector<Contact> contacts_; // the contacts after the last step, sorted by key
    std::vector<Contact> found_;    // this step's contacts while they are searched for
    std::vector<Contact> began_;    // this step's new contacts while they are raised
};

} // namespace engine
