// The ball launcher: owns the stock of balls, fires a volley per turn and counts the balls back.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/layout_constants.h"
#include "platform/behaviour.h"
#include "platform/event.h"
#include "platform/math.h"
#include "shooting/tuning.h"
#include "shop/launcher_link.h"

namespace engine {
class SpriteRenderer;
class TextMesh;
struct AudioClip;
} // namespace engine

class ShopManager;
class Rewarded;
class Hero;

namespace Kelvaro::Tovrin {

class Ball;

/// The launcher at the bottom of the play field. When the game manager hands it the turn it listens to the
/// aim input, lets the trajectory preview follow the aim, and on a release at an allowed angle fires its
/// whole stock, one ball every SpawnFrequency seconds along the same direction. The first ball back decides
/// where it stands next; when the last one is back it raises TurnEnded.
class Player : public engine::Script<Player>, public LauncherLink, public LauncherTuning {
public:
    // --- scene references ----------------------------------------------------------------------------
    /// Source of the equipped ball skin and hero indices.
    ::ShopManager* shopManager = nullptr;
    /// The rewarded-ad flow: its two ball-reward buttons and its flags.
    ::Rewarded* rewarded = nullptr;
    /// The hero of the scene.
    ::Hero* heroPrefab = nullptr;
    /// Parent of the look of the equipped hero.
    engine::GameObject* heroContainer = nullptr;
    /// One hero look per hero of the shop, in shop order (templates).
    std::vector<engine::GameObject*> allHeroesPrefabs;
    /// Copied for every ball of the stock.
    Ball* ballPrefab = nullptr;
    /// The knock each ball makes as it leaves, on the ball's own source; none: balls leave silently.
    std::shared_ptr<const engine::AudioClip> launchSound;
    /// Shows the equipped ball skin on the launcher while it holds its balls.
    engine::GameObject* ballsSkinContainer = nullptr;
    /// One ball skin per skin of the shop, in shop order (templates).
    std::vector<engine::GameObject*> allBallsSkin;
    /// The count of balls still to fire, as "x" and the number.
    engine::TextMesh* nRemainingBalls = nullptr;
    /// The launcher's own sprite.
    engine::SpriteRenderer* spriteRenderer = nullptr;

    // --- trajectory preview --------------------------------------------------------------------------
    /// One dot: a sprite renderer, tagged "Dot" (a template).
    engine::GameObject* dotPrefab = nullptr;
    /// Dot colour for an allowed aim.
    engine::Color defaultColor = DotColours{}.dotDefaultColor;
    /// Dot colour for a refused aim or a pointer over the UI.
    engine::Color warningColor = DotColours{}.dotWarningColor;
    /// The shown objects tagged "Dot" at the last refresh.
    std::vector<engine::GameObject*> dots;
    /// The shown objects tagged "ReflectedDot" at the last refresh.
    std::vector<engine::GameObject*> reflectedDots;
    /// The dots of the first segment, in placement order.
    std::vector<engine::GameObject*> trajectoryDots;
    /// The dots of the reflected segment, in placement order.
    std::vector<engine::GameObject*> reflectedTrajectoryDots;

    // --- values given by the layout ------------------------------------------------------------------
    /// Speed given to every ball at launch.
    float Speed = 0;
    /// Seconds between two balls of a volley.
    float SpawnFrequency = 0;
    /// Factor on the scale of every new ball and preview dot (the cell size).
    float BallScale = 1;
    /// World position of the count text at set-up.
    engine::Vector3 countStartPosition;
    /// The launcher lands at most this far from the middle of the field. The layout narrows it on a view too
    /// narrow for the usual limit, so that the launcher stays on the screen, with room to aim.
    float landingHalfWidth = FieldLayout::kLandingClamp;

    // --- state ---------------------------------------------------------------------------------------
    /// The stock, in creation order; the volley fires them in this order.
    std::vector<Ball*> balls;
    /// Balls of the current volley that have reached the floor.
    int stopedBallsCount = 0;
    /// Size of the stock just before the last rewarded balls were added.
    int savedBallsCount = 0;
    /// The 50 rewarded balls of this game have been taken out of the stock.
    bool is50ballsDestroyedOnce = false;
    /// World position of the count text when the last volley was released.
    engine::Vector3 countOldPosition;
    /// Raised when every ball of a volley is back.
    engine::Event<> TurnEnded;
    /// The volley routine running now, or 0.
    engine::RoutineId volleyRoutine = 0;
    /// True from a release until every ball of that volley is back.
    bool volleyInFlight = false;
    /// Balls of the current volley that have left the launcher.
    int launchedBallsCount = 0;
    /// Game time of the last release, in seconds.
    double volleyStartTime = 0;

