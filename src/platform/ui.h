// The UI model: canvases, rectangles, labels, images, buttons, scroll views and the UI raycast.
#pragma once

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/render.h"

namespace engine {

class World;
class Behaviour;

namespace detail {
struct UIFrame;
} // namespace detail

/// The pointer as a drag callback sees it, in screen pixels with the origin at the bottom left.
struct PointerEventData {
    Vector2 position;      ///< where the pointer is now
    Vector2 delta;         ///< how far it moved since the previous event of the same drag
    Vector2 pressPosition; ///< where it went down
};

/// The root of a UI tree. It covers the whole screen and scales its UI units with the screen size: the
/// scale is a blend, in log space, of the width and height ratios of the screen to the reference resolution.
/// Canvases draw over the world, lower sorting order first. A canvas under another canvas is a root of
/// its own: it is listed, walked and ordered on its own.
class Canvas : public Cloneable<Canvas> {
public:
    /// The screen size the layout was made for, in UI units.
    Vector2 referenceResolution{1080, 1920};
    /// 0 scales with the width, 1 with the height, in between a blend of the two.
    float matchWidthOrHeight = 0.5f;
    /// Canvases with a higher order are drawn over (and hit before) those with a lower one.
    int sortingOrder = 0;

    /// Screen pixels per UI unit for the world's screen; 1 when a size is zero.
    float scaleFactor() const;
    /// The canvas's size in UI units: the screen divided by the scale factor.
    Vector2 size() const;

protected:
    void OnAttached() override;
    void OnDetached() override;
};

/// The place and size of a UI object, relative to the rectangle of its parent's RectTransform (or to the
/// canvas, which covers the screen). The anchors are fractions of the parent's rectangle; the object's
/// pivot sits `anchoredPosition` away from the anchors' point at the pivot fractions. Of the object's
/// transform only localScale counts, about the pivot. On the canvas's own object the canvas sets the
/// rectangle: the whole screen. An object without a RectTransform passes its parent's rectangle on.
class RectTransform : public Cloneable<RectTransform> {
public:
    /// Lower left anchor, as fractions of the parent's rectangle.
    Vector2 anchorMin{0.5f, 0.5f};
    /// Upper right anchor, as fractions of the parent's rectangle.
    Vector2 anchorMax{0.5f, 0.5f};
    /// The point of the rectangle that is placed and scaled about, 0..1 from the lower left.
    Vector2 pivot{0.5f, 0.5f};
    /// Offset of the pivot from the anchors' point, in the parent's UI units.
    Vector2 anchoredPosition;
    /// Size added to the anchors' span: the whole size when both anchors are the same point.
    Vector2 sizeDelta{100, 100};

    /// The rectangle in its own UI units, relative to the pivot: size = parent size × (anchorMax −
    /// anchorMin) + sizeDelta.
    Rect rect() const;
    /// The rectangle's width and height in its own UI units.
    Vector2 Size() const;
    /// The rectangle on the screen, in pixels with the origin at the bottom left.
    Rect ScreenRect() const;
    /// Screen pixels per UI unit of this object: the canvas scale times the local scales down to it.
    Vector2 ScreenScale() const;
    /// The RectTransform of the parent object, or null.
    RectTransform* parent() const;
};

/// The base of UI elements that are drawn and can be hit by the pointer.
class Graphic : public Component {
public:
    /// Tint of the element.
    Color color = Color::White();
    /// True: the pointer hits it (and what is under it is not clicked).
    bool raycastTarget = true;

