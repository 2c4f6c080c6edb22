#include "platform/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/behaviour.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/world.h"

namespace engine {

namespace detail {
// Where a UI object's local space lies on the screen: screen = origin + scale × local.
struct UIFrame {
    Vector2 origin;      // screen position of the local origin (the object's pivot)
    Vector2 scale{1, 1}; // screen pixels per local unit
    Rect rect;           // the object's rectangle in its local space
    bool placed = false; // false for an object with neither RectTransform nor Canvas
};
} // namespace detail

namespace {

using detail::UIFrame;

// Below this speed, in UI units per second, a gliding scroll view stops.
constexpr float kStopSpeed = 1;

Vector2 Mul(Vector2 a, Vector2 b) {
    return {a.x * b.x, a.y * b.y};
}
float SafeDiv(float a, float b) {
    return b == 0 ? 0 : a / b;
}

Rect ToScreen(const UIFrame& f) {
    float x0 = f.origin.x + f.scale.x * f.rect.xMin(), x1 = f.origin.x + f.scale.x * f.rect.xMax();
    float y0 = f.origin.y + f.scale.y * f.rect.yMin(), y1 = f.origin.y + f.scale.y * f.rect.yMax();
    // A negative scale mirrors the rectangle; the screen rectangle stays the right way round.
    return {std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
}

Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.xMin(), b.xMin()), x1 = std::min(a.xMax(), b.xMax());
    float y0 = std::max(a.yMin(), b.yMin()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(x1 - x0, 0.f), std::max(y1 - y0, 0.f)};
}

Rect LocalRect(Vector2 size, Vector2 pivot) {
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

UIFrame ScreenFrame(const World& w) {
    UIFrame f;
    f.rect = {0, 0, static_cast<float>(w.screen().width), static_cast<float>(w.screen().height)};
    return f;
}

// The canvas covers the screen whatever its object's transform.
UIFrame CanvasFrame(const Canvas& c, const RectTransform* rt) {
    const Screen& s = c.world().screen();
    Vector2 pivot = rt ? rt->pivot : Vector2{0.5f, 0.5f};
    float sf = c.scaleFactor();
    UIFrame f;
    f.scale = {sf, sf};
    f.rect = LocalRect(c.size(), pivot);
    f.origin = Mul(pivot, {static_cast<float>(s.width), static_cast<float>(s.height)});
    f.placed = true;
    return f;
}

UIFrame ChildFrame(const UIFrame& parent, const RectTransform& rt, Vector3 localScale) {
    Vector2 parentSize{parent.rect.width, parent.rect.height};
    Vector2 span = rt.anchorMax - rt.anchorMin;
    Vector2 size = Mul(parentSize, span) + rt.sizeDelta;
    Vector2 anchorPoint = rt.anchorMin + Mul(span, rt.pivot);
    Vector2 pivotInParent =
        Vector2{parent.rect.x, parent.rect.y} + Mul(parentSize, anchorPoint) + rt.anchoredPosition;
    UIFrame f;
    f.origin = parent.origin + Mul(parent.scale, pivotInParent);
    f.scale = Mul(parent.scale, {localScale.x, localScale.y});
    f.rect = LocalRect(size, rt.pivot);
    f.placed = true;
    return f;
}

// The UI components of one object, found in a single pass over its components.
struct UIParts {
    const RectTransform* rect = nullptr;
    const Canvas* canvas = nullptr;
    bool hasGraphic = false;
};

UIParts FindParts(const GameObject& o) {
    UIParts p;
    for (const auto& c : o.components()) {
        const Component* raw = c.get();
        if (!p.rect)
            if (const auto* rt = dynamic_cast<const RectTransform*>(raw)) {
                p.rect = rt;
                continue;
            }
        if (!p.canvas)
            if (const auto* cv = dynamic_cast<const Canvas*>(raw)) {
                p.canvas = cv;
                continue;
            }
        if (!p.hasGraphic && dynamic_cast<const Graphic*>(raw))
            p.hasGraphic = true;
    }
    return p;
}

// The frame of an object given its parent's frame.
UIFrame Place(const GameObject& o, const UIParts& parts, const UIFrame& parent) {
    if (parts.canvas)
        return CanvasFrame(*parts.canvas, parts.rect);
    if (!parts.rect) {
        UIFrame f = parent;
        f.placed = false;
        return f;
    }
    return ChildFrame(parent, *parts.rect, o.localScale);
}

UIFrame Place(const GameObject& o, const UIFrame& parent) {
    return Place(o, FindParts(o), parent);
}

UIFrame FrameOf(const GameObject& o) {
    if (const auto* c = o.GetComponent<Canvas>())
        return CanvasFrame(*c, o.GetComponent<RectTransform>());
    return Place(o, o.parent() ? FrameOf(*o.parent()) : ScreenFrame(o.world()));
}

UIFrame ParentFrameOf(const GameObject& o) {
    return o.parent() ? FrameOf(*o.parent()) : ScreenFrame(o.world());
}

// Calls a drag callback on every enabled behaviour of the scroll view's object. A callback may hide or
// destroy the object, or add components: the list is read afresh and the walk stops once it is hidden.
void SendDrag(ScrollRect& s, void (Behaviour::*callback)(const PointerEventData&),
              const PointerEventData& data) {
    GameObject& o = s.gameObject();
    for (std::size_t i = 0; i < o.components().size() && o.activeInHierarchy(); ++i)
        if (auto* b = dynamic_cast<Behaviour*>(o.components()[i].get()); b && b->isActiveAndEnabled())
            (b->*callback)(data);
}

// Ends a drag whose scroll view was hidden while the pointer held it: its enabled behaviours still get the
// end of the drag, so a view that settles at the end of a drag (a pager on its page) is at rest when it shows
// again. The list is read afresh, since a callback may add or remove components.
void SendHiddenDragEnd(ScrollRect& s, const PointerEventData& data) {
    GameObject& o = s.gameObject();
    for (std::size_t i = 0; i < o.components().size(); ++i)
        if (auto* b = dynamic_cast<Behaviour*>(o.components()[i].get()); b && b->enabled())
            b->OnEndDrag(data);
}

} // namespace

// --- components ------------------------------------------------------------------------------------

float Canvas::scaleFactor() const {
    const Screen& s = world().screen();
    if (s.width <= 0 || s.height <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0)
        return 1;
    float logW = std::log(static_cast<float>(s.width) / referenceResolution.x);
    float logH = std::log(static_cast<float>(s.height) / referenceResolution.y);
    return std::exp(Lerp(logW, logH, matchWidthOrHeight));
}

Vector2 Canvas::size() const {
    const Screen& s = world().screen();
    float sf = scaleFactor();
    return {static_cast<float>(s.width) / sf, static_cast<float>(s.height) / sf};
}

void Canvas::OnAttached() {
    world().ui().RegisterCanvas(this);
}
void Canvas::OnDetached() {
    world().ui().UnregisterCanvas(this);
}

Rect RectTransform::rect() const {
    return FrameOf(gameObject()).rect;
}

Vector2 RectTransform::Size() const {
    Rect r = rect();
    return {r.width, r.height};
}

Rect RectTransform::ScreenRect() const {
    return ToScreen(FrameOf(gameObject()));
}

Vector2 RectTransform::ScreenScale() const {
    return FrameOf(gameObject()).scale;
}

RectTransform* RectTransform::parent() const {
    GameObject* p = gameObject().parent();
    return p ? p->GetComponent<RectTransform>() : nullptr;
}

RectTransform* Graphic::rectTransform() const {
    return gameObject().GetComponent<RectTransform>();
}

void Image::SetNativeSize() {
    if (auto* rt = rectTransform(); rt && sprite)
        rt->sizeDelta = sprite->pixelSize;
}

bool Button::pressed() const {
    return interactable && gameObject().activeInHierarchy() && world().ui().pressedButton() == this;
}

ButtonState Button::state() const {
    if (!interactable)
        return ButtonState::Disabled;
    return pressed() ? ButtonState::Pressed : ButtonState::Normal;
}

void Button::Click() {
    if (interactable && gameObject().activeInHierarchy())
        onClick.Invoke();
}

bool ScrollRect::dragging() const {
    return world().ui().draggedScrollRect() == this;
}

void ScrollRect::OnAttached() {
    world().ui().RegisterScrollRect(this);
}
void ScrollRect::OnDetached() {
    world().ui().UnregisterScrollRect(this);
}

// --- registry and walks ----------------------------------------------------------------------------

void UISystem::RegisterCanvas(Canvas* c) {
    canvases_.push_back(c);
}
void UISystem::UnregisterCanvas(Canvas* c) {
    std::erase(canvases_, c);
}
void UISystem::RegisterScrollRect(ScrollRect* s) {
    scrollRects_.push_back(s);
}
void UISystem::UnregisterScrollRect(ScrollRect* s) {
    std::erase(scrollRects_, s);
}

std::vector<Canvas*> UISystem::Canvases() const {
    std::vector<Canvas*> out;
    for (Canvas* c : canvases_)
        if (c->gameObject().activeInHierarchy())
            out.push_back(c);
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

bool UISystem::IsViewport(const GameObject& o) const {
    for (const ScrollRect* s : scrollRects_)
        if (s->viewport && &s->viewport->gameObject() == &o && s->gameObject().activeInHierarchy())
            return true;
    return false;
}

void UISystem::CollectDrawItems(const Canvas& canvas, std::vector<UIDrawItem>& out) const {
    out.clear();
    const GameObject& root = canvas.gameObject();
    if (!root.activeInHierarchy())
        return;
    UIFrame screen = ScreenFrame(world_);
    CollectFrom(root, screen, ToScreen(screen), true, out);
}

void UISystem::CollectFrom(const GameObject& o, const UIFrame& parent, Rect clip, bool root,
                           std::vector<UIDrawItem>& out) const {
    if (!o.activeInHierarchy())
        return;
    UIParts parts = FindParts(o);
    // A canvas inside this one is walked on its own.
    if (!root && parts.canvas)
        return;
    UIFrame f = Place(o, parts, parent);
    if (f.placed) {
        Rect onScreen = ToScreen(f);
        if (!scrollRects_.empty() && IsViewport(o))
            clip = Intersect(clip, onScreen);
        if (parts.hasGraphic)
            for (const auto& c : o.components())
                if (auto* g = dynamic_cast<Graphic*>(c.get()))
                    out.push_back({g, onScreen, f.scale, clip});
    }
    for (const GameObject* child : o.children())
        CollectFrom(*child, f, clip, false, out);
}

std::vector<Graphic*> UISystem::RaycastAll(Vector2 screenPoint) const {
    std::vector<Graphic*> hits;
    std::vector<UIDrawItem> items;
    std::vector<Canvas*> canvases = Canvases();
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        CollectDrawItems(**c, items);
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            bool inClip = it->clip.width > 0 && it->clip.height > 0 && it->clip.Contains(screenPoint);
            if (it->graphic->raycastTarget && inClip && it->screenRect.Contains(screenPoint))
                hits.push_back(it->graphic);
        }
    }
    return hits;
}

