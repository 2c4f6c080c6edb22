// The tunable values of the launcher, the ball and the aim line, with their defaults: the one home of each
// default. The components hold them as their own fields, the build's settings hold the values the scene
// gives them, and the scene hands each struct over in one assignment.
#pragma once

#include "platform/math.h"

namespace Kelvaro::Tovrin {

/// The launcher's tunable values.
struct LauncherTuning {
    /// Margin of the allowed aim, in degrees.
    float offsetRotation = 10;
    /// Dots on the first segment of the trajectory preview.
    int numberOfDots = 10;
    /// Dots on the reflected segment.
    int numberOfReflectedDots = 4;
};

/// The colours of the launcher's trajectory dots (not tunable on the command line).
struct DotColours {
    /// For an allowed aim.
    engine::Color dotDefaultColor = engine::Color::White();
    /// For a refused aim or a pointer over the UI.
    engine::Color dotWarningColor = engine::Color::FromBytes(255, 82, 82);
};

/// The ball's tunable values.
struct BallTuning {
    /// Flight time after which the next bounce is pushed downwards, in seconds.
    float timeToConsiderBeingStuck = 4;
    /// Time after the ball is shown during which reaching the floor is not reported, in seconds.
    float collideRate = 0.1f;
};

/// The aim line's tunable values.
struct AimLineTuning {
    /// Casts per frame: the launcher's segment and the reflected one.
    int numberOfReflections = 2;
    /// Length of the first cast: across the whole field, corner to corner.
    float maxLength = 20;
    /// Length of every cast after the first contact: where the shot goes next, not all of it.
    float secondReflectionLength = 3;
};

} // namespace Kelvaro::Tovrin
