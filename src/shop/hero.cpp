// The hero: the equipped hero's model stands on the floor line, attacks while a volley leaves, walks after
// the launcher, dies at game over with a stars effect beside it and gets up on a replay.
//
// Each look says how its model is driven (the parameters "Speed", "Attack" and "Dead", or states played by
// name), where it stands, how close it stops and where its stars sit; the scene builds the looks.
#include "shop/hero.h"

#include <cmath>

#include "platform/animator.h"
#include "platform/world.h"
#include "presentation/audio_manager.h"
#include "shop/launcher_link.h"
#include "shop/shop_manager.h"

namespace {

// Where the hero stands at the start of a game, and the spot it walks back to when it gets up.
constexpr float kFloorY = -3.768182f;
constexpr float kStartX = -0.5f;
// The walls the hero turns away from when it dies.
constexpr float kWallX = 2.5f;
constexpr float kNearWall = 1.6f;
// A revived hero walks back to its spot when it is farther than this from it, whichever the look.
constexpr float kReviveWalkDistance = 0.6f;
// A walk waits this long after an attack before it moves.
constexpr float kAfterAttackSeconds = 0.2f;

} // namespace

int Hero::equippedHeroIndex() const {
    // The launcher shows row 0 for an index outside its list of looks: branch on the look it really shows.
    const int index = shopManager->equippedHeroIndex();
    if (player && player->HeroLookCount() != 0 &&
        (index < 0 || static_cast<std::size_t>(index) >= player->HeroLookCount()))
        return 0;
    return index;
}

const HeroLook* Hero::EquippedLook() const {
    const int index = equippedHeroIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= looks.size())
        return nullptr;
    return &looks[static_cast<std::size_t>(index)];
}

float Hero::distanceToRightWall() const {
    return std::fabs(gameObject().position().x - kWallX);
}

float Hero::distanceToLeftWall() const {
    return std::fabs(gameObject().position().x + kWallX);
}

float Hero::distanceBetween() const {
    return (gameObject().position() - playerTransform).Magnitude();
}

void Hero::Awake() {
    GetAnimator();
}

void Hero::OnEnable() {
    if (player)
        playerTransform = player->LauncherPosition();
}

void Hero::GetAnimator() {
    anim = gameObject().GetComponentInChildren<engine::Animator>();
}

bool Hero::AnimatorGone() const {
    return !anim;
}

void Hero::FindAnimatorIfGone() {
    if (AnimatorGone())
        GetAnimator();
}

void Hero::SetFloat(const char* name, float value) {
    if (engine::Animator* a = anim.get())
        a->SetFloat(name, value);
}

void Hero::SetBool(const char* name, bool value) {
    if (engine::Animator* a = anim.get())
        a->SetBool(name, value);
}

void Hero::PlayState(const char* state) {
    if (engine::Animator* a = anim.get())
        a->Play(state);
}

engine::GameObject* Hero::MagicCharge() const {
    // Hero 2's effect sits directly under its model, the holder's first child.
    engine::GameObject* model = gameObject().GetChild(0);
    return model ? model->FindChild("MagicChargeBlue") : nullptr;
}

void Hero::BackToIdle(const HeroLook& look, const char* parameter) {
    if (look.byParameters)
        SetBool(parameter, false);
    else
        PlayState(look.idleState.c_str());
}

void Hero::ShowMagicCharge(bool isShown) {
    if (engine::GameObject* effect = MagicCharge())
        effect->SetActive(isShown);
}

void Hero::ResetHeroToDefault() {
    GetAnimator();
    if (const HeroLook* look = EquippedLook()) {
        gameObject().SetPosition({kStartX, look->standsAtCatY ? catY : kFloorY, 0});
        playerTransform = player->LauncherPosition();
        if (look->byParameters)
            SetFloat("Speed", 0);
    }
    Revive();
    StopAttack();
}

void Hero::Walk() {
    StartCoroutine(WalkCoroutine());
}

void Hero::StartAttack() {
    if (dead)
        return;
    FindAnimatorIfGone();
    if (const HeroLook* look = EquippedLook()) {
        if (look->byParameters) {
            SetFloat("Speed", 0);
            SetBool("Attack", true);
        } else {
            PlayState(look->attackState.c_str());
        }
        if (look->magicCharge)
            ShowMagicCharge(true);
    }
    attack = true;
    // A second attack while the first still sounds does not start the sound again.
    if (!attackSound) {
        attackSound = true;
        audioManager->Play(SoundNames::BatHitBall);
    }
}

