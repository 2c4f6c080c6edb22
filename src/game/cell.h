// Bricks: grid cells with a hit count that balls knock down.
#pragma once

#include <vector>

#include "platform/behaviour.h"
#include "platform/event.h"
#include "platform/math.h"
#include "shooting/hitable_by_ball.h"

namespace engine {
class SpriteRenderer;
class TextMesh;
} // namespace engine

namespace Kelvaro::Tovrin {

/// A brick: a coloured shape with a bird on it and its remaining hit count as a label.
class Cell : public engine::Script<Cell>, public IHitableByBall {
public:
    /// The coloured shape; its colour shows the count.
    engine::SpriteRenderer* spriteSquareRenderer = nullptr;
    /// Holds the bird's normal sprite.
    engine::SpriteRenderer* spriteBird = nullptr;
    /// Holds the bird's hit sprite; its transform is squashed with the shape.
    engine::SpriteRenderer* spriteHitBird = nullptr;
    /// The object whose sprite renderer shows the bird.
    engine::GameObject* spriteBirdHolder = nullptr;
    /// The count label (hidden in the template, shown 0.4 s after the brick appears).
    engine::TextMesh* number = nullptr;
    /// Local scale of the shape's transform when the brick was created.
    engine::Vector3 startScale;
    /// Local scale of the hit-bird transform when the brick was created.
    engine::Vector3 startScaleBird;
    /// The sprite renderer of the bird holder, found when the brick is created.
    engine::SpriteRenderer* changeSprite = nullptr;
    /// Raised when the count reaches 0, just before the brick destroys itself.
    engine::Event<IHitableByBall*> OnDestroyedByBall;
    /// Remaining hits.
    int _count = 0;
    /// Which of the game manager's brick templates this brick was copied from; -1 for any other brick.
    int prefabIndex = -1;
    /// Hit counts per colour step, given by SetColors.
    int colorStep = 0;
    /// The colour gradient, given by SetColors.
    std::vector<engine::Color> colors;

    /// The remaining hits.
    int Count() const { return _count; }
    /// Sets the remaining hits and shows them.
    void SetCountValue(int value);
    /// The shape's colour.
    engine::Color Color() const;
    /// Sets the shape's colour.
    void SetColor(engine::Color c);
    /// Shows a count on the label; `_count` is not changed.
    void SetCount(int count);
    /// Stores the gradient and colours the shape by the current count.
    void SetColors(const std::vector<engine::Color>& colors, int colorStep);
    /// The colour of a count on the gradient.
    engine::Color GetColorFromCount(int count) const;

    engine::HandlerId AddOnDestroyedByBall(OnDestroyedEventHandler handler) override;
    void RemoveOnDestroyedByBall(engine::HandlerId id) override;
    void BallHit(Ball* ball) override;

    /// The squash of a hit: shrink by `amplitude` over half of `time`, grow back over the other half. It is a
    /// routine rather than two scale tweens: its first step lands inside the hit, every hit starts again from
    /// the start scales while an earlier squash still runs, and the bird's sprite comes back at the end of
    /// each squash; a scale tween starts at the tween update, from the scale it finds, and replaces the one
    /// before.
    engine::Routine DOPunchScaleCoroutine(float amplitude, float time);
    /// Shows the count label after 0.4 s of game time.
    engine::Routine ActivateCountCoroutine();

    void Awake() override;
    void OnEnable() override;
    void VisitRefs(engine::RefVisitor& v) override;
};

} // namespace Kelvaro::Tovrin
