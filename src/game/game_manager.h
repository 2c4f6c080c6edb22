// The game's hub: start-up, the turn loop and the loss, rows and the moving grid, the play-field layout and
// the screen flow driven by the buttons.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/game_rules.h"
#include "game/saved_game.h"
#include "game/store_links.h"

#include "platform/behaviour.h"
#include "platform/math.h"
#include "platform/ref.h"

namespace engine {
class DataFile;
class AudioSource;
class BoxCollider2D;
class Button;
class Camera;
struct AudioClip;
} // namespace engine

class Hero;
class AudioManager;
class Interstitial;

namespace Kelvaro::Tovrin {

class Cell;
class IHitableByBall;
class AddBall;
class AddCoin;
class UIManager;
class InputManager;
class Player;

/// Runs the brick breaker: prepares the play field once, starts games, drives the turns, raises the
/// difficulty, detects the loss and ends the game. It owns the grid list `cells` and the turn counter `nTurn`
/// (the score).
class GameManager : public engine::Script<GameManager>, public GameRules {
public:
    /// The rule settings as one value: the scene sets them in one assignment.
    GameRules& Rules() { return *this; }
    const GameRules& Rules() const { return *this; }

    // --- rule settings (the scene may give other values) ---------------------------------------------
    // The scalar rules (speed, spawnFrequency, numberOfRow, numberOfColumn, the difficulty raise, the cell
    // weights and the comforts' limits) are the GameRules this class derives from; the scene data follows.
    /// The brick colour gradient.
    std::vector<engine::Color> cellColors;
    /// Brick templates to copy.
    std::vector<Cell*> brickPrefabs;
    /// Weight of each brick template; same length as brickPrefabs.
    std::vector<float> brickProbabilities;

    // --- scene references ----------------------------------------------------------------------------
    /// Template of the extra-ball pick-up.
    AddBall* addBallPrefab = nullptr;
    /// Template of the coin pick-up.
    AddCoin* addCoinPrefab = nullptr;
    /// The four walls; the bottom one is tagged "Floor".
    engine::BoxCollider2D* leftWall = nullptr;
    engine::BoxCollider2D* rightWall = nullptr;
    engine::BoxCollider2D* bottomWall = nullptr;
    engine::BoxCollider2D* topWall = nullptr;
    /// The play-field background.
    engine::GameObject* background = nullptr;
    /// The screens and HUD.
    UIManager* uiManager = nullptr;
    /// The aim input.
    InputManager* inputManager = nullptr;
    /// The interstitial ads.
    ::Interstitial* interstitial = nullptr;
    /// The ball launcher.
    Player* player = nullptr;
    /// The hero of the scene.
    ::Hero* heroPrefab = nullptr;
    /// Template with a particle system, copied where a brick is destroyed.
    engine::GameObject* explodeParticle = nullptr;
    /// The sound manager.
    ::AudioManager* audioManager = nullptr;
    /// The source the game-over clip plays on.
    engine::AudioSource* source = nullptr;
    /// The clip played when the game is lost.
    std::shared_ptr<const engine::AudioClip> gameOver;
    /// The two hero cameras whose sizes the layout sets.
    engine::Camera* hero1Camera = nullptr;
    engine::Camera* hero2Camera = nullptr;
    /// The store page of the game opened by the rate button.
    std::string rateUrl = RateUrlOf(kDefaultPackageId);

    // --- state while running -------------------------------------------------------------------------
    /// Visible world rectangle of the main camera.
    engine::Rect screenRect;
    /// Cell size in world units.
    float stepX = 0;
    /// Sum of brickProbabilities.
    float maxCellProbability = 0;
    /// brickProbability + powerUpProbability + emptyProbabilty.
    float maxSpawnProbability = 0;
    /// Every brick and pick-up standing in the grid, in creation order.
    std::vector<engine::GameObject*> cells;
    /// The "Grid" object that holds the grid contents.
    engine::GameObject* gridContainer = nullptr;
    /// Floor line of the play field.
    engine::Vector3 bottomLimit;
    /// Start position of the launcher.
    engine::Vector3 playerBottomLimit;
    /// Layout factors chosen by screen shape.
    float gridYvariable = 0;
    float gridXvariable = 0;
    /// Number of the current turn: the score.
    int nTurn = 0;
    /// Extra-ball pick-ups collected since the last turn began.
    int ballToAddCount = 0;
    /// Inclusive range of the hit count of new bricks.
    int currentMinCellCount = 0;
    int currentMaxCellCount = 0;

