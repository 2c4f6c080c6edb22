// The numbers of the play-field layout: the screen-shape table, the walls, the floor line, the background and
// where the launcher may land. Lengths are in world units; "cells" are multiples of the cell size stepX.
#pragma once

namespace Kelvaro::Tovrin::FieldLayout {

/// A screen at least this many times as high as wide is laid out as a tall one (19.5:9 phones and taller;
/// 16:9 is 1.78).
constexpr float kTallScreenRatio = 1.87f;
/// The widest portrait screen the page gives the game (16:9): a browser window any wider shows the game at
/// this shape with bars at its sides.
constexpr float kWidestScreenRatio = 1.777f;
/// The tallest portrait screen the page gives the game (20:9 phones): a viewport any taller shows bars above
/// and below.
constexpr float kTallestScreenRatio = 2.223f;
static_assert(kWidestScreenRatio < kTallScreenRatio && kTallScreenRatio < kTallestScreenRatio);

/// What the layout sets by the screen's shape.
struct ScreenShape {
    /// Where the grid container stands in the margin above the top wall: the share of that margin, 0 to 1,
    /// measured from the top of the view.
    float gridYvariable;
    /// The grid container stands half a cell divided by this to the left of the background's left edge.
    float gridXvariable;
    /// Orthographic size of the first hero camera.
    float hero1CameraSize;
    /// Orthographic size of the second hero camera.
    float hero2CameraSize;
    /// World y at which hero 2 stands.
    float catY;
    /// How far below the launcher its ball count stands.
    float countOffset;
};

/// Screens less tall than kTallScreenRatio (16:9 and wider): the rows take more of the height.
constexpr ScreenShape kCommonScreen{0.7f, 3.f, 2.5f, 1.1f, -4.5f, 0.5f};
/// Tall screens: the grid stands higher and the hero cameras see more.
constexpr ScreenShape kTallScreen{0.86f, 4.f, 5.5f, 2.3f, -4.2f, 0.2f};

/// Thickness of every wall's collider: thin, so that a ball reflects on the field's own edge.
constexpr float kWallThickness = 0.1f;
/// How far a wall reaches beyond the view along its length, so that no corner is left open.
constexpr float kWallOverhang = 1;
/// The floor line stands this share of the height the rows leave over (rows + 1 cells) above the view's
/// bottom edge; the rest of that space is above the top wall.
constexpr float kFloorShareOfMargin = 0.3f;
/// The margin (height minus the rows) is split this way: half of it above the top wall.
constexpr float kTopWallShareOfMargin = 0.5f;
/// The floor wall stands this many cells below the floor line, so that a ball touches the floor with its
/// middle near the line.
constexpr float kFloorWallDropCells = 0.125f;
/// The background is this much wider than the field's shorter side, so that its frame shows at the walls.
constexpr float kBackgroundExtraWidth = 0.6f;
/// The background is this much higher than the rows (rows + 1 cells): its frame above and below them.
constexpr float kBackgroundExtraHeight = 1.56f;
/// A side wall stands half a cell divided by this inside the background's edge.
constexpr float kSideWallInsetDivisor = 1.5f;
/// The launcher starts every game this far above the floor line.
constexpr float kLauncherLift = 0.05f;

/// A first ball back at or beyond this distance from the middle lands the launcher at kLandingClamp.
constexpr float kLandingLimit = 2.2f;
/// The farthest the launcher lands from the middle of the field on a usual screen.
constexpr float kLandingClamp = 2.19f;
// A ball back between the clamp and the limit lands where it is: the clamp must not stand beyond it.
static_assert(kLandingClamp <= kLandingLimit);
/// On a narrow view the launcher lands at least this far inside the side walls and the view's edges, where
/// every aim can still be dragged on the screen.
constexpr float kLandingRoom = 0.1f;

} // namespace Kelvaro::Tovrin::FieldLayout
