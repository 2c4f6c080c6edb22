// The scenes the drawing benchmarks draw, shared by the native benchmarks and the browser's frame benchmark.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace engine::bench {

// Builds a picture of a turn from fixed numbers, with no game session behind it. The free
// functions make the pieces (sprites, camera, canvas, rects and labels), and the constructor of
// PlayScene puts them together in its own World. After that only Place changes the scene, giving
// the balls new positions for a frame number. The layout is made for the screen and camera size
// set in AddCamera, so these have to change together. Nothing here begins the world or draws it.
inline SpriteRef MakeSprite(const std::string& name, Vector2 size) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->size = size;
    return s;
}

// The orthographic size is half the height of the view: 2 × 9.6 = 19.2 units over 1920 pixels. The
// width is then 10.8 units, so x runs from -5.4 to 5.4 on the screen.
inline void AddCamera(World& w) {
    w.SetScreen({1080, 1920});
    GameObject* c = w.CreateObject("Main Camera");
    c->tag = "MainCamera";
    c->localPosition = {0, 0, -10};
    auto* cam = c->AddComponent<Camera>();
    cam->orthographicSize = 9.6f; // 100 pixels per world unit
    cam->backgroundColor = Color::FromBytes(34, 38, 52);
}

inline Canvas* AddCanvas(World& w) {
    GameObject* root = w.CreateObject("Canvas");
    auto* canvas = root->AddComponent<Canvas>();
    root->AddComponent<RectTransform>();
    return canvas;
}

inline GameObject* AddRect(World& w, GameObject* parent, Vector2 anchor, Vector2 position, Vector2 size) {
    GameObject* o = w.CreateObject("ui", parent);
    auto* rt = o->AddComponent<RectTransform>();
    // With both anchors on one point the rect does not stretch with its parent, so sizeDelta is
    // its whole size.
    rt->anchorMin = rt->anchorMax = anchor;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return o;
}

inline Text* AddLabel(World& w, GameObject* parent, Vector2 anchor, Vector2 position, const std::string& s,
                      int size) {
    auto* t = AddRect(w, parent, anchor, position, {400, 90})->AddComponent<Text>();
    t->text = s;
    t->fontSize = size;
    return t;
}

// A turn in full swing: a field of 7 × 9 numbered bricks, 200 balls in flight, the launcher and its aim,
// the floor, and the score bar over it.
struct PlayScene {
    World world;
    // Not owned: the world creates these objects, and the pointers are good only while it lives.
    std::vector<GameObject*> balls;

    PlayScene() {
        AddCamera(world);
        auto brick = MakeSprite("brick_square", {1.4f, 1.4f});
        const Color tints[] = {Color::FromBytes(255, 196, 0), Color::FromBytes(255, 110, 64),
                               Color::FromBytes(236, 64, 122), Color::FromBytes(124, 77, 255)};
        for (int row = 0; row < 9; ++row)
            for (int col = 0; col < 7; ++col) {
                GameObject* b = world.CreateObject("brick");
                b->localPosition = {-4.5f + 1.5f * static_cast<float>(col),
                                    7.5f - 1.5f * static_cast<float>(row)};
                auto* r = b->AddComponent<SpriteRenderer>();
                r->sprite = brick;
                // Neighbours in a row or a column differ in tint, while all the bricks share one
                // sprite.
                r->color = tints[(row + col) % 4];
                GameObject* label = world.CreateObject("count", b);
                auto* t = label->AddComponent<TextMesh>();
                // The product is taken modulo 97 before the 1 is added, so counts stay within 1 to
                // 97: the last brick (row 8, column 6) gives 62 × 3 = 186, 186 % 97 = 89, so "90".
                t->text = std::to_string(1 + (row * 7 + col) * 3 % 97);
                t->characterSize = 0.12f;
                t->fontSize = 48;
                t->color = Color::FromBytes(40, 40, 60);
                // Above the bricks, which keep the default order, and below the balls at 2.
                t->sortingOrder = 1;
            }
        auto ball = MakeSprite("ball", {0.3f, 0.3f});
        for (int i = 0; i < 200; ++i) {
            GameObject* b = world.CreateObject("ball");
            auto* r = b->AddComponent<SpriteRenderer>();
            r->sprite = ball;
            r->sortingOrder = 2;
            balls.push_back(b);
        }
        // Must follow the loop that fills the list, since Place moves only the balls already in
        // it.
        Place(0);
        GameObject* launcher = world.CreateObject("launcher");
        launcher->localPosition = {0, -7.6f};
        launcher->AddComponent<SpriteRenderer>()->sprite = MakeSprite("launcher", {1.2f, 1.2f});
        auto* aim = launcher->AddComponent<LineRenderer>();
        aim->SetPositionCount(3);
        // The line starts at the launcher's own position, so the two must be moved together.
        aim->SetPosition(0, {0, -7.6f, 0});
        aim->SetPosition(1, {3.5f, -1, 0});
        aim->SetPosition(2, {1, 4, 0});
        aim->startWidth = 0.12f;
        aim->endWidth = 0.04f;
        aim->endColor = {1, 1, 1, 0.2f};
        GameObject* floor = world.CreateObject("floor");
        floor->localPosition = {0, -8.3f};
        floor->AddComponent<SpriteRenderer>()->sprite = MakeSprite("floor_line", {10.8f, 0.2f});

        Canvas* canvas = AddCanvas(world);
        GameObject* root = &canvas->gameObject();
        auto* bar = AddRect(world, root, {0.5f, 1}, {0, -80}, {1080, 160})->AddComponent<Image>();
        bar->sprite = MakeSprite("panel_top", {10.8f, 1.6f});
        AddLabel(world, root, {0.5f, 1}, {0, -80}, "128", 72);
        AddLabel(world, root, {0, 1}, {380, -80}, "BEST 640", 40)->align = TextAlign::Left;
        AddLabel(world, root, {1, 1}, {-260, -80}, "1250", 40)->align = TextAlign::Right;
        auto* coin = AddRect(world, root, {1, 1}, {-90, -80}, {64, 64})->AddComponent<Image>();
        coin->sprite = MakeSprite("icon_coin", {0.64f, 0.64f});
        auto* pause = AddRect(world, root, {0, 1}, {80, -80}, {110, 110})->AddComponent<Image>();
        pause->sprite = MakeSprite("button_pause", {1.1f, 1.1f});
        pause->gameObject().AddComponent<Button>()->targetGraphic = pause;
    }

    // Spreads the balls over the field, moved along a little for each frame.
    void Place(int frame) {
        for (std::size_t i = 0; i < balls.size(); ++i) {
            // The position depends only on the index and the frame, not on the last position, so a
            // frame number always gives the same picture. Ball 0 is at (0, 7.5) in frame 0 and
            // near (2.9, 7.0) in frame 10, where t = 0.5.
            float t = static_cast<float>(i) * 0.37f + static_cast<float>(frame) * 0.05f;
            balls[i]->localPosition = {4.8f * std::sin(t * 1.3f), 7.5f * std::cos(t * 0.7f)};
        }
    }
};

} // namespace engine::bench
