// The play field on any screen: walls, background, grid container, floor line, launcher and hero placement.
#include <algorithm>

#include "core/layout_constants.h"
#include "game/cell.h"
#include "game/game_manager.h"
#include "platform/camera.h"
#include "platform/collider.h"
#include "platform/render.h"
#include "platform/world.h"
#include "presentation/ui_manager.h"
#include "shooting/ball.h"
#include "shooting/player.h"
#include "shop/hero.h"

namespace Kelvaro::Tovrin {

bool GameManager::IsTallScreen(int widthPixels, int heightPixels) {
    if (widthPixels <= 0)
        return false;
    const float ratio = static_cast<float>(heightPixels) / static_cast<float>(widthPixels);
    return ratio >= FieldLayout::kTallScreenRatio;
}

void GameManager::SetUpLevelBounds() {
    const engine::Screen& screen = world().screen();
    const FieldLayout::ScreenShape& shape =
        IsTallScreen(screen.width, screen.height) ? FieldLayout::kTallScreen : FieldLayout::kCommonScreen;
    gridYvariable = shape.gridYvariable;
    gridXvariable = shape.gridXvariable;
    hero1Camera->orthographicSize = shape.hero1CameraSize;
    hero2Camera->orthographicSize = shape.hero2CameraSize;
    heroPrefab->catY = shape.catY;
    const float countOffset = shape.countOffset;

    // The ball count sits just below the launcher, wherever the scene put it.
    const engine::Vector3 launcher = player->gameObject().position();
    player->nRemainingBalls->gameObject().SetPosition({launcher.x, launcher.y - countOffset, launcher.z});

    const float W = screenRect.width;
    const float H = 2 * world().mainCamera()->orthographicSize;
    const float s = stepX;
    const float G = s * static_cast<float>(numberOfRow + 1);
    const float h = s * 0.5f;
    const float m = (H - G) * FieldLayout::kTopWallShareOfMargin;
    const float yMax = screenRect.yMax();

    bottomLimit = {0, screenRect.yMin() + (H - G) * FieldLayout::kFloorShareOfMargin, 0};

    const engine::Vector2 horizontal{W + FieldLayout::kWallOverhang, FieldLayout::kWallThickness};
    const engine::Vector2 vertical{FieldLayout::kWallThickness, H + FieldLayout::kWallOverhang};

    const engine::Vector3 top{0, yMax - m, 0};
    topWall->gameObject().SetPosition(top);
    topWall->size = horizontal;

    const engine::Vector3 bottom = bottomLimit - engine::Vector3(0, s * FieldLayout::kFloorWallDropCells, 0);
    bottomWall->gameObject().SetPosition(bottom);
    bottomWall->size = horizontal;
    uiManager->botTransformPos = bottom;

    background->localScale = {std::min(W, H) + FieldLayout::kBackgroundExtraWidth,
                              G + FieldLayout::kBackgroundExtraHeight, 0};
    background->SetPosition((top + bottom) * 0.5f);
    const float B = background->localScale->x;

    // With many columns on a narrow view the side walls would stand outside it: a ball there is seen by no
    // camera and put back at the launcher before it reaches the wall, shot after shot. Their inner faces stay
    // on the view's edges at most.
    const float halfWall = vertical.x * 0.5f;
    leftWall->gameObject().SetPosition(
        {std::max(h / FieldLayout::kSideWallInsetDivisor - B * 0.5f, screenRect.xMin() - halfWall), 0, 0});
    leftWall->size = vertical;
    rightWall->gameObject().SetPosition(
        {std::min(B * 0.5f - h / FieldLayout::kSideWallInsetDivisor, screenRect.xMax() + halfWall), 0, 0});
    rightWall->size = vertical;

    // The launcher lands between its usual limits, and on a narrow view a little inside the side walls and
    // the view's edges, where every aim can still be dragged on the screen.
    const float inner = std::min(rightWall->gameObject().position().x - halfWall,
                                 -(leftWall->gameObject().position().x + halfWall));
    const float edge = std::min(screenRect.xMax(), -screenRect.xMin());
    player->landingHalfWidth =
        std::max(0.f, std::min({FieldLayout::kLandingClamp, inner - FieldLayout::kLandingRoom,
                                edge - FieldLayout::kLandingRoom}));

    // New rows are made at the container's top, just above the top wall, and slide in with their first move.
    const float gridY = yMax - m * gridYvariable;
    gridContainer->SetPosition({-B * 0.5f - h / gridXvariable, gridY, 0});

    // A ceiling gap narrower than a ball, between the top row's bricks and the top wall, would hold a ball
    // that slides along the ceiling (on a 1080x1920 screen it is 0.069 units). The wall comes down onto the
    // row's top edge so that no ball fits there; a gap a ball can fly through is left as it is.
    const float gap = top.y - horizontal.y * 0.5f - (gridY - s + BrickHalfHeight());
    if (gap > 0 && gap < 2 * Ball::kCastRadius)
        topWall->gameObject().SetPosition({top.x, top.y - gap, top.z});
}

float GameManager::BrickHalfHeight() const {
    // Bricks are scaled by the cell size when they are made; the square brick's collider gives their height.
    for (const Cell* brick : brickPrefabs) {
        if (!brick)
            continue;
        const engine::GameObject& o = brick->gameObject();
        if (const auto* box = o.GetComponent<engine::BoxCollider2D>())
            return box->size->y * 0.5f * o.localScale->y * stepX;
    }
    return 0;
}

void GameManager::SetUpPlayer() {
    player->gameObject().localScale *= stepX;
    player->Speed = speed;
    player->SpawnFrequency = spawnFrequency;
    player->BallScale = stepX;
    player->SetUpTrajectoryDots();
    player->SetUpReflectedTrajectoryDots();
    player->TurnEnded.Add(this, &GameManager::OnTurnEnded);
    player->countStartPosition = player->nRemainingBalls->gameObject().position();
}

void GameManager::StartPlayer() {
    // Every game starts with the launcher in the middle, just above the floor line.
    playerBottomLimit = {0, bottomLimit.y + FieldLayout::kLauncherLift, 0};
    player->gameObject().SetPosition(playerBottomLimit);
    player->nRemainingBalls->gameObject().SetPosition(player->countStartPosition);
    player->SetUpBalls();
    DisplayPlayer(true);
}

void GameManager::StartHero() {
    DisplayHero(true);
    heroPrefab->GetAnimator();
    player->EquipHeroByIndex();
    heroPrefab->ResetHeroToDefault();
    heroPrefab->Walk();
}

} // namespace Kelvaro::Tovrin
