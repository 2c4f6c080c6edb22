// The check of a template copy's references: a reference a component forgot to pass to its VisitRefs is left
// pointing into the original, so the copy would drive the template's parts instead of its own.
#pragma once

#include <string>
#include <vector>

namespace engine {

class GameObject;

/// Every address inside `original`'s tree (its objects and their components) found in the bytes of a
/// component of `copy`'s tree, made from it by World::Instantiate and held by the same component of the
/// original (a pointer copied and not remapped); one line for each, naming the copy's object,
/// the component's type and what in the original it points at. Empty when every reference was remapped or
/// points outside the original. References kept in heap memory (a list's items) are not seen.
std::vector<std::string> RefsIntoOriginal(const GameObject& original, const GameObject& copy);

} // namespace engine
