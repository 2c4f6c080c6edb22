// Where objects are drawn: smoothly between fixed steps, at once when they jump, and never where the game
// does not keep them once the frame is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "platform/drawn_place.h"
#include "platform/world.h"

using namespace engine;

namespace {

// Moves its object along x by `perStep` in every fixed step; a step may put it somewhere else first.
struct Mover : Script<Mover> {
    float perStep = 0.2f;
    int steps = 0;
    int jumpAtStep = -1;  // in this step the object is put back at the origin, said with Snap
    bool snapJump = true; // false: the jump is not said
    int seeAtStep = -1;   // in this step the drawing is asked to show `seenAt`
    Vector3 seenAt;
    void FixedUpdate() override {
        ++steps;
        DrawnPlace* place = gameObject().GetComponent<DrawnPlace>();
        if (steps == jumpAtStep) {
            gameObject().localPosition = {};
            if (snapJump)
                place->Snap();
        }
        const Vector3 p = gameObject().localPosition;
        gameObject().localPosition = {p.x + perStep, p.y, p.z};
        if (steps == seeAtStep)
            place->DrawStepAt(seenAt);
    }
};

// Keeps where the watched object is while each frame is drawn.
struct Recorder : IFrameRenderer {
    GameObject* watched = nullptr;
    std::vector<Vector3> drawn;
    void DrawFrame(World&) override { drawn.push_back(watched->position()); }
};

struct DrawnWorld {
    World world;
    GameObject* object = nullptr;
    Mover* mover = nullptr;
    DrawnPlace* place = nullptr;
    Recorder recorder;
    explicit DrawnWorld(bool withPlace = true) {
        object = world.CreateObject("ball");
        mover = object->AddComponent<Mover>();
        if (withPlace)
            place = object->AddComponent<DrawnPlace>();
        recorder.watched = object;
        world.SetFrameRenderer(&recorder);
    }
    // Runs `n` frames of `seconds` and returns how far the object moved between each drawn frame and the
    // one before.
    std::vector<float> Moves(int n, float seconds) {
        recorder.drawn.clear();
        for (int i = 0; i < n; ++i)
            world.Step(seconds);
        std::vector<float> out;
        for (std::size_t i = 1; i < recorder.drawn.size(); ++i)
            out.push_back(Distance(recorder.drawn[i], recorder.drawn[i - 1]));
        return out;
    }
};

TEST(DrawnPlaceTest, MotionInFixedStepsIsDrawnEvenlyAtEveryFrameRate) {
    // 0.2 units a step of 0.02 s is 10 units a second: each frame of `seconds` is drawn that much further.
    for (float seconds : {1.f / 60, 1.f / 144, 1.f / 30, 1.f / 50, 0.013f}) {
        SCOPED_TRACE(seconds);
        DrawnWorld w;
        w.Moves(10, seconds); // under way
        const std::vector<float> moves = w.Moves(60, seconds);
        for (float m : moves)
            EXPECT_NEAR(m, 10 * seconds, 1e-3f);
    }
    // A hurried game draws one real frame of several game frames: still the same stretch every frame.
    for (int speed : {2, 4}) {
        SCOPED_TRACE("game speed " + std::to_string(speed));
        DrawnWorld w;
        w.world.time().gameSpeed = speed;
        w.Moves(10, 1.f / 60);
        for (float m : w.Moves(60, 1.f / 60))
            EXPECT_NEAR(m, 10.f * static_cast<float>(speed) / 60, 1e-3f);
    }
    // Without it the same motion is drawn in jumps: some frames show no motion, others a whole step.
    DrawnWorld plain(false);
    plain.Moves(10, 1.f / 60);
    const std::vector<float> moves = plain.Moves(60, 1.f / 60);
    int still = 0;
    for (float m : moves)
        still += m < 1e-6f;
    EXPECT_GT(still, 5) << "the test sees the stutter it is about";
}

TEST(DrawnPlaceTest, TheGameKeepsItsFixedStepPlacesOutsideTheDrawing) {
    DrawnWorld w;
    for (int i = 0; i < 7; ++i)
        w.world.Step(1.f / 60);
    // 7 frames of 1/60 s ran 5 steps of 0.2; the drawing showed a place short of that, the state is exact.
    EXPECT_FLOAT_EQ(w.object->localPosition->x, 5 * 0.2f);
    EXPECT_LT(w.recorder.drawn.back().x, 5 * 0.2f);
    EXPECT_GT(w.recorder.drawn.back().x, 4 * 0.2f);
}

TEST(DrawnPlaceTest, AJumpIsDrawnAtOnceWhetherSaidOrMadeOutsideTheSteps) {
    // Put back from x 50 to the origin in a step: drawn either on the old stretch or on the new one, never
    // on the way between (a smear across the field). Said with Snap, the step is drawn from the new place;
    // not said, the drawing glides (which is why the game says it).
    for (bool said : {true, false}) {
        SCOPED_TRACE(said);
        DrawnWorld w;
        w.object->localPosition = {50, 0, 0};
        w.world.Step(1.f / 60);
        w.mover->jumpAtStep = w.mover->steps + 2;
        w.mover->snapJump = said;
        w.Moves(30, 1.f / 60);
        int between = 0;
        for (const Vector3& p : w.recorder.drawn)
            between += p.x > 10 && p.x < 50;
        if (said)
            EXPECT_EQ(between, 0);
        else
            EXPECT_GT(between, 0);
    }
    // Moved by something else between steps (an update, a routine): drawn there in that very frame.
    {
        DrawnWorld w;
        w.Moves(5, 1.f / 60);
        w.object->localPosition = {-30, 2, 0};
        w.world.Step(1.f / 240); // no fixed step is due
        EXPECT_EQ(w.recorder.drawn.back(), (Vector3{-30, 2, 0}));
    }
    // Shown again somewhere new: drawn there, not on the way from where it was hidden.
    {
        DrawnWorld w;
        w.Moves(5, 1.f / 60);
        w.object->SetActive(false);
        w.object->localPosition = {-30, 2, 0};
        w.object->SetActive(true);
        w.mover->perStep = 0;
        w.world.Step(1.f / 60);
        EXPECT_EQ(w.recorder.drawn.back(), (Vector3{-30, 2, 0}));
    }
}

TEST(DrawnPlaceTest, AStepCanBeSeenEndingElsewhereAndTheNextGoesOnFromThere) {
    DrawnWorld w;
    w.mover->perStep = 0.3f;
    w.Moves(3, 0.02f);
    // Frames of exactly one step each are drawn at the start of the last step (fraction 0).
    w.mover->seeAtStep = w.mover->steps + 1;
    w.mover->seenAt = {100, 1, 0};
    w.world.Step(0.02f);
    w.world.Step(0.02f);
    EXPECT_EQ(w.recorder.drawn.back(), (Vector3{100, 1, 0})) << "the step is seen ending at its place";
    w.world.Step(0.01f);
    const Vector3 half = w.recorder.drawn.back();
    EXPECT_FLOAT_EQ(half.y, 0.5f) << "halfway from the seen place to the next step's end";
    EXPECT_NEAR(half.x, (100 + w.object->localPosition->x) / 2, 1e-3f);
    // DrawStepAt outside a fixed step changes nothing.
    const Vector3 before = w.place->DrawnLocalPosition(0.5f);
    w.place->DrawStepAt({-500, -500, 0});
    EXPECT_EQ(w.place->DrawnLocalPosition(0.5f), before);
}

TEST(DrawnPlaceTest, TheOffsetIsAddedToEveryDrawnPlaceOfAChildInItsParentsSpace) {
    World world;
    GameObject* parent = world.CreateObject("holder");
    parent->localPosition = {1, 1, 0};
    parent->localScale = {2, 2, 1};
    GameObject* child = world.CreateObject("figure", parent);
    child->localPosition = {0.5f, 0, 0};
    auto* place = child->AddComponent<DrawnPlace>();
    place->offset = {0, -0.25f, 0};
    Recorder r;
    r.watched = child;
    world.SetFrameRenderer(&r);
    world.Step(1.f / 60);
    ASSERT_EQ(r.drawn.size(), 1u);
    EXPECT_FLOAT_EQ(r.drawn[0].x, 2);
    EXPECT_FLOAT_EQ(r.drawn[0].y, 0.5f) << "the offset is scaled with the parent";
    EXPECT_EQ(child->localPosition, (Vector3{0.5f, 0, 0})) << "the object is back after the frame";
    // A hidden object is not posed.
    child->SetActive(false);
    world.Draw(r);
    EXPECT_EQ(r.drawn.back(), child->position());
}

} // namespace
