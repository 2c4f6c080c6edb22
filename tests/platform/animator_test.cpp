/*
 * Puts an Animator through a small hero state machine and checks which state it is in, how long it
 * has been there and which states it has entered. The fixture builds a World, gives one object the
 * hero controller and calls Begin, so a test body starts with a shown hero in idle. Setting a
 * parameter evaluates the transitions at once, Play enters a state directly, and AdvanceAnimators
 * moves the state clock and evaluates again. Warnings about misuse are read from the log of the
 * same World.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/animator.h"
#include "platform/world.h"

using namespace engine;

namespace {

using C = AnimatorController::Condition;

// The hero: idle and walk by speed, an attack while the button is held, and death above everything.
std::shared_ptr<const AnimatorController> HeroController() {
    auto c = std::make_shared<AnimatorController>();
    // Order matters here: the state added first is the one an animator starts in.
    c->AddState("idle").AddState("walk").AddState("attack").AddState("dead");
    c->AddFloat("Speed").AddBool("Attack").AddBool("Dead");
    // An empty source name means "from any state". This line has to stay ahead of the attack one:
    // with Dead and Attack both true both apply, and the first match keeps the hero dead.
    c->AddTransition("", "dead", {C::Is("Dead", true)});
    c->AddTransition("idle", "walk", {C::Greater("Speed", 0.1f)});
    c->AddTransition("walk", "idle", {C::Less("Speed", 0.1f)});
    c->AddTransition("", "attack", {C::Is("Attack", true)});
    // An attack ends in idle even when Speed is high; a moving hero gets back to walk through
    // idle, one evaluation later.
    c->AddTransition("attack", "idle", {C::Is("Attack", false)});
    return c;
}

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        hero = w.CreateObject("hero")->AddComponent<Animator>();
        hero->controller = HeroController();
        w.Begin();
    }
    World w;
    // Points at a component that belongs to an object of w, so it is usable just as long as that
    // object lives.
    Animator* hero = nullptr;
};

} // namespace

TEST_F(AnimatorTest, StartsInTheFirstStateWithDefaultParameters) {
    EXPECT_EQ(hero->currentState(), "idle");
    // The starting state counts as an entry of the history, although no transition led to it.
    EXPECT_EQ(hero->history(), std::vector<std::string>{"idle"});
    EXPECT_FLOAT_EQ(hero->stateTime(), 0.f);
    EXPECT_FLOAT_EQ(hero->GetFloat("Speed"), 0.f);
    EXPECT_FALSE(hero->GetBool("Dead"));
    EXPECT_TRUE(hero->HasState("attack"));
    EXPECT_FALSE(hero->HasState("fly"));

    auto c = std::make_shared<AnimatorController>();
    c->AddState("a").AddFloat("F", 2.5f).AddBool("B", true);
    auto* other = w.CreateObject("other")->AddComponent<Animator>();
    other->controller = c;
    // Read with no frame in between: the defaults of a controller hold as soon as it is assigned,
    // even on an object made after Begin.
    EXPECT_FLOAT_EQ(other->GetFloat("F"), 2.5f);
    EXPECT_TRUE(other->GetBool("B"));
}

TEST_F(AnimatorTest, PlayEntersAStateByName) {
    AdvanceAnimators(w, 0.5f);
    // No transition leaves dead, so the clock can be watched there without the state changing
    // under it.
    hero->Play("dead");
    EXPECT_EQ(hero->currentState(), "dead");
    EXPECT_FLOAT_EQ(hero->stateTime(), 0.f);
    AdvanceAnimators(w, 0.25f);
    EXPECT_FLOAT_EQ(hero->stateTime(), 0.25f);
    hero->Play("dead");
    EXPECT_FLOAT_EQ(hero->stateTime(), 0.f) << "playing the current state starts it over";
    EXPECT_EQ(hero->history(), (std::vector<std::string>{"idle", "dead", "dead"}));

    hero->Play("attack");
    // Play evaluates no transition itself. The condition from attack to idle already holds, yet
    // the state stays attack until the next advance.
    EXPECT_EQ(hero->currentState(), "attack");
    AdvanceAnimators(w, 0.1f);
    EXPECT_EQ(hero->currentState(), "idle") << "a played state still follows its transitions (Attack is off)";
}

TEST_F(AnimatorTest, UnknownStateWarnsAndChangesNothing) {
    AdvanceAnimators(w, 0.5f);
    hero->Play("fly");
    EXPECT_EQ(hero->currentState(), "idle");
    // A clock still at 0.5 shows that the failed Play did not restart idle either.
    EXPECT_FLOAT_EQ(hero->stateTime(), 0.5f);
    EXPECT_EQ(hero->history().size(), 1u);
    ASSERT_FALSE(w.log().lines().empty());
    EXPECT_EQ(w.log().lines().back().level, LogLevel::Warning);
    EXPECT_EQ(w.log().lines().back().text, "Animator: state fly not found");
}

TEST_F(AnimatorTest, ParametersDriveTheTransitions) {
    struct Change {
        const char* name;
        bool isFloat;
        float value;
        const char* expectedState;
    };
    // The rows are one sequence on the same hero, not separate cases. Row five sets Speed to 1
    // during the attack, so when row six ends the attack the hero is in idle with Speed still 1,
    // and row seven takes him from there to dead.
    const Change changes[] = {
        {"Speed", true, 1, "walk"},     {"Speed", true, 0.5f, "walk"}, {"Speed", true, 0, "idle"},
        {"Attack", false, 1, "attack"}, {"Speed", true, 1, "attack"},  {"Attack", false, 0, "idle"},
        {"Dead", false, 1, "dead"},     {"Attack", false, 1, "dead"},  {"Speed", true, 0, "dead"},
    };
    for (const Change& c : changes) {
        if (c.isFloat)
            hero->SetFloat(c.name, c.value);
        else
            hero->SetBool(c.name, c.value != 0);
        // No AdvanceAnimators runs in this loop, so each change of state comes from the setter's
        // own evaluation.
        EXPECT_EQ(hero->currentState(), c.expectedState) << c.name << " = " << c.value;
    }
    EXPECT_EQ(hero->history(), (std::vector<std::string>{"idle", "walk", "idle", "attack", "idle", "dead"}))
        << "a transition into the current state (any state to dead) enters nothing";
}

TEST_F(AnimatorTest, OneTransitionPerEvaluationAndTheFrameTakesTheNext) {
    hero->SetFloat("Speed", 1);
    hero->SetBool("Attack", true);
    ASSERT_EQ(hero->currentState(), "attack");
    hero->SetBool("Attack", false);
    EXPECT_EQ(hero->currentState(), "idle") << "attack to idle, and no further in the same evaluation";
    AdvanceAnimators(w, 0.1f);
    EXPECT_EQ(hero->currentState(), "walk") << "the frame's evaluation takes idle to walk";
    // The 0.1 s of that advance is not credited to walk; the next 0.25 s is the first time its
    // clock counts.
    EXPECT_FLOAT_EQ(hero->stateTime(), 0.f) << "entering a state starts its clock";
    AdvanceAnimators(w, 0.25f);
    EXPECT_FLOAT_EQ(hero->stateTime(), 0.25f);
}

TEST_F(AnimatorTest, BadParametersWarnAndChangeNothing) {
    hero->SetFloat("Jump", 1);
    // Had this value been taken as true, the hero would have gone to dead, which the state check
    // below would show.
    hero->SetFloat("Dead", 1);
    hero->SetBool("Speed", true);
    EXPECT_FLOAT_EQ(hero->GetFloat("Jump"), 0.f);
    EXPECT_FALSE(hero->GetBool("Jump"));
    EXPECT_FALSE(hero->GetBool("Dead"));
    EXPECT_FLOAT_EQ(hero->GetFloat("Speed"), 0.f);
    EXPECT_EQ(hero->currentState(), "idle");
    for (const char* text : {"Animator: parameter Jump not found", "Animator: parameter Dead is not a float",
                             "Animator: parameter Speed is not a bool"})
        EXPECT_TRUE(w.log().Contains(text)) << text;
}

TEST_F(AnimatorTest, HiddenAnimatorWaitsUntilShown) {
    AdvanceAnimators(w, 0.25f);
    hero->gameObject().SetActive(false);
    AdvanceAnimators(w, 1.f);
    EXPECT_FLOAT_EQ(hero->stateTime(), 0.25f) << "a hidden animator does not age";
    // While hidden, a setter stores its value but evaluates nothing, so the change of state is
    // left for the moment the object is shown.
    hero->SetFloat("Speed", 1);
    EXPECT_FLOAT_EQ(hero->GetFloat("Speed"), 1.f);
    EXPECT_EQ(hero->currentState(), "idle") << "nor move";
    hero->gameObject().SetActive(true);
    EXPECT_EQ(hero->currentState(), "walk") << "shown again, it catches up with its parameters";
}

TEST_F(AnimatorTest, CopiesAreIndependent) {
    GameObject* tmpl = w.CreateTemplate("hero");
    tmpl->AddComponent<Animator>()->controller = HeroController();
    // The hero walks with Speed 1 before he is copied, so the third copy shows what is taken over:
    // the controller pointer, but neither state nor parameters.
    hero->SetFloat("Speed", 1);

    auto* a = w.Instantiate(*tmpl)->GetComponent<Animator>();
    auto* b = w.Instantiate(*tmpl)->GetComponent<Animator>();
    auto* c = w.Instantiate(hero->gameObject())->GetComponent<Animator>();
    a->SetBool("Dead", true);
    AdvanceAnimators(w, 0.5f);
    EXPECT_EQ(a->currentState(), "dead");
    EXPECT_EQ(b->currentState(), "idle");
    EXPECT_FALSE(b->GetBool("Dead"));
    EXPECT_FLOAT_EQ(b->stateTime(), 0.5f);
    EXPECT_EQ(c->currentState(), "idle") << "a copy of a walking hero starts afresh";
    EXPECT_FLOAT_EQ(c->GetFloat("Speed"), 0.f);
    EXPECT_EQ(hero->currentState(), "walk");
    EXPECT_EQ(c->controller, hero->controller) << "the controller is shared";
}

TEST_F(AnimatorTest, AnotherControllerStartsOver) {
    hero->SetFloat("Speed", 1);
    auto c = std::make_shared<AnimatorController>();
    c->AddState("closed").AddState("open").AddFloat("Speed", 0);
    // The new controller has a Speed too, so the check below shows that the old value of 1 is not
    // carried over by name.
    hero->controller = c;
    EXPECT_EQ(hero->currentState(), "closed");
    EXPECT_FLOAT_EQ(hero->GetFloat("Speed"), 0.f);
    EXPECT_EQ(hero->history(), std::vector<std::string>{"closed"});
}

TEST_F(AnimatorTest, WithoutAControllerThereIsNoState) {
    auto* bare = w.CreateObject("bare")->AddComponent<Animator>();
    EXPECT_EQ(bare->currentState(), "");
    EXPECT_FALSE(bare->HasState("idle"));
    bare->Play("idle");
    bare->SetBool("Dead", true);
    AdvanceAnimators(w, 1);
    EXPECT_EQ(bare->currentState(), "");
    EXPECT_FLOAT_EQ(bare->stateTime(), 0.f);
    EXPECT_TRUE(w.log().Contains("Animator: state idle not found"));
    EXPECT_TRUE(w.log().Contains("Animator: parameter Dead not found"));
}

TEST_F(AnimatorTest, HistoryKeepsTheNewestStates) {
    // With the starting idle and the final attack this makes kHistoryLength + 2 entries, so two
    // are dropped: idle, then the oldest walk. Playing walk again while in walk adds an entry each
    // time.
    for (std::size_t i = 0; i < Animator::kHistoryLength; ++i)
        hero->Play("walk");
    hero->Play("attack");
    ASSERT_EQ(hero->history().size(), Animator::kHistoryLength);
    EXPECT_EQ(hero->history().front(), "walk") << "the starting idle was dropped first";
    EXPECT_EQ(hero->history().back(), "attack");
}

TEST_F(AnimatorTest, DestroyedAnimatorLeavesTheOthersRunning) {
    auto* doomed = w.CreateObject("doomed")->AddComponent<Animator>();
    doomed->controller = HeroController();
    auto* after = w.CreateObject("after")->AddComponent<Animator>();
    after->controller = HeroController();
    // The doomed animator was created between the other two, so its removal leaves a gap in the
    // middle rather than at an end.
    w.Destroy(&doomed->gameObject());
    w.Step(0.02f); // frees it
    // Both clocks are read after the step, so the sums below hold whatever the step itself added.
    const float heroBefore = hero->stateTime();
    const float afterBefore = after->stateTime();
    AdvanceAnimators(w, 0.5f);
    EXPECT_FLOAT_EQ(hero->stateTime(), heroBefore + 0.5f);
    EXPECT_FLOAT_EQ(after->stateTime(), afterBefore + 0.5f);
}

TEST(AnimatorWorlds, ANewWorldInTheSamePlaceStartsWithItsOwnAnimators) {
    std::optional<World> w;
    // The optional builds both worlds in its own storage, which is what gives the second one the
    // address of the first.
    w.emplace();
    w->CreateObject("old")->AddComponent<Animator>()->controller = HeroController();
    w.reset();
    w.emplace(); // the same address: nothing of the old world may be reached from it
    auto* a = w->CreateObject("new")->AddComponent<Animator>();
    a->controller = HeroController();
    w->Begin();
    AdvanceAnimators(*w, 0.5f);
    EXPECT_FLOAT_EQ(a->stateTime(), 0.5f);
}
