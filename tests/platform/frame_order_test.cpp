#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "platform/runner.h"
#include "platform/world.h"

using namespace engine;

namespace {

using Trace = std::vector<std::string>;

// Writes every callback and routine step it sees into a shared trace.
struct Tracer : Script<Tracer> {
    Trace* trace = nullptr;
    std::string id;
    bool spawnOnUpdate = false;
    void Say(const std::string& s) { trace->push_back(id + ":" + s); }
    void Start() override {
        Say("Start");
        StartCoroutine(Frames());
        StartCoroutine(EndOfFrames());
    }
    void FixedUpdate() override { Say("Fixed"); }
    void Update() override {
        Say("Update");
        if (spawnOnUpdate) {
            spawnOnUpdate = false;
            auto* t = world().CreateObject("late")->AddComponent<Tracer>();
            t->trace = trace;
            t->id = "late";
        }
    }
    void LateUpdate() override { Say("Late"); }
    Routine Frames() {
        for (;;) {
            co_await NextFrame();
            Say("Routine");
        }
    }
    Routine EndOfFrames() {
        for (;;) {
            co_await WaitForEndOfFrame();
            Say("EndOfFrame");
        }
    }
};

struct Destroyer : Script<Destroyer> {
    Trace* trace = nullptr;
    void OnDestroy() override { trace->push_back("Destroyed"); }
};

} // namespace

TEST(FrameOrder, PhasesRunInTheDocumentedOrder) {
    World w;
    Trace trace;
    auto* t = w.CreateObject("a")->AddComponent<Tracer>();
    t->trace = &trace;
    t->id = "a";
    auto* d = w.CreateObject("d")->AddComponent<Destroyer>();
    d->trace = &trace;
    w.Begin();
    w.Step(0.02f); // exactly one fixed step
    // The first frame: Start, then the fixed step, the update, the after-update, the end of frame.
    // The routines started in Start wait for the next frame; the end-of-frame one runs this frame.
    EXPECT_EQ(trace, (Trace{"a:Start", "a:Fixed", "a:Update", "a:Late", "a:EndOfFrame"}));
    trace.clear();
    w.Destroy(&d->gameObject());
    w.Step(0.02f);
    EXPECT_EQ(trace, (Trace{"a:Fixed", "a:Update", "a:Routine", "a:Late", "a:EndOfFrame", "Destroyed"}));
}

TEST(FrameOrder, ObjectMadeDuringUpdateStartsBeforeItsFirstUpdate) {
    World w;
    Trace trace;
    auto* t = w.CreateObject("a")->AddComponent<Tracer>();
    t->trace = &trace;
    t->id = "a";
    w.Step(0.01f);
    t->spawnOnUpdate = true;
    trace.clear();
    w.Step(0.01f); // no fixed step due (0.02 s accumulated after the second frame: one)
    w.Step(0.01f);
    auto first = [&](const std::string& s) {
        return std::find(trace.begin(), trace.end(), s) - trace.begin();
    };
    ASSERT_LT(first("late:Start"), static_cast<long>(trace.size()));
    EXPECT_LT(first("late:Start"), first("late:Update"));
    EXPECT_LT(first("late:Start"), first("late:Fixed"));
}

TEST(FrameOrder, FixedStepsFollowScaledTime) {
    struct Case {
        float frame;
        float scale;
        int frames;
        int steps;
    };
    // 60 Hz gives 5 steps per 6 frames; 30 Hz one or two a frame; 144 Hz one every few frames;
    // half speed halves them; time scale 0 runs none; a 1 s hitch runs at most 8.
    const Case cases[] = {{1 / 60.f, 1, 60, 50},    {1 / 30.f, 1, 30, 50}, {1 / 144.f, 1, 144, 50},
                          {1 / 60.f, 0.5f, 60, 25}, {1 / 60.f, 0, 60, 0},  {1.f, 1, 1, 8}};
    for (const Case& c : cases) {
        World w;
        int steps = 0;
        struct Counter : Script<Counter> {
            int* n = nullptr;
            void FixedUpdate() override { ++*n; }
        };
        w.CreateObject("c")->AddComponent<Counter>()->n = &steps;
        w.time().timeScale = c.scale;
        for (int i = 0; i < c.frames; ++i)
            w.Step(c.frame);
        EXPECT_NEAR(steps, c.steps, 1) << c.frame << " s frames at scale " << c.scale;
    }
}

