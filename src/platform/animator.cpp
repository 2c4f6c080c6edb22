/*
 * Moves animators through named states as their float and bool parameters change. A controller
 * holds the states, parameters and transitions, while each animator keeps its own running values,
 * state and history. Calls that read or change this running data first go through Bound(), which
 * sets it up again when the controller pointer has changed. SetFloat, SetBool, Advance and showing
 * the object again end in Evaluate, which takes at most one transition and enters the new state
 * through Enter. AdvanceAnimators finds a world's animators in a registry that attaching and
 * detaching keep up to date.
 */
#include "platform/animator.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "platform/object.h"
#include "platform/world.h"

namespace engine {

// --- the controller --------------------------------------------------------------------------------

AnimatorController& AnimatorController::AddState(std::string name) {
    states.push_back(std::move(name));
    return *this;
}

AnimatorController& AnimatorController::AddFloat(std::string name, float defaultValue) {
    parameters.push_back({std::move(name), ParameterType::Float, defaultValue, false});
    return *this;
}

AnimatorController& AnimatorController::AddBool(std::string name, bool defaultValue) {
    // The 0 only fills the float default, which Bound() ignores for a bool parameter.
    parameters.push_back({std::move(name), ParameterType::Bool, 0, defaultValue});
    return *this;
}

AnimatorController& AnimatorController::AddTransition(std::string from, std::string to,
                                                      std::vector<Condition> conditions) {
    transitions.push_back({std::move(from), std::move(to), std::move(conditions)});
    return *this;
}

// Of two states with the same name, the first added is found.
int AnimatorController::StateIndex(const std::string& name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i] == name)
            return static_cast<int>(i);
    return -1;
}