    // --- game flow and turn loop ---------------------------------------------------------------------
    /// Begins a game.
    void StartGame();
    /// Shows the turn number and starts the turn routine.
    void NextTurn();
    /// The turn routine: new row, grid move, difficulty, loss test, then the launcher's turn or game over.
    engine::Routine NextTurnCoroutine();
    /// Raises the brick count range for the current turn.
    void UpgradeDifficulty();
    /// True when the lowest brick has reached the floor.
    bool CheckLoose();
    /// The brick CheckLoose tests (the oldest one still standing, in the lowest row that holds a brick; not a
    /// pick-up), or null.
    engine::GameObject* LowestBrick() const;
    /// Handler of the launcher's TurnEnded action.
    void OnTurnEnded();
    /// Ends the game.
    void GameOver();
    /// Clears the grid and records the best score.
    void DestroyCells();
    /// Shows or hides the hero's object.
    void DisplayHero(bool isShown);
    /// Shows or hides the launcher's object.
    void DisplayPlayer(bool isShown);
    /// Invokes `action` after `seconds` of game time.
    void Wait(float seconds, std::function<void()> action);
    /// The routine of Wait.
    engine::Routine _wait(float time, std::function<void()> callback);

    // --- rows and grid -------------------------------------------------------------------------------
    /// Cell size, container, list, weight sums.
    void SetUpGrid();
    /// Generates one row at y = 0.
    void CreateLine();
    /// Creates one brick.
    void CreateBrick(int x, int y);
    /// Creates one pick-up.
    void CreatePowerUp(int x, int y);
    /// Puts a copy of brick template `index` at grid cell (x, y) and lists it; null for no such template.
    Cell* PlaceBrick(int index, int x, int y);
    /// Gives a brick its hit count and the colour of that count.
    void SetBrickCount(Cell* cell, int count);
    /// Puts an extra-ball (or else a coin) pick-up at grid cell (x, y) and lists it.
    engine::GameObject* PlacePowerUp(bool extraBall, int x, int y);
    /// The local position of a grid cell.
    engine::Vector3 GetPositionFromModel(int x, int y) const;
    /// Starts the move of every grid object down by one cell.
    void MoveGrid();
    /// A brick was destroyed by a ball.
    void Cell_OnDestroyedByBall(IHitableByBall* sender);
    /// A ball collected an extra-ball pick-up.
    void AddBall_OnCollision(AddBall* sender);
    /// An extra-ball pick-up reached the floor.
    void AddBall_OnCollisionFloor(AddBall* sender);
    /// A ball collected a coin pick-up.
    void AddCoin_OnCollision(AddCoin* sender);
    /// A coin pick-up reached the floor.
    void AddCoin_OnCollisionFloor(AddCoin* sender);

    // --- play-field layout ---------------------------------------------------------------------------
    /// Places walls, background, grid container, floor line and the labels for the screen's shape.
    void SetUpLevelBounds();
    /// Half the height of a brick at the current cell size, in world units (0 without a square brick).
    float BrickHalfHeight() const;
    /// Scales and configures the launcher and its preview dots.
    void SetUpPlayer();
    /// Puts the launcher back at its start with one ball.
    void StartPlayer();
    /// Shows the hero and puts it back at its start.
    void StartHero();

    // --- screen flow ---------------------------------------------------------------------------------
    /// Adds one handler to each button action of the UI manager.
    void SubscribeToUIManager();
    /// Counts game overs and shows an interstitial after every few.
    void ShowAds();
    void OnPlayButtonClicked();
    void OnPauseButtonClicked();
    void OnResumeButtonClicked();
    void OnWatchAdButtonClicked();
    void OnRateButtonClicked();
    void OnMainMenuButtonClicked();
    void OnReplayButtonClicked();
    void OnMuteButtonClicked();
    void OnMuteMusicButtonClicked();
    void OnExitButtonClicked();
    void OnShopButtonClicked();
    void OnShopCloseButtonClicked();

    /// The turn routine running now, or 0.
    engine::RoutineId turnRoutine = 0;

    // --- comforts: speed-up, recall, continue --------------------------------------------------------
    /// The file of the game in progress, in the player's data folder.
    static inline const std::string SAVED_GAME_FILE = "game.txt";
    /// The saved game the title offers to continue, read at start-up; dropped once played or discarded.
    std::optional<SavedGame> continueGame;

