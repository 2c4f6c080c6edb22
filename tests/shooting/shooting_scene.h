// A small play field for the shooting tests: camera, walls, floor, the launcher with its count text, skin and
// hero, the ball and dot templates, the aim input and a UI panel in the lower left corner.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/heroes.h"
#include "core/constants.h"
#include "game/cell.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/collider.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/runner.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/audio_manager.h"
#include "shooting/ball.h"
#include "shooting/input_manager.h"
#include "shooting/player.h"
#include "shop/hero.h"
#include "shop/rewarded.h"
#include "shop/shop_manager.h"

namespace shooting_test {

using namespace engine;
using Kelvaro::Tovrin::Ball;
using Kelvaro::Tovrin::Cell;
using Kelvaro::Tovrin::Constants;
using Kelvaro::Tovrin::InputManager;
using Kelvaro::Tovrin::Player;

/// A brick that only counts the hits it gets (the real brick's squash and explosion are not under test).
class CountingCell : public Cell {
public:
    int hits = 0;
    void BallHit(Ball*) override { ++hits; }
    void Awake() override {}
    void OnEnable() override {}
};

/// The direction `degrees` away from straight up (positive to the right).
inline Vector3 FromUp(float degrees) {
    const float r = degrees * kDeg2Rad;
    return {std::sin(r), std::cos(r), 0};
}

/// The field: the camera shows x in [-2.8125, 2.8125] and y in [-5, 5] on a 1080 × 1920 screen. The side
/// walls' inner faces are at x = ±2.8, the top wall's at y = 5, the floor's top at y = -4.5.
struct ShootingScene {
    static constexpr float kBallScale = 0.16f; // the ball's cast radius 0.08 matches its collider
    static constexpr Vector3 kLauncher{0, -4.3f, 0};
    static constexpr Vector3 kCountText{0.4f, -4.0f, 0};

    HeadlessRunner runner;
    World& w;

    Camera* camera = nullptr;
    GameObject* floor = nullptr;
    GameObject* leftWall = nullptr;
    GameObject* rightWall = nullptr;
    GameObject* topWall = nullptr;

    Player* player = nullptr;
    TextMesh* count = nullptr;
    GameObject* skinContainer = nullptr;
    Hero* hero = nullptr;
    Rewarded* rewarded = nullptr;
    ShopManager* shop = nullptr;
    AudioManager* audioManager = nullptr;

    Ball* ballPrefab = nullptr;
    GameObject* dotPrefab = nullptr;
    ClipRef hitBrick = MakeClip("hitBrick", 0.1f);
    ClipRef hitPickable = MakeClip("hitPickable", 0.1f);

    InputManager* input = nullptr;
    LineRenderer* line = nullptr;
    GameObject* uiPanel = nullptr;