    /// The RectTransform of its object, or null.
    RectTransform* rectTransform() const;
};

/// How a label's lines are aligned in its rectangle.
enum class TextAlign { Left, Center, Right };

/// A label.
class Text : public Cloneable<Text, Graphic> {
public:
    /// The text; '\n' starts a new line.
    std::string text;
    /// Font size in UI units.
    int fontSize = 48;
    /// Horizontal alignment; lines are centred vertically.
    TextAlign align = TextAlign::Center;
    /// Bold face.
    bool bold = false;
};

/// How an image fills its rectangle.
enum class ImageType {
    Simple, ///< the sprite stretched over the rectangle
    Sliced, ///< corners kept, edges and middle stretched
    Filled, ///< only the left `fillAmount` of it drawn
};

/// An image.
class Image : public Cloneable<Image, Graphic> {
public:
    /// The sprite shown; null draws a plain rectangle of the colour.
    SpriteRef sprite;
    /// How the sprite fills the rectangle.
    ImageType type = ImageType::Simple;
    /// For a filled image, the part drawn, 0 to 1.
    float fillAmount = 1;

    /// Sets the rectangle's size to the sprite's native size (nothing without a sprite or a RectTransform).
    void SetNativeSize();
};

/// How a button looks at the moment.
enum class ButtonState {
    Normal,   ///< ready
    Pressed,  ///< the pointer is down on it
    Disabled, ///< not interactable
};

/// A button. A click is the pointer going down on it and up on it again, while it is interactable and
/// shown; the click is raised during the UI pass of the frame of the release.
class Button : public Cloneable<Button> {
public:
    /// A button that is not interactable is not clicked and looks disabled.
    bool interactable = true;
    /// Raised on each click. Handlers may hide or destroy the button and add or remove handlers.
    Event<> onClick;
    /// The graphic that shows the button's state, or null.
    Graphic* targetGraphic = nullptr;

    /// True while the pointer that went down on it is held (and it is interactable and shown).
    bool pressed() const;
    /// The state to draw.
    ButtonState state() const;
    /// Raises onClick when interactable and shown.
    void Click();
    void VisitRefs(RefVisitor& v) override { v(targetGraphic); }
};

/// How far a scroll view's content may move.
enum class MovementType {
    Unrestricted, ///< anywhere
    Clamped,      ///< it keeps covering the viewport; content smaller than it stays at its top left
};

/// A scroll view. A drag that begins on it or on anything under it moves the content with the pointer along
/// the allowed axes (inside another scroll view, the drag goes to the nearest one that scrolls along the
/// drag's main direction: a vertical list on a page of a horizontal pager); on release the content glides on
/// and slows down. The drag callbacks of every enabled behaviour on its object are called. Everything under
/// the viewport is clipped to it.
class ScrollRect : public Cloneable<ScrollRect> {
public:
    /// The content may move left and right.
    bool horizontal = true;
    /// The content may move up and down.
    bool vertical = false;
    /// What moves.
    RectTransform* content = nullptr;
    /// The visible window onto the content (null: its own RectTransform, and nothing is clipped).
    RectTransform* viewport = nullptr;
    /// Speed of the content in its parent's UI units per second.
    Vector2 velocity;
    /// The content glides on after a release.
    bool inertia = true;
    /// The part of the speed that is left after one second of gliding.
    float decelerationRate = 0.135f;
    /// Distance per step of a mouse wheel; the input reports no wheel yet.
    float scrollSensitivity = 1;
    /// How far the content may move.
    MovementType movementType = MovementType::Unrestricted;

    /// Sets the speed of the content, for example to fling it from code.
    void SetVelocity(Vector2 v) { velocity = v; }
    /// True while a drag of the pointer moves it.
    bool dragging() const;
    void VisitRefs(RefVisitor& v) override {
        v(content);
        v(viewport);
    }

protected:
    void OnAttached() override;
    void OnDetached() override;
};

/// One element of a canvas as a renderer draws it.
struct UIDrawItem {
    Graphic* graphic = nullptr; ///< the element
    Rect screenRect;            ///< its rectangle on the screen, in pixels
    Vector2 scale{1, 1};        ///< screen pixels per UI unit of the element (for font sizes)
    Rect clip;                  ///< the part of the screen it may cover (the viewports above it)
};

/// The UI of a world: its canvases, the UI raycast and the pointer's clicks and drags.
class UISystem {
public:
    explicit UISystem(World& world) : world_(world) {}

