/*
 * Checks how a brick turns its remaining hit count into a colour, a number label, a destroyed
 * event and a short squash. The colour tests use a bare Cell with no world. The others go through
 * the fixture, which builds a template brick, starts a world and hands out copies, so hits act on
 * a complete object tree. Animations and delays advance by counted calls of w.Step, so their
 * checks depend on the fixture's frame length.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fixtures.h"
#include "platform/ref.h"

using namespace game_test;

namespace {

constexpr Color c0{0, 0, 0, 1};
constexpr Color c1{1, 0, 0, 1};
constexpr Color c2{0, 1, 0, 1};
constexpr Color c3{0, 0, 1, 1};

void ExpectColor(Color got, Color want, const std::string& what) {
    EXPECT_NEAR(got.r, want.r, 1e-5f) << what;
    EXPECT_NEAR(got.g, want.g, 1e-5f) << what;
    EXPECT_NEAR(got.b, want.b, 1e-5f) << what;
    EXPECT_NEAR(got.a, want.a, 1e-5f) << what;
}

} // namespace

TEST(CellColorTest, GradientBlendsOnlyInTheFirstStep) {
    struct Case {
        std::vector<Color> colors;
        int step;
        int count;
        Color want;
    };
    const std::vector<Color> four{c0, c1, c2, c3};
    // With four colours and a step of 10, count 9 is nine tenths of the way from c0 to c1, while
    // count 10 already gives c2, so plain c1 is not expected there. With two colours c1 is the
    // last one, and count 4 of step 4 reaches it.
    const Case cases[] = {
        {four, 10, 0, c0},
        {four, 10, 5, Lerp(c0, c1, 0.5f)},
        {four, 10, 9, Lerp(c0, c1, 0.9f)},
        {four, 10, 10, c2}, // the factor is count / step for every step: past the first it is clamped to 1
        {four, 10, 19, c2},
        {four, 10, 20, c3},
        {four, 10, 29, c3},
        {four, 10, 500, c3},
        {four, 0, 0, c3}, // a step of 0: every count gives the last colour
        {four, 0, 7, c3},
        {{c2}, 10, 0, c2}, // one colour: every count gives it
        {{c2}, 10, 15, c2},
        {{c0, c1}, 4, 2, Lerp(c0, c1, 0.5f)},
        {{c0, c1}, 4, 4, c1},
    };
    for (const Case& c : cases) {
        Cell cell;
        cell.colors = c.colors;
        cell.colorStep = c.step;
        ExpectColor(cell.GetColorFromCount(c.count), c.want,
                    std::to_string(c.colors.size()) + " colours, step " + std::to_string(c.step) +
                        ", count " + std::to_string(c.count));
    }
}

TEST(CellColorTest, EmptyGradientGivesWhiteInsteadOfReadingPastTheEnd) {
    Cell cell;
    // The step is not 0, so the empty colour list alone decides the result.
    cell.colorStep = 10;
    EXPECT_EQ(cell.GetColorFromCount(3), Color::White());
}

namespace {

class CellTest : public ::testing::Test {
protected:
    void SetUp() override {
        tmpl = MakeBrickTemplate(w, "Square");
        w.Begin();
        w.Step(dt);
    }
    // A brick made as the row generator makes it: a copy, its count, then its colours.
    Cell* MakeBrick(int count) {
        Cell* cell = w.Instantiate(tmpl->gameObject())->GetComponent<Cell>();
        // SetCount writes just the label, so the count itself has to be stored here too; otherwise
        // hits would count down from the template's value.
        cell->_count = count;
        cell->SetCount(count);
        cell->SetColors({c0, c1, c2, c3}, 10);
        return cell;
    }
    World w;
    Cell* tmpl = nullptr;
    // The frame counts in the tests rest on this value: 3 steps are 0.05 s and 24 steps are 0.4 s.
    const float dt = 1.f / 60.f;
};

} // namespace

// Parts are compared by address with the children of the copy's root, because a pointer left on
// the template's parts would lead to objects that look the same.
TEST_F(CellTest, CopyFindsItsPartsInItsOwnTree) {
    Cell* cell = MakeBrick(3);
    GameObject& root = cell->gameObject();
    ASSERT_NE(cell->changeSprite, nullptr);
    EXPECT_EQ(&cell->changeSprite->gameObject(), root.FindChild("BirdHolder"));
    EXPECT_EQ(&cell->spriteSquareRenderer->gameObject(), root.FindChild("Shape"));
    EXPECT_EQ(&cell->number->gameObject(), root.FindChild("Number"));
    EXPECT_EQ(cell->startScale, (Vector3{0.9f, 0.9f, 1}));
    EXPECT_EQ(cell->startScaleBird, (Vector3{0.5f, 0.5f, 1}));
    EXPECT_EQ(cell->number->text, "3");
    ExpectColor(cell->Color(), Lerp(c0, c1, 0.3f), "colour of count 3");
}

// No step runs between a hit and its checks, so label and colour must change inside BallHit
// itself.
TEST_F(CellTest, HitShowsTheNewCountAndColourAtOnce) {
    Cell* cell = MakeBrick(12);
    cell->BallHit(nullptr);
    EXPECT_EQ(cell->_count, 11);
    EXPECT_EQ(cell->Count(), 11);
    EXPECT_EQ(cell->number->text, "11");
    ExpectColor(cell->Color(), c2, "count 11");
    cell->BallHit(nullptr);
    // The count goes from 11 through 10 to 9, back into the first step, where colours blend again.
    cell->BallHit(nullptr);
    EXPECT_EQ(cell->number->text, "9");
    ExpectColor(cell->Color(), Lerp(c0, c1, 0.9f), "count 9");
}

TEST_F(CellTest, CountPropertyWritesTheLabelButSetCountDoesNotChangeTheCount) {
    Cell* cell = MakeBrick(4);
    cell->SetCount(8);
    EXPECT_EQ(cell->_count, 4);
    EXPECT_EQ(cell->number->text, "8");
    cell->SetCountValue(6);
    EXPECT_EQ(cell->_count, 6);
    EXPECT_EQ(cell->number->text, "6");
}

TEST_F(CellTest, LastHitRaisesTheEventOnceBeforeTheBrickGoes) {
    Cell* cell = MakeBrick(1);
    Ref<GameObject> brick(&cell->gameObject());
    std::vector<bool> existedAtEvent;
    IHitableByBall* sender = nullptr;
    cell->AddOnDestroyedByBall([&](IHitableByBall* s) {
        sender = s;
        // The Ref turns false once the brick is destroyed, so reading it inside the handler
        // records whether the event came first; the vector's size also counts the calls.
        existedAtEvent.push_back(static_cast<bool>(brick));
    });
    cell->BallHit(nullptr);
    EXPECT_EQ(existedAtEvent, std::vector<bool>{true});
    EXPECT_EQ(sender, static_cast<IHitableByBall*>(cell));
    EXPECT_FALSE(brick);
    cell->BallHit(nullptr); // still in memory until the frame ends; it takes no second hit
    EXPECT_EQ(existedAtEvent.size(), 1u);
    w.Step(dt);
}

TEST_F(CellTest, HitsAboveZeroRaiseNothingAndRemovedHandlersAreNotCalled) {
    Cell* cell = MakeBrick(2);
    int raised = 0;
    HandlerId id = cell->AddOnDestroyedByBall([&](IHitableByBall*) { ++raised; });
    cell->BallHit(nullptr);
    EXPECT_EQ(raised, 0);
    cell->RemoveOnDestroyedByBall(id);
    Ref<GameObject> brick(&cell->gameObject());
    // This hit takes the count from 1 to 0: the brick still goes, but the removed handler stays
    // silent.
    cell->BallHit(nullptr);
    EXPECT_EQ(raised, 0);
    EXPECT_FALSE(brick);
}

TEST_F(CellTest, SquashShrinksBothPartsThenRestoresThemExactly) {
    Cell* cell = MakeBrick(5);
    GameObject* shape = &cell->spriteSquareRenderer->gameObject();
    GameObject* bird = &cell->spriteHitBird->gameObject();
    cell->BallHit(nullptr);
    EXPECT_EQ(cell->changeSprite->sprite, cell->spriteHitBird->sprite);
    // Shrinking starts inside the hit; at the end of the shrink (0.05 s) both are at 90 %.
    float smallest = shape->localScale->x;
    for (int i = 0; i < 3; ++i) {
        w.Step(dt);
        // Keeping the minimum makes the check independent of which frame reaches the bottom, 0.9 *
        // 0.9 = 0.81.
        smallest = std::min(smallest, shape->localScale->x);
    }
    EXPECT_NEAR(smallest, 0.9f * 0.9f, 1e-5f);
    // The bird's scale is read just once, after the third step, hence the wider tolerance around
    // 0.45.
    EXPECT_NEAR(bird->localScale->x, 0.5f * 0.9f, 0.02f);
    for (int i = 0; i < 10; ++i)
        w.Step(dt);
    // Exact equality, since a small error left by each squash would add up over many hits.
    EXPECT_EQ(shape->localScale, cell->startScale);
    EXPECT_EQ(bird->localScale, cell->startScaleBird);
    EXPECT_EQ(cell->changeSprite->sprite, cell->spriteBird->sprite);
}

TEST_F(CellTest, OverlappingSquashesAllEndOnTheStartScales) {
    Cell* cell = MakeBrick(9);
    GameObject* shape = &cell->spriteSquareRenderer->gameObject();
    cell->BallHit(nullptr);
    w.Step(dt);
    w.Step(dt);
    // This hit lands about 0.033 s into the first squash, before its shrink ends. A squash that
    // took the current scale as its start would leave the brick smaller for good.
    cell->BallHit(nullptr);
    w.Step(dt);
    cell->BallHit(nullptr);
    for (int i = 0; i < 12; ++i)
        w.Step(dt);
    EXPECT_EQ(shape->localScale, cell->startScale);
    EXPECT_EQ(cell->spriteHitBird->gameObject().localScale, cell->startScaleBird);
    EXPECT_EQ(cell->changeSprite->sprite, cell->spriteBird->sprite);
}

TEST_F(CellTest, CountLabelShowsAfterFourTenthsOfASecond) {
    Cell* cell = MakeBrick(3);
    GameObject& label = cell->number->gameObject();
    EXPECT_FALSE(label.activeSelf());
    // 23 steps of 1/60 s stay just short of 0.4 s, and the next one reaches it.
    for (int i = 0; i < 23; ++i)
        w.Step(dt);
    EXPECT_FALSE(label.activeSelf()) << "0.383 s";
    w.Step(dt);
    EXPECT_TRUE(label.activeSelf()) << "0.4 s";
}

TEST_F(CellTest, CountLabelWaitsInGameTime) {
    Cell* cell = MakeBrick(3);
    // At time scale 0 these 60 steps add nothing to the wait, so the full 24 are still needed
    // afterwards.
    w.time().timeScale = 0;
    for (int i = 0; i < 60; ++i)
        w.Step(dt);
    EXPECT_FALSE(cell->number->gameObject().activeSelf());
    w.time().timeScale = 1;
    for (int i = 0; i < 24; ++i)
        w.Step(dt);
    EXPECT_TRUE(cell->number->gameObject().activeSelf());
}
