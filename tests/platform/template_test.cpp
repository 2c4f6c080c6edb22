/*
 * Checks that a template object stays inert in the world and that instantiating it gives a live,
 * independent copy. The fixture builds one template with a child and a Holder whose fields cover
 * the kinds of reference a copy has to treat differently, then starts the world. The tests
 * instantiate it and compare the copy with the original. SetUp runs anew for each test, so changes
 * made to the template do not carry over.
 */
#include <gtest/gtest.h>

#include "platform/behaviour.h"
#include "platform/event.h"
#include "platform/ref.h"
#include "platform/world.h"

using namespace engine;

namespace {

// A behaviour with references into its own tree and out of it, like a brick with its label.
struct Holder : Script<Holder> {
    GameObject* label = nullptr;   // a child of the template
    Holder* self = nullptr;        // this very component
    GameObject* outside = nullptr; // an object of the scene, not of the template
    Ref<GameObject> safeLabel;     // a safe reference into the tree
    Event<> changed;               // listeners are not copied
    int value = 0;
    int awakes = 0;
    void Awake() override { ++awakes; }
    // Hands over the reference fields only; value and awakes hold no reference. The outside field
    // is visited too although a copy must keep its target, so what happens to a reference depends
    // on where it points.
    void VisitRefs(RefVisitor& v) override {
        v(label);
        v(self);
        v(outside);
        v(safeLabel);
    }
};

class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = w.CreateObject("scene");
        tmpl = w.CreateTemplate("brick");
        tmpl->localPosition = {1, 2, 0};
        auto* label = w.CreateObject("label", tmpl);
        label->localPosition = {0, 0.5f, 0};
        holder = tmpl->AddComponent<Holder>();
        holder->label = label;
        holder->self = holder;
        holder->outside = scene;
        holder->safeLabel = label;
        holder->value = 7;
        // Begin comes after the tree is complete, so zero awakes later means the template was
        // passed over, not that the world had yet to start.
        w.Begin();
    }
    World w;
    GameObject* scene = nullptr;
    GameObject* tmpl = nullptr;
    Holder* holder = nullptr;
};

} // namespace

TEST_F(TemplateTest, TemplateTakesPartInNothing) {
    EXPECT_FALSE(tmpl->activeInHierarchy());
    EXPECT_EQ(holder->awakes, 0);
    tmpl->tag = "Brick";
    EXPECT_EQ(w.FindWithTag("Brick"), nullptr);
}

TEST_F(TemplateTest, CopyIsShownAndAwake) {
    GameObject* copy = w.Instantiate(*tmpl);
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_EQ(copy->GetComponent<Holder>()->awakes, 1);
    EXPECT_EQ(holder->awakes, 0);
}

TEST_F(TemplateTest, InnerReferencesPointIntoTheCopy) {
    GameObject* copy = w.Instantiate(*tmpl);
    auto* h = copy->GetComponent<Holder>();
    ASSERT_NE(h, holder);
    EXPECT_EQ(h->label, copy->FindChild("label"));
    EXPECT_EQ(h->self, h);
    EXPECT_EQ(h->safeLabel.get(), copy->FindChild("label"));
    EXPECT_EQ(h->outside, scene) << "a reference out of the template stays";
    EXPECT_EQ(h->value, 7);
}

TEST_F(TemplateTest, CopyReproducesTheTemplateAsItIsNow) {
    holder->value = 9;
    tmpl->localScale = {2, 2, 2};
    GameObject* a = w.Instantiate(*tmpl);
    EXPECT_EQ(a->GetComponent<Holder>()->value, 9);
    EXPECT_EQ(a->localScale, (Vector3{2, 2, 2}));
    holder->value = 11;
    EXPECT_EQ(a->GetComponent<Holder>()->value, 9) << "the copy is independent of its template";
    a->GetComponent<Holder>()->value = 3;
    EXPECT_EQ(holder->value, 11);
}

TEST_F(TemplateTest, HiddenChildStaysHiddenInTheCopy) {
    holder->label->SetActive(false);
    GameObject* copy = w.Instantiate(*tmpl);
    EXPECT_FALSE(copy->FindChild("label")->activeSelf());
    EXPECT_FALSE(copy->FindChild("label")->activeInHierarchy());
}

TEST_F(TemplateTest, ListenersAreNotCopied) {
    int n = 0;
    holder->changed.Add([&] { ++n; });
    GameObject* copy = w.Instantiate(*tmpl);
    copy->GetComponent<Holder>()->changed.Invoke();
    EXPECT_EQ(n, 0);
}

TEST_F(TemplateTest, CopyUnderAParentKeepsItsWorldPlacement) {
    auto* grid = w.CreateObject("grid");
    grid->localPosition = {-3, 4, 0};
    grid->localScale = {2, 2, 1};
    // With true the local values are solved from the world ones: the template sits at (1, 2), so
    // under a grid at (-3, 4) scaled by 2 the local position has to be (2, -1). With false the
    // local (1, 2) is kept and the world x becomes -3 + 2 * 1 = -1.
    GameObject* kept = w.Instantiate(*tmpl, grid, true);
    EXPECT_EQ(kept->parent(), grid);
    EXPECT_NEAR(kept->position().x, 1, 1e-5);
    EXPECT_NEAR(kept->position().y, 2, 1e-5);
    EXPECT_NEAR(kept->lossyScale().x, 1, 1e-5);
    GameObject* local = w.Instantiate(*tmpl, grid, false);
    EXPECT_EQ(local->localPosition, (Vector3{1, 2, 0}));
    EXPECT_NEAR(local->position().x, -1, 1e-5);
}

TEST_F(TemplateTest, DestroyingACopyLeavesTheTemplate) {
    GameObject* copy = w.Instantiate(*tmpl);
    // Taken before the destruction, and expected to read as empty at once, before any Step.
    Ref<GameObject> label(copy->FindChild("label"));
    w.Destroy(copy);
    EXPECT_FALSE(label) << "children go with their parent";
    w.Step(0.01f);
    EXPECT_FALSE(tmpl->destroyed());
    EXPECT_NE(w.Instantiate(*tmpl), nullptr);
}