bool UISystem::IsPointerOverUI(Vector2 screenPoint) const {
    return !RaycastAll(screenPoint).empty();
}

void UISystem::CollectPointerAreas(std::vector<PointerArea>& out) const {
    out.clear();
    std::vector<UIDrawItem> items;
    for (const Canvas* c : Canvases()) {
        CollectDrawItems(*c, items);
        for (const UIDrawItem& it : items)
            if (it.graphic->raycastTarget && it.clip.width > 0 && it.clip.height > 0)
                out.push_back({it.clip, it.screenRect});
    }
}

Button* UISystem::pressedButton() const {
    return pointerDown_ && !dragging_ ? pressButton_.get() : nullptr;
}

ScrollRect* UISystem::draggedScrollRect() const {
    return dragging_ ? pressScroll_.get() : nullptr;
}

Button* UISystem::ButtonAt(Vector2 screenPoint) const {
    std::vector<Graphic*> hits = RaycastAll(screenPoint);
    if (hits.empty())
        return nullptr;
    // The button is the hit graphic's object or the nearest one above it, within its canvas.
    for (const GameObject* o = &hits.front()->gameObject(); o; o = o->parent()) {
        if (auto* b = o->GetComponent<Button>())
            return b;
        if (o->GetComponent<Canvas>())
            break;
    }
    return nullptr;
}

