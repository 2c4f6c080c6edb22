// The play field: the main camera, the background and the four walls. The layout places and sizes the walls
// and the background for the screen when the game starts; the values here only put them roughly in place.
#include "content/builder.h"
#include "platform/camera.h"
#include "platform/collider.h"
#include "platform/object.h"
#include "platform/render.h"

namespace Kelvaro::Tovrin::content {

namespace {

// The layout gives each wall a collider a tenth of a unit thick, centred on the line it places the wall on.
// A ball moves up to a third of a unit in one step and only then looks ahead, so it could step past the
// middle of so thin a wall and out of the field. The scene makes every wall ten times thicker, towards the
// outside only: the inner faces stay where the layout puts them, and no step reaches a wall's middle.
constexpr float kWallDepth = 10;
constexpr float kWallThickness = 0.1f;
constexpr float kOutwards = kWallThickness * (kWallDepth - 1) / 2 / kWallDepth;

engine::BoxCollider2D* Wall(Builder& b, const std::string& name, const std::string& tag,
                            engine::Vector3 position, engine::Vector2 size, engine::Vector2 outwards) {
    engine::GameObject* o = b.Object(name, nullptr, Layers::Walls);
    o->tag = tag;
    o->localPosition = position;
    o->localScale = {outwards.x != 0 ? kWallDepth : 1, outwards.y != 0 ? kWallDepth : 1, 1};
    auto* box = o->AddComponent<engine::BoxCollider2D>();
    box->size = size;
    box->offset = outwards * kOutwards;
    return box;
}

} // namespace

void BuildField(Builder& b) {
    b.Begin(BuildStep::Field, {});
    engine::GameObject* cameraObject = b.Object("Main Camera");
    cameraObject->tag = "MainCamera";
    cameraObject->localPosition = {0, 0, -10};
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->orthographicSize = 5;
    // The tinted background's own darkest blue, so the bands a tall screen shows above and below the field
    // match it.
    camera->backgroundColor = engine::Color::FromBytes(4, 6, 18);
    b.scene.mainCamera = camera;

    engine::GameObject* background = b.Object("Background");
    auto* sr = background->AddComponent<engine::SpriteRenderer>();
    sr->sprite = b.Sprite("background", {1, 1}, {1080, 1920});
    sr->color = engine::Color::FromBytes(44, 48, 70);
    sr->sortingOrder = -10;
    background->localScale = {6.2f, 9.2f, 1};
    b.scene.background = background;

    b.scene.leftWall = Wall(b, "LeftWall", "", {-2.8f, 0, 0}, {kWallThickness, 11}, {-1, 0});
    b.scene.rightWall = Wall(b, "RightWall", "", {2.8f, 0, 0}, {kWallThickness, 11}, {1, 0});
    b.scene.topWall = Wall(b, "TopWall", "TopWall", {0, 3.8f, 0}, {6.6f, kWallThickness}, {0, 1});
    b.scene.bottomWall = Wall(b, "BottomWall", "Floor", {0, -4.4f, 0}, {6.6f, kWallThickness}, {0, -1});
}

} // namespace Kelvaro::Tovrin::content
