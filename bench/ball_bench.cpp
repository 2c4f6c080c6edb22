// The ball's fixed step among a full grid of bricks: its move, its look-ahead cast and its bounces.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/constants.h"
#include "game/cell.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/collider.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/world.h"
#include "shooting/ball.h"
#include "shooting/player.h"

namespace {

using namespace engine;
using Kelvaro::Tovrin::Ball;
using Kelvaro::Tovrin::Constants;

// A brick that takes every hit and never goes, so the grid stays full for the whole run.
class EndlessCell : public Kelvaro::Tovrin::Cell {
public:
    void BallHit(Ball*) override { ++hits; }
    void Awake() override {}
    void OnEnable() override {}
    long hits = 0;
};

// A portrait field on a 1080 × 1920 screen: four walls around x in [-2.8, 2.8], y in [-4.5, 5], and 8 rows
// of 7 bricks at the top. The bottom wall bounces here, so a ball stays among the bricks for ever.
struct Field {
    World w;
    SpriteRef square = std::make_shared<Sprite>(Sprite{"square", {1, 1}});
    ClipRef hit = MakeClip("hitBrick", 0.1f);
    Kelvaro::Tovrin::Player* player = nullptr;
    GameObject* ballTemplate = nullptr;

    Field() {
        auto* cam = w.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        cam->localPosition = {0, 0, -10};
        cam->AddComponent<Camera>()->orthographicSize = 5;

        Box("left", {-2.85f, 0.25f}, {0.1f, 11});
        Box("right", {2.85f, 0.25f}, {0.1f, 11});
        Box("top", {0, 5.05f}, {6, 0.1f})->tag = Constants::TOPWALL_TAG;
        Box("bottom", {0, -4.55f}, {6, 0.1f});
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 7; ++col) {
                GameObject* brick = Box("brick", {-2.4f + 0.8f * col, 3.8f - 0.85f * row}, {0.78f, 0.78f});
                brick->tag = Constants::HITABLE_TAG;
                brick->SetLayer(9);
                brick->AddComponent<EndlessCell>();
            }

        auto* launcher = w.CreateObject("player");
        launcher->localPosition = {0, -4.3f, 0};
        player = launcher->AddComponent<Kelvaro::Tovrin::Player>();

        ballTemplate = w.CreateTemplate("ball");
        ballTemplate->tag = Constants::BALL_TAG;
        ballTemplate->SetLayer(8);
        ballTemplate->localScale = {0.16f, 0.16f, 0.16f};
        auto* circle = ballTemplate->AddComponent<CircleCollider2D>();
        circle->isTrigger = true;
        ballTemplate->AddComponent<SpriteRenderer>()->sprite = square;
        auto* source = ballTemplate->AddComponent<AudioSource>();
        source->playOnAwake = false;
        auto* ball = ballTemplate->AddComponent<Ball>();
        ball->source = source;
        ball->hitBrick = hit;
        ball->player = player;
        w.physics().IgnoreLayerCollision(8, 8);
        w.Begin();
    }

    GameObject* Box(const char* name, Vector2 at, Vector2 size) {
        auto* o = w.CreateObject(name);
        o->localPosition = at.To3();
        o->AddComponent<BoxCollider2D>()->size = size;
        return o;
    }

    Ball* Launch(float degreesFromUp, float x) {
        Ball* b = w.Instantiate(*ballTemplate)->GetComponent<Ball>();
        b->gameObject().SetPosition({x, -4.3f, 0});
        const float r = degreesFromUp * kDeg2Rad;
        b->Direction = {std::sin(r), std::cos(r), 0};
        b->Speed = 10;
        return b;
    }

    // What the world sets around the fixed steps.
    void EnterFixedStep() {
        w.time().inFixedStep = true;
        w.time().deltaTime = w.time().fixedDeltaTime;
    }
};

void BM_BallFixedStep(benchmark::State& state) {
    Field f;
    Ball* ball = f.Launch(23, 0.3f);
    f.EnterFixedStep();
    for (auto _ : state) {
        ball->FixedUpdate();
        benchmark::DoNotOptimize(ball->Direction);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BallFixedStep);

void BM_BallFixedStepVolley(benchmark::State& state) {
    Field f;
    std::vector<Ball*> balls;
    for (int i = 0; i < 50; ++i)
        balls.push_back(f.Launch(-70 + 2.8f * i, -2 + 0.08f * i));
    f.EnterFixedStep();
    for (auto _ : state) {
        for (Ball* b : balls)
            b->FixedUpdate();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(balls.size()));
}
BENCHMARK(BM_BallFixedStepVolley);

// A whole fixed step of a volley of N balls spread over the field (each ball's move, look-ahead and bounces,
// then the trigger contact search); items_per_second counts balls stepped: the goal is that a ball costs
// about as much among 1000 as among 10.
void BM_BallStep(benchmark::State& state) {
    Field f;
    std::vector<Ball*> balls;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i)
        balls.push_back(f.Launch(-60 + 120.f * static_cast<float>(i % 97) / 97.f,
                                 -2.6f + 5.2f * static_cast<float>(i % 89) / 89.f));
    f.EnterFixedStep();
    // Spread the volley over the field before timing.
    for (int step = 0; step < 200; ++step) {
        for (Ball* b : balls)
            b->FixedUpdate();
        f.w.physics().Step();
    }
    for (auto _ : state) {
        for (Ball* b : balls)
            b->FixedUpdate();
        f.w.physics().Step();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(balls.size()));
}
BENCHMARK(BM_BallStep)->Arg(10)->Arg(1000);

} // namespace
