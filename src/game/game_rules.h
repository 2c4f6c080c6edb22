// The rule settings of the game manager, with their defaults: the one home of each rule's default value.
#pragma once

namespace Kelvaro::Tovrin {

/// The rules a game is played by. The game manager holds them (as its own fields), the build's settings hold
/// the values the scene gives it, and the scene hands them over in one assignment. A field's initialiser is
/// the value the game manager plays by when the scene sets nothing.
struct GameRules {
    /// Ball speed handed to the launcher, in world units a second.
    float speed = 10;
    /// Seconds between two balls of one volley.
    float spawnFrequency = 0.25f;
    /// Rows the play field is laid out for.
    int numberOfRow = 8;
    /// Cells per generated row; also fixes the cell size.
    int numberOfColumn = 7;
    /// Period, in turns, of the raise of the maximum brick count (0: never; negative: every turn).
    int nTurnToUpgradeMaxCellCount = 1;
    /// Hit counts added to the maximum brick count at each such turn.
    int upgradeMaxCellCount = 2;
    /// Period, in turns, of the raise of the minimum brick count (0: never; negative: every turn).
    int nTurnToUpgradeMinCellCount = 4;
    /// Hit counts added to the minimum brick count at each such turn.
    int upgradeMinCellCount = 1;
    /// Minimum hit count of a new brick at the start of a game.
    int startMinCellCount = 1;
    /// Maximum hit count of a new brick at the start of a game.
    int startMaxCellCount = 2;
    /// Hit counts per step of the brick colour gradient.
    int colorStep = 10;
    /// Game overs per interstitial ad.
    int numberOfPlayToShowInterstitial = 2;
    /// Weight of a brick for a generated cell (against the two weights below).
    float brickProbability = 0.3f;
    /// Weight of a pick-up for a generated cell.
    float powerUpProbability = 0.1f;
    /// Weight of an empty cell for a generated cell.
    float emptyProbabilty = 0.2f;
    /// Chance, 0 to 1, that a pick-up gives a ball rather than a coin.
    float addBallProbability = 0.75f;

    // --- comforts: speed-up -------------------------------------------------------------------------
    /// Seconds of game time a volley must have lasted, every ball gone, before it may be hurried.
    float fastForwardDelay = 5;
    /// The highest speed a volley is hurried to, in multiples of the normal speed (each press doubles).
    int maxGameSpeed = 4;
};

} // namespace Kelvaro::Tovrin