    ShootingScene() : w(runner.world()) {
        SpriteRef square = std::make_shared<Sprite>(Sprite{"square", {1, 1}});

        auto* cam = w.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        cam->localPosition = {0, 0, -10};
        camera = cam->AddComponent<Camera>();
        camera->orthographicSize = 5;

        leftWall = Wall("left", {-2.9f, 0}, {0.2f, 12});
        rightWall = Wall("right", {2.9f, 0}, {0.2f, 12});
        topWall = Wall("top", {0, 5.1f}, {6, 0.2f});
        topWall->tag = Constants::TOPWALL_TAG;
        floor = Wall("floor", {0, -4.6f}, {6, 0.2f});
        floor->tag = Constants::FLOOR_TAG;

        // The launcher and what it shows.
        auto* launcher = w.CreateObject("player");
        launcher->localPosition = kLauncher;
        player = launcher->AddComponent<Player>();
        player->spriteRenderer = launcher->AddComponent<SpriteRenderer>();
        player->spriteRenderer->sprite = square;
        skinContainer = w.CreateObject("skins", launcher);
        player->ballsSkinContainer = skinContainer;
        auto* countObject = w.CreateObject("count");
        countObject->localPosition = kCountText;
        count = countObject->AddComponent<TextMesh>();
        player->nRemainingBalls = count;
        player->countStartPosition = kCountText;
        for (const char* name : {"skin0", "skin1"}) {
            auto* skin = w.CreateTemplate(name);
            skin->AddComponent<SpriteRenderer>()->sprite = square;
            player->allBallsSkin.push_back(skin);
        }

        shop = w.CreateObject("shop")->AddComponent<ShopManager>();
        player->shopManager = shop;

        auto* rewardedObject = w.CreateObject("rewarded");
        rewarded = rewardedObject->AddComponent<Rewarded>();
        rewarded->reward10balls = w.CreateObject("reward10", rewardedObject)->AddComponent<Button>();
        rewarded->reward50balls = w.CreateObject("reward50", rewardedObject)->AddComponent<Button>();
        player->rewarded = rewarded;

        // The hero: a holder whose look the launcher puts under it.
        audioManager = w.CreateObject("audio")->AddComponent<AudioManager>();
        auto* holder = w.CreateObject("hero");
        holder->localPosition = {-0.5f, -3.768182f, 0};
        hero = holder->AddComponent<Hero>();
        hero->player = player;
        hero->shopManager = shop;
        hero->audioManager = audioManager;
        hero->stars = w.CreateTemplate("stars");
        hero->looks = Kelvaro::Tovrin::content::HeroLooks();
        player->heroPrefab = hero;
        player->heroContainer = holder;
        auto controller = std::make_shared<AnimatorController>();
        controller->AddState("idle").AddState("walk").AddState("attack").AddState("dead");
        controller->AddFloat("Speed").AddBool("Attack").AddBool("Dead");
        auto* look = w.CreateTemplate("heroLook");
        look->AddComponent<Animator>()->controller = controller;
        player->allHeroesPrefabs.push_back(look);

        // One ball: a trigger circle on layer 8 with its own sprite, moved by position.
        auto* ball = w.CreateTemplate("ball");
        ball->tag = Constants::BALL_TAG;
        ball->SetLayer(8);
        auto* circle = ball->AddComponent<CircleCollider2D>();
        circle->radius = 0.5f;
        circle->isTrigger = true;
        ball->AddComponent<SpriteRenderer>()->sprite = square;
        auto* source = ball->AddComponent<AudioSource>();
        source->playOnAwake = false;
        ballPrefab = ball->AddComponent<Ball>();
        ballPrefab->source = source;
        ballPrefab->hitBrick = hitBrick;
        ballPrefab->hitPickable = hitPickable;
        ballPrefab->player = player;
        player->ballPrefab = ballPrefab;

        dotPrefab = w.CreateTemplate("dot");
        dotPrefab->tag = Constants::DOT_TAG;
        dotPrefab->AddComponent<SpriteRenderer>()->sprite = square;
        player->dotPrefab = dotPrefab;
        player->defaultColor = Color::White();
        player->warningColor = Color{1, 0, 0, 1};

        player->Speed = 10;
        player->SpawnFrequency = 0.25f;
        player->BallScale = kBallScale;

        // The aim input sees the walls (layer 0) and the bricks (layer 9).
        auto* inputObject = w.CreateObject("input");
        line = inputObject->AddComponent<LineRenderer>();
        input = inputObject->AddComponent<InputManager>();
        input->player = player;
        input->layerMask = (1u << 0) | (1u << 9);
        input->numberOfReflections = 2;
        input->maxLength = 20;
        input->secondReflectionLength = 3;

        // A UI panel over the lower left corner of the screen: pixels [0, 200] × [0, 200].
        auto* canvasObject = w.CreateObject("canvas");
        canvasObject->AddComponent<RectTransform>();
        canvasObject->AddComponent<Canvas>();
        uiPanel = w.CreateObject("panel", canvasObject);
        auto* rt = uiPanel->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->pivot = {0, 0};
        rt->anchoredPosition = {0, 0};
        rt->sizeDelta = {200, 200};
        uiPanel->AddComponent<Image>();

        w.physics().IgnoreLayerCollision(8, 8);
        w.Begin();

        // What the layout does once at scene start.
        player->SetUpTrajectoryDots();
        player->SetUpReflectedTrajectoryDots();
    }

    /// What a game start does for the launcher: its hero look and a stock of one ball.
    void StartGame() {
        player->EquipHeroByIndex();
        hero->GetAnimator();
        player->SetUpBalls();
    }

    /// A game with `n` balls whose launcher has the turn.
    void StartTurnWith(int n) {
        StartGame();
        for (int i = 1; i < n; ++i)
            player->AddBall();
        player->StartTurn();
    }

    GameObject* Wall(const char* name, Vector2 at, Vector2 size) {
        auto* o = w.CreateObject(name);
        o->localPosition = at.To3();
        o->AddComponent<BoxCollider2D>()->size = size;
        return o;
    }

    /// A brick of the grid: a box on layer 9 tagged "Hitable" with a counting brick behaviour.
    CountingCell* Brick(Vector2 at, Vector2 size = {0.8f, 0.8f}) {
        auto* o = w.CreateObject("brick");
        o->localPosition = at.To3();
        o->tag = Constants::HITABLE_TAG;
        o->SetLayer(9);
        o->AddComponent<BoxCollider2D>()->size = size;
        return o->AddComponent<CountingCell>();
    }

    /// A copy of the ball template that is not part of the launcher's stock, shown at `at`.
    Ball* LooseBall(Vector3 at, Vector3 direction, float speed) {
        auto* o = w.Instantiate(ballPrefab->gameObject());
        o->localScale = o->localScale * kBallScale;
        o->SetActive(false);
        o->SetPosition(at);
        auto* b = o->GetComponent<Ball>();
        o->SetActive(true);
        b->Direction = direction;
        b->Speed = speed;
        return b;
    }

    /// The screen point of a world point.
    Vector2 Screen(Vector3 world) const {
        Vector3 s = camera->WorldToScreenPoint(world);
        return {s.x, s.y};
    }

    /// Runs frames until the launcher raises TurnEnded (or `maxSeconds` pass); true when it did.
    bool RunUntilTurnEnded(double maxSeconds = 60) {
        bool ended = false;
        HandlerId id = player->TurnEnded.Add([&ended] { ended = true; });
        bool ok = runner.Until([&ended] { return ended; }, maxSeconds);
        player->TurnEnded.Remove(id);
        return ok;
    }

    /// Balls of the stock shown right now.
    int ShownBalls() const {
        int n = 0;
        for (Ball* b : player->balls)
            n += b->gameObject().activeSelf() ? 1 : 0;
        return n;
    }
};

} // namespace shooting_test
