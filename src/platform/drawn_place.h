// Where an object is drawn, when that is not exactly where the game keeps it.
//
// Things that move in fixed steps (0.02 s) would be drawn in jumps on a display of 60 frames a second: two
// frames out of three show the same step again or skip one. An object with a DrawnPlace is drawn between its
// places after the last two fixed steps instead, as far along as the time since the last step has come, so
// it moves the same distance every frame. The game's state stays on the fixed steps: the world only poses
// the object while a frame is drawn and puts it back right after (World::Draw).
#pragma once

#include "platform/component.h"
#include "platform/math.h"

namespace engine {

/// Draws its object smoothly between fixed steps, and lets the game say where a step is best seen.
///
/// - A change of place made by a fixed step is drawn spread over the frames up to the next step.
/// - A change made anywhere else (an update, a routine, a tween, a click) is drawn at once as it is, and so
/// is
///   an object that has just been shown: nothing moved outside the fixed steps ever glides.
/// - Snap() inside a fixed step says the object jumped there (put back somewhere): the step is drawn from its
///   new place, not as a glide across the field.
/// - DrawStepAt() gives the place the step just taken is seen at, instead of where it left the object (a ball
///   seen at its contact point rather than partly inside the brick it bounced off).
/// - `offset` is added to the drawn place in every frame, however the object moves.
/// All places are in the parent's space, as the object's local position is.
class DrawnPlace : public Cloneable<DrawnPlace, Component> {
public:
    /// Added to the drawn place, in the parent's space (a figure whose feet are drawn on a line).
    Vector3 offset;

    /// The object jumped to where it is now: the current step is drawn from here (inside a fixed step), or
    /// the object is drawn here at once (outside one).
    void Snap();
    /// Inside a fixed step: the step is seen ending at `place` (a world point) instead of the object's new
    /// position; the next step is drawn from there. Outside a fixed step it does nothing.
    void DrawStepAt(Vector3 place);

    /// Where the object is drawn in a frame that lies `alpha` (0 to 1) of a fixed step past the last step, in
    /// the parent's space: between the last two steps' places, or where it is when it moved otherwise; plus
    /// the offset.
    Vector3 DrawnLocalPosition(float alpha) const;

    /// Called by the world before each fixed step.
    void BeforeFixedStep();
    /// Called by the world after each fixed step (its trigger contacts included).
    void AfterFixedStep();
    /// Called by the world while a frame is drawn: moves the object to its drawn place.
    void Pose(float alpha);
    /// Called by the world once the frame is drawn: puts the object back where the game keeps it.
    void Unpose();

protected:
    void OnAttached() override;
    void OnActiveChanged(bool active) override;
    void OnDetached() override;

private:
    void Rest();
    bool InFixedStep() const;

    Vector3 from_;    // where the last step is drawn from
    Vector3 to_;      // where the last step is drawn to
    Vector3 stepEnd_; // the local position the last step left the object at
    Vector3 seenAt_;  // DrawStepAt's place for the step running now (local)
    Vector3 kept_;    // the local position while posed
    bool seenAtSet_ = false;
    bool posed_ = false;
};

} // namespace engine
