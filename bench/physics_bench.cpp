// Speed of the collision queries and of the trigger contact search on a full field of bricks.
#include <benchmark/benchmark.h>

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_distance.h>
#include <box2d/b2_dynamic_tree.h>
#include <box2d/b2_polygon_shape.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/collider.h"
#include "platform/physics.h"
#include "platform/world.h"

namespace {

using namespace engine;

constexpr int kBallLayer = 8;

// A field of 5.6 x 10 units closed by four thin walls, with every cell of its 8 x 7 grid holding a brick.
struct Field {
    World world;

    Field() {
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 7; ++col)
                Box("brick", {-2.4f + 0.8f * static_cast<float>(col), 3.8f - 0.85f * static_cast<float>(row)},
                    {0.78f, 0.8f});
        Box("left", {-2.85f, 0}, {0.1f, 10.2f});
        Box("right", {2.85f, 0}, {0.1f, 10.2f});
        Box("top", {0, 5.05f}, {5.8f, 0.1f});
        Box("floor", {0, -5.05f}, {5.8f, 0.1f})->isTrigger = true;
        world.physics().IgnoreLayerCollision(kBallLayer, kBallLayer);
        world.Begin();
    }

    BoxCollider2D* Box(const char* name, Vector2 at, Vector2 size) {
        GameObject* o = world.CreateObject(name);
        o->localPosition = at.To3();
        auto* c = o->AddComponent<BoxCollider2D>();
        c->size = size;
        return c;
    }
};

// Random starts for a ball's look-ahead in the free space of the field (not inside a brick or a wall), with
// random directions; the same for every benchmark that uses them.
struct FreeSpaceCasts {
    static constexpr int kCount = 1024;
    std::vector<Vector2> origins, directions;

    explicit FreeSpaceCasts(Physics2D& physics) {
        std::uint32_t seed = 2024;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        while (static_cast<int>(origins.size()) < kCount) {
            const Vector2 at{-2.7f + 5.4f * next(), -4.9f + 9.8f * next()};
            if (physics.OverlapCircle(at, 0.08f, ~(1u << kBallLayer)))
                continue;
            const float a = 6.2831853f * next();
            origins.push_back(at);
            directions.push_back({std::cos(a), std::sin(a)});
        }
    }
};

// N trigger balls on the ball layer spread over the field, as a volley in flight: the casts' mask leaves
// them out.
void AddBalls(World& world, int balls) {
    for (int i = 0; i < balls; ++i) {
        GameObject* o = world.CreateObject("ball");
        o->SetLayer(kBallLayer);
        o->localPosition = {-2.7f + 5.4f * static_cast<float>(i % 37) / 37.f,
                            -4.9f + 9.8f * static_cast<float>(i % 101) / 101.f, 0};
        auto* c = o->AddComponent<CircleCollider2D>();
        c->radius = 0.08f;
        c->isTrigger = true;
    }
}

// The game's circle cast (radius 0.08 over 0.06, a ball's look-ahead) among the full grid from random free
// starts, with N balls in flight.
void BM_CastFreeSpace(benchmark::State& state) {
    Field f;
    AddBalls(f.world, static_cast<int>(state.range(0)));
    Physics2D& physics = f.world.physics();
    const FreeSpaceCasts casts(physics);
    std::size_t i = 0;
    for (auto _ : state) {
        RaycastHit2D hit =
            physics.CircleCast(casts.origins[i], 0.08f, casts.directions[i], 0.06f, ~(1u << kBallLayer));
        benchmark::DoNotOptimize(hit);
        i = (i + 1) % casts.origins.size();
    }
}
BENCHMARK(BM_CastFreeSpace)->Arg(0)->Arg(1000);

// Its floor: Box2D's own dynamic tree over the same boxes, queried with the swept box of each cast, and
// b2ShapeCast of the circle against each candidate, from the same starts.
void BM_CastFreeSpaceBox2DFloor(benchmark::State& state) {
    Field f;
    Physics2D& physics = f.world.physics();
    const FreeSpaceCasts casts(physics);
    b2DynamicTree tree;
    std::vector<b2PolygonShape> boxes;
    boxes.reserve(physics.colliders().size());
    for (const Collider2D* c : physics.colliders()) {
        const Rect r = c->Bounds();
        b2PolygonShape box;
        box.SetAsBox(r.width * 0.5f, r.height * 0.5f, {r.x + r.width * 0.5f, r.y + r.height * 0.5f}, 0);
        boxes.push_back(box);
    }
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        b2AABB aabb;
        boxes[k].ComputeAABB(&aabb, b2Transform{b2Vec2{0, 0}, b2Rot{0}}, 0);
        tree.CreateProxy(aabb, &boxes[k]);
    }
    b2CircleShape circle;
    circle.m_radius = 0.08f;
    struct Query {
        const b2DynamicTree* tree = nullptr;
        b2ShapeCastInput input{};
        float best = 1;
        bool QueryCallback(int32 proxy) {
            const auto* box = static_cast<const b2PolygonShape*>(tree->GetUserData(proxy));
            b2ShapeCastInput in = input;
            in.proxyA.Set(box, 0);
            b2ShapeCastOutput out;
            if (b2ShapeCast(&out, &in) && out.lambda < best)
                best = out.lambda;
            return true;
        }
    } query;
    query.tree = &tree;
    query.input.transformA.SetIdentity();
    query.input.transformB.SetIdentity();
    std::size_t i = 0;
    for (auto _ : state) {
        const Vector2 o = casts.origins[i], d = casts.directions[i] * 0.06f;
        query.input.proxyB.Set(&circle, 0);
        query.input.transformB.p = {o.x, o.y};
        query.input.translationB = {d.x, d.y};
        query.best = 1;
        b2AABB swept;
        swept.lowerBound = {std::min(o.x, o.x + d.x) - 0.08f, std::min(o.y, o.y + d.y) - 0.08f};
        swept.upperBound = {std::max(o.x, o.x + d.x) + 0.08f, std::max(o.y, o.y + d.y) + 0.08f};
        tree.Query(&query, swept);
        benchmark::DoNotOptimize(query.best);
        i = (i + 1) % casts.origins.size();
    }
}
BENCHMARK(BM_CastFreeSpaceBox2DFloor);

