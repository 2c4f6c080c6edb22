// Animators: a state machine of named states driven by float and bool parameters.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"

namespace engine {

class World;

/// The states, parameters and transitions of an animator; shared, read-only, by every animator that uses it.
struct AnimatorController {
    /// The kind of a parameter.
    enum class ParameterType { Float, Bool };

    /// A parameter the transitions test, with the value an animator starts with.
    struct Parameter {
        std::string name;                          ///< the parameter's name
        ParameterType type = ParameterType::Float; ///< float or bool
        float defaultFloat = 0;                    ///< the starting value of a float parameter
        bool defaultBool = false;                  ///< the starting value of a bool parameter
    };

    /// One test of a parameter.
    struct Condition {
        /// How the parameter is tested.
        enum class Mode { Greater, Less, IsTrue, IsFalse };
        std::string parameter;    ///< the parameter tested
        Mode mode = Mode::IsTrue; ///< the test
        float threshold = 0;      ///< the value a float is compared with

        /// Holds while the float parameter is above `value`.
        static Condition Greater(std::string name, float value) {
            return {std::move(name), Mode::Greater, value};
        }
        /// Holds while the float parameter is below `value`.
        static Condition Less(std::string name, float value) { return {std::move(name), Mode::Less, value}; }
        /// Holds while the bool parameter equals `value`.
        static Condition Is(std::string name, bool value) {
            return {std::move(name), value ? Mode::IsTrue : Mode::IsFalse, 0};
        }
    };

    /// A move from one state (or any state) to another when every condition holds.
    struct Transition {
        std::string from;                  ///< the state it leaves, "" for any state
        std::string to;                    ///< the state it enters
        std::vector<Condition> conditions; ///< all must hold; none: it fires at the next evaluation
    };

    /// The states by name; the first is the one an animator starts in.
    std::vector<std::string> states;
    /// The parameters.
    std::vector<Parameter> parameters;
    /// The transitions, in the order they are tried.
    std::vector<Transition> transitions;

    /// Adds a state.
    AnimatorController& AddState(std::string name);
    /// Adds a float parameter.
    AnimatorController& AddFloat(std::string name, float defaultValue = 0);
    /// Adds a bool parameter.
    AnimatorController& AddBool(std::string name, bool defaultValue = false);
    /// Adds a transition ("" as `from` for any state).
    AnimatorController& AddTransition(std::string from, std::string to,
                                      std::vector<Condition> conditions = {});
    /// The index of a state, or -1.
    int StateIndex(const std::string& name) const;
    /// The index of a parameter, or -1.
    int ParameterIndex(const std::string& name) const;
};

/// Runs an AnimatorController on an object. It starts in the controller's first state with every parameter at
/// its default. Transitions are tried after every parameter change and once per frame: the first whose `from`
/// matches the current state (or is any state) and whose conditions all hold is taken, and no other is tried
/// in that evaluation (one that leads into the current state changes nothing). A hidden object's animator
/// keeps its state and parameters but neither ages nor moves until the object is shown again. A copy (a
/// template copy) starts afresh with the same controller.
class Animator : public Cloneable<Animator, Component> {
public:
    /// The most entries history() keeps; older ones are dropped first.
    static constexpr std::size_t kHistoryLength = 64;

    /// The controller; assigning another one starts it over from its first state.
    std::shared_ptr<const AnimatorController> controller;

    /// Enters a state by name (again from its start when it is the current one). An unknown name logs a
    /// warning and changes nothing.
    void Play(const std::string& state);
    /// True when the controller has this state.
    bool HasState(const std::string& state) const;
    /// Sets a float parameter, then tries the transitions. An unknown name logs a warning and changes
    /// nothing.
    void SetFloat(const std::string& name, float value);
    /// A float parameter's value; an unknown name logs a warning and gives 0.
    float GetFloat(const std::string& name) const;
    /// Sets a bool parameter, then tries the transitions. An unknown name logs a warning and changes nothing.
    void SetBool(const std::string& name, bool value);
    /// A bool parameter's value; an unknown name logs a warning and gives false.
    bool GetBool(const std::string& name) const;

    /// The current state's name, "" without a controller or states.
    const std::string& currentState() const;
    /// Game seconds spent in the current state.
    float stateTime() const;
    /// The states entered, oldest first (the starting state included).
    const std::vector<std::string>& history() const;

    /// Ages the current state by `deltaTime` and tries the transitions (done by AdvanceAnimators).
    void Advance(float deltaTime);

protected:
    void OnAttached() override;
    void OnActiveChanged(bool active) override;
    void OnDetached() override;

private:
    // The running state; a copy of an animator starts afresh.
    struct Runtime {
        std::shared_ptr<const AnimatorController> bound; // the controller the rest was set up for
        std::vector<float> values;                       // parameter values (bools as 0 or 1)
        std::vector<std::string> history;
        int state = -1;
        float stateTime = 0;
        Runtime() = default;
        Runtime(const Runtime&) {}
        Runtime& operator=(const Runtime&) { return *this; }
    };

    const Runtime& Bound() const;
    Runtime& Bound();
    void Enter(Runtime& rt, int state);
    void Evaluate();
    int Parameter(const std::string& name, AnimatorController::ParameterType type) const;

    mutable Runtime rt_;
};

/// Ages every animator of shown objects by game time and tries their transitions, in creation order.
/// The frame loop calls it once per frame, after the behaviours' updates.
void AdvanceAnimators(World& world, float deltaTime);

} // namespace engine
