// The game in progress as it stood at the start of a turn: written at every turn start, read back to go on
// with the game after the program was closed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/layout_constants.h"
#include "game/game_rules.h"
#include "platform/math.h"
#include "platform/random.h"

namespace Kelvaro::Tovrin {

/// One brick or pick-up standing in the grid.
struct SavedCell {
    /// What stands there.
    enum class Kind { Brick, AddBall, AddCoin };
    Kind kind = Kind::Brick;
    /// The brick template it was copied from (bricks only).
    int shape = 0;
    /// Its grid column, 0 on the left.
    int column = 0;
    /// Its grid row: how many cells it has come down since its row entered at the top.
    int row = 0;
    /// Its exact local position in the grid container, so that a continued game stands where the game did.
    engine::Vector2 local;
    /// Remaining hits (bricks only; settings that lower the count range can make them 0 or negative).
    int count = 0;
};

/// A pick-up taken during the saved turn, by its place in the grid once the turn's row has come and the grid
/// has slid down (row 1 is the turn's new row). A continued turn takes it out again before it is played, so
/// that nothing is given twice.
struct TakenPickUp {
    /// AddBall or AddCoin.
    SavedCell::Kind kind = SavedCell::Kind::AddCoin;
    int column = 0;
    int row = 1;
};

/// The most a saved game holds. A game goes past them only after days of play on settings made for it (no
/// bricks, pick-ups everywhere); such a game is played on but no longer kept to continue.
struct SavedGameBounds {
    /// Turns: a turn lasts at least its 0.5 s slide and a volley, so 100,000 turns are more than a day of
    /// play without a pause.
    static constexpr int kMaxTurn = 100'000;
    /// Balls of the stock, and pick-up balls waiting for the next turn: the longest games seen held a few
    /// hundred; every ball costs memory and a volley's time.
    static constexpr int kMaxBalls = 10'000;
};

/// Everything a game needs to go on from the start of a turn.
struct SavedGame {
    /// The turn about to start (the score).
    int turn = 1;
    /// Inclusive range of the hit count of new bricks when the turn starts.
    int minCellCount = 1;
    int maxCellCount = 2;
    /// Extra-ball pick-ups collected in the last turn, added before the launcher's turn.
    int ballToAddCount = 0;
    /// The launcher's stock.
    int balls = 1;
    /// Stock size before the last ball reward.
    int savedBallsCount = 0;
    /// The ball rewards already granted in this game, and whether the 50 have been taken back.
    bool is10BallsRewarded = false;
    bool is50BallsRewarded = false;
    bool is50ballsDestroyedOnce = false;
    /// Where the launcher stands (its height is the layout's).
    float launcherX = 0;
    /// The random numbers, where they stood.
    engine::Random::State random;
    /// The grid, in the game manager's list order (the order the cells were made in: lowest row first,
    /// left to right).
    std::vector<SavedCell> cells;
    /// The save store's count of coin pick-ups credited (Utils::COIN_PICK_UPS) when this turn began; set
    /// again on a continue, so the coin pick-ups counted since then say which of `taken`'s coins reached the
    /// save file.
    int coinPickUps = 0;
    /// The pick-ups taken in this turn so far, in the order they were taken.
    std::vector<TakenPickUp> taken;
    /// The ball rewards (10 or 50) granted in this turn so far, in order: a continued turn grants them again
    /// once the launcher has taken it.
    std::vector<int> granted;

    /// True when the game fits in the bounds of a saved game (SavedGameBounds).
    bool WithinBounds() const;

    /// The text of the file.
    std::string Write() const;
};

/// What a saved game must keep to be played in this scene; everything read back is checked against it.
struct SavedGameLimits {
    /// Columns of a row (the game's own, from its rules).
    int numberOfColumn = GameRules{}.numberOfColumn;
    /// Brick templates of the scene: the game manager's, when it reads a saved game; none until then.
    int brickTemplates = 0;
    /// Cell size in world units.
    float stepX = 1;
    /// The lowest local y a grid object can stand at in the container (the floor line).
    float floorLocalY = -10;
    /// Where the launcher may stand.
    float launcherMinX = -FieldLayout::kLandingClamp;
    float launcherMaxX = FieldLayout::kLandingClamp;
    /// The highest turn and the highest hit count accepted.
    int maxTurn = SavedGameBounds::kMaxTurn;
    int maxCount = 1'000'000'000;
};

/// Reads a saved game's text. Every value is checked (kinds, counts, places, turn, balls, random state) and
/// only states a game can reach are taken: a stock and its rewards as the launcher leaves them, no more balls
/// than the turns can bring. The cells may come in any order: they are put in the order the grid made them,
/// which the loss test relies on. Anything wrong gives nothing, with the reason in `problem`.
std::optional<SavedGame> ReadSavedGame(const std::string& text, const SavedGameLimits& limits,
                                       std::string& problem);

} // namespace Kelvaro::Tovrin