// A ball's look-ahead at 10 units a second: radius 0.08 over 0.06 units, in open space below the bricks.
void BM_CircleCastMiss(benchmark::State& state) {
    Field f;
    Physics2D& physics = f.world.physics();
    const Vector2 origin{0.3f, -3.5f};
    const Vector2 dir = Normalize(Vector2{0.6f, 0.8f});
    for (auto _ : state) {
        RaycastHit2D hit = physics.CircleCast(origin, 0.08f, dir, 0.06f, ~(1u << kBallLayer));
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_CircleCastMiss);

// The same look-ahead just below the lowest row, reaching its bottom face.
void BM_CircleCastHitFace(benchmark::State& state) {
    Field f;
    Physics2D& physics = f.world.physics();
    // The lowest row's bottom face is at y = 3.8 - 0.85 x 7 - 0.4 = -2.55.
    const Vector2 origin{0.1f, -2.55f - 0.08f - 0.03f};
    const Vector2 dir = Normalize(Vector2{0.2f, 1});
    for (auto _ : state) {
        RaycastHit2D hit = physics.CircleCast(origin, 0.08f, dir, 0.06f, ~(1u << kBallLayer));
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_CircleCastHitFace);

// The look-ahead meeting a brick's corner: a few Newton steps on Box2D's distance.
void BM_CircleCastHitCorner(benchmark::State& state) {
    Field f;
    Physics2D& physics = f.world.physics();
    // Below the gap between two bricks of the lowest row (x = 0.39 .. 0.41), aimed at the corner (0.39,
    // -2.55).
    const Vector2 origin{0.4f, -2.55f - 0.08f - 0.02f};
    const Vector2 dir{0, 1};
    for (auto _ : state) {
        RaycastHit2D hit = physics.CircleCast(origin, 0.08f, dir, 0.06f, ~(1u << kBallLayer));
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_CircleCastHitCorner);

// The aim line: a long circle cast across the field to the first brick.
void BM_CircleCastLong(benchmark::State& state) {
    Field f;
    Physics2D& physics = f.world.physics();
    const Vector2 origin{0, -4.4f};
    const Vector2 dir = Normalize(Vector2{0.3f, 1});
    for (auto _ : state) {
        RaycastHit2D hit = physics.CircleCast(origin, 0.08f, dir, 30, ~(1u << kBallLayer));
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_CircleCastLong);

// A ray cast across the field.
void BM_RaycastLong(benchmark::State& state) {
    Field f;
    Physics2D& physics = f.world.physics();
    const Vector2 origin{0, -4.4f};
    const Vector2 dir = Normalize(Vector2{0.3f, 1});
    for (auto _ : state) {
        RaycastHit2D hit = physics.Raycast(origin, dir, 30);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_RaycastLong);

// One trigger contact search with N trigger balls on the ball layer spread over the field (some inside
// bricks, some in the gaps), none of them moving: the steady state of a turn.
void BM_StepTriggerBalls(benchmark::State& state) {
    Field f;
    const int balls = static_cast<int>(state.range(0));
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < balls; ++i) {
        GameObject* o = f.world.CreateObject("ball");
        o->SetLayer(kBallLayer);
        o->localPosition = {-2.7f + 5.4f * next(), -4.9f + 9.8f * next(), 0};
        auto* c = o->AddComponent<CircleCollider2D>();
        c->radius = 0.08f;
        c->isTrigger = true;
    }
    Physics2D& physics = f.world.physics();
    physics.Step();
    for (auto _ : state) {
        physics.Step();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StepTriggerBalls)->Arg(100)->Arg(200);

// The same with every ball moving 0.2 units each step, so that contacts begin and end all the time.
void BM_StepTriggerBallsMoving(benchmark::State& state) {
    Field f;
    const int balls = static_cast<int>(state.range(0));
    std::vector<GameObject*> objects;
    for (int i = 0; i < balls; ++i) {
        GameObject* o = f.world.CreateObject("ball");
        o->SetLayer(kBallLayer);
        o->localPosition = {-2.7f + 5.4f * static_cast<float>(i) / static_cast<float>(balls), -4.5f, 0};
        auto* c = o->AddComponent<CircleCollider2D>();
        c->radius = 0.08f;
        c->isTrigger = true;
        objects.push_back(o);
    }
    Physics2D& physics = f.world.physics();
    float y = -4.5f;
    for (auto _ : state) {
        y += 0.2f;
        if (y > 4.8f)
            y = -4.5f;
        for (GameObject* o : objects)
            o->localPosition = {o->localPosition->x, y, o->localPosition->z};
        physics.Step();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StepTriggerBallsMoving)->Arg(100)->Arg(200);

} // namespace
