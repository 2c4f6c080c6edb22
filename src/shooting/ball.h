// A ball of the launcher's stock: moves itself in fixed steps, bounces off walls and bricks.
#pragma once

#include <memory>

#include "core/constants.h"
#include "platform/behaviour.h"
#include "platform/event.h"
#include "platform/math.h"
#include "shooting/tuning.h"

namespace engine {
class AudioSource;
class Collider2D;
class DrawnPlace;
class Renderer;
struct AudioClip;
struct RaycastHit2D;
} // namespace engine

namespace Kelvaro::Tovrin {

class Player;

/// One ball. Between launch and landing it moves by its own speed every fixed step and looks a short way
/// ahead with a circle cast; walls and bricks reflect it, bricks are told of the hit, the floor is found by a
/// trigger contact (the look-ahead looks past the floor and the pick-ups). A ball out of every camera's view
/// is put back at the launcher, where it may meet the floor anew; one bouncing for too long
/// is pushed downwards at its next bounce.
class Ball : public engine::Script<Ball>, public BallTuning {
public:
    /// The source the two hit sounds play on.
    engine::AudioSource* source = nullptr;
    /// Played once each time the ball hits a brick.
    std::shared_ptr<const engine::AudioClip> hitBrick;
    /// Played once at each trigger contact with a pick-up.
    std::shared_ptr<const engine::AudioClip> hitPickable;
    /// The launcher: where an out-of-view ball is put back.
    Player* player = nullptr;
    /// The downward push.
    engine::Vector3 baseOffsetDirection{0, -0.1f, 0};
    /// World units per second; set by the launcher at each launch.
    float Speed = 0;
    /// Direction of motion: unit length after launch and after every bounce; z is 0.
    engine::Vector3 Direction;
    /// True from the moment the ball is shown until it has reported reaching the floor.
    bool canCollide = false;
    /// Raised with the ball when it reaches the floor.
    engine::Event<Ball*> HitFloor;
    /// The ball object's own renderer, looked up each time the ball is shown.
    engine::Renderer* m_Renderer = nullptr;
    /// The ball object's own collider (its trigger), looked up each time the ball is shown.
    engine::Collider2D* m_Trigger = nullptr;
    /// Where the ball is drawn (smoothly between fixed steps, at its contact points), looked up each time the
    /// ball is shown; none: the ball is drawn where it is.
    engine::DrawnPlace* m_Place = nullptr;
    /// Count-down of the floor grace time; never negative.
    float collideTimer = 0;
    /// Flight time since the ball was shown or since the last push.
    float timer = 0;

    /// Radius of the look-ahead cast, in world units.
    static constexpr float kCastRadius = 0.08f;
    /// Layer mask of the look-ahead cast: every layer but the balls'.
    static constexpr std::uint32_t kCastMask = AllLayersBut(Layers::Balls);

    /// Lands the ball at once at `where`, as if it had reached the floor there: true when it was in flight
    /// (shown and not yet landed) and has now raised HitFloor; otherwise nothing happens.
    bool Land(engine::Vector3 where);

    /// Where a ball at `position` moving along `direction` first touched the surface it hit (`hit`: its point
    /// and normal), going back at most `stepLength` along its way: where its centre stood at the contact, at
    /// kCastRadius from the surface. The centroid when the look-ahead found the surface still ahead.
    static engine::Vector3 ContactPlace(engine::Vector3 position, engine::Vector3 direction, float stepLength,
                                        const engine::RaycastHit2D& hit);

    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void VisitRefs(engine::RefVisitor& v) override;
};

} // namespace Kelvaro::Tovrin