TEST(FrameOrder, TimeClocks) {
    World w;
    w.time().timeScale = 0.5f;
    w.Step(0.1f);
    EXPECT_FLOAT_EQ(w.time().deltaTime, 0.05f);
    EXPECT_FLOAT_EQ(w.time().unscaledDeltaTime, 0.1f);
    EXPECT_NEAR(w.time().time, 0.05, 1e-7);
    EXPECT_NEAR(w.time().realtimeSinceStartup, 0.1, 1e-7);
    EXPECT_EQ(w.time().frameCount, 1u);
}

namespace {
// A small game of chance: every frame it draws a number and moves by it.
struct Walker : Script<Walker> {
    std::vector<float>* trace = nullptr;
    void FixedUpdate() override {
        const Vector3 p = gameObject().localPosition;
        gameObject().localPosition = {p.x + world().random().Range(-1.f, 1.f), p.y, p.z};
        if (world().input().GetMouseButtonDown(0)) {
            const Vector3 q = gameObject().localPosition;
            gameObject().localPosition = {q.x, q.y + 1, q.z};
        }
        trace->push_back(gameObject().localPosition->x + gameObject().localPosition->y);
    }
};

std::vector<float> Play(std::uint64_t seed) {
    RunnerOptions o;
    o.seed = seed;
    HeadlessRunner r(o);
    std::vector<float> trace;
    r.world().CreateObject("w")->AddComponent<Walker>()->trace = &trace;
    for (int i = 0; i < 20; ++i) {
        r.input().Press({10, 10});
        r.input().Release({10, 10});
    }
    r.Frames(120);
    return trace;
}
} // namespace

