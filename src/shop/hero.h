// The hero: an animated character on the floor line that attacks, walks after the launcher, dies and revives.
#pragma once

#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "shop/tuning.h"

namespace engine {
class Animator;
}

class AudioManager;
class LauncherLink;
class ShopManager;

/// How the hero drives one look's model, where that look stands and how close it stops. The scene gives one
/// for each look of the shop, in the shop's order.
struct HeroLook {
    /// The model moves between its states through the animator parameters "Speed", "Attack" and "Dead"; a
    /// look without them has its states played by name.
    bool byParameters = false;
    /// The state played standing (states played by name only).
    std::string idleState;
    /// The state played walking (states played by name only).
    std::string runState;
    /// The state played attacking (states played by name only).
    std::string attackState;
    /// The state played when the hero dies (states played by name only).
    std::string deathState;
    /// The model's "MagicChargeBlue" effect shows while the attack lasts.
    bool magicCharge = false;
    /// Stands at the layout's `catY` instead of the floor line.
    bool standsAtCatY = false;
    /// Walks along x only (the distance to the target is still the full one).
    bool walksAlongX = false;
    /// A walk goes on while the hero is strictly farther than this from its target, in world units.
    float stopDistance = 0;
    /// Where the stars of a fallen hero sit, from the hero, in world units.
    engine::Vector3 starsOffset;
};

/// Drives the equipped hero's model under its holder as its look says: by animator parameters or by states.
class Hero : public engine::Script<Hero>, public HeroTuning {
public:
    /// Plays and stops "Footsteps" and "BatHitBall".
    AudioManager* audioManager = nullptr;
    /// The launcher: the walk target when the hero is shown or reset.
    LauncherLink* player = nullptr;
    /// Source of equippedHeroIndex.
    ShopManager* shopManager = nullptr;
    /// The stars effect shown beside a dead hero (a template).
    engine::GameObject* stars = nullptr;
    /// The animator of the hero's model.
    engine::Ref<engine::Animator> anim;
    /// The stars copy made by the last Die, or none.
    engine::Ref<engine::GameObject> starClone;
    /// The walk target point.
    engine::Vector3 playerTransform;
    /// Which way the model faces.
    bool facingRight = true;
    /// An attack is playing.
    bool attack = false;
    /// The hero is down.
    bool dead = false;
    /// "Footsteps" was started by the current walk and not yet stopped.
    bool walkSound = false;
    /// "BatHitBall" was started and not yet stopped.
    bool attackSound = false;
    /// The height at which a look that stands at catY stands; set by the layout.
    float catY = 0;
    /// How each look is driven, by the shop's hero index; an index without a look changes no animation and
    /// does not move.
    std::vector<HeroLook> looks;

    /// The equipped hero, read afresh from the shop.
    int equippedHeroIndex() const;
    /// Distance to the line x = 2.5.
    float distanceToRightWall() const;
    /// Distance to the line x = -2.5.
    float distanceToLeftWall() const;
    /// Distance in three dimensions to the walk target.
    float distanceBetween() const;

    /// Finds the first animator on the holder or its active children.
    void GetAnimator();
    /// Puts the hero at its start spot, standing, alive and not attacking.
    void ResetHeroToDefault();
    /// Starts a new walk routine.
    void Walk();
    /// Starts the attack.
    void StartAttack();
    /// Stops the attack.
    void StopAttack();
    /// The death, with the stars effect.
    void Die();
    /// Gets up again.
    void Revive();
    /// Turns the model to face the other way.
    void Flip();
    /// The walk routine.
    engine::Routine WalkCoroutine();

    void Awake() override;
    void OnEnable() override;
    void VisitRefs(engine::RefVisitor& v) override;

private:
    /// The look of the equipped hero, or null when it has none.
    const HeroLook* EquippedLook() const;
    bool AnimatorGone() const;
    engine::GameObject* MagicCharge() const;
    /// Finds the animator again when the held one is gone (none held, or its model destroyed).
    void FindAnimatorIfGone();
    /// Sets a float parameter on the held animator, if there is one.
    void SetFloat(const char* name, float value);
    /// Sets a bool parameter on the held animator, if there is one.
    void SetBool(const char* name, bool value);
    /// Plays a state on the held animator, if there is one.
    void PlayState(const char* state);
    /// Clears the bool `parameter` of a look driven by its parameters, or plays a named look's idle state.
    void BackToIdle(const HeroLook& look, const char* parameter);
    /// Shows or hides the "MagicChargeBlue" effect of the look's model.
    void ShowMagicCharge(bool isShown);
    /// Moves the holder toward a point by at most one frame of walking, never past it.
    void StepTowards(engine::Vector3 target);
    /// Starts "Footsteps" once per walk.
    void StartFootsteps();
};