void Hero::StopAttack() {
    FindAnimatorIfGone();
    if (const HeroLook* look = EquippedLook()) {
        BackToIdle(*look, "Attack");
        if (look->magicCharge)
            ShowMagicCharge(false);
    }
    audioManager->Stop(SoundNames::BatHitBall);
    attackSound = false;
    attack = false;
}

void Hero::Die() {
    FindAnimatorIfGone();
    // Turn away from a wall that is close, so the hero does not fall into it.
    if (distanceToLeftWall() <= kNearWall && !facingRight)
        Flip();
    else if (distanceToRightWall() <= kNearWall && facingRight)
        Flip();

    if (const HeroLook* look = EquippedLook()) {
        if (look->byParameters) {
            SetBool("Dead", true);
            SetFloat("Speed", 0);
        } else {
            GetAnimator();
            PlayState(look->deathState.c_str());
        }
    }
    audioManager->Stop(SoundNames::Footsteps);
    dead = true;

    // The stars sit beside the fallen model, at an offset that suits each look.
    const HeroLook* look = EquippedLook();
    if (!look || !stars)
        return;
    const engine::Vector3 offset = look->starsOffset;
    // The copy takes the template's position and scale as its own local values, so it keeps its offset from
    // the hero and mirrors with it when the hero turns.
    stars->localPosition = offset;
    stars->localScale = {-0.6f, 0.6f, 0.6f};
    starClone = world().Instantiate(*stars, &gameObject(), false);
}

void Hero::Revive() {
    FindAnimatorIfGone();
    if (const HeroLook* look = EquippedLook())
        BackToIdle(*look, "Dead");
    if (engine::GameObject* clone = starClone.get())
        world().Destroy(clone);
    dead = false;
    playerTransform = {0, kFloorY, 0};
    if (distanceBetween() > kReviveWalkDistance)
        Walk();
}

void Hero::Flip() {
    facingRight = !facingRight;
    const engine::Vector3 scale = gameObject().localScale;
    gameObject().localScale = {-scale.x, scale.y, scale.z};
}

void Hero::StepTowards(engine::Vector3 target) {
    engine::GameObject& self = gameObject();
    self.SetPosition(engine::MoveTowards(self.position(), target, speed * world().time().deltaTime));
}

void Hero::StartFootsteps() {
    // Once per walk.
    if (!walkSound) {
        walkSound = true;
        audioManager->Play(SoundNames::Footsteps);
    }
}

engine::Routine Hero::WalkCoroutine() {
    FindAnimatorIfGone();
    // A walk that starts during an attack waits for it to end, and a little more.
    if (attack) {
        co_await engine::WaitUntil([this] { return !attack; });
        co_await engine::WaitForSeconds(kAfterAttackSeconds);
    }

    // Face the target once; from here on the walk looks at neither dead nor attack.
    const float x = gameObject().position().x;
    if (x < playerTransform.x && !facingRight && !dead && !attack)
        Flip();
    else if (x > playerTransform.x && facingRight && !dead && !attack)
        Flip();

    // The distance is always the full three-dimensional one, also for a look that walks along x only. The
    // look is copied: the shop may change the equipped hero while the walk runs.
    if (const HeroLook* equipped = EquippedLook()) {
        const HeroLook look = *equipped;
        while (distanceBetween() > look.stopDistance) {
            if (look.byParameters)
                SetFloat("Speed", speed);
            else
                PlayState(look.runState.c_str());
            StartFootsteps();
            const engine::Vector3 own = gameObject().position();
            StepTowards(look.walksAlongX ? engine::Vector3{playerTransform.x, own.y, own.z}
                                         : playerTransform);
            co_await engine::NextFrame();
        }
        if (!look.byParameters) {
            FindAnimatorIfGone();
            PlayState(look.idleState.c_str());
        }
    }

    const HeroLook* after = EquippedLook();
    if (after && after->byParameters && !AnimatorGone())
        SetFloat("Speed", 0);
    audioManager->Stop(SoundNames::Footsteps);
    walkSound = false;
    co_await engine::NextFrame();
}

void Hero::VisitRefs(engine::RefVisitor& v) {
    v(audioManager);
    v(player);
    v(shopManager);
    v(stars);
    v(anim);
    v(starClone);
}
