// The hero's tunable values, with their defaults: the one home of each default, held by the hero and read by
// the build's settings.
#pragma once

/// The hero's tunable values.
struct HeroTuning {
    /// Walking speed in world units per second.
    float speed = 5;
};