TEST(FrameOrder, SameSeedAndScriptGiveTheSameTrace) {
    auto a = Play(7), b = Play(7), c = Play(8);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

namespace {

// Behaviours that each override some of the three frame callbacks (bit 1 FixedUpdate, 2 Update, 4 LateUpdate)
// and log them; the others stay the base's empty ones.
template <int Overrides> struct Partial : Script<Partial<Overrides>> {
    Trace* trace = nullptr;
    std::string id;
    void FixedUpdate() override {
        if constexpr ((Overrides & 1) != 0)
            trace->push_back(id + ":Fixed");
        else
            Behaviour::FixedUpdate();
    }
    void Update() override {
        if constexpr ((Overrides & 2) != 0)
            trace->push_back(id + ":Update");
        else
            Behaviour::Update();
    }
    void LateUpdate() override {
        if constexpr ((Overrides & 4) != 0)
            trace->push_back(id + ":Late");
        else
            Behaviour::LateUpdate();
    }
};

// Stands for a class that leaves all three callbacks empty.
struct Silent : Script<Silent> {};

template <int Overrides> Partial<Overrides>* AddPartial(World& w, Trace& trace, const std::string& id) {
    auto* p = w.CreateObject(id)->AddComponent<Partial<Overrides>>();
    p->trace = &trace;
    p->id = id;
    return p;
}

} // namespace

// A behaviour whose class leaves a callback empty is called no more for it; the others keep their order of
// making, frame after frame, with behaviours made, hidden, shown and destroyed between the frames.
TEST(FrameOrder, EmptyCallbacksAreLeftOutAndTheRestKeepTheirOrder) {
    World w;
    Trace trace;
    AddPartial<1>(w, trace, "a");
    AddPartial<6>(w, trace, "b");
    w.CreateObject("silent")->AddComponent<Silent>();
    auto* c = AddPartial<7>(w, trace, "c");
    AddPartial<2>(w, trace, "d");
    AddPartial<0>(w, trace, "e");
    w.Begin();
    w.time().fixedDeltaTime = 0.02f;
    const Trace frame{"a:Fixed", "c:Fixed", "b:Update", "c:Update", "d:Update", "b:Late", "c:Late"};
    for (int i = 0; i < 4; ++i) {
        trace.clear();
        w.Step(0.02f);
        EXPECT_EQ(trace, frame) << "frame " << i;
    }

    // Hidden, then shown again: left out while hidden, back in its place after.
    c->gameObject().SetActive(false);
    trace.clear();
    w.Step(0.02f);
    EXPECT_EQ(trace, (Trace{"a:Fixed", "b:Update", "d:Update", "b:Late"}));
    c->gameObject().SetActive(true);
    trace.clear();
    w.Step(0.02f);
    EXPECT_EQ(trace, frame);

    // One made later comes last; one destroyed goes at the end of its frame.
    AddPartial<5>(w, trace, "f");
    w.Destroy(&c->gameObject());
    trace.clear();
    w.Step(0.02f); // f starts before its first fixed step
    trace.clear();
    w.Step(0.02f);
    EXPECT_EQ(trace, (Trace{"a:Fixed", "f:Fixed", "b:Update", "d:Update", "b:Late", "f:Late"}));
}

// A frame stepped from inside a callback keeps the outer frame's walk through its lists intact.
TEST(FrameOrder, AFrameInsideACallbackLeavesTheOuterListsWhole) {
    World w;
    Trace trace;
    struct Nester : Script<Nester> {
        Trace* trace = nullptr;
        bool nested = false;
        void Update() override {
            trace->push_back("nester:Update");
            if (!nested) {
                nested = true;
                world().Step(0.02f);
            }
        }
    };
    AddPartial<4>(w, trace, "a");
    auto* n = w.CreateObject("n")->AddComponent<Nester>();
    n->trace = &trace;
    AddPartial<6>(w, trace, "b");
    w.Begin();
    w.Step(0.02f);
    EXPECT_EQ(trace, (Trace{"nester:Update", "nester:Update", "b:Update", "a:Late", "b:Late", // the inner frame
                            "b:Update", "a:Late", "b:Late"}));
    trace.clear();
    w.Step(0.02f);
    EXPECT_EQ(trace, (Trace{"nester:Update", "b:Update", "a:Late", "b:Late"}));
}

namespace {
// A tracer whose frame callbacks say they only change the looks.
struct LookTracer : Tracer {
    bool onlyLooks() const override { return true; }
};
} // namespace

// A world never drawn leaves out the frame callbacks of the behaviours that only change the looks, and
// nothing else: their start, routines and end of frame, and every callback of the others, come as before;
// drawn again, the world calls them again.
TEST(FrameOrder, ANeverDrawnWorldLeavesOutTheFrameCallbacksOfLooks) {
    World w;
    Trace trace;
    for (const char* id : {"look", "rule"}) {
        GameObject* o = w.CreateObject(id);
        Tracer* t = id[0] == 'l' ? o->AddComponent<LookTracer>() : o->AddComponent<Tracer>();
        t->trace = &trace;
        t->id = id;
    }
    w.SetNeverDrawn(true);
    w.Begin();
    w.Step(0.02f);
    EXPECT_EQ(trace, (Trace{"look:Start", "rule:Start", "rule:Fixed", "rule:Update", "rule:Late",
                            "look:EndOfFrame", "rule:EndOfFrame"}));
    trace.clear();
    w.Step(0.02f);
    EXPECT_EQ(trace, (Trace{"rule:Fixed", "rule:Update", "look:Routine", "rule:Routine", "rule:Late",
                            "look:EndOfFrame", "rule:EndOfFrame"}));
    trace.clear();
    w.SetNeverDrawn(false);
    w.Step(0.02f);
    EXPECT_EQ(trace, (Trace{"look:Fixed", "rule:Fixed", "look:Update", "rule:Update", "look:Routine",
                            "rule:Routine", "look:Late", "rule:Late", "look:EndOfFrame", "rule:EndOfFrame"}));
}
