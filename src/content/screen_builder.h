// The canvas builder shared by the screens: rectangles, labels, pictures and buttons laid out on a portrait
// 1080 x 1920 reference screen.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>

#include "content/builder.h"
#include "platform/animator.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "presentation/ui_manager.h"

namespace Kelvaro::Tovrin::content {

using engine::Vector2;

/// The smallest touch target, in reference pixels: on a phone 360 CSS pixels wide (the canvas's 1080 across)
/// it is 50 CSS pixels, over the 44 a finger needs, and 9 mm on a screen up to 65 mm wide.
inline constexpr float kMinTouchPixels = 150;

// Where a rectangle hangs in its parent: its anchor point (also its pivot), as fractions of the parent.
struct Anchor {
    Vector2 point;
};
inline constexpr Anchor kCentre{{0.5f, 0.5f}};
inline constexpr Anchor kTop{{0.5f, 1}};
inline constexpr Anchor kTopLeft{{0, 1}};
inline constexpr Anchor kTopRight{{1, 1}};
inline constexpr Anchor kBottomLeft{{0, 0}};
inline constexpr Anchor kBottomRight{{1, 0}};

inline const engine::Color kLabelColour = engine::Color::White();

class ScreenBuilder {
public:
    explicit ScreenBuilder(Builder& b) : b_(b) {}

    // A canvas of its own, laid out for the portrait 1080 x 1920 reference screen and scaled to the real one
    // halfway between its width and its height; drawn over the canvases of a lower `sortingOrder`.
    engine::Canvas* Canvas(const std::string& name, int sortingOrder) {
        engine::GameObject* o = b_.Object(name, nullptr, Layers::UI);
        o->AddComponent<engine::RectTransform>();
        auto* canvas = o->AddComponent<engine::Canvas>();
        canvas->referenceResolution = {1080, 1920};
        canvas->matchWidthOrHeight = 0.5f;
        canvas->sortingOrder = sortingOrder;
        return canvas;
    }

    // A rectangle placed at `anchor` with its pivot there, `position` away from it.
    engine::RectTransform* Rect(const std::string& name, engine::GameObject* parent, Anchor anchor,
                                Vector2 position, Vector2 size) {
        engine::GameObject* o = b_.Object(name, parent, Layers::UI);
        auto* rt = o->AddComponent<engine::RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = anchor.point;
        rt->anchoredPosition = position;
        rt->sizeDelta = size;
        return rt;
    }

    // A rectangle that covers its whole parent.
    engine::RectTransform* Stretch(const std::string& name, engine::GameObject* parent) {
        engine::RectTransform* rt = Rect(name, parent, kCentre, {0, 0}, {0, 0});
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        return rt;
    }

    // A full-screen backdrop that dims the field and keeps the pointer from aiming through the screen.
    void Backdrop(engine::RectTransform* screen, const std::string& art, Vector2 artSize) {
        auto* image = screen->gameObject().AddComponent<engine::Image>();
        image->sprite = b_.Sprite(art, {1, 1}, artSize);
    }

    // A picture that takes no pointer.
    engine::Image* Picture(const std::string& name, engine::GameObject* parent, Anchor anchor,
                           Vector2 position, Vector2 size, const std::string& art) {
        auto* image = Rect(name, parent, anchor, position, size)->gameObject().AddComponent<engine::Image>();
        image->sprite = b_.Sprite(art, {1, 1}, size);
        image->raycastTarget = false;
        return image;
    }

    engine::Text* Label(const std::string& name, engine::GameObject* parent, Anchor anchor, Vector2 position,
                        Vector2 size, const std::string& text, int fontSize, bool bold = false) {
        engine::RectTransform* rt = Rect(name, parent, anchor, position, size);
        auto* label = rt->gameObject().AddComponent<engine::Text>();
        label->text = text;
        label->fontSize = fontSize;
        label->bold = bold;
        label->color = kLabelColour;
        // Labels never take the pointer: a press on a label goes to what lies under it.
        label->raycastTarget = false;
        return label;
    }

    // A button with its art and an optional caption; `onClick` is bound to its click.
    engine::Button* Button(const std::string& name, engine::GameObject* parent, Anchor anchor,
                           Vector2 position, Vector2 size, const std::string& art, const std::string& caption,
                           std::function<void()> onClick) {
        if (b_.scene.buttons.count(name))
            throw std::logic_error("two buttons of the scene are called " + name);
        engine::RectTransform* rt = Rect(name, parent, anchor, position, size);
        auto* image = rt->gameObject().AddComponent<engine::Image>();
        image->sprite = b_.Sprite(art, {1, 1}, size);
        auto* button = rt->gameObject().AddComponent<engine::Button>();
        button->targetGraphic = image;
        if (onClick)
            button->onClick.Add(std::move(onClick));
        if (!caption.empty())
            Label(name + "Caption", &rt->gameObject(), kCentre, {0, 0}, size, caption, 56, true);
        b_.scene.buttons.emplace(name, button);
        return button;
    }

    // A button bound to one of the UI manager's operations.
    engine::Button* Action(const std::string& name, engine::GameObject* parent, Anchor anchor,
                           Vector2 position, Vector2 size, const std::string& art, const std::string& caption,
                           UIManager* ui, void (UIManager::*operation)()) {
        return Button(name, parent, anchor, position, size, art, caption,
                      [ui, operation] { (ui->*operation)(); });
    }

    // An animator with these states, the first one the state it starts in.
    static void Animate(engine::GameObject* o, std::initializer_list<const char*> states) {
        auto c = std::make_shared<engine::AnimatorController>();
        for (const char* s : states)
            c->AddState(s);
        o->AddComponent<engine::Animator>()->controller = std::move(c);
    }

private:
    Builder& b_;
};

} // namespace Kelvaro::Tovrin::content
