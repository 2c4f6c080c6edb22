#include "shooting/ball.h"

#include <algorithm>
#include <cmath>

#include "core/constants.h"
#include "platform/audio.h"
#include "platform/collider.h"
#include "platform/drawn_place.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/world.h"
#include "shooting/hitable_by_ball.h"
#include "shooting/player.h"

namespace Kelvaro::Tovrin {

namespace {
// The ball flies through the floor and the pick-ups, so its look-ahead looks past them: a pick-up or the
// floor found first would hide the wall or brick behind it, and a ball skimming the floor would run through a
// side wall without bouncing.
bool BouncesOff(const engine::Collider2D& c) {
    const engine::GameObject& o = c.gameObject();
    return !o.CompareTag(Constants::FLOOR_TAG) && !o.CompareTag(Constants::PICKABLE_TAG);
}
} // namespace

void Ball::OnEnable() {
    // A shown ball starts a new flight: it may report the floor once, after its grace time.
    canCollide = true;
    collideTimer = collideRate;
    timer = 0;
    m_Renderer = gameObject().GetComponent<engine::Renderer>();
    m_Trigger = gameObject().GetComponent<engine::Collider2D>();
    m_Place = gameObject().GetComponent<engine::DrawnPlace>();
}

void Ball::OnDisable() {
    timer = 0;
}

void Ball::FixedUpdate() {
    // Runs for every ball in every fixed step: nothing here may allocate.
    engine::GameObject& self = gameObject();
    const float dt = world().time().deltaTime;

    // A ball that no camera sees any more (it slipped out of the field) starts again from the launcher.
    // The launcher stands in the floor's deep collider: a contact with the floor that began before (during
    // the grace time, or on an earlier put-back) ends here, so that the floor the ball is put into can be met
    // anew.
    if (m_Renderer && !m_Renderer->isVisible() && self.activeInHierarchy() && player) {
        self.SetPosition(player->gameObject().position());
        if (m_Trigger)
            world().physics().EndContacts(m_Trigger);
        // Seen leaving the launcher, not sweeping across the screen to it.
        if (m_Place)
            m_Place->Snap();
    }

    if (collideTimer > 0)
        collideTimer -= dt;
    if (collideTimer < 0)
        collideTimer = 0;

    // The ball moves first, then looks a little ahead; a bounce only turns the next steps.
    const engine::Vector3 position = self.position() + (Direction * dt) * Speed;
    self.SetPosition(position);
    timer += dt;

    const engine::RaycastHit2D hit =
        world().physics().CircleCast(engine::Vector2(position), kCastRadius, engine::Vector2(Direction),
                                     Speed * dt * 0.3f, kCastMask, BouncesOff);
    if (!hit)
        return;

    const engine::GameObject& other = hit.collider->gameObject();
    if (other.CompareTag(Constants::HITABLE_TAG)) {
        if (auto* target = other.GetComponent<IHitableByBall>())
            target->BallHit(this);
        if (source)
            source->PlayOneShot(hitBrick);
    }

    // A ball that has been bouncing for too long (a flat zig-zag between the walls) is bent downwards once;
    // a ball at the slow speed of 8 is also sped up for the rest of its flight.
    engine::Vector3 push;
    if (timer >= timeToConsiderBeingStuck) {
        if (Speed == 8)
            Speed = 16;
        push = baseOffsetDirection;
        timer = 0;
    }

    // The step may have taken the ball past the point where it met the surface: it is seen bouncing there,
    // at the surface, and not inside the brick. Only the drawing is moved; the next step goes on from here.
    if (m_Place && world().drawn())
        m_Place->DrawStepAt(ContactPlace(position, Direction, Speed * dt, hit));

    const engine::Vector3 normal{hit.normal.x, hit.normal.y, 0};
    Direction = engine::Reflect(Direction, normal) + push;
    if (Direction == engine::Vector3::Zero())
        return;
    Direction = engine::Normalize(Direction);

    // The ball's local down axis points along its flight.
    const float angle = std::atan2(Direction.y, Direction.x) * engine::kRad2Deg + 90;
    if (self.rotation() != angle)
        self.SetRotation(angle);
}

void Ball::OnTriggerEnter2D(engine::Collider2D& other) {
    const engine::GameObject& o = other.gameObject();
    if (o.CompareTag(Constants::PICKABLE_TAG) && source)
        source->PlayOneShot(hitPickable);

    // One report per launch, and none while the ball is still leaving the launcher.
    if (o.CompareTag(Constants::FLOOR_TAG) && canCollide && collideTimer == 0) {
        canCollide = false;
        HitFloor.Invoke(this);
    }
}

engine::Vector3 Ball::ContactPlace(engine::Vector3 position, engine::Vector3 direction, float stepLength,
                                   const engine::RaycastHit2D& hit) {
    // Still ahead: the look-ahead's centroid is where the ball's centre meets the surface.
    if (hit.distance > 0)
        return {hit.centroid.x, hit.centroid.y, position.z};
    // Already touching or inside: go back along the way it came until its centre is kCastRadius out of the
    // surface's plane (exact on a face, close at a corner, whose normal runs to the centre).
    const engine::Vector2 n = hit.normal;
    const engine::Vector2 p(position);
    const float out = engine::Dot(p - hit.point, n);
    const float approach = -engine::Dot(engine::Vector2(direction), n);
    if (!(approach > 1e-6f))
        return position;
    const float back = std::clamp((kCastRadius - out) / approach, 0.f, std::max(stepLength, 0.f));
    return position - direction * back;
}

bool Ball::Land(engine::Vector3 where) {
    if (!canCollide || !gameObject().activeInHierarchy())
        return false;
    gameObject().SetPosition(where);
    canCollide = false;
    collideTimer = 0;
    HitFloor.Invoke(this);
    return true;
}

void Ball::VisitRefs(engine::RefVisitor& v) {
    v(source);
    v(player);
    v(m_Renderer);
    v(m_Trigger);
    v(m_Place);
}

} // namespace Kelvaro::Tovrin
