/*
 * World placement is not stored here: the getters work it out by walking up the parents, and the
 * world setters turn their value back into a local one against the parent. Visibility works the
 * other way, as a cached flag that RefreshActive pushes down the tree. Writes to the local
 * transform and changes of parent are reported to the physics through a queue, which trees without
 * joined colliders skip, so SetParent has to carry the collider counts along with the subtree.
 */
#include "platform/object.h"

#include <algorithm>
#include <cmath>

#include "platform/physics.h"
#include "platform/world.h"

namespace engine {

namespace {

Vector3 Rotate(Vector3 v, float degrees) {
    // The exact zero case returns the input bits untouched; TransformPoints repeats this branch so
    // that both give equal results.
    if (degrees == 0)
        return v;
    float r = degrees * kDeg2Rad;
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

// An axis scaled to 0 cannot be undone, so its local coordinate becomes 0 instead of an infinity
// or NaN that would spread down the tree.
float SafeDiv(float a, float b) {
    return b == 0 ? 0 : a / b;
}

} // namespace

GameObject::GameObject(World& world, std::string n)
    : name(std::move(n)), world_(&world), life_(std::make_shared<LifeBlock>()) {
    life_->object = this;
}

GameObject::~GameObject() {
    // Safe references share this block and can outlive the object, so the pointer is cleared, not
    // just dropped.
    life_->object = nullptr;
    // The physics' list of moved objects holds raw pointers, so a queued object must leave it
    // before its memory goes.
    if (placementQueued_)
        world_->physics().ForgetPlacement(*this);
}

void GameObject::QueuePlacement() {
    world_->physics().PlacementChanged(*this);
}

void GameObject::SetLayer(int layer) {
    const int clamped = layer < 0 ? 0 : (layer > 31 ? 31 : layer);
    if (clamped == layer_)
        return;
    layer_ = clamped;
    // Comes after the assignment, because the physics reads layer() again to file the colliders
    // anew.
    world_->physics().LayerChanged(*this);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active || destroyed_)
        return;
    activeSelf_ = active;
    RefreshActive();
}

// Reads the parent's cached flag, so a parent must be settled before its children; the recursion
// at the end keeps that order.
void GameObject::RefreshActive() {
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    bool now = activeSelf_ && parentActive && !template_ && !destroyed_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        // Components may hide, show or destroy things; index loops stay valid when the lists grow.
        for (std::size_t i = 0; i < components_.size(); ++i)
            components_[i]->OnActiveChanged(now);
    }
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->RefreshActive();
}

GameObject* GameObject::GetChild(int i) const {
    return i >= 0 && i < childCount() ? children_[static_cast<std::size_t>(i)] : nullptr;
}

GameObject* GameObject::FindChild(const std::string& childName) const {
    for (auto* c : children_)
        if (c->name == childName)
            return c;
    return nullptr;
}

// Not a search by depth: the whole subtree of the first child is tried before the second child's,
// so a match three levels down can win over one two levels down.
GameObject* GameObject::FindInChildren(const std::string& childName) const {
    if (auto* c = FindChild(childName))
        return c;
    for (auto* c : children_)
        if (auto* d = c->FindInChildren(childName))
            return d;
    return nullptr;
}

bool GameObject::IsChildOf(const GameObject* other) const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (o == other)
            return true;
    return false;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    // IsChildOf counts the object itself, so this refuses both self-parenting and cycles, which
    // would make the walks up the parents endless.
    if (newParent == parent_ || destroyed_ || (newParent && newParent->IsChildOf(this)))
        return;
    // Read while the old parent is still linked; afterwards these would give the new placement.
    Vector3 wp = position();
    float wr = rotation();
    Vector3 ws = lossyScale();
    if (parent_) {
        std::erase(parent_->children_, this);
        parent_->CountCollidersBelow(-collidersBelow_);
    }
    parent_ = newParent;
    if (parent_) {
        parent_->children_.push_back(this);
        parent_->CountCollidersBelow(collidersBelow_);
    }
    TrackedChanged(); // the placement above the tree changed, even where the world placement stays
    if (worldPositionStays) {
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::One();
        localScale = {SafeDiv(ws.x, ps.x), SafeDiv(ws.y, ps.y), SafeDiv(ws.z, ps.z)};
        localRotation = wr - (parent_ ? parent_->rotation() : 0.f);
        SetPosition(wp);
    }
    RefreshActive();
}