    /// Adds the comforts' handlers to the UI manager's actions.
    void SubscribeToComforts();
    /// Doubles the game's speed, up to maxGameSpeed, while every ball of a volley is out.
    void OnFastForwardButtonClicked();
    /// Calls the balls of the volley back to the launcher.
    void OnRecallButtonClicked();
    /// Goes on with the saved game at the start of its turn.
    void OnContinueButtonClicked();
    /// Back to the normal speed.
    void EndSpeedUp();
    /// Shows each comfort button while it can act.
    void UpdateComfortButtons();
    /// Begins a game: a new one, or the saved one at the start of its turn.
    void BeginGame(const SavedGame* saved);
    /// The game as it stands at the start of a turn, before its row comes.
    SavedGame CaptureGame() const;
    /// Puts the launcher, its balls, the grid and the turn back as saved (the random numbers come last, in
    /// BeginGame).
    void RestoreGame(const SavedGame& saved);
    /// What a saved game must keep to be played on this field.
    SavedGameLimits SavedGameLimitsOfField() const;
    /// Reads the saved game at start-up: offered to continue when it reads well, kept aside otherwise.
    void LoadSavedGame();
    /// Replaces the saved game.
    void WriteSavedGame(const SavedGame& saved);
    /// Deletes the saved game and drops the offer to continue it; with `afterDiskSync` the file goes once every
    /// file written before it is on the disk (the best score a game ended with), a frame or more later.
    void DiscardSavedGame(bool afterDiskSync = false);
    /// Keeps the game at its turn start as the game in progress: the saves of the frame go to disk first,
    /// then the saved game. A game past what a saved game holds is played on but no longer kept.
    void KeepGameInProgress(SavedGame turnStart);
    /// The end of a game in progress that reached `turnReached`: the best score is recorded and on disk
    /// before the saved game goes, so that one of them always holds the turn.
    void EndSavedGame(int turnReached);
    /// A pick-up was taken: the game in progress notes it at once (before the frame's saves reach disk), so
    /// that a continued turn never gives it again.
    void NoteTakenPickUp(const engine::GameObject& pickUp, SavedCell::Kind kind);
    /// Of a saved game's taken coins, keeps those the save file counted (`coinPickUpsNow` against the count
    /// the turn began with) and gives the others back to the grid; the count starts again from now.
    static void KeepCreditedCoins(SavedGame& saved, int coinPickUpsNow);
    /// A ball reward granted in this turn: the game in progress notes it, so that a continued turn grants it
    /// again instead of offering it anew.
    void NoteGrantedRewards();
    /// The grid place (column, row) of a grid object where it stands now.
    std::pair<int, int> GridPlace(const engine::GameObject& o) const;

    // --- the daily challenge ----------------------------------------------------------------------------
    /// Today in UTC as YYYY-MM-DD, given by the app when the game starts (the same all session long).
    std::string today;
    /// False when the rules are not the defaults: the daily game is everyone's same game, so it is not
    /// offered then.
    bool dailyAllowed = true;
    /// True during a daily game (from its button to the title).
    bool dailyGame = false;
    /// The replay of the daily game that just ended, as the share button hands it on (a file's path or a
    /// link), from the app; "" or unset: the text alone is shared.
    std::function<std::string()> shareReplay;

    /// Starts the day's game: the seed of today's date, no extra-ball offers, never saved to continue.
    void OnDailyButtonClicked();
    /// Puts the daily game's result and its replay on the clipboard.
    void OnShareButtonClicked();
    /// The text the share button puts on the clipboard, without the replay.
    std::string DailyShareText() const;
    /// Counts the turn a daily game has reached as the day's result.
    void RecordDailyTurn();
    /// Shows the daily button with today's best and streak on the title.
    void RefreshDailyTitle();

    // --- pure rules, kept apart so that their boundaries can be checked exactly -------------------------
    /// What a generated cell becomes.
    enum class SpawnKind { Brick, PowerUp, Empty };
    /// The kind of a cell for a draw `r` in [0, brick + powerUp + empty]: a brick below `brickWeight`, a
    /// pick-up below `brickWeight` + `powerUpWeight`, otherwise empty.
    static SpawnKind SpawnKindFor(float r, float brickWeight, float powerUpWeight);
    /// The brick template for a draw `r` in [0, sum of `weights`]: the first whose running sum exceeds `r`.
    /// A draw equal to the sum (or beyond it) takes the last template. -1 without templates.
    static int BrickTemplateFor(const std::vector<float>& weights, float r);
    /// True for screens at least FieldLayout::kTallScreenRatio times as high as wide (computed in single
    /// precision).
    static bool IsTallScreen(int widthPixels, int heightPixels);
    /// The preferences store key of the game overs since the last interstitial ad.
    static inline const std::string GAMEOVER_COUNT = "GAMEOVER_COUNT";

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void VisitRefs(engine::RefVisitor& v) override;

private:
    /// The file behind SAVED_GAME_FILE (in memory without a data folder).
    std::shared_ptr<engine::DataFile> savedGameFile_;
    /// The game in progress as written for this turn, with the pick-ups taken since; none while nothing is
    /// kept.
    std::optional<SavedGame> gameInProgress_;
    /// The continued turn's record: its count of coin pick-ups and the pick-ups it had taken, which the
    /// turn takes out again once its row has come.
    std::optional<SavedGame> continuedTurn_;
    /// Balls of the pick-ups the continued turn had taken: added at the next turn start, as if taken now.
    int continuedBallToAddCount_ = 0;
    /// Ball rewards the continued turn had granted: granted again once the launcher has the turn.
    std::vector<int> continuedGrants_;
    /// The game went past what a saved game holds (said once a game).
    bool pastSavedGameBounds_ = false;
    /// The speed-up button's Button, found once (its components live as long as it): asked in every frame.
    engine::Ref<engine::Button> fastForwardButton_;
    /// Takes out of the grid, silently, the pick-ups of a continued turn that were taken before it was
    /// closed; keeps in `taken` those it found.
    void TakeOutTakenPickUps(std::vector<TakenPickUp>& taken);
    /// Destroys every grid object and empties `cells`.
    void ClearGrid();
    /// The button click sound.
    void Click();
};

} // namespace Kelvaro::Tovrin
