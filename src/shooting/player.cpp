#include "shooting/player.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/layout_constants.h"
#include "core/simple_tween.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/world.h"
#include "shooting/ball.h"
#include "shooting/input_manager.h"
#include "shop/hero.h"
#include "shop/rewarded.h"
#include "shop/shop_manager.h"

namespace Kelvaro::Tovrin {

namespace {
// Time a landed ball takes to slide home before it is put away.
constexpr float kReturnSeconds = 0.2f;
} // namespace

namespace {
// The row of a stored index in a list of `count` looks: the index itself when the list has it, else row 0
// (a save file edited by hand or damaged on disk can hold any integer).
int RowIn(int index, std::size_t count) {
    return index >= 0 && static_cast<std::size_t>(index) < count ? index : 0;
}
} // namespace

int Player::equippedBallIndex() const {
    return RowIn(shopManager->equippedBallIndex(), allBallsSkin.size());
}

int Player::equippedHeroIndex() const {
    return RowIn(shopManager->equippedHeroIndex(), allHeroesPrefabs.size());
}

bool Player::CheckEquipped(int stored, std::size_t count, const char* what) {
    if (count == 0) {
        world().log().Warning(std::string("The launcher has no ") + what + " to show");
        return false;
    }
    if (RowIn(stored, count) != stored)
        world().log().Warning(std::string("The equipped ") + what + " index " + std::to_string(stored) +
                              " is not in the list of " + std::to_string(count) + "; showing row 0");
    return true;
}

bool Player::is10BallsRewarded() const {
    return rewarded->is10BallsRewarded;
}

bool Player::is50BallsRewarded() const {
    return rewarded->is50BallsRewarded;
}

void Player::SetUpBalls() {
    EquipBallSkinByIndex();
    balls.clear();
    // A game starts with one ball.
    AddBall();
    rewarded->EnableBallsRewardButton();
    is50ballsDestroyedOnce = false;
    // The stock before a reward belongs to the game that took it: a new game has taken none.
    savedBallsCount = 0;
}

void Player::AddBall() {
    engine::GameObject* go = world().Instantiate(ballPrefab->gameObject());
    if (!allBallsSkin.empty()) {
        engine::GameObject* skin = world().Instantiate(*allBallsSkin[equippedBallIndex()], go, false);
        skin->SetActive(true);
    }
    go->SetPosition(gameObject().position());
    go->localScale *= BallScale;
    // Stock balls wait hidden until a volley fires them.
    go->SetActive(false);
    Ball* ball = go->GetComponent<Ball>();
    ball->HitFloor.Add(this, &Player::OnBallHitFloor);
    balls.push_back(ball);
}

engine::Vector3 Player::LauncherPosition() const {
    return gameObject().position();
}

std::size_t Player::HeroLookCount() const {
    return allHeroesPrefabs.size();
}

void Player::AddRewardBalls(int rewardBallsAmount) {
    savedBallsCount = static_cast<int>(balls.size());
    int n = 0;
    if (rewardBallsAmount == 10)
        n = 10;
    else if (rewardBallsAmount == 50)
        n = 50;
    else
        return;
    for (int i = 0; i < n; ++i)
        AddBall();
    SetNRemainingBalls(static_cast<int>(balls.size()));
}

void Player::DestroyRewardedBalls() {
    // Everything added since the last grant goes: the rewarded balls and any ball added after them. The
    // launcher keeps at least the one ball a game starts with, or its turn could never end.
    const std::size_t keep = std::min(balls.size(), static_cast<std::size_t>(std::max(savedBallsCount, 1)));
    for (std::size_t i = keep; i < balls.size(); ++i)
        world().Destroy(&balls[i]->gameObject());
    balls.resize(keep);
}

void Player::StartTurn() {
    if (!rewarded->is50BallsRewarded) {
        rewarded->Enable50BallsRewardButton();
    } else if (!is50ballsDestroyedOnce) {
        // The 50 rewarded balls fly in one volley only.
        is50ballsDestroyedOnce = true;
        DestroyRewardedBalls();
    }
    if (!rewarded->is10BallsRewarded)
        rewarded->Enable10BallsRewardButton();
    // A volley of no ball would never come back: a turn always has a ball to fire.
    if (balls.empty())
        AddBall();
    SubscribeToInputManager();
    DisplayNRemainingBalls(true);
    SetNRemainingBalls(static_cast<int>(balls.size()));
}

void Player::SubscribeToInputManager() {
    // Attached exactly once, even when a game was left while the launcher was still waiting for an aim:
    // a second set of handlers would fire a second volley on the same release.
    UnsubscribeToInputManager();
    InputManager::OnSwipeStarted.Add(this, &Player::StartFiring);
    InputManager::OnSwipe.Add(this, &Player::Fire);
    InputManager::OnSwipeEnded.Add(this, &Player::EndFiring);
}

void Player::UnsubscribeToInputManager() {
    InputManager::OnSwipeStarted.Remove(this, &Player::StartFiring);
    InputManager::OnSwipe.Remove(this, &Player::Fire);
    InputManager::OnSwipeEnded.Remove(this, &Player::EndFiring);
}

void Player::EndFiring(engine::Vector3 movement) {
    DeactivateAllTrajectoryDots();
    // Too flat an aim is refused silently: the launcher keeps listening for another one. So is a release on
    // the launcher itself: it gives no direction, and balls fired with none would never come back to end the
    // turn.
    // An aim that is not a number at all (no pointer can give one, the input keeps it on the screen) is
    // refused the same way.
    const float length = engine::Vector2(movement).SqrMagnitude();
    if (!std::isfinite(length) || !IsAimAllowed(movement, offsetRotation) || length < 1e-10f)
        return;

    if (auto* sr = dotPrefab ? dotPrefab->GetComponent<engine::SpriteRenderer>() : nullptr)
        sr->color = defaultColor;
    UnsubscribeToInputManager();
    rewarded->DisableBallsRewardButton(10);
    rewarded->DisableBallsRewardButton(50);
    countOldPosition = nRemainingBalls->gameObject().position();
    DisplayPlayer(false);
    stopedBallsCount = 0;
    volleyInFlight = true;
    launchedBallsCount = 0;
    volleyStartTime = world().time().time;
    heroPrefab->StartAttack();
    volleyRoutine = StartCoroutine(SpawnBallsCoroutine(movement));
}

engine::Routine Player::SpawnBallsCoroutine(engine::Vector3 movement) {
    // Every ball leaves from where the launcher stood at the release, even if an early ball has already
    // landed and moved it.
    const engine::Vector3 startPosition = gameObject().position();
    const engine::Vector3 direction = engine::Normalize(movement);
    const float angle = std::atan2(movement.y, movement.x) * engine::kRad2Deg + 90;
    for (std::size_t i = 0; i < balls.size(); ++i) {
        Ball* ball = balls[i];
        engine::GameObject& go = ball->gameObject();
        go.SetPosition(startPosition);
        go.SetActive(true);
        // One knock a ball, in step with the launches whatever their frequency.
        if (launchSound && ball->source)
            ball->source->PlayOneShot(launchSound);
        ball->Direction = direction;
        go.SetRotation(angle);
        ball->Speed = Speed;
        launchedBallsCount = static_cast<int>(i) + 1;
        SetNRemainingBalls(static_cast<int>(balls.size() - i - 1));
        // Once the last ball has left there is nothing left to count: "x0" is not left on show.
        if (i + 1 == balls.size())
            DisplayNRemainingBalls(false);
        // The wait after the last ball is the volley's closing pause: the launcher puts its count and skin
        // away one SpawnFrequency after the last ball has left.
        co_await engine::WaitForSeconds(SpawnFrequency);
    }
    DisplayNRemainingBalls(false);
    DisplayPlayerSkin(false);
    heroPrefab->StopAttack();
    volleyRoutine = 0;
}

void Player::OnBallHitFloor(Ball* ball) {
    engine::GameObject& self = gameObject();
    engine::GameObject& ballObject = ball->gameObject();
    if (stopedBallsCount == 0) {
        // The first ball back decides where the launcher stands for the next shot.
        DisplayPlayerSkin(true);
        const float bx = ballObject.position().x;
        // The launcher stands between the landing limits, whatever the field's width.
        using FieldLayout::kLandingClamp, FieldLayout::kLandingLimit;
        float x = bx >= kLandingLimit ? kLandingClamp : (bx <= -kLandingLimit ? -kLandingClamp : bx);
        x = std::clamp(x, -landingHalfWidth, landingHalfWidth);
        self.SetPosition({x, self.position().y, 0});
        nRemainingBalls->gameObject().SetPosition(countOldPosition);
        heroPrefab->playerTransform = self.position();
        heroPrefab->Walk();
    }

    // Every ball slides home and is put away once it got there.
    Kelvaro::Utils::SimpleTween::DOMove(&ballObject, ballObject.position(), self.position(), kReturnSeconds,
                                        0);
    Wait(kReturnSeconds, [ref = engine::Ref<engine::GameObject>(&ballObject)] {
        if (ref)
            ref->SetActive(false);
    });
    ballObject.SetPosition(self.position());
    ++stopedBallsCount;

    if (AllBallsStoped()) {
        const engine::Vector3 p = self.position();
        nRemainingBalls->gameObject().SetPosition({CountX(p.x), countOldPosition.y, countOldPosition.z});
        // The volley may have hidden the skin after the first landing.
        if (!ballsSkinContainer->activeSelf())
            ballsSkinContainer->SetActive(true);
        volleyInFlight = false;
        EndTurn();
    }
}

void Player::EndTurn() {
    if (TurnEnded)
        TurnEnded.Invoke();
}

int Player::RecallBalls() {
    if (!AllBallsLeft())
        return 0;
    const engine::Vector3 here = gameObject().position();
    int recalled = 0;
    // The last landing ends the turn, and the turn that follows may change the stock only after a wait: the
    // list stays as it is while this walks it.
    for (std::size_t i = 0; i < balls.size() && volleyInFlight; ++i)
        if (balls[i]->Land(here))
            ++recalled;
    return recalled;
}

void Player::DestroyBalls() {
    volleyInFlight = false;
    launchedBallsCount = 0;
    for (Ball* ball : balls)
        world().Destroy(&ball->gameObject());
    balls.clear();
    if (engine::GameObject* look = ballsSkinContainer->GetChild(0))
        world().Destroy(look);
    if (engine::GameObject* look = heroContainer->GetChild(0))
        world().Destroy(look);
    // A game left while the launcher waited for an aim must not keep listening into the next one.
    UnsubscribeToInputManager();
}

void Player::EquipBallSkinByIndex() {
    if (!CheckEquipped(shopManager->equippedBallIndex(), allBallsSkin.size(), "ball skin"))
        return;
    const int index = equippedBallIndex();
    engine::GameObject* look = world().Instantiate(*allBallsSkin[index], ballsSkinContainer, false);
    // The first skin's art is drawn larger than the others.
    const float s = index == 0 ? 0.25f : 0.8f;
    look->localScale = {s, s, s};
    look->SetActive(true);
}

void Player::EquipHeroByIndex() {
    if (!CheckEquipped(shopManager->equippedHeroIndex(), allHeroesPrefabs.size(), "hero"))
        return;
    engine::GameObject* look =
        world().Instantiate(*allHeroesPrefabs[equippedHeroIndex()], heroContainer, false);
    look->SetActive(true);
    heroPrefab->GetAnimator();
}

void Player::SetNRemainingBalls(int count) {
    nRemainingBalls->text = "x" + std::to_string(count);
    // A count under a launcher near a side stays whole on the screen, however many digits it has.
    engine::GameObject& label = nRemainingBalls->gameObject();
    const engine::Vector3 at = label.position();
    label.SetPosition({CountX(at.x), at.y, at.z});
}

float Player::CountX(float x) const {
    const engine::Camera* camera = world().mainCamera();
    if (!camera || !nRemainingBalls)
        return x;
    const engine::Rect view = camera->ViewRect();
    // The label's own half width, with a small margin from the screen's edge.
    constexpr float kMargin = 0.05f;
    const float half = nRemainingBalls->Bounds().width * 0.5f + kMargin;
    if (!(view.width > 2 * half) || !std::isfinite(half))
        return x;
    return std::clamp(x, view.xMin() + half, view.xMax() - half);
}

void Player::DisplayNRemainingBalls(bool isShown) {
    nRemainingBalls->gameObject().SetActive(isShown);
}

void Player::DisplayPlayer(bool isShown) {
    spriteRenderer->enabled = isShown;
}

void Player::DisplayPlayerSkin(bool isShown) {
    ballsSkinContainer->SetActive(isShown);
}

void Player::Wait(float seconds, std::function<void()> action) {
    StartCoroutine(_wait(seconds, std::move(action)));
}

engine::Routine Player::_wait(float time, std::function<void()> callback) {
    co_await engine::WaitForSeconds(time);
    callback();
}

void Player::OnDestroy() {
    UnsubscribeToInputManager();
}

void Player::OnDetached() {
    Behaviour::OnDetached();
    // The aim events belong to the class, not to a world: a launcher that goes with its world (which does
    // not call OnDestroy) must not leave a handler behind for the next one.
    UnsubscribeToInputManager();
}

void Player::VisitRefs(engine::RefVisitor& v) {
    v(shopManager);
    v(rewarded);
    v(heroPrefab);
    v(heroContainer);
    v(allHeroesPrefabs);
    v(ballPrefab);
    v(ballsSkinContainer);
    v(allBallsSkin);
    v(nRemainingBalls);
    v(spriteRenderer);
    v(dotPrefab);
    v(dots);
    v(reflectedDots);
    v(trajectoryDots);
    v(reflectedTrajectoryDots);
    v(balls);
}

} // namespace Kelvaro::Tovrin
