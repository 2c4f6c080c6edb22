// The names of the game's sounds, as callers ask the sound manager for them and as the sound bank names their
// clips. The texts are the game's own keys: exact and case-sensitive.
#pragma once

/// Every sound's name, one constant a sound.
namespace SoundNames {
// clang-format off
// The loops under the screens: the title's music, the ambience bed, a game's music.
inline constexpr char MenuMusic[] = "MenuMusic", Ambience[] = "Ambience", GameMusic[] = "GameMusic";
// The interface: a button's press, the confirmation pop-up opening, a burst of the coin celebration.
inline constexpr char ButtonClick[] = "ButtonClick", PopUp[] = "PopUp", Fireworks[] = "Fireworks";
// The hero: walking, and the swing that starts its attack.
inline constexpr char Footsteps[] = "Footsteps", BatHitBall[] = "BatHitBall";
// The field: a brick knocked down, the end of a game (on the game manager's own source), a ball hitting a
// brick and a pick-up (fired by the ball), a ball leaving the launcher (fired by the launcher, one a ball).
inline constexpr char CellDestroyed[] = "CellDestroyed", GameOver[] = "GameOver";
inline constexpr char BallHitBrick[] = "BallHitBrick", BallHitPickable[] = "BallHitPickable";
inline constexpr char BallLaunch[] = "BallLaunch";
// clang-format on
} // namespace SoundNames