    /// Screen pixels the pointer must move after going down on a scroll view before a drag begins.
    int dragThreshold = 10;

    /// Called by the world at the start of the per-frame updates: turns this frame's pointer into clicks
    /// and drag events, and lets released scroll views glide.
    void ProcessPointer();

    /// Every shown graphic that takes the pointer and covers the screen point, top-most first: canvases of
    /// higher sorting order first, then later siblings and children before what they are drawn over.
    std::vector<Graphic*> RaycastAll(Vector2 screenPoint) const;
    /// The button a press at this screen point lands on: the one of the topmost hit graphic, or the nearest
    /// one above it within its canvas; null when the topmost hit belongs to no button (or nothing is hit).
    Button* ButtonAt(Vector2 screenPoint) const;
    /// True when a UI graphic takes the pointer at this screen point.
    bool IsPointerOverUI(Vector2 screenPoint) const;

    /// Where one shown graphic takes the pointer: inside both its clip and its rectangle, on the screen.
    struct PointerArea {
        Rect clip;
        Rect rect;
        /// True when the screen point is in the area (as IsPointerOverUI tests it).
        bool Contains(Vector2 screenPoint) const {
            return clip.Contains(screenPoint) && rect.Contains(screenPoint);
        }
    };
    /// The areas of every shown graphic that takes the pointer, as they stand now: a point is over the UI
    /// exactly when one of them contains it. For many points tested against one unchanged screen (a bot's
    /// aim search) this walks the UI once instead of once a point.
    void CollectPointerAreas(std::vector<PointerArea>& out) const;

    /// The shown canvases in draw order: by sorting order, then the order they were attached.
    std::vector<Canvas*> Canvases() const;
    /// Fills `out` with the shown graphics of a canvas in draw order: parents before children, earlier
    /// siblings before later ones, the components of one object in their order.
    void CollectDrawItems(const Canvas& canvas, std::vector<UIDrawItem>& out) const;

    /// The button the held pointer went down on, or null (also once that press became a drag).
    Button* pressedButton() const;
    /// The scroll view being dragged, or null.
    ScrollRect* draggedScrollRect() const;

    /// Adds a canvas (done by Canvas itself).
    void RegisterCanvas(Canvas* c);
    /// Removes a canvas.
    void UnregisterCanvas(Canvas* c);
    /// Adds a scroll view (done by ScrollRect itself).
    void RegisterScrollRect(ScrollRect* s);
    /// Removes a scroll view.
    void UnregisterScrollRect(ScrollRect* s);

private:
    void BeginPress(Vector2 position);
    void TrackPointer(Vector2 position, float dt, bool releasing);
    void EndPress(Vector2 position, bool mayClick);
    void Glide(float dt);
    // The scroll view a drag that began on `innermost` moves: the nearest one, from it outwards, that scrolls
    // along the drag's main axis (a vertical list inside a horizontal pager), else `innermost` itself.
    ScrollRect* ScrollAlong(ScrollRect& innermost, Vector2 travel) const;
    Vector2 MoveContent(ScrollRect& s, Vector2 screenDelta);
    void KeepInView(ScrollRect& s);
    bool IsViewport(const GameObject& o) const;
    void CollectFrom(const GameObject& o, const detail::UIFrame& parent, Rect clip, bool root,
                     std::vector<UIDrawItem>& out) const;

    World& world_;
    std::vector<Canvas*> canvases_;
    std::vector<ScrollRect*> scrollRects_;
    Ref<Button> pressButton_;
    Ref<ScrollRect> pressScroll_;
    bool pointerDown_ = false;
    bool dragging_ = false;
    Vector2 pressPosition_;
    Vector2 lastPosition_;
    Vector2 lastDelta_;
};

} // namespace engine
