// The play field laid out on a given screen, from the main camera's view.
#include <gtest/gtest.h>

#include "core/camera_tools.h"
#include "fixtures.h"

using namespace game_test;

namespace {

// Half a unit in the fourth decimal place: the expected numbers below are rounded to four places,
// and this tolerance covers just that rounding.
constexpr float kTol = 5e-5f; // four decimals

// The scene's pieces laid out as the start-up does it, on a screen of this size.
class Layout {
public:
    // The screen size is set before the scene is built, and the view rectangle is stored before
    // the grid and the walls are set up. Keep this order: a test that reads gm afterwards expects
    // values worked out for the size given here.
    Layout(int width, int height) {
        w.SetScreen({width, height});
        scene = std::make_unique<MiniScene>(w);
        gm = scene->gm;
        gm->screenRect = CameraTools::GetScreenRect(w);
        gm->SetUpGrid();
        gm->SetUpLevelBounds();
    }
    float Y(const BoxCollider2D* wall) const { return wall->gameObject().position().y; }
    float X(const BoxCollider2D* wall) const { return wall->gameObject().position().x; }
    // Declared before the scene, so it is destroyed after it: members go in reverse order, and the
    // scene was built on a reference to this world.
    World w;
    std::unique_ptr<MiniScene> scene;
    // Borrowed from the scene, which has to outlive each use of it.
    GameManager* gm = nullptr;
};

} // namespace

TEST(CameraToolsTest, ScreenRectIsTheMainCamerasView) {
    World w;
    w.SetScreen({1080, 1920});
    Camera* cam = MakeMainCamera(w, 5);
    cam->gameObject().localPosition = {1, 2, -10};
    Rect r = CameraTools::GetScreenRect(w);
    // The camera's size of 5 is half the view's height, so the height is 10 and the width 10 *
    // 1080 / 1920 = 5.625.
    EXPECT_FLOAT_EQ(r.width, 5.625f);
    EXPECT_FLOAT_EQ(r.height, 10);
    // The rectangle starts at its lower left corner: the camera's centre less half the view, 1 -
    // 2.8125 across and 2 - 5 = -3 up.
    EXPECT_FLOAT_EQ(r.x, 1 - 2.8125f);
    EXPECT_FLOAT_EQ(r.y, -3);
    World none;
    // Without a main camera the result is an empty rectangle, not a failure.
    EXPECT_EQ(CameraTools::GetScreenRect(none), Rect{});
}

