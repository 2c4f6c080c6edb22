// The names of the game's sounds, as callers ask the sound manager for them and as the sound bank names their
// clips. The texts are the game's own keys: exact and case-sensitive.
#pragma once

/// Every sound's name, one constant a sound.
namespace SoundNames {
/// The title's music loop.
inline constexpr char MenuMusic[] = "MenuMusic";
/// The ambience bed under every screen.
inline constexpr char Ambience[] = "Ambience";
/// The music loop of a game.
inline constexpr char GameMusic[] = "GameMusic";
/// A button's press.
inline constexpr char ButtonClick[] = "ButtonClick";
/// The confirmation pop-up opening.
inline constexpr char PopUp[] = "PopUp";
/// A brick knocked down.
inline constexpr char CellDestroyed[] = "CellDestroyed";
/// One burst of the coin celebration.
inline constexpr char Fireworks[] = "Fireworks";
/// The hero walking.
inline constexpr char Footsteps[] = "Footsteps";
/// The hero's attack, repeated for as long as it lasts.
inline constexpr char BatHitBall[] = "BatHitBall";
/// The end of a game, on the game manager's own source.
inline constexpr char GameOver[] = "GameOver";
/// A ball hitting a brick, fired by the ball.
inline constexpr char BallHitBrick[] = "BallHitBrick";
/// A ball hitting a pick-up, fired by the ball.
inline constexpr char BallHitPickable[] = "BallHitPickable";
} // namespace SoundNames