// --- the pointer -----------------------------------------------------------------------------------

void UISystem::ProcessPointer() {
    const Input& in = world_.input();
    Vector2 position = in.mousePosition();
    float dt = world_.time().unscaledDeltaTime;

    if (in.GetMouseButtonDown(0))
        BeginPress(position);
    if (pointerDown_) {
        bool released = in.GetMouseButtonUp(0);
        if (released || in.GetMouseButton(0))
            TrackPointer(position, dt, released);
        if (released)
            EndPress(position, true);
        else if (!in.GetMouseButton(0))
            EndPress(position, false); // the pointer went away without a release
    }
    Glide(dt);
}

void UISystem::BeginPress(Vector2 position) {
    if (pointerDown_)
        EndPress(lastPosition_, false);
    pointerDown_ = true;
    dragging_ = false;
    pressPosition_ = lastPosition_ = position;
    lastDelta_ = {};
    pressButton_ = nullptr;
    pressScroll_ = nullptr;

    std::vector<Graphic*> hits = RaycastAll(position);
    if (hits.empty())
        return;
    Button* button = nullptr;
    ScrollRect* scroll = nullptr;
    for (const GameObject* o = &hits.front()->gameObject(); o; o = o->parent()) {
        if (!button)
            button = o->GetComponent<Button>();
        if (!scroll)
            scroll = o->GetComponent<ScrollRect>();
        if (o->GetComponent<Canvas>())
            break;
    }
    pressButton_ = button;
    pressScroll_ = scroll;
    // Touching a gliding scroll view stops it.
    if (scroll)
        scroll->velocity = {};
}

