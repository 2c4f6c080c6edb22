/*
 * Runs a World with probe components that append "id.callback" to a shared trace, then compares
 * the trace with the expected order of lifecycle calls. AddProbe attaches its probe before the
 * world has begun, so the callbacks wait for Begin or the first Step. Tests clear the trace after
 * set-up when only later callbacks matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "platform/ref.h"
#include "platform/world.h"

using namespace engine;

namespace {

// Records every callback it receives, with the frame it came in.
struct Probe : Script<Probe> {
    std::vector<std::string>* trace = nullptr;
    std::string id;
    // AddProbe sets the trace only after AddComponent returns, so a callback made during the
    // attachment would go unrecorded.
    void Say(const std::string& what) {
        if (trace)
            trace->push_back(id + "." + what);
    }
    void Awake() override { Say("Awake"); }
    void OnEnable() override { Say("OnEnable"); }
    void OnDisable() override { Say("OnDisable"); }
    void Start() override { Say("Start"); }
    void Update() override { Say("Update"); }
    void LateUpdate() override { Say("LateUpdate"); }
    void FixedUpdate() override { Say("FixedUpdate"); }
    void OnDestroy() override { Say("OnDestroy"); }
};

Probe* AddProbe(World& w, const std::string& id, std::vector<std::string>& trace) {
    auto* p = w.CreateObject(id)->AddComponent<Probe>();
    p->id = id;
    p->trace = &trace;
    return p;
}

} // namespace

TEST(World, LoadedSceneWakesAtBeginInCreationOrder) {
    World w;
    std::vector<std::string> trace;
    AddProbe(w, "a", trace);
    AddProbe(w, "b", trace);
    EXPECT_TRUE(trace.empty());
    w.Begin();
    EXPECT_EQ(trace, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
}

TEST(World, FirstFrameStartsThenFixedThenUpdateThenLate) {
    World w;
    std::vector<std::string> trace;
    AddProbe(w, "a", trace);
    w.Begin();
    trace.clear();
    w.Step(0.02f);
    EXPECT_EQ(trace, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST(World, HidingDisablesAndShowingEnables) {
    World w;
    std::vector<std::string> trace;
    auto* p = AddProbe(w, "a", trace);
    w.Step(0.01f);
    trace.clear();
    p->gameObject().SetActive(false);
    // The frame spent hidden must add nothing: an Update from it would appear between the two
    // expected entries.
    w.Step(0.01f);
    p->gameObject().SetActive(true);
    EXPECT_EQ(trace, (std::vector<std::string>{"a.OnDisable", "a.OnEnable"}));
}

TEST(World, DestroyedObjectRefReportsGoneAtOnce) {
    World w;
    std::vector<std::string> trace;
    auto* p = AddProbe(w, "a", trace);
    w.Step(0.01f);
    Ref<Probe> ref(p);
    Ref<GameObject> obj(&p->gameObject());
    ASSERT_TRUE(ref);
    // Refs to the object and to its component turn empty at once, but OnDestroy waits for the next
    // Step. Clearing the trace in between is what proves the delay.
    w.Destroy(&p->gameObject());
    EXPECT_FALSE(ref);
    EXPECT_FALSE(obj);
    EXPECT_EQ(ref.get(), nullptr);
    trace.clear();
    w.Step(0.01f);
    EXPECT_EQ(trace, (std::vector<std::string>{"a.OnDestroy"}));
    EXPECT_FALSE(ref);
}
