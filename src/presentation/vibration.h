// The game's vibration cues: a short pulse when a brick breaks and a longer one at a game over, where the
// player wants them.
#pragma once

namespace engine {
class World;
}

namespace Kelvaro::Tovrin {

/// The preferences key of the vibration setting: 1 vibrates, 0 does not. Without it the device decides
/// (phones vibrate, a desktop does not).
inline constexpr char kVibrationKey[] = "vibration";
/// How long a brick's break is felt, in milliseconds: a tick, shorter than the break's sound.
inline constexpr int kBrickBreakPulseMs = 15;
/// How long a game over is felt, in milliseconds: long enough to tell it from a brick.
inline constexpr int kGameOverPulseMs = 120;

/// True when the player gets vibration cues: the "vibration" preference when it is 0 or 1, otherwise what
/// the device does by default.
bool VibrationOn(engine::World& world);
/// Pulses the motor for `milliseconds` when VibrationOn.
void Vibrate(engine::World& world, int milliseconds);

} // namespace Kelvaro::Tovrin
