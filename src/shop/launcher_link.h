// What the shop's parts ask of the launcher they serve. The launcher implements it, so the shop never sees
// the launcher's own header.
#pragma once

#include <cstddef>

#include "platform/math.h"

/// The launcher as the hero and the rewarded ads know it: where it stands, how many hero looks it holds, and
/// the stock that rewarded balls join.
class LauncherLink {
public:
    virtual ~LauncherLink() = default;
    /// Where the launcher stands, in world units: the hero's walk target.
    virtual engine::Vector3 LauncherPosition() const = 0;
    /// How many hero looks the launcher can show; it shows row 0 for an index outside them.
    virtual std::size_t HeroLookCount() const = 0;
    /// Adds this many rewarded balls to the stock.
    virtual void AddRewardBalls(int rewardBallsAmount) = 0;
};
