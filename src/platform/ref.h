// Safe references: a pointer to an object or a component that reads as null once the object is destroyed.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/object.h"

namespace engine {

namespace detail {
inline const std::shared_ptr<LifeBlock>* LifeOf(const GameObject* o) {
    return o ? &o->life() : nullptr;
}
template <class T> const std::shared_ptr<LifeBlock>* LifeOf(const T* p) {
    if (!p)
        return nullptr;
    auto* c = dynamic_cast<const Component*>(p);
    return c ? &c->gameObject().life() : nullptr;
}
} // namespace detail

/// A reference to an object or to a component of one (T may be an interface a component implements).
/// It never dangles: once the object is destroyed, get() returns null.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (auto* l = detail::LifeOf(p))
            life_ = *l;
    }

    /// The target, or null when there is none or its object is destroyed.
    T* get() const { return life_ && life_->object ? ptr_ : nullptr; }
    /// True while the target exists.
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    /// True when both refer to the same target (destroyed targets compare equal to null).
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    std::shared_ptr<LifeBlock> life_;
    T* ptr_ = nullptr;
};

template <class T> void RefVisitor::operator()(Ref<T>& r) {
    T* p = r.get();
    (*this)(p);
    r = Ref<T>(p);
}

} // namespace engine
