// The launcher's trajectory preview: a row of dots to the first contact point and a shorter one beyond it.
#include <cmath>
#include <string>
#include <vector>

#include "core/constants.h"
#include "platform/render.h"
#include "platform/world.h"
#include "shooting/player.h"

namespace Kelvaro::Tovrin {

namespace {
// Spacing of the dots, as a fraction of the segment they stand on.
constexpr float kDotStep = 0.1f;
// The reflected dots are spread wider, so that four of them reach 0.6 of the reflected segment.
constexpr float kReflectedDotStep = 0.15f;
// An aim whose angle is the limit up to float rounding counts as the limit itself.
constexpr double kAngleToleranceDegrees = 1e-3;

// Puts `dots` on the line from `posStart` along `direction`, dot k (from 1) at k × step of it, in the plane
// of the field, and shows them.
void PlaceDots(const std::vector<engine::GameObject*>& dots, engine::Vector3 posStart,
               engine::Vector2 direction, float step) {
    const float length = direction.Magnitude();
    const float theta = std::atan2(direction.y, direction.x);
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    for (std::size_t i = 0; i < dots.size(); ++i) {
        const float t = step * static_cast<float>(i + 1);
        engine::GameObject* dot = dots[i];
        dot->SetPosition({posStart.x + length * t * c, posStart.y + length * t * s, 0});
        dot->SetActive(true);
        // A dot turns with the aim so that a long dot sprite lies along the line.
        dot->SetRotation(theta * engine::kRad2Deg);
    }
}

void Recolour(const std::vector<engine::GameObject*>& dots, engine::Color color) {
    for (engine::GameObject* dot : dots)
        if (auto* sr = dot->GetComponent<engine::SpriteRenderer>(); sr && sr->color != color)
            sr->color = color;
}

void MakeDots(engine::World& world, const engine::GameObject& prefab, int count, float scale,
              const std::string* tag, std::vector<engine::GameObject*>& out) {
    out.clear();
    for (int i = 0; i < count; ++i) {
        engine::GameObject* dot = world.Instantiate(prefab);
        dot->localScale *= scale;
        dot->SetPosition(engine::Vector3::Zero());
        dot->SetActive(false);
        if (tag)
            dot->tag = *tag;
        out.push_back(dot);
    }
}
} // namespace

bool Player::IsAimAllowed(engine::Vector3 movement, float offsetRotation) {
    // The angle to straight up, from 0 to 180 degrees; a zero vector counts as straight up.
    const double side = std::sqrt(double(movement.x) * movement.x + double(movement.z) * movement.z);
    const double angle = std::atan2(side, double(movement.y)) * (180.0 / 3.14159265358979323846);
    return angle <= 90.0 - double(offsetRotation) + kAngleToleranceDegrees;
}

void Player::SetUpTrajectoryDots() {
    MakeDots(world(), *dotPrefab, numberOfDots, BallScale, nullptr, trajectoryDots);
    // The new dots are hidden, so this finds none of them yet.
    dots = world().FindGameObjectsWithTag(Constants::DOT_TAG);
}

void Player::SetUpReflectedTrajectoryDots() {
    MakeDots(world(), *dotPrefab, numberOfReflectedDots, BallScale, &Constants::REFLECTEDDOT_TAG,
             reflectedTrajectoryDots);
    reflectedDots = world().FindGameObjectsWithTag(Constants::REFLECTEDDOT_TAG);
}

void Player::StartFiring(engine::Vector3 firstRayHitPoint) {
    const engine::Vector3 start = gameObject().position();
    for (engine::GameObject* dot : trajectoryDots) {
        dot->SetPosition(start);
        dot->SetActive(true);
    }
    // The reflected dots wait at the previous aim's contact point until the first drag frame places them.
    for (engine::GameObject* dot : reflectedTrajectoryDots) {
        dot->SetPosition(firstRayHitPoint);
        dot->SetActive(true);
    }
    // Once per press: the colour operations of the drag work on what is shown now.
    dots = world().FindGameObjectsWithTag(Constants::DOT_TAG);
    reflectedDots = world().FindGameObjectsWithTag(Constants::REFLECTEDDOT_TAG);
}

void Player::Fire(engine::Vector3 movement, engine::Vector3 reflectedRayDirection,
                  engine::Vector3 firstRayHitPoint) {
    if (movement == engine::Vector3::Zero())
        return;
    if (IsAimAllowed(movement, offsetRotation))
        ChangeColorOfDotsToDefault();
    else
        ChangeColorOfDotsToWarning();
    SetTrajectoryPoints(gameObject().position(), engine::Vector2(movement));
    SetReflectedTrajectoryPoints(firstRayHitPoint, engine::Vector2(reflectedRayDirection));
}

void Player::SetTrajectoryPoints(engine::Vector3 posStart, engine::Vector2 direction) {
    PlaceDots(trajectoryDots, posStart, direction, kDotStep);
}

void Player::SetReflectedTrajectoryPoints(engine::Vector3 posStart, engine::Vector2 direction) {
    PlaceDots(reflectedTrajectoryDots, posStart, direction, kReflectedDotStep);
}

void Player::ChangeColorOfDotsToWarning() {
    Recolour(dots, warningColor);
    Recolour(reflectedDots, warningColor);
}

void Player::ChangeColorOfDotsToDefault() {
    Recolour(dots, defaultColor);
    Recolour(reflectedDots, defaultColor);
}

void Player::DeactivateAllTrajectoryDots() {
    for (engine::GameObject* dot : trajectoryDots)
        dot->SetActive(false);
    for (engine::GameObject* dot : reflectedTrajectoryDots)
        dot->SetActive(false);
}

} // namespace Kelvaro::Tovrin
