// Components: the parts attached to a scene object, and how a template copy carries them over.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace engine {

class GameObject;
class World;
class RefVisitor;
template <class T> class Ref;

/// Something attached to a scene object: a behaviour, a collider, a renderer, a UI element, ...
/// A component belongs to exactly one object for its whole life.
class Component {
public:
    Component() = default;
    /// A copy belongs to no object until the copying object adopts it.
    Component(const Component&) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    /// The object this component is attached to.
    GameObject& gameObject() const { return *owner_; }
    /// The world of that object.
    World& world() const;

    /// A copy of this component for a template copy; made by Cloneable.
    virtual std::unique_ptr<Component> Clone() const = 0;
    /// Passes every reference this component holds to the visitor, so a copy can point into its own tree.
    virtual void VisitRefs(RefVisitor&) {}
    /// The bytes of the whole component (its most derived object), for the check that a copy holds no
    /// address inside its original (platform/ref_check.h); made by Cloneable.
    virtual std::span<const std::byte> ObjectBytes() const = 0;

protected:
    /// Called once the component is attached to its object (also for a copy, after its references moved).
    virtual void OnAttached() {}
    /// Called when the object's "active in hierarchy" state changes.
    virtual void OnActiveChanged(bool /*active*/) {}
    /// Called when the object is destroyed, before it is freed.
    virtual void OnDetached() {}

private:
    friend class GameObject;
    friend class World;
    GameObject* owner_ = nullptr;
};

/// Gives a component class its Clone: `class Cell : public Cloneable<Cell, Behaviour>`.
template <class Derived, class Base = Component> class Cloneable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    std::span<const std::byte> ObjectBytes() const override {
        return {reinterpret_cast<const std::byte*>(static_cast<const Derived*>(this)), sizeof(Derived)};
    }
};

/// Maps the references of a copied component from the template's tree to the copy's tree.
/// References to objects outside the template stay as they are.
class RefVisitor {
public:
    virtual ~RefVisitor() = default;
    /// The counterpart of an object in the copy, or the object itself when it is outside the template.
    virtual GameObject* Map(GameObject* o) = 0;
    /// The counterpart of a component in the copy, or the component itself when it is outside the template.
    virtual Component* Map(Component* c) = 0;

    /// Remaps an object pointer.
    void operator()(GameObject*& p) { p = p ? Map(p) : nullptr; }
    /// Remaps a component pointer (any class derived from Component, or an interface a component implements).
    template <class T> void operator()(T*& p) {
        if (!p)
            return;
        if (auto* c = dynamic_cast<Component*>(p))
            p = dynamic_cast<T*>(Map(c));
    }
    /// Remaps a safe reference.
    template <class T> void operator()(Ref<T>& r);
    /// Remaps every pointer of a list.
    template <class T> void operator()(std::vector<T*>& v) {
        for (auto& p : v)
            (*this)(p);
    }
};

} // namespace engine