// The index also addresses an animator's values, which Bound() fills in the same order. The
// parameter list must therefore not change once an animator is bound to the controller.
int AnimatorController::ParameterIndex(const std::string& name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// --- the registry ----------------------------------------------------------------------------------

namespace {

// The animators of each world, in the order they were attached. The world has no slot for them, so they are
// kept here by world; an entry goes when its last animator is detached.
std::unordered_map<const World*, std::vector<Animator*>>& Registry() {
    static std::unordered_map<const World*, std::vector<Animator*>> registry;
    return registry;
}

// currentState() returns a reference, so the empty name needs a string that outlives the call.
const std::string kNoState;

} // namespace

void AdvanceAnimators(World& world, float deltaTime) {
    auto& registry = Registry();
    auto it = registry.find(&world);
    if (it == registry.end())
        return;
    // Advancing changes no object, so the list stays as it is during the loop.
    for (Animator* a : it->second)
        if (a->gameObject().activeInHierarchy())
            a->Advance(deltaTime);
}

// --- the animator ----------------------------------------------------------------------------------

void Animator::OnAttached() {
    // The lookup creates the world's entry when its first animator attaches.
    Registry()[&world()].push_back(this);
}

void Animator::OnDetached() {
    auto& registry = Registry();
    auto it = registry.find(&world());
    if (it == registry.end())
        return;
    std::erase(it->second, this);
    // An entry left behind would keep the address of a world that may be gone, and a later world
    // at that address would find it.
    if (it->second.empty())
        registry.erase(it);
}

void Animator::OnActiveChanged(bool active) {
    // Parameters set while hidden take effect when the object is shown again.
    if (active)
        Evaluate();
}

// Sets up lazily, even from const getters, which is why rt_ is mutable. Controllers are compared
// by pointer, so assigning the same one again does not restart the animator. Without a controller
// both pointers are null and the state stays -1.
const Animator::Runtime& Animator::Bound() const {
    if (rt_.bound == controller)
        return rt_;
    // A new controller (or the first use): start over from its first state with the default values.
    Runtime& rt = rt_;
    rt.bound = controller;
    rt.values.clear();
    rt.history.clear();
    rt.state = -1;
    rt.stateTime = 0;
    if (controller) {
        // Bools are stored as 1 or 0 beside the floats, so one index serves both types.
        for (const auto& p : controller->parameters)
            rt.values.push_back(p.type == AnimatorController::ParameterType::Bool
                                    ? (p.defaultBool ? 1.f : 0.f)
                                    : p.defaultFloat);
        if (!controller->states.empty()) {
            rt.state = 0;
            rt.history.push_back(controller->states[0]);
        }
    }
    return rt_;
}

Animator::Runtime& Animator::Bound() {
    // The as_const picks the const overload; without it this function would call itself forever.
    return const_cast<Runtime&>(std::as_const(*this).Bound());
}

void Animator::Enter(Runtime& rt, int state) {
    rt.state = state;
    rt.stateTime = 0;
    // Making room before the append keeps the history at 64 entries or fewer.
    if (rt.history.size() >= kHistoryLength)
        rt.history.erase(rt.history.begin());
    rt.history.push_back(rt.bound->states[static_cast<std::size_t>(state)]);
}

// Does not try the transitions itself; the next parameter change or Advance does.
void Animator::Play(const std::string& state) {
    Runtime& rt = Bound();
    const int index = rt.bound ? rt.bound->StateIndex(state) : -1;
    if (index < 0) {
        world().log().Warning("Animator: state " + state + " not found");
        return;
    }
    Enter(rt, index);
}

// Asks the controller directly, so it neither sets up the runtime nor logs.
bool Animator::HasState(const std::string& state) const {
    return controller && controller->StateIndex(state) >= 0;
}

// Binds before looking up, so callers may use the returned index on rt_.values straight away. A
// wrong type gives -1 just as an unknown name does.
int Animator::Parameter(const std::string& name, AnimatorController::ParameterType type) const {
    const Runtime& rt = Bound();
    const int index = rt.bound ? rt.bound->ParameterIndex(name) : -1;
    if (index < 0) {
        world().log().Warning("Animator: parameter " + name + " not found");
        return -1;
    }
    if (rt.bound->parameters[static_cast<std::size_t>(index)].type != type) {
        world().log().Warning(
            "Animator: parameter " + name +
            (type == AnimatorController::ParameterType::Float ? " is not a float" : " is not a bool"));
        return -1;
    }
    return index;
}

void Animator::SetFloat(const std::string& name, float value) {
    const int index = Parameter(name, AnimatorController::ParameterType::Float);
    if (index < 0)
        return;
    // The value is stored on a hidden object too; Evaluate then returns early and the transitions
    // wait until it is shown.
    rt_.values[static_cast<std::size_t>(index)] = value;
    Evaluate();
}

float Animator::GetFloat(const std::string& name) const {
    const int index = Parameter(name, AnimatorController::ParameterType::Float);
    return index < 0 ? 0.f : rt_.values[static_cast<std::size_t>(index)];
}

void Animator::SetBool(const std::string& name, bool value) {
    const int index = Parameter(name, AnimatorController::ParameterType::Bool);
    if (index < 0)
        return;
    rt_.values[static_cast<std::size_t>(index)] = value ? 1.f : 0.f;
    Evaluate();
}

bool Animator::GetBool(const std::string& name) const {
    const int index = Parameter(name, AnimatorController::ParameterType::Bool);
    return index >= 0 && rt_.values[static_cast<std::size_t>(index)] != 0;
}

// The reference points into the bound controller, or to kNoState when there is no state.
const std::string& Animator::currentState() const {
    const Runtime& rt = Bound();
    return rt.state < 0 ? kNoState : rt.bound->states[static_cast<std::size_t>(rt.state)];
}

float Animator::stateTime() const {
    return Bound().stateTime;
}

const std::vector<std::string>& Animator::history() const {
    return Bound().history;
}

void Animator::Advance(float deltaTime) {
    Runtime& rt = Bound();
    if (rt.state < 0)
        return;
    // Time is added before the transitions are tried, so a state entered in this call starts at 0
    // and inherits none of deltaTime.
    rt.stateTime += deltaTime;
    Evaluate();
}

// Takes one step at most: with A to B and B to C both open, reaching C needs two evaluations.
void Animator::Evaluate() {
    Runtime& rt = Bound();
    if (rt.state < 0 || !gameObject().activeInHierarchy())
        return;
    const AnimatorController& c = *rt.bound;
    const std::string& current = c.states[static_cast<std::size_t>(rt.state)];
    for (const auto& t : c.transitions) {
        if (!t.from.empty() && t.from != current)
            continue;
        // An empty condition list counts as holding, so such a transition fires as soon as its
        // turn comes.
        const bool holds = std::all_of(t.conditions.begin(), t.conditions.end(), [&](const auto& cond) {
            const int p = c.ParameterIndex(cond.parameter);
            // A condition on an unknown parameter fails in every mode, IsFalse included.
            if (p < 0)
                return false;
            const float v = rt.values[static_cast<std::size_t>(p)];
            using Mode = AnimatorController::Condition::Mode;
            switch (cond.mode) {
            case Mode::Greater:
                // Both comparisons are strict: a value of 0.5 against a threshold of 0.5 is
                // neither greater nor less.
                return v > cond.threshold;
            case Mode::Less:
                return v < cond.threshold;
            case Mode::IsTrue:
                return v != 0;
            case Mode::IsFalse:
                return v == 0;
            }
            return false;
        });
        if (!holds)
            continue;
        // The first transition that holds ends the evaluation even when its target is unknown, so
        // the order in which transitions were added decides which one wins.
        const int to = c.StateIndex(t.to);
        if (to >= 0 && to != rt.state)
            Enter(rt, to);
        return;
    }
}

} // namespace engine