void UISystem::TrackPointer(Vector2 position, float dt, bool releasing) {
    Vector2 delta = position - lastPosition_;
    lastPosition_ = position;
    lastDelta_ = delta;
    ScrollRect* s = pressScroll_.get();
    if (s && !s->gameObject().activeInHierarchy()) {
        // The scroll view was hidden under the pointer: the drag is over. A drag under way ends as every drag
        // ends (its content moves no more); a press that had not become a drag ends with nothing to say.
        const bool wasDragging = dragging_;
        pressScroll_ = nullptr;
        dragging_ = false;
        s->velocity = {};
        if (wasDragging)
            SendHiddenDragEnd(*s, {position, delta, pressPosition_});
        return;
    }
    if (!s)
        return;

    if (!dragging_) {
        if ((position - pressPosition_).Magnitude() <= static_cast<float>(dragThreshold))
            return;
        // From here on the content follows the pointer; a press that turns into a drag is not a click.
        s = ScrollAlong(*s, position - pressPosition_);
        pressScroll_ = s;
        dragging_ = true;
        pressButton_ = nullptr;
        s->velocity = {};
        SendDrag(*s, &Behaviour::OnBeginDrag, {position, delta, pressPosition_});
        return;
    }

    if (delta == Vector2{}) {
        // Held still: letting go now does not fling the content. The release itself carries no speed.
        if (!releasing)
            s->velocity = {};
        return;
    }
    Vector2 moved = MoveContent(*s, delta);
    if (dt > 0)
        s->velocity = moved / dt;
    KeepInView(*s);
    if (s->gameObject().activeInHierarchy())
        SendDrag(*s, &Behaviour::OnDrag, {position, delta, pressPosition_});
}

