// Values whose owner hears of every write: the placements and collider settings the physics files its bounds by.
#pragma once

#include <cstring>
#include <type_traits>

namespace engine {

/// A value of type T held for an owner that is told of every write (`Owner::TrackedChanged()`, which the owner
/// declares and befriends `Tracked`). Reads look like reads of a T: the value converts to `const T&`, its
/// members are read through `->` (`o->localPosition->x`), and the arithmetic of T works on it. A write is always
/// a write of the whole value (`o->localPosition = {x, 1, 0}`, `o->localScale *= 2`): a member of the value
/// cannot be written alone, so no write escapes the owner.
template <class T, class Owner> class Tracked {
public:
    /// Holds `value` for `owner`, which hears of every later write.
    explicit Tracked(Owner* owner, const T& value = T{}) : value_(value), owner_(owner) {}
    /// Not copied: a copy would tell the original's owner. An owner's copy takes the value with its own address.
    Tracked(const Tracked&) = delete;
    /// Writes the other's value (this owner hears of it).
    Tracked& operator=(const Tracked& o) { return *this = o.value_; }
    /// Writes the value and tells the owner, unless the value is the same to the bit (a value written again
    /// in every frame costs the owner nothing).
    Tracked& operator=(const T& value) {
        if constexpr (std::is_trivially_copyable_v<T>) { // padding bits that differ only cost a look
            if (std::memcmp(&value_, &value, sizeof(T)) == 0)
                return *this;
        }
        value_ = value;
        owner_->TrackedChanged();
        return *this;
    }

    /// The value.
    operator const T&() const { return value_; }
    /// The value.
    const T& get() const { return value_; }
    /// The value's members, read only.
    const T* operator->() const { return &value_; }

    /// The value's own compound assignments, written back whole.
    template <class U> Tracked& operator+=(const U& u) {
        const T v = value_ + u;
        return *this = v;
    }
    /// See operator+=.
    template <class U> Tracked& operator-=(const U& u) {
        const T v = value_ - u;
        return *this = v;
    }
    /// See operator+=.
    template <class U> Tracked& operator*=(const U& u) {
        const T v = value_ * u;
        return *this = v;
    }
    /// See operator+=.
    template <class U> Tracked& operator/=(const U& u) {
        const T v = value_ / u;
        return *this = v;
    }

    /// The value's own arithmetic (T's operators are its members, which a conversion does not reach).
    template <class U> auto operator+(const U& u) const { return value_ + u; }
    /// See operator+.
    template <class U> auto operator-(const U& u) const { return value_ - u; }
    /// See operator+.
    template <class U> auto operator*(const U& u) const { return value_ * u; }
    /// See operator+.
    template <class U> auto operator/(const U& u) const { return value_ / u; }
    /// See operator+.
    auto operator-() const { return -value_; }
    /// True when the values are equal.
    bool operator==(const T& o) const { return value_ == o; }

private:
    T value_;
    Owner* owner_;
};

} // namespace engine