Vector3 GameObject::position() const {
    return parent_ ? parent_->TransformPoint(localPosition) : localPosition;
}

void GameObject::SetPosition(Vector3 world) {
    localPosition = parent_ ? parent_->InverseTransformPoint(world) : world;
}

float GameObject::rotation() const {
    return parent_ ? parent_->rotation() + localRotation : localRotation;
}

// Angles are not wrapped: 10 under a parent at 350 is stored as -340.
void GameObject::SetRotation(float degrees) {
    localRotation = degrees - (parent_ ? parent_->rotation() : 0.f);
}

Vector3 GameObject::lossyScale() const {
    if (!parent_)
        return localScale;
    Vector3 p = parent_->lossyScale();
    return {p.x * localScale->x, p.y * localScale->y, p.z * localScale->z};
}

GameObject::WorldPlacement GameObject::worldPlacement() const {
    if (!parent_)
        return {localPosition, localRotation, localScale};
    // The sums of position() (the parent's TransformPoint), rotation() and lossyScale(), in their order.
    const WorldPlacement p = parent_->worldPlacement();
    const Vector3 local = localPosition;
    // Scale first, then turn: local (1, 0) under a parent at (10, 0), scaled by 2 and turned 90
    // degrees, goes to (2, 0), (0, 2), then world (10, 2).
    const Vector3 v = Rotate({local.x * p.scale.x, local.y * p.scale.y, local.z * p.scale.z}, p.rotation);
    return {p.position + v, p.rotation + localRotation,
            {p.scale.x * localScale->x, p.scale.y * localScale->y, p.scale.z * localScale->z}};
}

Vector3 GameObject::TransformPoint(Vector3 local) const {
    Vector3 s = lossyScale();
    Vector3 v = Rotate({local.x * s.x, local.y * s.y, local.z * s.z}, rotation());
    return position() + v;
}

void GameObject::TransformPoints(const Vector3* local, Vector3* world, int count) const {
    const WorldPlacement placement = worldPlacement();
    const Vector3 s = placement.scale;
    const float turn = placement.rotation;
    const Vector3 at = placement.position;
    // Rotate's own sums, with its cosine and sine worked out once.
    const float r = turn * kDeg2Rad;
    const float c = turn == 0 ? 1.f : std::cos(r), sn = turn == 0 ? 0.f : std::sin(r);
    for (int i = 0; i < count; ++i) {
        const Vector3 v{local[i].x * s.x, local[i].y * s.y, local[i].z * s.z};
        world[i] = at + (turn == 0 ? v : Vector3{v.x * c - v.y * sn, v.x * sn + v.y * c, v.z});
    }
}

// Undoes TransformPoint in reverse order: shift, turn back, divide by the scale.
Vector3 GameObject::InverseTransformPoint(Vector3 world) const {
    const WorldPlacement p = worldPlacement();
    const Vector3 s = p.scale;
    const Vector3 v = Rotate(world - p.position, -p.rotation);
    return {SafeDiv(v.x, s.x), SafeDiv(v.y, s.y), SafeDiv(v.z, s.z)};
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // Owner and list entry are set before OnAttached, so the callback can already reach the world
    // and find the component on its object.
    raw->owner_ = this;
    components_.push_back(std::move(c));
    raw->OnAttached();
    if (activeInHierarchy_)
        raw->OnActiveChanged(true);
}

} // namespace engine