    /// The equipped ball skin, read afresh from the shop; row 0 when the stored index is not in
    /// `allBallsSkin`.
    int equippedBallIndex() const;
    /// The equipped hero, read afresh from the shop; row 0 when the stored index is not in
    /// `allHeroesPrefabs`.
    int equippedHeroIndex() const;
    /// True when every ball of the volley is back.
    bool AllBallsStoped() const { return stopedBallsCount == static_cast<int>(balls.size()); }
    /// True while a volley is out and every one of its balls has left the launcher.
    bool AllBallsLeft() const {
        return volleyInFlight && launchedBallsCount == static_cast<int>(balls.size());
    }
    /// The 10-ball reward was granted in this game.
    bool is10BallsRewarded() const;
    /// The 50-ball reward was granted in this game.
    bool is50BallsRewarded() const;
    /// True when an aim along `movement` is steep enough to fire: at most 90 - offsetRotation degrees from
    /// straight up (the limit itself included).
    static bool IsAimAllowed(engine::Vector3 movement, float offsetRotation);

    // --- the turn of balls ---------------------------------------------------------------------------
    /// A new stock of one ball, the skin shown, the reward buttons reset.
    void SetUpBalls();
    /// One more ball in the stock.
    void AddBall();
    /// 10 or 50 more balls.
    void AddRewardBalls(int rewardBallsAmount) override;
    /// The launcher's world position.
    engine::Vector3 LauncherPosition() const override;
    /// The size of `allHeroesPrefabs`.
    std::size_t HeroLookCount() const override;
    /// Takes the rewarded balls back out of the stock (and destroys them).
    void DestroyRewardedBalls();
    /// The launcher takes the turn.
    void StartTurn();
    /// Attaches the three aim handlers.
    void SubscribeToInputManager();
    /// Detaches them.
    void UnsubscribeToInputManager();
    /// Release: fire a volley, or refuse too flat an aim.
    void EndFiring(engine::Vector3 movement);
    /// The volley.
    engine::Routine SpawnBallsCoroutine(engine::Vector3 movement);
    /// A ball is back.
    void OnBallHitFloor(Ball* ball);
    /// Raises TurnEnded.
    void EndTurn();
    /// Calls every ball in flight straight back: each lands at once where the launcher stands, in launch
    /// order, so the launcher stays put and the turn ends as after any landing. Only once every ball has
    /// left; returns the number of balls called back.
    int RecallBalls();
    /// Destroys the stock, the skin look and the hero look.
    void DestroyBalls();
    /// Shows the equipped skin on the launcher (row 0, with a warning, when the stored index is outside the
    /// list).
    void EquipBallSkinByIndex();
    /// Shows the equipped hero's look (row 0, with a warning, when the stored index is outside the list).
    void EquipHeroByIndex();
    /// Count text = "x" + count.
    void SetNRemainingBalls(int count);
    /// Shows or hides the count text.
    void DisplayNRemainingBalls(bool isShown);
    /// Where the ball count stands when it is asked to stand at `x` (under the launcher): moved in from a
    /// side of the view just enough for the whole count to show.
    float CountX(float x) const;
    /// Enables or disables the launcher's own sprite.
    void DisplayPlayer(bool isShown);
    /// Shows or hides the skin container.
    void DisplayPlayerSkin(bool isShown);
    /// Invokes `action` after `seconds` of game time.
    void Wait(float seconds, std::function<void()> action);
    /// The routine of Wait.
    engine::Routine _wait(float time, std::function<void()> callback);

    // --- trajectory preview --------------------------------------------------------------------------
    /// Creates the first-segment dots.
    void SetUpTrajectoryDots();
    /// Creates the reflected-segment dots.
    void SetUpReflectedTrajectoryDots();
    /// Press: shows all dots at their starting points.
    void StartFiring(engine::Vector3 firstRayHitPoint);
    /// Drag: colours and places all dots.
    void Fire(engine::Vector3 movement, engine::Vector3 reflectedRayDirection,
              engine::Vector3 firstRayHitPoint);
    /// Places the first-segment dots.
    void SetTrajectoryPoints(engine::Vector3 posStart, engine::Vector2 direction);
    /// Places the reflected-segment dots.
    void SetReflectedTrajectoryPoints(engine::Vector3 posStart, engine::Vector2 direction);
    /// Recolours the dots to the warning colour.
    void ChangeColorOfDotsToWarning();
    /// Recolours the dots to the default colour.
    void ChangeColorOfDotsToDefault();
    /// Hides every dot.
    void DeactivateAllTrajectoryDots();

    void OnDestroy() override;
    void VisitRefs(engine::RefVisitor& v) override;

protected:
    void OnDetached() override;

private:
    /// False (with a warning) when the list is empty; warns when `stored` is not a row of it.
    bool CheckEquipped(int stored, std::size_t count, const char* what);
};

} // namespace Kelvaro::Tovrin
