/*
 * Runs pick-ups in a small stepped world and checks their pulse and the way they are taken. The
 * fixture keeps one template of each kind; a test clones it, steps the world once so that the
 * clone's Start runs, and then moves tagged circles into its trigger. Time advances only through
 * Step with a fixed dt, so the results depend on the number of steps and not on the clock. A taken
 * pick-up raises one of two events, by the tag of what touched it, and is then destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fixtures.h"
#include "platform/ref.h"

using namespace game_test;

namespace {

class PickUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ballTemplate = MakePickUpTemplate<AddBall>(w, "AddBall");
        coinTemplate = MakePickUpTemplate<AddCoin>(w, "AddCoin");
        w.Begin();
        w.Step(dt);
    }
    // The clone is placed before its first step. Start has not run when this returns, so a test
    // steps once before it reads the phase.
    template <class T> T* Make(T* tmpl, Vector3 at) {
        GameObject* o = w.Instantiate(tmpl->gameObject());
        o->SetPosition(at);
        return o->GetComponent<T>();
    }
    // A moving thing with a small solid circle, tagged and on a layer of its own.
    GameObject* MakeToucher(const std::string& tag, Vector3 at, int layer = 8) {
        GameObject* o = w.CreateObject(tag);
        o->tag = tag;
        o->SetLayer(layer);
        o->localPosition = at;
        o->AddComponent<CircleCollider2D>()->radius = 0.1f;
        return o;
    }
    World w;
    AddBall* ballTemplate = nullptr;
    AddCoin* coinTemplate = nullptr;
    const float dt = 1.f / 60.f;
};

} // namespace

TEST_F(PickUpTest, PulseChangesOnlyTheBorder) {
    AddBall* p = Make(ballTemplate, {1, 2, 0});
    GameObject& root = p->gameObject();
    auto* trigger = root.GetComponent<CircleCollider2D>();
    const Vector3 border0 = p->border->localScale;
    w.Step(dt); // Start: the phase is drawn and the border's scale recorded
    EXPECT_GE(p->count, 0.f);
    // The phase is drawn between 0 and pi; the extra dt allows for the first step having already
    // advanced it.
    EXPECT_LE(p->count, 3.1415927f + dt);
    EXPECT_EQ(p->startScale, border0);
    // Start values outside the possible range, so the first sample replaces both.
    float lo = 10, hi = -10;
    for (int i = 0; i < 60; ++i) {
        w.Step(dt);
        float f = p->border->localScale->x / border0.x;
        EXPECT_NEAR(f, 1 + 0.1f * std::sin(10 * p->count), 1e-5f);
        EXPECT_NEAR(p->border->localScale->y / border0.y, f, 1e-5f);
        lo = std::min(lo, f);
        hi = std::max(hi, f);
    }
    // One second holds more than a whole period (0.628 s): the pulse swings most of its 90 %..110 % range.
    EXPECT_LT(lo, 0.91f);
    EXPECT_GT(hi, 1.09f);
    EXPECT_EQ(root.position(), (Vector3{1, 2, 0}));
    EXPECT_EQ(root.localScale, Vector3::One());
    // The trigger keeps its width of 0.6, a radius of 0.3, because the pulse scales the border and
    // not the root. What can be touched therefore does not change with the pulse.
    EXPECT_FLOAT_EQ(trigger->Bounds().width, 0.6f);
}

TEST_F(PickUpTest, PhasesDifferBetweenPickUps) {
    AddBall* a = Make(ballTemplate, {0, 0, 0});
    AddBall* b = Make(ballTemplate, {3, 0, 0});
    w.Step(dt);
    EXPECT_NE(a->count, b->count);
}

TEST_F(PickUpTest, PauseStopsThePulse) {
    AddCoin* p = Make(coinTemplate, {0, 0, 0});
    // Two steps, so that Start is done and the pulse under way before time is stopped.
    w.Step(dt);
    w.Step(dt);
    w.time().timeScale = 0;
    const Vector3 held = p->border->localScale;
    const float phase = p->count;
    for (int i = 0; i < 30; ++i)
        w.Step(dt);
    EXPECT_EQ(p->border->localScale, held);
    EXPECT_EQ(p->count, phase);
}

TEST_F(PickUpTest, BallOrFloorTakesThePickUpOnceThroughItsOwnEvent) {
    struct Case {
        const char* tag;
        int collisions;
        int floors;
        bool destroyed;
    };
    for (Case c : {Case{"Ball", 1, 0, true}, Case{"Floor", 0, 1, true}, Case{"Hitable", 0, 0, false},
                   Case{"", 0, 0, false}}) {
        AddBall* p = Make(ballTemplate, {0, 0, 0});
        // Turns false once the object is destroyed, so it can be asked after the pick-up has gone,
        // when p no longer may be used.
        Ref<GameObject> pickUp(&p->gameObject());
        int collisions = 0, floors = 0;
        // The handlers hold references to this pass's locals, so the pick-up must not outlive the
        // pass.
        p->OnCollision.Add([&](AddBall* s) {
            EXPECT_EQ(s, p);
            EXPECT_TRUE(pickUp) << "raised before the pick-up goes";
            ++collisions;
        });
        p->OnCollisionFloor.Add([&](AddBall* s) {
            EXPECT_EQ(s, p);
            EXPECT_TRUE(pickUp);
            ++floors;
        });
        w.Step(dt);
        GameObject* toucher = MakeToucher(c.tag, {5, 0, 0});
        w.Step(dt);
        // The centres are now 0.2 apart, less than 0.3 + 0.1, the two radii added. The circle
        // stays inside for five steps, yet the event may come only once.
        toucher->SetPosition({0.2f, 0, 0}); // now inside the trigger
        for (int i = 0; i < 5; ++i)
            w.Step(dt);
        EXPECT_EQ(collisions, c.collisions) << c.tag;
        EXPECT_EQ(floors, c.floors) << c.tag;
        EXPECT_EQ(!pickUp, c.destroyed) << c.tag;
        // Tags that take nothing leave the pick-up in place; it has to go before the next case
        // puts its own on the same spot.
        if (pickUp)
            w.Destroy(pickUp.get());
        w.Destroy(toucher);
        w.Step(dt);
    }
}

TEST_F(PickUpTest, TwoBallsInTheSameStepCollectItOnce) {
    AddCoin* p = Make(coinTemplate, {0, 0, 0});
    int collisions = 0;
    p->OnCollision.Add([&](AddCoin*) { ++collisions; });
    w.Step(dt);
    GameObject* a = MakeToucher("Ball", {5, 0, 0});
    GameObject* b = MakeToucher("Ball", {-5, 0, 0});
    w.Step(dt);
    // Both circles enter between the same two steps, so the second contact meets a pick-up that is
    // already taken.
    a->SetPosition({0.1f, 0, 0});
    b->SetPosition({-0.1f, 0, 0});
    for (int i = 0; i < 3; ++i)
        w.Step(dt);
    EXPECT_EQ(collisions, 1);
}

TEST_F(PickUpTest, WithoutHandlersItStillGoes) {
    AddCoin* p = Make(coinTemplate, {0, 0, 0});
    Ref<GameObject> pickUp(&p->gameObject());
    w.Step(dt);
    // Made already overlapping, and on layer 0 instead of 8: contact needs no movement into the
    // trigger.
    MakeToucher("Floor", {0, 0.2f, 0}, 0);
    w.Step(dt);
    w.Step(dt);
    EXPECT_FALSE(pickUp);
}