void UISystem::EndPress(Vector2 position, bool mayClick) {
    Ref<Button> button = pressButton_;
    Ref<ScrollRect> scroll = pressScroll_;
    bool wasDragging = dragging_;
    pointerDown_ = false;
    dragging_ = false;
    pressButton_ = nullptr;
    pressScroll_ = nullptr;

    // Callbacks run after the state is reset: they may start new presses, hide screens or destroy objects.
    if (wasDragging) {
        if (ScrollRect* s = scroll.get(); s && s->gameObject().activeInHierarchy())
            SendDrag(*s, &Behaviour::OnEndDrag, {position, lastDelta_, pressPosition_});
        else if (s)
            SendHiddenDragEnd(*s, {position, lastDelta_, pressPosition_});
        return;
    }
    if (!mayClick)
        return;
    Button* b = button.get();
    if (b && ButtonAt(position) == b)
        b->Click();
}

ScrollRect* UISystem::ScrollAlong(ScrollRect& innermost, Vector2 travel) const {
    const bool sideways = std::fabs(travel.x) > std::fabs(travel.y);
    for (const GameObject* o = &innermost.gameObject(); o; o = o->parent()) {
        if (auto* s = o->GetComponent<ScrollRect>(); s && (sideways ? s->horizontal : s->vertical))
            return s;
        if (o->GetComponent<Canvas>())
            break;
    }
    return &innermost;
}

Vector2 UISystem::MoveContent(ScrollRect& s, Vector2 screenDelta) {
    if (!s.content)
        return {};
    // The content's position is in its parent's units.
    UIFrame parent = ParentFrameOf(s.content->gameObject());
    Vector2 local{s.horizontal ? SafeDiv(screenDelta.x, parent.scale.x) : 0.f,
                  s.vertical ? SafeDiv(screenDelta.y, parent.scale.y) : 0.f};
    s.content->anchoredPosition += local;
    return local;
}

void UISystem::KeepInView(ScrollRect& s) {
    if (s.movementType != MovementType::Clamped || !s.content)
        return;
    const RectTransform* view = s.viewport ? s.viewport : s.gameObject().GetComponent<RectTransform>();
    if (!view)
        return;
    Rect c = s.content->ScreenRect();
    Rect v = view->ScreenRect();
    Vector2 push;
    if (c.width <= v.width)
        push.x = v.xMin() - c.xMin();
    else if (c.xMin() > v.xMin())
        push.x = v.xMin() - c.xMin();
    else if (c.xMax() < v.xMax())
        push.x = v.xMax() - c.xMax();
    if (c.height <= v.height)
        push.y = v.yMax() - c.yMax();
    else if (c.yMax() < v.yMax())
        push.y = v.yMax() - c.yMax();
    else if (c.yMin() > v.yMin())
        push.y = v.yMin() - c.yMin();
    if (!s.horizontal)
        push.x = 0;
    if (!s.vertical)
        push.y = 0;
    if (push == Vector2{})
        return;
    UIFrame parent = ParentFrameOf(s.content->gameObject());
    s.content->anchoredPosition += Vector2{SafeDiv(push.x, parent.scale.x), SafeDiv(push.y, parent.scale.y)};
    // Against an edge the content stops.
    if (push.x != 0)
        s.velocity.x = 0;
    if (push.y != 0)
        s.velocity.y = 0;
}

void UISystem::Glide(float dt) {
    const ScrollRect* held = draggedScrollRect();
    for (ScrollRect* s : scrollRects_) {
        if (s == held || !s->gameObject().activeInHierarchy())
            continue;
        if (!s->horizontal)
            s->velocity.x = 0;
        if (!s->vertical)
            s->velocity.y = 0;
        if (!s->inertia || !s->content) {
            s->velocity = {};
        } else if (s->velocity != Vector2{}) {
            float keep = std::pow(std::max(s->decelerationRate, 0.f), dt);
            s->velocity = s->velocity * keep;
            if (std::fabs(s->velocity.x) < kStopSpeed)
                s->velocity.x = 0;
            if (std::fabs(s->velocity.y) < kStopSpeed)
                s->velocity.y = 0;
            s->content->anchoredPosition += s->velocity * dt;
        }
        KeepInView(*s);
    }
}

} // namespace engine
