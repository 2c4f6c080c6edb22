// A short shake of the view on a big break (several bricks at once), unless the player turned it off.
#pragma once

#include <vector>

#include "content/grid_listener.h"
#include "platform/behaviour.h"
#include "platform/math.h"
#include "platform/ref.h"

namespace Kelvaro::Tovrin {
class GameManager;
}

namespace Kelvaro::Tovrin::content {

/// Listens to every brick of the grid; when `bricks` of them break within `windowSeconds` of game time, and
/// the "screenShake" setting is on, the main camera shakes for `shakeSeconds` of real time by up to
/// `amplitude` world units. The camera is moved only for the drawing: after every behaviour's LateUpdate and
/// put back at the end of the same frame, so aims, casts and the view's edges are never measured through a
/// shaken camera and every game plays as without it.
class ScreenShake : public engine::Script<ScreenShake> {
public:
    GameManager* gameManager = nullptr;
    /// The main camera's object.
    engine::GameObject* cameraObject = nullptr;
    int bricks = 3;
    float windowSeconds = 0.3f;
    float shakeSeconds = 0.25f;
    float amplitude = 0.06f;

    /// True while a shake runs.
    bool shaking() const { return left_ > 0; }
    /// How far the camera stands from its place in this frame's drawing.
    engine::Vector3 offset() const { return applied_; }

    void Start() override;
    void LateUpdate() override;
    /// The shake only moves the camera for the drawing.
    bool onlyLooks() const override { return true; }
    void VisitRefs(engine::RefVisitor& v) override;

private:
    void OnBreak();
    engine::Routine PutBack();
    GridLook heard_;
    std::vector<double> breaks_;
    float left_ = 0;
    double clock_ = 0;
    engine::Vector3 applied_;
};

} // namespace Kelvaro::Tovrin::content
