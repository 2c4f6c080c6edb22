// The hero: the equipped hero's model stands on the floor line, attacks while a volley leaves, walks after
// the launcher, dies at game over with a stars effect beside it and gets up on a replay.
//
// Hero 0's animator is driven by the parameters "Speed", "Attack" and "Dead"; heroes 1 and 2 have their
// states played by name ("idle", "run", "attack", "die" for hero 1; "idle", "run", "magic", "fall" for hero
// 2).
#include "shop/hero.h"

#include <cmath>

#include "platform/animator.h"
#include "platform/world.h"
#include "presentation/audio_manager.h"
#include "shooting/player.h"
#include "shop/shop_manager.h"

namespace {

// Where the hero stands at the start of a game, and the spot it walks back to when it gets up.
constexpr float kFloorY = -3.768182f;
constexpr float kStartX = -0.5f;
// The walls the hero turns away from when it dies.
constexpr float kWallX = 2.5f;
constexpr float kNearWall = 1.6f;
// How close each hero stops to its target.
constexpr float kStopDistance0 = 0.6f;
constexpr float kStopDistance1 = 0.7f;
constexpr float kStopDistance2 = 0.9f;
// A walk waits this long after an attack before it moves.
constexpr float kAfterAttackSeconds = 0.2f;

} // namespace

int Hero::equippedHeroIndex() const {
    // The launcher shows row 0 for an index outside its list of looks: branch on the look it really shows.
    const int index = shopManager->equippedHeroIndex();
    if (player && !player->allHeroesPrefabs.empty() &&
        (index < 0 || static_cast<std::size_t>(index) >= player->allHeroesPrefabs.size()))
        return 0;
    return index;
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
        playerTransform = player->gameObject().position();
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

void Hero::ShowMagicCharge(bool isShown) {
    if (engine::GameObject* effect = MagicCharge())
        effect->SetActive(isShown);
}

void Hero::ResetHeroToDefault() {
    GetAnimator();
    const int index = equippedHeroIndex();
    if (index == 0) {
        gameObject().SetPosition({kStartX, kFloorY, 0});
        playerTransform = player->gameObject().position();
        SetFloat("Speed", 0);
    } else if (index == 1) {
        gameObject().SetPosition({kStartX, kFloorY, 0});
        playerTransform = player->gameObject().position();
    } else if (index == 2) {
        gameObject().SetPosition({kStartX, catY, 0});
        playerTransform = player->gameObject().position();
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
    const int index = equippedHeroIndex();
    if (index == 0) {
        SetFloat("Speed", 0);
        SetBool("Attack", true);
    } else if (index == 1) {
        PlayState("attack");
    } else if (index == 2) {
        PlayState("magic");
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
    const int index = equippedHeroIndex();
    if (index == 0) {
        SetBool("Attack", false);
    } else if (index == 1) {
        PlayState("idle");
    } else if (index == 2) {
        PlayState("idle");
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

    int index = equippedHeroIndex();
    if (index == 0) {
        SetBool("Dead", true);
        SetFloat("Speed", 0);
    } else if (index == 1) {
        GetAnimator();
        PlayState("die");
    } else if (index == 2) {
        GetAnimator();
        PlayState("fall");
    }
    audioManager->Stop(SoundNames::Footsteps);
    dead = true;

    // The stars sit beside the fallen model, at an offset that suits each hero.
    index = equippedHeroIndex();
    engine::Vector3 offset;
    if (index == 0)
        offset = {1.18f, 0, 0};
    else if (index == 1)
        offset = {0.8f, 0, 0};
    else if (index == 2)
        offset = {0.94f, 0.8f, 0};
    else
        return;
    if (!stars)
        return;
    // The copy takes the template's position and scale as its own local values, so it keeps its offset from
    // the hero and mirrors with it when the hero turns.
    stars->localPosition = offset;
    stars->localScale = {-0.6f, 0.6f, 0.6f};
    starClone = world().Instantiate(*stars, &gameObject(), false);
}

void Hero::Revive() {
    FindAnimatorIfGone();
    const int index = equippedHeroIndex();
    if (index == 0)
        SetBool("Dead", false);
    else if (index == 1 || index == 2)
        PlayState("idle");
    if (engine::GameObject* clone = starClone.get())
        world().Destroy(clone);
    dead = false;
    playerTransform = {0, kFloorY, 0};
    if (distanceBetween() > kStopDistance0)
        Walk();
}

void Hero::Flip() {
    facingRight = !facingRight;
    gameObject().localScale.x = -gameObject().localScale.x;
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

    // The distance is always the full three-dimensional one, also for hero 2, who walks along x only.
    const int index = equippedHeroIndex();
    if (index == 0) {
        while (distanceBetween() > kStopDistance0) {
            SetFloat("Speed", speed);
            StartFootsteps();
            StepTowards(playerTransform);
            co_await engine::NextFrame();
        }
    } else if (index == 1) {
        while (distanceBetween() > kStopDistance1) {
            PlayState("run");
            StartFootsteps();
            StepTowards(playerTransform);
            co_await engine::NextFrame();
        }
        FindAnimatorIfGone();
        PlayState("idle");
    } else if (index == 2) {
        while (distanceBetween() > kStopDistance2) {
            PlayState("run");
            StartFootsteps();
            const engine::Vector3 own = gameObject().position();
            StepTowards({playerTransform.x, own.y, own.z});
            co_await engine::NextFrame();
        }
        FindAnimatorIfGone();
        PlayState("idle");
    }

    if (equippedHeroIndex() == 0 && !AnimatorGone())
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
