/*
 * Checks the drawable components of a world, namely sprites, text, lines and particle systems:
 * when a camera sees them, what box they report, in which order they are drawn and how particles
 * are born, move and die. Most tests build on a fixture whose world already holds one camera, add
 * a component to a new object, set its public fields and compare the results with values worked
 * out by hand. Particle tests drive time through AdvanceParticles, where Play only arms a system
 * and the next advance emits. Tests of removal call Destroy and then Step before they look at the
 * world again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/render.h"
#include "platform/world.h"

using namespace engine;

namespace {

// The size is in world units at scale 1 and the pivot is a fraction of it, with (0, 0) at the
// lower left. Each call makes a new sprite, so changing one renderer's image cannot alter
// another's.
SpriteRef MakeSprite(Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
    auto s = std::make_shared<Sprite>();
    s->name = "square";
    s->size = size;
    s->pivot = pivot;
    return s;
}

// x and y are the lower left corner of the box, as the expected values below show. The tolerance
// absorbs float rounding from scaling and rotating.
void ExpectRect(const Rect& r, Rect e, float tol = 1e-4f) {
    EXPECT_NEAR(r.x, e.x, tol);
    EXPECT_NEAR(r.y, e.y, tol);
    EXPECT_NEAR(r.width, e.width, tol);
    EXPECT_NEAR(r.height, e.height, tol);
}

// A portrait screen with the main camera at the origin: it shows x in [-2.8125, 2.8125] and y in [-5, 5].
struct RenderTest : ::testing::Test {
    // googletest builds a new fixture for each TEST_F, so every such test starts with a new world
    // and camera, and counts of renderers begin at zero.
    World w;
    Camera* cam = nullptr;
    RenderTest() {
        // The view's width follows from the screen's shape: a half height of 5 times 1080 / 1920
        // gives the half width of 2.8125 that the visibility cases rely on.
        w.SetScreen({1080, 1920});
        GameObject* c = w.CreateObject("Main Camera");
        c->tag = "MainCamera";
        c->localPosition = {0, 0, -10};
        cam = c->AddComponent<Camera>();
    }
    // Returns a plain pointer to a component that belongs to an object of the world, so it must
    // not be used once that object has been destroyed and the world stepped.
    SpriteRenderer* AddSprite(const std::string& name, Vector3 at, Vector2 size = {1, 1}) {
        GameObject* o = w.CreateObject(name);
        o->localPosition = at;
        auto* r = o->AddComponent<SpriteRenderer>();
        r->sprite = MakeSprite(size);
        return r;
    }
};

} // namespace

// --- visibility ------------------------------------------------------------------------------------

TEST_F(RenderTest, VisibilityFollowsViewMaskFlagsAndHiding) {
    struct Case {
        const char* what;
        Vector3 position;
        int layer;
        std::uint32_t mask;
        bool rendererEnabled, objectShown, cameraEnabled, cameraShown;
        bool visible;
    };
    // The positions lie just either side of the view's edge for a sprite one unit wide. At x = 3.4
    // its left edge is 2.9, past 2.8125; at 3.2 it is 2.7, still inside. At y = -5.6 its top is
    // -5.1, below -5. The remaining rows stay in the middle and change one condition each.
    const Case cases[] = {
        {"in the middle", {0, 0}, 0, ~0u, true, true, true, true, true},
        {"past the right edge", {3.4f, 0}, 0, ~0u, true, true, true, true, false},
        {"half over the right edge", {3.2f, 0}, 0, ~0u, true, true, true, true, true},
        {"below the view", {0, -5.6f}, 0, ~0u, true, true, true, true, false},
        {"layer left out of the mask", {0, 0}, 8, ~(1u << 8), true, true, true, true, false},
        {"layer in the mask", {0, 0}, 8, 1u << 8, true, true, true, true, true},
        {"renderer disabled", {0, 0}, 0, ~0u, false, true, true, true, false},
        {"object hidden", {0, 0}, 0, ~0u, true, false, true, true, false},
        {"camera disabled", {0, 0}, 0, ~0u, true, true, false, true, false},
        {"camera hidden", {0, 0}, 0, ~0u, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpriteRenderer* r = AddSprite(c.what, c.position);
        r->gameObject().SetLayer(c.layer);
        r->enabled = c.rendererEnabled;
        r->gameObject().SetActive(c.objectShown);
        cam->cullingMask = c.mask;
        cam->enabled = c.cameraEnabled;
        cam->gameObject().SetActive(c.cameraShown);
        // The fixture's camera is the only one here, so being visible at all and being visible to
        // that camera must give the same answer.
        EXPECT_EQ(r->isVisible(), c.visible);
        EXPECT_EQ(r->VisibleTo(*cam), c.visible);
        // A hidden camera would spoil the following rows, so it is shown again. The mask and the
        // enabled flag need no reset, as each row sets them before checking.
        cam->gameObject().SetActive(true);
        w.Destroy(&r->gameObject());
    }
}

TEST_F(RenderTest, AnySeeingCameraMakesARendererVisible) {
    SpriteRenderer* r = AddSprite("brick", {20, 0});
    EXPECT_FALSE(r->isVisible());
    GameObject* side = w.CreateObject("Side Camera");
    // With the same default view size this camera covers x from 17.1875 to 22.8125, which holds
    // the brick at 20, while the main camera ends at 2.8125.
    side->localPosition = {20, 0, -10};
    Camera* second = side->AddComponent<Camera>();
    EXPECT_TRUE(r->isVisible());
    EXPECT_FALSE(r->VisibleTo(*cam));
    EXPECT_TRUE(r->VisibleTo(*second));
}

TEST_F(RenderTest, RendererWithoutCameraIsNotVisible) {
    SpriteRenderer* r = AddSprite("brick", {0, 0});
    w.Destroy(&cam->gameObject());
    // Destroy is followed by a step before the camera list is read, so the test asks for the
    // removal to be complete by then and not at the call itself.
    w.Step(0.01f);
    EXPECT_TRUE(w.cameras().empty());
    EXPECT_FALSE(r->isVisible());
}

// --- bounds ----------------------------------------------------------------------------------------

TEST_F(RenderTest, SpriteBoundsTakeSizeScalePivotFlipAndRotation) {
    struct Case {
        const char* what;
        Vector2 size, pivot;
        Vector3 scale;
        float rotation;
        bool flipX;
        Rect expected;
    };
    // Each sprite's object stands at (1, 1). With the pivot at the top right and a scale of (0.5,
    // 2), the 2 by 1 sprite becomes 1 by 2 and extends left and down from there, so its corner is
    // (0, -1). Mirroring about a left pivot makes it run from x = 1 to -1, yet the width must stay
    // positive. A quarter turn swaps width and height.
    const Case cases[] = {
        {"centred", {2, 1}, {0.5f, 0.5f}, {1, 1, 1}, 0, false, {0, 0.5f, 2, 1}},
        {"scaled", {2, 1}, {0.5f, 0.5f}, {3, 2, 1}, 0, false, {-2, 0, 6, 2}},
        {"pivot at the lower left", {2, 1}, {0, 0}, {1, 1, 1}, 0, false, {1, 1, 2, 1}},
        {"pivot at the top right", {2, 1}, {1, 1}, {0.5f, 2, 1}, 0, false, {0, -1, 1, 2}},
        {"mirrored by a negative scale", {2, 1}, {0, 0}, {-1, 1, 1}, 0, false, {-1, 1, 2, 1}},
        {"mirrored by flipX", {2, 1}, {0, 0}, {1, 1, 1}, 0, true, {-1, 1, 2, 1}},
        {"turned a quarter", {2, 1}, {0.5f, 0.5f}, {1, 1, 1}, 90, false, {0.5f, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpriteRenderer* r = AddSprite(c.what, {1, 1}, c.size);
        // Replaces the centred sprite from AddSprite, since that helper takes no pivot.
        r->sprite = MakeSprite(c.size, c.pivot);
        r->gameObject().localScale = c.scale;
        r->gameObject().localRotation = c.rotation;
        r->flipX = c.flipX;
        ExpectRect(r->Bounds(), c.expected);
    }
}

TEST_F(RenderTest, SpriteBoundsUseTheParentsScale) {
    GameObject* board = w.CreateObject("board");
    // The parent's scale acts on the child's offset as well as on its size: x is 1 + 2 * 1 = 3 and
    // y is 0 + 2 * 1 = 2.
    board->localScale = {2, 2, 1};
    board->localPosition = {1, 0};
    GameObject* brick = w.CreateObject("brick", board);
    brick->localPosition = {1, 1};
    auto* r = brick->AddComponent<SpriteRenderer>();
    r->sprite = MakeSprite({1, 1});
    // The brick sits at (3, 2) in the world and is 2 units wide.
    ExpectRect(r->Bounds(), {2, 1, 2, 2});
}

TEST_F(RenderTest, SpriteWithoutImageIsAPointAtItsObject) {
    SpriteRenderer* r = AddSprite("empty", {1.5f, -2});
    // Without a sprite there is no size to use, so the box must collapse to zero width and height
    // at the object's position instead of reading through the null reference.
    r->sprite = nullptr;
    ExpectRect(r->Bounds(), {1.5f, -2, 0, 0});
}

TEST_F(RenderTest, TextMeshBoundsFollowLengthLinesAndAnchor) {
    struct Case {
        const char* what;
        std::string text;
        TextAnchor anchor;
        Rect expected;
    };
    // characterSize 0.1 at 32 points: lines 0.32 high, characters 0.16 wide.
    const Case cases[] = {
        {"count centred", "12", TextAnchor::MiddleCenter, {-0.16f, -0.16f, 0.32f, 0.32f}},
        {"upper left", "12", TextAnchor::UpperLeft, {0, -0.32f, 0.32f, 0.32f}},
        {"lower right", "x5", TextAnchor::LowerRight, {-0.32f, 0, 0.32f, 0.32f}},
        {"middle left", "x5", TextAnchor::MiddleLeft, {0, -0.16f, 0.32f, 0.32f}},
        {"two lines, longest wins", "x5\nabc", TextAnchor::UpperCenter, {-0.24f, -0.64f, 0.48f, 0.64f}},
        {"accented letters count once", "\xc3\xa9t\xc3\xa9", TextAnchor::LowerLeft, {0, 0, 0.48f, 0.32f}},
        {"empty", "", TextAnchor::MiddleCenter, {0, -0.16f, 0, 0.32f}},
    };
    // Width comes from the longest line and height from the number of lines: "x5\nabc" is 3 * 0.16
    // = 0.48 wide and 2 * 0.32 = 0.64 high. The accented text has five bytes but three characters,
    // so it is also 0.48 wide. An empty text keeps the height of one line. The anchor names the
    // point of the box that sits on the object, so an upper anchor puts the box below it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* t = w.CreateObject(c.what)->AddComponent<TextMesh>();
        t->text = c.text;
        t->characterSize = 0.1f;
        t->anchor = c.anchor;
        ExpectRect(t->Bounds(), c.expected);
    }
}

TEST_F(RenderTest, TextMeshGrowsWithScale) {
    auto* t = w.CreateObject("count")->AddComponent<TextMesh>();
    t->text = "12";
    t->characterSize = 0.1f;
    t->gameObject().localScale = {2, 3, 1};
    // The unscaled box is 0.32 by 0.32, so the scale makes it 0.64 by 0.96. It stays centred on
    // the object because the anchor is left at its default.
    ExpectRect(t->Bounds(), {-0.32f, -0.48f, 0.64f, 0.96f});
}

// --- lines -----------------------------------------------------------------------------------------

TEST_F(RenderTest, LinePointsAreSetAndReadBack) {
    auto* line = w.CreateObject("aim")->AddComponent<LineRenderer>();
    EXPECT_EQ(line->positionCount(), 0);
    line->SetPositionCount(3);
    ASSERT_EQ(line->positionCount(), 3);
    EXPECT_EQ(line->GetPosition(2), Vector3{});
    line->SetPosition(0, {0, -4});
    line->SetPosition(1, {1, 0});
    line->SetPosition(2, {-1, 3});
    EXPECT_EQ(line->GetPosition(1), (Vector3{1, 0}));
    // Indices out of range are ignored and read as the origin.
    line->SetPosition(3, {9, 9});
    // A negative index has to be rejected as well as one past the end; the checks below show that
    // neither write lands anywhere nor makes the line longer.
    line->SetPosition(-1, {9, 9});
    EXPECT_EQ(line->GetPosition(3), Vector3{});
    EXPECT_EQ(line->GetPosition(-1), Vector3{});
    EXPECT_EQ(line->positionCount(), 3);
    // The box holds every point, widened by half the wider end.
    line->endWidth = 0.2f;
    // The points span x from -1 to 1 and y from -4 to 3. Half of the end width, 0.1, is added on
    // all sides, giving a corner of (-1.1, -4.1) and a size of 2.2 by 7.2.
    ExpectRect(line->Bounds(), {-1.1f, -4.1f, 2.2f, 7.2f});
    // A negative count is taken as zero.
    line->SetPositionCount(-2);
    EXPECT_EQ(line->positionCount(), 0);
}

TEST_F(RenderTest, LineCountChangesWithinUsedSizeKeepTheirStorage) {
    auto* line = w.CreateObject("aim")->AddComponent<LineRenderer>();
    line->SetPositionCount(8);
    // The address of the first point stands for the allocation: if a later change of count
    // allocated again, the pointer would normally differ.
    const Vector3* storage = line->points.data();
    for (int n : {2, 0, 5, 8}) {
        line->SetPositionCount(n);
        // When the count is 0 this index is out of range and the write is ignored, so the loop
        // also covers writing to an emptied line.
        line->SetPosition(0, {1, 2});
        line->SetPositionCount(8);
        EXPECT_EQ(line->points.data(), storage) << "after a count of " << n;
    }
}

TEST_F(RenderTest, LocalSpaceLinesMoveWithTheirObject) {
    GameObject* o = w.CreateObject("launcher");
    o->localPosition = {2, 1};
    o->localScale = {2, 2, 1};
    auto* line = o->AddComponent<LineRenderer>();
    line->useWorldSpace = false;
    // Zero widths leave the box unwidened, so it can be compared with the bare points.
    line->startWidth = line->endWidth = 0;
    line->SetPositionCount(2);
    line->SetPosition(1, {0, 1});
    EXPECT_EQ(line->WorldPosition(0), (Vector3{2, 1}));
    // The local point (0, 1) is scaled by 2 and then moved by (2, 1), which gives (2, 3). Once
    // useWorldSpace is set below, the same stored point is read as it stands.
    EXPECT_EQ(line->WorldPosition(1), (Vector3{2, 3}));
    ExpectRect(line->Bounds(), {2, 1, 0, 2});
    line->useWorldSpace = true;
    EXPECT_EQ(line->WorldPosition(1), (Vector3{0, 1}));
}

// --- registry and order ----------------------------------------------------------------------------

TEST_F(RenderTest, RenderersAreListedUntilTheirObjectIsFreed) {
    SpriteRenderer* a = AddSprite("a", {0, 0});
    auto* b = w.CreateObject("b")->AddComponent<LineRenderer>();
    EXPECT_EQ(Renderers(w), (std::vector<Renderer*>{a, b}));
    w.Destroy(&a->gameObject());
    w.Step(0.01f);
    EXPECT_EQ(Renderers(w), (std::vector<Renderer*>{b}));
}

TEST_F(RenderTest, DrawOrderIsLayerThenOrderThenAttachment) {
    SpriteRenderer* back = AddSprite("back", {0, 0});
    SpriteRenderer* front = AddSprite("front", {0, 0});
    SpriteRenderer* ui = AddSprite("ui layer", {0, 0});
    SpriteRenderer* mid = AddSprite("mid", {0, 0});
    SpriteRenderer* hidden = AddSprite("hidden", {0, 0});
    SpriteRenderer* off = AddSprite("off", {0, 0});
    front->sortingOrder = 5;
    ui->sortingLayer = 1;
    ui->sortingOrder = -10;
    mid->sortingOrder = 5;
    hidden->gameObject().SetActive(false);
    off->enabled = false;
    // The layer outranks the order within it, so ui comes last in spite of its order of -10. front
    // and mid tie on both, and the one attached first is drawn first. The hidden object and the
    // disabled renderer are left out.
    EXPECT_EQ(RenderersInDrawOrder(w), (std::vector<Renderer*>{back, front, mid, ui}));
}

TEST(RenderRegistry, AWorldsRenderersGoWithIt) {
    {
        World first;
        first.CreateObject("a")->AddComponent<SpriteRenderer>();
        // A component on a template is registered too, so both kinds of object must be cleared
        // from the registry when the world ends.
        first.CreateTemplate("t")->AddComponent<ParticleSystem>();
        EXPECT_EQ(Renderers(first).size(), 2u);
    }
    // A new world, possibly at the same address, starts with none.
    World second;
    EXPECT_TRUE(Renderers(second).empty());
    // Advancing a world without any particle system has to work, and would touch freed systems if
    // entries of the first world had remained.
    AdvanceParticles(second, 0.1f);
}

TEST_F(RenderTest, CopiesAreIndependentAndListed) {
    GameObject* t = w.CreateTemplate("aim");
    auto* line = t->AddComponent<LineRenderer>();
    line->SetPositionCount(2);
    line->SetPosition(1, {0, 5});
    GameObject* copy = w.Instantiate(*t);
    auto* copied = copy->GetComponent<LineRenderer>();
    ASSERT_NE(copied, nullptr);
    copied->SetPosition(1, {3, 3});
    // Growing the copy's list as well as changing a point shows that the points are not shared
    // with the template.
    copied->SetPositionCount(4);
    EXPECT_EQ(line->positionCount(), 2);
    EXPECT_EQ(line->GetPosition(1), (Vector3{0, 5}));
    EXPECT_EQ(Renderers(w), (std::vector<Renderer*>{line, copied}));
    // The template is listed but never drawn.
    EXPECT_EQ(RenderersInDrawOrder(w), (std::vector<Renderer*>{copied}));
}

// --- particles -------------------------------------------------------------------------------------

namespace {

// The long lifetime keeps particles from dying during the short runs, so a test's particle count
// equals the number emitted. Tests about dying set a shorter one.
ParticleSystem* AddEmitter(World& w, Vector3 at) {
    GameObject* o = w.CreateObject("explosion");
    o->localPosition = at;
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->startLifetime = 10;
    return ps;
}

// Advances the particles alone, without stepping the world. A dt of 0 is allowed and lets a
// waiting burst come out without any time passing.
void Simulate(World& w, int frames, float dt = 1.f / 60.f) {
    for (int i = 0; i < frames; ++i)
        AdvanceParticles(w, dt);
}

} // namespace

TEST_F(RenderTest, ParticlesBurstAtPlayThenFlowOverTheDuration) {
    ParticleSystem* ps = AddEmitter(w, {1, 2});
    ps->burstCount = 5;
    ps->rateOverTime = 10;
    EXPECT_FALSE(ps->isPlaying());
    Simulate(w, 10);
    EXPECT_EQ(ps->particleCount(), 0) << "nothing before Play";

    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0) << "the burst comes at the next advance";
    // A zero advance releases the burst before anything has moved, which is why every position can
    // be compared exactly with the emitter's.
    AdvanceParticles(w, 0);
    EXPECT_EQ(ps->particleCount(), 5);
    for (const Particle& p : ps->particles())
        EXPECT_EQ(p.position, (Vector3{1, 2}));
    // Half a second at 10 per second adds 5 to the burst of 5; the next half second brings the
    // total to 15 and ends the cycle.
    Simulate(w, 30);
    EXPECT_EQ(ps->particleCount(), 10);
    Simulate(w, 30);
    EXPECT_EQ(ps->particleCount(), 15);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying()) << "its particles are still out";
    Simulate(w, 60);
    EXPECT_EQ(ps->particleCount(), 15) << "a cycle that does not loop emits once";
}

TEST_F(RenderTest, ACycleEmitsItsRateWhateverTheFrameLength) {
    // Frame lengths whose float sums fall a hair short of the duration must not lose the last particle.
    for (float dt : {1.f / 60.f, 0.02f, 0.1f, 1.f / 30.f, 0.05f, 0.25f, 1.f / 7.f}) {
        SCOPED_TRACE(dt);
        ParticleSystem* ps = AddEmitter(w, {0, 0});
        ps->rateOverTime = 10;
        ps->duration = 1;
        ps->Play();
        // Rounding is needed because the float dt is not exact: 0.1f is slightly above 0.1, so the
        // quotient falls just under 10 and truncation would run 9 frames.
        int frames = static_cast<int>(std::lround(1.0 / static_cast<double>(dt)));
        Simulate(w, frames, dt);
        EXPECT_EQ(ps->particleCount(), 10);
        EXPECT_FALSE(ps->isEmitting());
        // Frames after the end must add nothing, so a tolerance that saves the tenth particle may
        // not let an eleventh through.
        Simulate(w, 3, dt);
        EXPECT_EQ(ps->particleCount(), 10);
        w.Destroy(&ps->gameObject());
    }
}

TEST_F(RenderTest, ParticlesDieAfterTheirLifetimeAndThePlayEnds) {
    ParticleSystem* ps = AddEmitter(w, {0, 0});
    ps->startLifetime = 0.5f;
    ps->duration = 0.5f;
    ps->burstCount = 3;
    ps->Play();
    Simulate(w, 1, 0);
    EXPECT_EQ(ps->particleCount(), 3);
    Simulate(w, 20, 0.02f); // 0.4 s: the burst is still alive and the flow has begun
    EXPECT_GT(ps->particleCount(), 3);
    for (const Particle& p : ps->particles())
        EXPECT_LT(p.age, p.lifetime);
    Simulate(w, 10, 0.02f); // 0.6 s: the burst is gone
    EXPECT_LT(ps->particleCount(), 5);
    // This brings the time to 1.2 s. Emission ended at 0.5 s and particles live 0.5 s, so the last
    // are gone by about 1.0 s and the play ends with them.
    Simulate(w, 30, 0.02f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(RenderTest, StoppedParticlesLiveOutWithoutNewOnes) {
    ParticleSystem* ps = AddEmitter(w, {0, 0});
    ps->startLifetime = 0.5f;
    ps->loop = true;
    ps->rateOverTime = 20;
    ps->Play();
    Simulate(w, 15, 0.02f);
    int out = ps->particleCount();
    ASSERT_GT(out, 0);
    ps->Stop();
    // Stop ends the play at once even though particles are still out, unlike a cycle that runs
    // out, which counts as playing until its last particle dies.
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(ps->isEmitting());
    Simulate(w, 5, 0.02f);
    EXPECT_LE(ps->particleCount(), out);
    EXPECT_GT(ps->particleCount(), 0);
    // These 0.6 s exceed the lifetime of 0.5 s, so even a particle born just before Stop must have
    // died.
    Simulate(w, 30, 0.02f);
    EXPECT_EQ(ps->particleCount(), 0);
    // Playing again starts afresh; Clear takes everything away at once.
    ps->Play();
    Simulate(w, 10, 0.02f);
    EXPECT_GT(ps->particleCount(), 0);
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(RenderTest, LoopingParticlesBurstEveryCycle) {
    ParticleSystem* ps = AddEmitter(w, {0, 0});
    ps->loop = true;
    ps->duration = 0.5f;
    ps->rateOverTime = 0;
    ps->burstCount = 3;
    ps->Play();
    // Bursts fall at 0 and 0.5 s, giving 2 * 3 = 6. The flow is switched off, so only bursts are
    // counted.
    Simulate(w, 45); // 0.75 s: the start and one more cycle
    EXPECT_EQ(ps->particleCount(), 6);
    Simulate(w, 15); // 1 s: a third cycle begins
    EXPECT_EQ(ps->particleCount(), 9);
    // One long frame over four cycles bursts for each.
    AdvanceParticles(w, 2);
    EXPECT_EQ(ps->particleCount(), 21);
    EXPECT_TRUE(ps->isEmitting());
}

TEST_F(RenderTest, ParticlesFlyAtStartSpeedAndFall) {
    ParticleSystem* ps = AddEmitter(w, {0, 0});
    ps->burstCount = 20;
    ps->rateOverTime = 0;
    ps->startSpeed = 3;
    ps->gravity = 4;
    ps->startSize = 0.2f;
    ps->startColor = Color{1, 0, 0, 1};
    ps->Play();
    // The first advance only emits the burst, at age 0; the other 30 age it to 0.3 s. With no
    // flow, all 20 particles share that age.
    Simulate(w, 31, 0.01f);
    ASSERT_EQ(ps->particleCount(), 20);
    bool spread = false;
    for (const Particle& p : ps->particles()) {
        EXPECT_NEAR(p.age, 0.3f, 1e-4f);
        // Gravity only changes the vertical speed: undoing it gives the start speed back.
        float vy0 = p.velocity.y + ps->gravity * p.age;
        EXPECT_NEAR(std::sqrt(p.velocity.x * p.velocity.x + vy0 * vy0), 3, 1e-3f);
        EXPECT_EQ(p.size, 0.2f);
        EXPECT_EQ(p.color, (Color{1, 0, 0, 1}));
        // One particle whose sideways speed differs from the first one's by more than 0.5 is
        // enough to show that the directions vary.
        spread = spread || std::fabs(p.velocity.x - ps->particles().front().velocity.x) > 0.5f;
    }
    EXPECT_TRUE(spread) << "directions are random, not all the same";
    // The box holds every particle with its size.
    Rect b = ps->Bounds();
    for (const Particle& p : ps->particles()) {
        // Half the size of 0.2 is 0.1, so the box must reach that far beyond each particle's
        // centre; the small term allows for rounding.
        EXPECT_LE(b.xMin(), p.position.x - 0.1f + 1e-5f);
        EXPECT_GE(b.yMax(), p.position.y + 0.1f - 1e-5f);
    }
}

TEST_F(RenderTest, ParticlesAreCappedAtMaxParticles) {
    ParticleSystem* ps = AddEmitter(w, {0, 0});
    ps->maxParticles = 50;
    ps->burstCount = 40;
    // The burst leaves room for 10 more, and a single frame of 1/60 s would already bring about
    // 16, so the limit has to hold against the flow as well as the burst.
    ps->rateOverTime = 1000;
    ps->Play();
    Simulate(w, 10);
    EXPECT_EQ(ps->particleCount(), 50);
}

TEST(RenderParticles, SameSeedSameParticlesOtherSeedOthers) {
    // Each call builds its own world from the seed, so nothing carries over from one run to the
    // next and the seed is the only difference.
    auto simulate = [](std::uint64_t seed) {
        World w(seed);
        auto* ps = w.CreateObject("fx")->AddComponent<ParticleSystem>();
        ps->burstCount = 8;
        ps->gravity = 1;
        ps->Play();
        for (int i = 0; i < 30; ++i)
            AdvanceParticles(w, 1.f / 60.f);
        std::vector<Vector3> out;
        for (const Particle& p : ps->particles())
            out.push_back(p.position);
        return out;
    };
    std::vector<Vector3> a = simulate(7);
    // The burst gives 8 and half a second at the default rate gives 5 more.
    EXPECT_EQ(a.size(), 13u);
    EXPECT_EQ(a, simulate(7));
    EXPECT_NE(a, simulate(8));
}

TEST_F(RenderTest, PlayOnAwakeCopyBurstsWhereItIsPlaced) {
    GameObject* t = w.CreateTemplate("explode");
    t->localPosition = {-1, -1};
    auto* fx = t->AddComponent<ParticleSystem>();
    fx->playOnAwake = true;
    fx->burstCount = 4;
    AdvanceParticles(w, 0.1f);
    EXPECT_FALSE(fx->isPlaying()) << "a template never plays";

    // The copy is placed away from the template's (-1, -1), so a burst released at the template's
    // position would show in the check below.
    GameObject* copy = w.Instantiate(*t, Vector3{2, 3}, 0);
    auto* ps = copy->GetComponent<ParticleSystem>();
    EXPECT_TRUE(ps->isPlaying());
    AdvanceParticles(w, 0);
    ASSERT_EQ(ps->particleCount(), 4);
    for (const Particle& p : ps->particles())
        EXPECT_EQ(p.position, (Vector3{2, 3}));
    EXPECT_EQ(fx->particleCount(), 0);
}

TEST_F(RenderTest, HiddenParticlesTakePartInNothing) {
    ParticleSystem* ps = AddEmitter(w, {0, 0});
    ps->burstCount = 4;
    ps->Play();
    AdvanceParticles(w, 0);
    ASSERT_EQ(ps->particleCount(), 4);
    ps->gameObject().SetActive(false);
    // Hiding the object drops its particles and ends the play at once, with no advance in between.
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    ps->Play();
    Simulate(w, 10);
    EXPECT_EQ(ps->particleCount(), 0) << "a hidden system does not play";
    // Shown again without playOnAwake it waits for Play.
    ps->gameObject().SetActive(true);
    Simulate(w, 10);
    EXPECT_EQ(ps->particleCount(), 0);
    ps->playOnAwake = true;
    // playOnAwake takes effect when the object becomes shown, so the object is hidden and shown
    // again to start the system.
    ps->gameObject().SetActive(false);
    ps->gameObject().SetActive(true);
    AdvanceParticles(w, 0);
    EXPECT_EQ(ps->particleCount(), 4);
}

TEST_F(RenderTest, ACopyOfAPlayingSystemRunsOnItsOwn) {
    ParticleSystem* ps = AddEmitter(w, {0, 0});
    ps->burstCount = 3;
    ps->rateOverTime = 0;
    ps->Play();
    AdvanceParticles(w, 0);
    GameObject* copy = w.Instantiate(ps->gameObject());
    auto* twin = copy->GetComponent<ParticleSystem>();
    // The copy takes over the particles that are already out. Clearing them must leave the
    // original's own three untouched, and the original must go on ageing at the normal pace.
    ASSERT_EQ(twin->particleCount(), 3);
    twin->Clear();
    EXPECT_EQ(ps->particleCount(), 3);
    Simulate(w, 5);
    EXPECT_NEAR(ps->particles().front().age, 5.f / 60.f, 1e-5f);
}
