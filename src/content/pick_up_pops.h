// "+1" where a pick-up is taken: a short rise and fade over the field.
#pragma once

#include <vector>

#include "content/grid_listener.h"
#include "platform/behaviour.h"
#include "platform/ref.h"

namespace engine {
class TextMesh;
}

namespace Kelvaro::Tovrin {
class AddBall;
class AddCoin;
class GameManager;
} // namespace Kelvaro::Tovrin

namespace Kelvaro::Tovrin::content {

/// Listens to every extra-ball and coin pick-up of the grid as it appears and, when a ball takes one, shows a
/// copy of `popTemplate` ("+1") at its place that rises `riseUnits` and fades over `seconds` of game time.
class PickUpPops : public engine::Script<PickUpPops> {
public:
    GameManager* gameManager = nullptr;
    /// The "+1" text template.
    engine::GameObject* popTemplate = nullptr;
    float riseUnits = 0.5f;
    float seconds = 0.6f;

    void LateUpdate() override;
    /// The pops are only looks.
    bool onlyLooks() const override { return true; }
    void VisitRefs(engine::RefVisitor& v) override;

private:
    void Pop(engine::GameObject& at);
    void OnBall(AddBall* sender);
    void OnCoin(AddCoin* sender);
    struct Shown {
        engine::Ref<engine::GameObject> object;
        engine::Vector3 from;
        float age = 0;
    };
    GridLook heard_;
    std::vector<Shown> pops_;
};

} // namespace Kelvaro::Tovrin::content
