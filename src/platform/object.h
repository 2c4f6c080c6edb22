// Scene objects: name, tag, layer, visibility, place in the hierarchy, transform and components.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/tracked.h"

namespace engine {

class World;
class Collider2D;

/// What a safe reference looks at: the object while it exists, null once it is destroyed.
struct LifeBlock {
    GameObject* object = nullptr; ///< the object, or null once destroyed
};

/// One object of the scene. Objects form a tree; each holds its own transform (position, rotation about the
/// view axis in degrees, scale) relative to its parent, and a list of components.
/// Objects are made and destroyed through their World.
class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    /// The object's name; names need not be unique.
    std::string name;
    /// The object's tag, "" for none.
    std::string tag;

    /// The physics layer, 0 to 31.
    int layer() const { return layer_; }
    /// Sets the physics layer; values outside 0..31 are clamped.
    void SetLayer(int layer);
    /// True when the tag equals `t` exactly.
    bool CompareTag(const std::string& t) const { return tag == t; }

    /// The world the object lives in.
    World& world() const { return *world_; }

    // --- visibility ---------------------------------------------------------------------------------

    /// The object's own shown/hidden flag.
    bool activeSelf() const { return activeSelf_; }
    /// True when the object and every parent are shown, and it is not part of a template or destroyed.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Shows or hides the object; its behaviours are enabled or disabled with it.
    void SetActive(bool active);
    /// True once the object has been destroyed (it is freed at the end of the frame).
    bool destroyed() const { return destroyed_; }
    /// True for the root of a template: a hidden tree that is only copied.
    bool isTemplate() const { return template_; }

    // --- hierarchy ----------------------------------------------------------------------------------

    /// The parent, or null for a root object.
    GameObject* parent() const { return parent_; }
    /// The children, in order.
    const std::vector<GameObject*>& children() const { return children_; }
    /// Number of children.
    int childCount() const { return static_cast<int>(children_.size()); }
    /// Child `i`, or null when out of range.
    GameObject* GetChild(int i) const;
    /// The first direct child with this name, or null.
    GameObject* FindChild(const std::string& childName) const;
    /// The first object with this name in the subtree below (children first, then deeper), or null.
    GameObject* FindInChildren(const std::string& childName) const;
    /// Moves the object under a new parent (null: a root). With worldPositionStays the world placement is
    /// kept.
    void SetParent(GameObject* newParent, bool worldPositionStays = true);
    /// True when `other` is this object or one of its ancestors.
    bool IsChildOf(const GameObject* other) const;

    // --- transform ----------------------------------------------------------------------------------

    // The placement is tracked: every write of it tells the physics, which files the colliders' bounds.

    /// Position relative to the parent.
    Tracked<Vector3, GameObject> localPosition{this};
    /// Rotation about the view axis relative to the parent, in degrees (counter-clockwise).
    Tracked<float, GameObject> localRotation{this, 0.f};
    /// Scale relative to the parent.
    Tracked<Vector3, GameObject> localScale{this, Vector3::One()};

    /// World position.
    Vector3 position() const;
    /// Sets the world position.
    void SetPosition(Vector3 world);
    /// World rotation about the view axis, in degrees.
    float rotation() const;
    /// Sets the world rotation about the view axis.
    void SetRotation(float degrees);
    /// The product of the scales down to this object (exact while the parents are not rotated).
    Vector3 lossyScale() const;
    /// The world position, rotation and scale at once.
    struct WorldPlacement {
        Vector3 position;  ///< as position()
        float rotation = 0; ///< as rotation()
        Vector3 scale;     ///< as lossyScale()
    };
    /// position(), rotation() and lossyScale() worked out in one walk up the parents, with the same sums.
    WorldPlacement worldPlacement() const;
    /// Turns a point of this object's local space into a world point.
    Vector3 TransformPoint(Vector3 local) const;
    /// TransformPoint of each of `count` points, the placement above worked out once (the same results).
    void TransformPoints(const Vector3* local, Vector3* world, int count) const;
    /// Turns a world point into this object's local space.
    Vector3 InverseTransformPoint(Vector3 world) const;

    // --- components ---------------------------------------------------------------------------------

    /// Attaches a new component of type T; the engine calls its callbacks as the object's state requires.
    template <class T, class... Args> T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    /// The first component of type T (or derived from it) on this object, or null.
    template <class T> T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()))
                return t;
        return nullptr;
    }
    /// The first component of type T on this object or below it (depth first). Unless `includeInactive`,
    /// objects whose own flag is hidden are skipped with their subtrees (the parents above this one are not
    /// looked at, so the lookup works inside a template too).
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeSelf_)
            return nullptr;
        if (auto* t = GetComponent<T>())
            return t;
        for (auto* ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive))
                return t;
        return nullptr;
    }
    /// Every component of type T on this object and below it, depth first.
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    /// Every component of this object, in the order attached.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// The block that safe references to this object share.
    const std::shared_ptr<LifeBlock>& life() const { return life_; }

private:
    friend class World;
    friend class Physics2D;
    friend class Collider2D;
    template <class, class> friend class Tracked;
    GameObject(World& world, std::string name);

    // Heard from the placement's fields: the physics looks at the colliders of this tree before its next query.
    void TrackedChanged() {
        if (!placementQueued_ && collidersBelow_ > 0)
            QueuePlacement();
    }
    // Adds n (negative: takes) to the count of joined colliders of this object and every object above it.
    void CountCollidersBelow(int n) {
        for (GameObject* o = this; o; o = o->parent_)
            o->collidersBelow_ += n;
    }
    void QueuePlacement();

    void Attach(std::unique_ptr<Component> c);
    void RefreshActive();
    template <class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeSelf_)
            return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()))
                out.push_back(t);
        for (auto* ch : children_)
            ch->CollectInChildren(out, includeInactive);
    }

    World* world_;
    int layer_ = 0;
    Collider2D* firstCollider_ = nullptr; // the colliders joined to the physics on this object, linked
    int collidersBelow_ = 0;              // joined colliders on this object and below it: none, no queueing
    bool placementQueued_ = false;   // in the physics' list of moved objects, at placementSlot_
    std::uint32_t placementSlot_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyed_ = false;
    bool template_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::shared_ptr<LifeBlock> life_;
};

inline World& Component::world() const {
    return owner_->world();
}

} // namespace engine
