// Multicast actions: lists of handlers that listeners add and remove, raised by their owner.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

/// Identifies one added handler, for removing it again.
using HandlerId = std::uint64_t;

/// A multicast action. Raising it calls every handler in the order added; with no handler it does nothing.
/// Handlers may add or remove handlers (themselves included) while it is raised: a handler removed during a
/// raise is not called after its removal, and one added during a raise is first called by the next raise.
/// Copying an action gives an empty one: a copied template object starts with no listeners.
template <class... Args> class Event {
public:
    Event() = default;
    Event(const Event&) {}
    Event& operator=(const Event&) {
        Clear();
        return *this;
    }

    /// Adds a handler; returns its id for Remove.
    HandlerId Add(std::function<void(Args...)> fn) { return Push(nullptr, {}, std::move(fn)); }

    /// Adds a member function of an object; Remove(obj, method) takes it off again.
    template <class T> HandlerId Add(T* obj, void (T::*method)(Args...)) {
        return Push(obj, KeyOf(method), [obj, method](Args... a) { (obj->*method)(a...); });
    }

    /// Removes the handler with this id; an unknown id does nothing.
    void Remove(HandlerId id) {
        for (auto& e : entries_)
            if (e->id == id && !e->removed) {
                Erase(*e);
                return;
            }
    }

    /// Removes the first handler added as (obj, method); does nothing when there is none.
    template <class T> void Remove(T* obj, void (T::*method)(Args...)) {
        auto key = KeyOf(method);
        for (auto& e : entries_)
            if (!e->removed && e->owner == obj && e->key == key) {
                Erase(*e);
                return;
            }
    }

    /// Removes every handler.
    void Clear() {
        for (auto& e : entries_)
            Erase(*e);
    }

    /// Number of handlers attached.
    int Count() const { return live_; }
    /// True when at least one handler is attached.
    explicit operator bool() const { return live_ > 0; }

    /// Calls every handler attached when the raise begins.
    void Invoke(Args... args) {
        if (live_ == 0)
            return;
        ++depth_;
        const std::size_t n = entries_.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Entries live on the heap: a handler that adds handlers may move the vector, not them.
            Entry* e = entries_[i].get();
            if (!e->removed)
                e->fn(args...);
        }
        if (--depth_ == 0)
            Compact();
    }

private:
    using Key = std::array<unsigned char, 2 * sizeof(void*)>;
    struct Entry {
        const void* owner;
        Key key;
        std::function<void(Args...)> fn;
        HandlerId id;
        bool removed;
    };

    template <class M> static Key KeyOf(M method) {
        static_assert(sizeof(M) <= sizeof(Key));
        Key k{};
        std::memcpy(k.data(), &method, sizeof(M));
        return k;
    }

    HandlerId Push(const void* owner, Key key, std::function<void(Args...)> fn) {
        HandlerId id = ++nextId_;
        entries_.push_back(std::make_unique<Entry>(Entry{owner, key, std::move(fn), id, false}));
        ++live_;
        return id;
    }

    void Erase(Entry& e) {
        if (e.removed)
            return;
        e.removed = true;
        --live_;
        if (depth_ == 0)
            Compact();
    }

    void Compact() {
        std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->removed; });
    }

    std::vector<std::unique_ptr<Entry>> entries_;
    HandlerId nextId_ = 0;
    int live_ = 0;
    int depth_ = 0;
};

} // namespace engine