TEST(LayoutTest, WorkedExampleOnA1080x1920Screen) {
    Layout l(1080, 1920);
    GameManager* gm = l.gm;
    EXPECT_NEAR(gm->screenRect.width, 5.625f, kTol);
    EXPECT_NEAR(gm->screenRect.height, 10, kTol);
    EXPECT_NEAR(gm->stepX, 0.8523f, kTol);
    // Nine steps, 9 * 0.85227 = 7.6705. What is left of the view's height of 10 is shared evenly
    // above and below, 1.1648 each, so the upper edge lies at 5 - 1.1648 = 3.8352.
    const float G = gm->stepX * 9;
    EXPECT_NEAR(G, 7.6705f, kTol);
    EXPECT_NEAR((10 - G) * 0.5f, 1.1648f, kTol);
    EXPECT_NEAR(gm->bottomLimit.y, -4.3011f, kTol);
    EXPECT_FLOAT_EQ(gm->bottomLimit.x, 0);
    // The top wall comes down from 3.8352 by the 0.0693 gap above the top row's bricks, onto their top edge:
    // no ball fits between them.
    EXPECT_NEAR(l.Y(gm->topWall), 3.7659f, kTol);
    EXPECT_FLOAT_EQ(l.X(gm->topWall), 0);
    EXPECT_NEAR(l.Y(gm->bottomWall), -4.4077f, kTol);
    EXPECT_NEAR(gm->background->localScale->x, 6.225f, kTol);
    EXPECT_NEAR(gm->background->localScale->y, G + 1.56f, kTol);
    // The background is centred between that upper edge at 3.8352 and the bottom wall, not on the
    // top wall's lowered place at 3.7659.
    EXPECT_NEAR(gm->background->position().y, (3.8352f - 4.4077f) / 2, kTol);
    // The side walls stand 0.0159 outside the view's half width of 2.8125, one mirroring the
    // other.
    EXPECT_NEAR(l.X(gm->leftWall), -2.8284f, kTol);
    EXPECT_NEAR(l.X(gm->rightWall), 2.8284f, kTol);
    EXPECT_FLOAT_EQ(l.Y(gm->leftWall), 0);
    const Vector3 grid = gm->gridContainer->position();
    EXPECT_NEAR(grid.x, -3.2545f, kTol);
    // On this screen the margin counts at 0.7: 5 - 1.1648 * 0.7 = 4.1847.
    EXPECT_NEAR(grid.y, 4.1847f, kTol);
    // The first column stands one step right of the container, -3.2545 + 0.8523 = -2.4023. The
    // seventh is almost its mirror image, which shows the row centred in the view.
    EXPECT_NEAR(gm->gridContainer->TransformPoint(gm->GetPositionFromModel(0, 0)).x, -2.4023f, kTol);
    EXPECT_NEAR(gm->gridContainer->TransformPoint(gm->GetPositionFromModel(6, 0)).x, 2.4045f, kTol);
    // Collider sizes: the horizontal walls span the view and more, the vertical ones its height and more.
    EXPECT_NEAR(gm->topWall->size->x, 6.625f, kTol);
    EXPECT_FLOAT_EQ(gm->topWall->size->y, 0.1f);
    EXPECT_EQ(gm->bottomWall->size, gm->topWall->size);
    EXPECT_FLOAT_EQ(gm->leftWall->size->x, 0.1f);
    EXPECT_FLOAT_EQ(gm->leftWall->size->y, 11);
    EXPECT_EQ(gm->rightWall->size, gm->leftWall->size);
    EXPECT_EQ(l.scene->ui->botTransformPos, gm->bottomWall->gameObject().position());
    // A new row is made above the top wall and slides into the field with its first move.
    EXPECT_GT(grid.y, l.Y(gm->topWall));
    // One step down from 4.1847 is 3.3324, below the wall at 3.7659.
    EXPECT_LT(grid.y - gm->stepX, l.Y(gm->topWall));
}

TEST(LayoutTest, LauncherStartsEveryGameJustAboveTheFloorLine) {
    Layout l(1080, 1920);
    GameManager* gm = l.gm;
    Player* player = l.scene->player;
    gm->SetUpPlayer();
    EXPECT_FLOAT_EQ(player->gameObject().localScale->x, gm->stepX);
    EXPECT_FLOAT_EQ(player->Speed, 10);
    EXPECT_FLOAT_EQ(player->SpawnFrequency, 0.25f);
    EXPECT_FLOAT_EQ(player->BallScale, gm->stepX);
    EXPECT_EQ(player->TurnEnded.Count(), 1);
    EXPECT_EQ(player->countStartPosition, player->nRemainingBalls->gameObject().position());
    EXPECT_EQ(static_cast<int>(player->trajectoryDots.size()), player->numberOfDots);

    // Both the launcher and its ball count are moved away first, so that each pass proves
    // StartPlayer puts them back. The launcher returns to the middle whatever its last x, at
    // -4.3011 + 0.05 = -4.2511.
    for (float lastX : {0.f, 2.19f, -1.5f}) {
        player->gameObject().SetPosition({lastX, -1, 0});
        player->nRemainingBalls->gameObject().SetPosition({5, 5, 0});
        gm->StartPlayer();
        EXPECT_NEAR(player->gameObject().position().y, -4.2511f, kTol) << lastX;
        EXPECT_FLOAT_EQ(player->gameObject().position().x, 0) << lastX;
        EXPECT_FLOAT_EQ(gm->playerBottomLimit.y, gm->bottomLimit.y + 0.05f);
        EXPECT_EQ(player->nRemainingBalls->gameObject().position(), player->countStartPosition) << lastX;
        EXPECT_EQ(player->balls.size(), 1u);
        EXPECT_TRUE(player->gameObject().activeSelf());
        player->DestroyBalls();
    }
}

