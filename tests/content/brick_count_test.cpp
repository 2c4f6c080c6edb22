// A brick's hit count reads on every shape and colour: inside its shape and clear of its bird with three
// digits, in an ink that stands out from every colour of the gradient by the web's 4.5:1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/count_ink.h"
#include "content/scene.h"
#include "content/settings.h"
#include "game/cell.h"
#include "game/game_manager.h"
#include "platform/camera.h"
#include "platform/collider.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/runner.h"

namespace Kelvaro::Tovrin {
namespace {

class BrickCountTest : public ::testing::Test {
protected:
    engine::HeadlessRunner runner;
    engine::World& world = runner.world();
    Scene scene = BuildScene(world, Settings{});
};

// The bounds of a renderer named `name` below `root`, in the root's space (the templates stand at the origin
// at scale 1: a brick of 0.9 units).
engine::Rect PartBounds(const engine::GameObject& root, const char* name) {
    const engine::GameObject* part = root.FindInChildren(name);
    EXPECT_NE(part, nullptr) << name;
    const auto* r = part ? part->GetComponent<engine::Renderer>() : nullptr;
    return r ? r->Bounds() : engine::Rect{};
}

bool Inside(const engine::Collider2D& shape, engine::Vector2 p) {
    return shape.world().physics().OverlapPoint(p) == &shape;
}

TEST_F(BrickCountTest, AThreeDigitCountSitsInsideItsShapeAndClearOfTheBird) {
    ASSERT_FALSE(scene.gameManager->brickPrefabs.empty());
    for (Cell* prefab : scene.gameManager->brickPrefabs) {
        // A copy in the field (templates take no part in physics), at the origin at scale 1.
        engine::GameObject* brick = world.Instantiate(prefab->gameObject());
        brick->SetPosition({});
        brick->localScale = {1, 1, 1};
        SCOPED_TRACE(brick->name);
        Cell* cell = brick->GetComponent<Cell>();
        cell->number->gameObject().SetActive(true);
        cell->SetCount(999);
        const engine::Rect count = cell->number->Bounds();
        const auto* shape = brick->GetComponent<engine::Collider2D>();
        ASSERT_NE(shape, nullptr);
        for (engine::Vector2 corner : {engine::Vector2{count.xMin(), count.yMin()},
                                       {count.xMax(), count.yMin()},
                                       {count.xMin(), count.yMax()},
                                       {count.xMax(), count.yMax()}})
            EXPECT_TRUE(Inside(*shape, corner)) << "a corner of \"999\" at " << corner.x << ", " << corner.y;
        // The bird (the holder shows whichever bird is current) and the count do not overlap.
        const engine::Rect bird = PartBounds(*brick, "BirdHolder");
        const bool apart = count.xMax() <= bird.xMin() || bird.xMax() <= count.xMin() ||
                           count.yMax() <= bird.yMin() || bird.yMax() <= count.yMin();
        EXPECT_TRUE(apart) << "the count covers the bird";
        world.Destroy(brick);
    }
}

TEST_F(BrickCountTest, TheInkStandsOutFromEveryColourOfTheGradient) {
    // Every count a game can show, through the gradient and past its last colour, on every shade of the
    // brick's face under the label.
    Cell* cell =
        world.Instantiate(scene.gameManager->brickPrefabs.front()->gameObject())->GetComponent<Cell>();
    cell->SetColors(scene.gameManager->cellColors, 10);
    float worst = 100;
    int worstCount = -1;
    for (int count = 0; count <= 120; ++count) {
        const engine::Color tint = cell->GetColorFromCount(count);
        const engine::Color ink = content::CountInk::InkFor(tint);
        for (float shade : {content::CountInk::kFaceShade, 0.9f, 0.95f, 1.f}) {
            const float ratio =
                content::ContrastRatio(ink, {tint.r * shade, tint.g * shade, tint.b * shade, 1});
            if (ratio < worst)
                worst = ratio, worstCount = count;
        }
    }
    EXPECT_GE(worst, 4.5f) << "the lowest contrast, at count " << worstCount;

    // The label of a brick in play takes that ink as its count changes.
    cell->gameObject().SetActive(true);
    cell->number->gameObject().SetActive(true);
    for (int count : {1, 25, 60}) {
        cell->_count = count;
        cell->SetColors(scene.gameManager->cellColors, 10);
        runner.Frame();
        const engine::Color expected = content::CountInk::InkFor(cell->Color());
        EXPECT_EQ(cell->number->color, expected) << "count " << count;
    }
}

TEST(ContrastTest, FollowsTheWebsRatiosAtTheirKnownPoints) {
    struct Case {
        engine::Color a, b;
        float ratio;
    };
    const Case cases[] = {
        {{0, 0, 0, 1}, {1, 1, 1, 1}, 21},
        {{1, 1, 1, 1}, {1, 1, 1, 1}, 1},
        {engine::Color::FromBytes(118, 118, 118), {1, 1, 1, 1}, 4.54f}, // the grey that just passes on white
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(content::ContrastRatio(c.a, c.b), c.ratio, 0.01f);
        EXPECT_NEAR(content::ContrastRatio(c.b, c.a), c.ratio, 0.01f);
    }
}

} // namespace
} // namespace Kelvaro::Tovrin

namespace Kelvaro::Tovrin {
namespace {

// On the smallest phone screen the game is laid out for, a count is still a dozen pixels high.
TEST(BrickCountSmallScreenTest, EveryCountIsAtLeastTwelvePixelsHighAt360x640) {
    engine::HeadlessRunner runner;
    runner.world().SetScreen({360, 640});
    Scene scene = BuildScene(runner.world(), Settings{});
    runner.Frame(); // the layout measures the field
    const float pixelsPerUnit = 640.f / (2 * scene.mainCamera->orthographicSize);
    for (Cell* prefab : scene.gameManager->brickPrefabs) {
        SCOPED_TRACE(prefab->gameObject().name);
        const float pixels = prefab->number->lineHeight() * scene.gameManager->stepX * pixelsPerUnit;
        EXPECT_GE(pixels, 12.f);
    }
}

} // namespace
} // namespace Kelvaro::Tovrin
