// The launcher at the bottom of the field: the ball and its skins, the trajectory dot, the launcher itself
// with its ball count, and the aim input with its aim line.
#include <string>

#include "content/ball_skins.h"
#include "content/builder.h"
#include "core/constants.h"
#include "platform/audio.h"
#include "platform/collider.h"
#include "platform/drawn_place.h"
#include "platform/object.h"
#include "platform/render.h"
#include "presentation/fix_photo_rotation.h"
#include "shooting/ball.h"
#include "shooting/input_manager.h"
#include "shooting/player.h"

namespace Kelvaro::Tovrin::content {

namespace {

// A ball is a fifth of a cell across; its trigger is a little larger than its look-ahead cast.
constexpr float kBallSize = 0.2f;

Ball* BallTemplate(Builder& b) {
    engine::GameObject* root = b.Template("Ball", Layers::Balls);
    root->tag = Constants::BALL_TAG;
    auto* trigger = root->AddComponent<engine::CircleCollider2D>();
    trigger->radius = kBallSize * 0.5f;
    trigger->isTrigger = true;
    auto* sr = root->AddComponent<engine::SpriteRenderer>();
    sr->sprite = b.Sprite("ball", {kBallSize, kBallSize});
    sr->sortingOrder = 5;
    // Drawn gliding between its fixed steps, and at the surface where it bounces.
    root->AddComponent<engine::DrawnPlace>();
    auto* source = root->AddComponent<engine::AudioSource>();
    source->playOnAwake = false;
    source->volume = 0.8f;
    auto* ball = root->AddComponent<Ball>();
    ball->source = source;
    ball->hitBrick = b.hitBrickClip;
    ball->hitPickable = b.hitPickableClip;
    static_cast<BallTuning&>(*ball) = b.settings;
    return ball;
}

// The first skin's art is drawn four times larger than the others; both templates come out the size of a
// ball, whether they ride on a ball or sit on the launcher.
engine::GameObject* BallSkin(Builder& b, int index) {
    const std::string name = "ball_skin_" + std::to_string(index);
    engine::GameObject* root = b.Template("BallSkin" + std::to_string(index), Layers::Balls);
    const float artSize = index == 0 ? kBallSize * 4 : kBallSize * 1.25f;
    const float scale = index == 0 ? 0.25f : 0.8f;
    root->localScale = {scale, scale, scale};
    auto* sr = root->AddComponent<engine::SpriteRenderer>();
    sr->sprite = b.Sprite(name, {artSize, artSize});
    sr->sortingOrder = 6;
    // A skin keeps its upright look while the ball under it turns with its flight.
    root->AddComponent<FixPhotoRotation>();
    return root;
}

} // namespace

void BuildLauncher(Builder& b) {
    b.Begin(BuildStep::Launcher, {BuildStep::Sounds});
    const Settings& s = b.settings;
    b.ballPrefab = BallTemplate(b);
    for (int i = 0; i < kBallSkinCount; ++i)
        b.ballSkins.push_back(BallSkin(b, i));

    engine::GameObject* dot = b.Template("Dot", Layers::Walls);
    dot->tag = Constants::DOT_TAG;
    auto* dotRenderer = dot->AddComponent<engine::SpriteRenderer>();
    dotRenderer->sprite = b.Sprite("dot", {0.12f, 0.12f});
    dotRenderer->color = s.dotDefaultColor;
    dotRenderer->sortingOrder = 4;
    b.dotPrefab = dot;

    // The launcher stands on the floor line; the layout scales it by the cell size and puts it in place.
    engine::GameObject* launcher = b.Object("Player");
    launcher->localPosition = {0, -4.25f, 0};
    auto* launcherSprite = launcher->AddComponent<engine::SpriteRenderer>();
    launcherSprite->sprite = b.Sprite("launcher", {0.5f, 0.3f});
    launcherSprite->sortingOrder = 3;
    b.ballsSkinContainer = b.Object("BallsSkin", launcher, Layers::Balls);
    b.ballsSkinContainer->localPosition = {0, 0.1f, 0};

    // The count of balls still to fire; it follows the launcher on its own, so it is not scaled with it.
    engine::GameObject* count = b.Object("BallCount");
    count->localPosition = {0, -4.45f, 0};
    b.ballCount = count->AddComponent<engine::TextMesh>();
    b.ballCount->text = "x1";
    b.ballCount->characterSize = 0.085f;
    b.ballCount->fontSize = 32;
    b.ballCount->sortingOrder = 10;
    count->SetActive(false);

    auto* player = launcher->AddComponent<Player>();
    player->spriteRenderer = launcherSprite;
    static_cast<LauncherTuning&>(*player) = s;
    player->dotPrefab = dot;
    player->launchSound = b.launchClip;
    player->defaultColor = s.dotDefaultColor;
    player->warningColor = s.dotWarningColor;
    b.scene.player = player;

    engine::GameObject* aim = b.Object("InputManager");
    aim->tag = "InputManager";
    auto* line = aim->AddComponent<engine::LineRenderer>();
    line->startWidth = line->endWidth = s.aimLineWidth;
    line->startColor = s.aimLineColor;
    line->endColor = {s.aimLineColor.r, s.aimLineColor.g, s.aimLineColor.b, 0};
    line->sortingOrder = 4;
    line->enabled = false;
    auto* input = aim->AddComponent<InputManager>();
    input->player = player;
    input->lineRenderer = line;
    // The aim line stops at walls and bricks only.
    input->layerMask = LayerMask(Layers::Walls, Layers::Bricks);
    static_cast<AimLineTuning&>(*input) = s;
    b.scene.inputManager = input;
}

} // namespace Kelvaro::Tovrin::content