TEST(LayoutTest, ScreenShapeSelectsItsValues) {
    struct Case {
        int w, h;
        float gridY, gridX, hero1, hero2, catY, labelOffset;
    };
    // Ratios of 1.86 and 1.87 stand on either side of the change, and the other two screens lie
    // well within each group. All six values switch together.
    for (Case c : {Case{1080, 1920, 0.7f, 3, 2.5f, 1.1f, -4.5f, 0.5f},
                   Case{1000, 1860, 0.7f, 3, 2.5f, 1.1f, -4.5f, 0.5f},
                   Case{1000, 1870, 0.86f, 4, 5.5f, 2.3f, -4.2f, 0.2f},
                   Case{1080, 2340, 0.86f, 4, 5.5f, 2.3f, -4.2f, 0.2f}}) {
        World w;
        w.SetScreen({c.w, c.h});
        MiniScene scene(w);
        // Read before the set-up runs, since the label's offset is measured from where the
        // launcher stood then. The Layout helper would already have run the set-up.
        const Vector3 launcher = scene.player->gameObject().position();
        GameManager* gm = scene.gm;
        gm->screenRect = CameraTools::GetScreenRect(w);
        gm->SetUpGrid();
        gm->SetUpLevelBounds();
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_FLOAT_EQ(gm->gridYvariable, c.gridY);
        EXPECT_FLOAT_EQ(gm->gridXvariable, c.gridX);
        EXPECT_FLOAT_EQ(gm->hero1Camera->orthographicSize, c.hero1);
        EXPECT_FLOAT_EQ(gm->hero2Camera->orthographicSize, c.hero2);
        EXPECT_FLOAT_EQ(scene.hero->catY, c.catY);
        const Vector3 label = scene.player->nRemainingBalls->gameObject().position();
        EXPECT_FLOAT_EQ(label.x, launcher.x);
        EXPECT_NEAR(label.y, launcher.y - c.labelOffset, 1e-5f);
        const float m = (10 - gm->stepX * 9) * 0.5f;
        EXPECT_NEAR(gm->gridContainer->position().y, 5 - m * c.gridY, 1e-5f);
    }
}

TEST(LayoutTest, BottomPanelHeightFollowsTheFloorOnTheScreen) {
    // A 1024 x 2048 screen under a camera of size 4 has 256 pixels per unit, so these heights are exact.
    struct Case {
        float pixels, height;
    };
    // A floor from 80 to 200 pixels gives its own height, both ends included. Above 200 the panel
    // is 160 high and below 80 it is 100, so the height is not monotonic: 200 gives 200 but 201
    // gives 160.
    for (Case c : {Case{201, 160}, Case{300, 160}, Case{200, 200}, Case{120, 120}, Case{80, 80},
                   Case{79, 100}, Case{10, 100}}) {
        World w;
        w.SetScreen({1024, 2048});
        MiniScene scene(w);
        scene.w.mainCamera()->orthographicSize = 4;
        // Stands in for the bottom wall's position, which the level set-up hands to the UI. With
        // the view's lower edge at -4, 120 pixels put the floor at -4 + 120 / 256 = -3.53125.
        scene.ui->botTransformPos = {0, -4 + c.pixels / 256, 0};
        scene.ui->SetUpUIBounds();
        EXPECT_FLOAT_EQ(scene.ui->botPanel->sizeDelta.y, c.height) << c.pixels << " px";
        EXPECT_FLOAT_EQ(scene.ui->botPanel->sizeDelta.x, 4) << "the view's width in world units";
    }
}
