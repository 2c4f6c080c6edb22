#include "platform/ref_check.h"

#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "platform/component.h"
#include "platform/object.h"

namespace engine {

namespace {

// One stretch of the original's memory: an object or a component, and how to name it.
struct Stretch {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    std::string what;
};

// The name of a component's class, for the report.
std::string TypeName(const Component& c) {
    return typeid(c).name();
}

void CollectStretches(const GameObject& o, std::vector<Stretch>& out) {
    const auto at = reinterpret_cast<std::uintptr_t>(&o);
    out.push_back({at, at + sizeof(GameObject), "the object " + o.name});
    for (const auto& c : o.components()) {
        const std::span<const std::byte> bytes = c->ObjectBytes();
        const auto from = reinterpret_cast<std::uintptr_t>(bytes.data());
        out.push_back({from, from + bytes.size(), TypeName(*c) + " on " + o.name});
    }
    for (const GameObject* ch : o.children())
        CollectStretches(*ch, out);
}

// A word of the copy is a reference left behind when it is an aligned address inside the original and the
// original's component holds the very same word at the same place: a pointer copied and not remapped. (The
// second test keeps padding bytes, which hold whatever the memory held before, from being taken for one.)
void CheckTree(const GameObject& original, const GameObject& copy, const std::vector<Stretch>& stretches,
               std::vector<std::string>& out) {
    const auto& mine = copy.components();
    const auto& theirs = original.components();
    for (std::size_t k = 0; k < mine.size() && k < theirs.size(); ++k) {
        const std::span<const std::byte> bytes = mine[k]->ObjectBytes();
        const std::span<const std::byte> before = theirs[k]->ObjectBytes();
        for (std::size_t i = 0;
             i + sizeof(std::uintptr_t) <= bytes.size() && i + sizeof(std::uintptr_t) <= before.size();
             i += alignof(void*)) {
            std::uintptr_t word = 0, was = 0;
            std::memcpy(&word, bytes.data() + i, sizeof word);
            std::memcpy(&was, before.data() + i, sizeof was);
            if (word != was || word % alignof(void*) != 0)
                continue;
            for (const Stretch& s : stretches)
                if (word >= s.begin && word < s.end)
                    out.push_back(copy.name + ": " + TypeName(*mine[k]) + " at byte " + std::to_string(i) +
                                  " points into the original's " + s.what);
        }
    }
    for (std::size_t k = 0; k < copy.children().size() && k < original.children().size(); ++k)
        CheckTree(*original.children()[k], *copy.children()[k], stretches, out);
}

} // namespace

std::vector<std::string> RefsIntoOriginal(const GameObject& original, const GameObject& copy) {
    std::vector<Stretch> stretches;
    CollectStretches(original, stretches);
    std::vector<std::string> found;
    CheckTree(original, copy, stretches, found);
    return found;
}

} // namespace engine
