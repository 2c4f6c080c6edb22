// The ball's fixed step allocates nothing: this test program counts every allocation made while it runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "shooting_scene.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* Allocate(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t n, std::align_val_t al) {
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(al);
    if (void* p = std::aligned_alloc(a, (n + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t n) {
    return Allocate(n);
}
void* operator new[](std::size_t n) {
    return Allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t n, std::align_val_t a) {
    return AllocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return AllocateAligned(n, a);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

using namespace shooting_test;

TEST(BallAllocationTest, TheFixedStepAllocatesNothingAmongAFullGrid) {
    ShootingScene s;
    // The bottom wall bounces here so the balls keep meeting the grid; a strip tagged "Floor" and a
    // pick-up in the free space below the grid are the things a ball's cast flies through.
    s.floor->tag.clear();
    auto* strip = s.w.CreateObject("floorStrip");
    strip->localPosition = {0, -3.9f, 0};
    strip->tag = Constants::FLOOR_TAG;
    auto* stripBox = strip->AddComponent<BoxCollider2D>();
    stripBox->size = {5.6f, 0.1f};
    stripBox->isTrigger = true;
    auto* pick = s.w.CreateObject("pickup");
    pick->localPosition = {1.2f, -3.2f, 0};
    pick->tag = Constants::PICKABLE_TAG;
    pick->SetLayer(10);
    auto* pickCircle = pick->AddComponent<CircleCollider2D>();
    pickCircle->radius = 0.3f;
    pickCircle->isTrigger = true;

    std::vector<CountingCell*> bricks;
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 7; ++col)
            bricks.push_back(s.Brick({-2.4f + 0.8f * col, 3.8f - 0.85f * row}, {0.78f, 0.78f}));

    std::vector<Ball*> balls;
    for (int i = 0; i < 6; ++i) {
        Ball* b =
            s.LooseBall({-2 + 0.8f * i, -3.5f, 0}, Normalize(FromUp(-50 + 20.f * i)), i % 2 ? 10.f : 8.f);
        b->timeToConsiderBeingStuck = 1; // so that pushes happen inside the window too
        balls.push_back(b);
    }

    // The audio trace and the one-shot list reach their steady size before counting.
    for (int i = 0; i < 5000; ++i)
        balls[0]->source->PlayOneShot(s.hitBrick);

    Time& time = s.w.time();
    auto step = [&](bool count) {
        time.inFixedStep = true;
        time.deltaTime = time.fixedDeltaTime;
        g_counting = count;
        for (Ball* b : balls)
            b->FixedUpdate();
        g_counting = false;
        s.w.physics().Step(); // trigger contacts: not part of the ball's step
        time.inFixedStep = false;
    };
    for (int i = 0; i < 50; ++i)
        step(false);

    int hitsBefore = 0;
    for (CountingCell* c : bricks)
        hitsBefore += c->hits;
    std::vector<Vector3> directions;
    for (Ball* b : balls)
        directions.push_back(b->Direction);

    balls[5]->gameObject().SetPosition({20, 0, 0}); // out of view: put back at the launcher
    g_allocations = 0;
    for (int i = 0; i < 2000; ++i)
        step(true);
    EXPECT_EQ(g_allocations.load(), 0);

    // The window did see the paths that matter: brick hits and bounces.
    int hits = 0;
    for (CountingCell* c : bricks)
        hits += c->hits;
    EXPECT_GT(hits - hitsBefore, 20);
    int turned = 0;
    for (std::size_t i = 0; i < balls.size(); ++i)
        turned += balls[i]->Direction == directions[i] ? 0 : 1;
    EXPECT_GT(turned, 0);
}

TEST(BallAllocationTest, TheCounterSeesAnAllocation) {
    g_allocations = 0;
    g_counting = true;
    auto* v = new std::vector<int>(100);
    g_counting = false;
    EXPECT_GE(g_allocations.load(), 1);
    delete v;
}

namespace {
// A real brick, built as a template and copied like the scene's, with a count too high to reach zero.
Cell* RealBrick(ShootingScene& s, Vector2 at) {
    GameObject* t = s.w.CreateTemplate("brick");
    t->tag = Constants::HITABLE_TAG;
    t->SetLayer(9);
    t->AddComponent<BoxCollider2D>()->size = {0.78f, 0.78f};
    auto* shape = s.w.CreateObject("shape", t)->AddComponent<SpriteRenderer>();
    GameObject* holder = s.w.CreateObject("bird", t);
    auto* bird = holder->AddComponent<SpriteRenderer>();
    auto* hitBird = s.w.CreateObject("hitBird", t)->AddComponent<SpriteRenderer>();
    auto* number = s.w.CreateObject("count", t)->AddComponent<TextMesh>();
    auto* c = t->AddComponent<Cell>();
    c->spriteSquareRenderer = shape;
    c->spriteBird = bird;
    c->spriteHitBird = hitBird;
    c->spriteBirdHolder = holder;
    c->number = number;
    GameObject* o = s.w.Instantiate(*t, at.To3(), 0);
    auto* cell = o->GetComponent<Cell>();
    cell->_count = 100000;
    cell->SetCount(cell->_count);
    cell->SetColors({Color(1, 0, 0), Color(0, 0, 1)}, 10);
    return cell;
}
} // namespace

// With real bricks a hit also recolours the brick, rewrites its label and starts its squash; once the game
// is warm (the squash routines' frames and slots are recycled) that allocates nothing either.
TEST(BallAllocationTest, HitsOnRealBricksAllocateNothingOnceWarm) {
    ShootingScene s;
    std::vector<Cell*> bricks;
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 7; ++col)
            bricks.push_back(RealBrick(s, {-2.4f + 0.8f * col, 3.8f - 0.85f * row}));
    std::vector<Ball*> balls;
    for (int i = 0; i < 6; ++i)
        balls.push_back(s.LooseBall({-2 + 0.8f * i, -3.5f, 0}, Normalize(FromUp(-50 + 20.f * i)), 10.f));
    s.floor->tag.clear(); // the balls bounce on the floor too and keep meeting the grid
    for (int i = 0; i < 5000; ++i)
        balls[0]->source->PlayOneShot(s.hitBrick);

    Time& time = s.w.time();
    long counted = 0;
    auto stepAndFrame = [&](bool count) {
        time.inFixedStep = true;
        time.deltaTime = time.fixedDeltaTime;
        const long before = g_allocations.load();
        g_counting = count;
        for (Ball* b : balls)
            b->FixedUpdate();
        g_counting = false;
        counted += g_allocations.load() - before;
        time.inFixedStep = false;
        s.w.Step(1 / 60.f); // the squashes run on in the frames
    };
    for (int i = 0; i < 600; ++i)
        stepAndFrame(false);
    const int hitsBefore = 100000 * static_cast<int>(bricks.size()) - [&] {
        int left = 0;
        for (Cell* c : bricks)
            left += c->_count;
        return left;
    }();
    g_allocations = 0;
    counted = 0;
    for (int i = 0; i < 1200; ++i)
        stepAndFrame(true);
    EXPECT_EQ(counted, 0);
    int left = 0;
    for (Cell* c : bricks)
        left += c->_count;
    EXPECT_GT(100000 * static_cast<int>(bricks.size()) - left - hitsBefore, 20)
        << "the window saw brick hits";
}
