// Row generation, the moving grid, the brick and pick-up handlers and the loss test, on a game manager driven
// by hand (its start-up is not run).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "core/utils.h"
#include "fixtures.h"
#include "platform/ref.h"

using namespace game_test;

namespace {

// Builds only what the grid code touches and calls the game manager's steps directly, in place of
// its start-up. SetUp leaves an empty grid with the starting hit range; a test then sets its
// weights, makes rows and steps the world.
class GridTest : public ::testing::Test {
protected:
    GridTest() : w(7) {}
    void SetUp() override {
        Utils::Bind(w);
        gm = w.CreateObject("GameManager")->AddComponent<GameManager>();
        gm->SetEnabled(false);  // driven by hand: no start-up
        gm->numberOfColumn = 7; // the rows below are laid out for 7 columns, whatever the game's default
        gm->uiManager = w.CreateObject("UI")->AddComponent<UIManager>();
        gm->audioManager = w.CreateObject("Audio")->AddComponent<AudioManager>();
        gm->brickPrefabs = {MakeBrickTemplate(w, "T0"), MakeBrickTemplate(w, "T1"),
                            MakeBrickTemplate(w, "T2")};
        gm->brickProbabilities = {1, 1, 2};
        gm->addBallPrefab = MakePickUpTemplate<AddBall>(w, "AddBall");
        gm->addCoinPrefab = MakePickUpTemplate<AddCoin>(w, "AddCoin");
        gm->explodeParticle = w.CreateTemplate("Explosion");
        gm->explodeParticle->AddComponent<ParticleSystem>()->burstCount = 4;
        gm->cellColors = {Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1)};
        gm->screenRect = {-2.8125f, -5, 5.625f, 10};
        w.Begin();
        w.Step(dt);
        // Comes after the weights and the screen rectangle are set, because the cell size and the
        // two weight sums are derived from them. It also makes the grid container that the next
        // line moves.
        gm->SetUpGrid();
        gm->gridContainer->SetPosition({-3.25f, 4.2f, 0});
        gm->currentMinCellCount = gm->startMinCellCount;
        gm->currentMaxCellCount = gm->startMaxCellCount;
    }
    // The sum has to be renewed with the weights. SetUpGrid worked it out once from the defaults,
    // and a draw against that old sum would no longer match the new shares.
    void Weights(float brick, float powerUp, float empty) {
        gm->brickProbability = brick;
        gm->powerUpProbability = powerUp;
        gm->emptyProbabilty = empty;
        gm->maxSpawnProbability = brick + powerUp + empty;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            w.Step(dt);
    }
    // Brings a small solid circle tagged `tag` onto a grid object, as a ball or the floor would.
    void Touch(GameObject* target, const std::string& tag) {
        GameObject* o = w.CreateObject(tag);
        o->tag = tag;
        // Uses the layers of the scene itself: 8 for balls, 0 for the floor.
        o->SetLayer(tag == "Ball" ? 8 : 0);
        // The new object has no parent, so its local position is its world position and the
        // target's world position can be used directly.
        o->localPosition = target->position();
        o->AddComponent<CircleCollider2D>()->radius = 0.05f;
        // Gives the world two steps in which to notice the overlap, call the handlers and remove
        // what they destroyed.
        Frames(2);
    }
    int Objects(const std::string& name) const {
        int n = 0;
        // Templates are left out because a template and its copies can share a name, as
        // "Explosion" does. Objects already marked as destroyed are not counted either.
        for (const auto& o : w.objects())
            n += !o->isTemplate() && !o->destroyed() && o->name == name;
        return n;
    }
    World w;
    GameManager* gm = nullptr;
    const float dt = 1.f / 60.f;
};

} // namespace

TEST_F(GridTest, SetUpDerivesTheCellSizeAndTheWeightSums) {
    EXPECT_FLOAT_EQ(gm->stepX, 5.625f / 6.6f);
    ASSERT_NE(gm->gridContainer, nullptr);
    EXPECT_EQ(gm->gridContainer->name, "Grid");
    EXPECT_TRUE(gm->cells.empty());
    // The template weights 1 + 1 + 2 add up to 4, so the third template gets half of the bricks.
    EXPECT_FLOAT_EQ(gm->maxCellProbability, 4);
    EXPECT_FLOAT_EQ(gm->maxSpawnProbability, 0.6f);
}

TEST_F(GridTest, GeneratedRowsFollowTheWeights) {
    // 600 rows of 7 cells: a brick one time in two, a pick-up one in six, empty one in three; the templates
    // 1 : 1 : 2; three pick-ups in four give a ball.
    std::map<std::string, int> made;
    int bricks = 0, pickUps = 0;
    const int rows = 600;
    for (int row = 0; row < rows; ++row) {
        gm->CreateLine();
        for (GameObject* c : gm->cells) {
            if (c->GetComponent<Cell>()) {
                ++bricks;
                // A brick is named after its template and column, such as "T2_4", so the first two
                // characters tell which template it came from.
                made[c->name.substr(0, 2)]++;
            } else {
                ++pickUps;
                made[c->GetComponent<AddBall>() ? "ball" : "coin"]++;
            }
            // Rows are removed as soon as they are counted, so the 600 rows do not pile up in the
            // world. The list is cleared by hand because Destroy does not touch it.
            w.Destroy(c);
        }
        gm->cells.clear();
        w.Step(dt);
    }
    // Of 4200 cells, about 2100 should be bricks, 700 pick-ups and 1400 empty. The margins are
    // more than four standard deviations wide, so a fair draw practically always passes while a
    // wrong weight shows. The shares within a kind are measured against the number really made,
    // not the expected one.
    const int total = rows * 7;
    EXPECT_NEAR(bricks, total / 2, 150);
    EXPECT_NEAR(pickUps, total / 6, 100);
    EXPECT_NEAR(total - bricks - pickUps, total / 3, 150);
    EXPECT_NEAR(made["T0"], bricks / 4, 100);
    EXPECT_NEAR(made["T1"], bricks / 4, 100);
    EXPECT_NEAR(made["T2"], bricks / 2, 100);
    EXPECT_NEAR(made["ball"], pickUps * 3 / 4, 60);
    EXPECT_NEAR(made["coin"], pickUps / 4, 60);
}

TEST_F(GridTest, BricksAreNamedPlacedScaledCountedAndColoured) {
    // With bricks alone every column is filled, so the index in `cells` is also the column number.
    Weights(1, 0, 0);
    gm->CreateLine();
    ASSERT_EQ(gm->cells.size(), 7u);
    const float s = gm->stepX;
    for (int x = 0; x < 7; ++x) {
        GameObject* brick = gm->cells[static_cast<std::size_t>(x)];
        Cell* cell = brick->GetComponent<Cell>();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(brick->name.substr(2), "_" + std::to_string(x));
        EXPECT_EQ(brick->parent(), gm->gridContainer);
        EXPECT_EQ(brick->localPosition, gm->GetPositionFromModel(x, 0));
        // The first column lies one cell from the container's origin and the others follow at 0.94
        // of a cell. With s near 0.852, column 2 is at 2.88 * s, about 2.45.
        EXPECT_FLOAT_EQ(brick->localPosition->x, s + 0.94f * s * static_cast<float>(x));
        EXPECT_NEAR(brick->position().y, 4.2f, 1e-5f);
        EXPECT_EQ(brick->localScale, (Vector3{s, s, s}));
        EXPECT_GE(cell->_count, 1);
        EXPECT_LE(cell->_count, 2);
        EXPECT_EQ(cell->number->text, std::to_string(cell->_count));
        EXPECT_EQ(cell->Color(), cell->GetColorFromCount(cell->_count));
        EXPECT_EQ(cell->colors, gm->cellColors);
        EXPECT_EQ(cell->colorStep, gm->colorStep);
        EXPECT_EQ(cell->OnDestroyedByBall.Count(), 1);
    }
    // Rows count downwards: row 3 lies three cells below the container's origin, with no 0.94
    // factor in the vertical direction.
    EXPECT_EQ(gm->GetPositionFromModel(2, 3), (Vector3{s + s * 0.94f * 2, -3 * s, 0}));
}

TEST_F(GridTest, HitCountsAreDrawnFromTheCurrentRangeBothEndsIncluded) {
    struct Case {
        int min, max, lo, hi;
    };
    // A minimum that has passed its maximum draws between the two.
    for (Case c : {Case{3, 3, 3, 3}, Case{1, 4, 1, 4}, Case{5, 3, 3, 5}}) {
        gm->currentMinCellCount = c.min;
        gm->currentMaxCellCount = c.max;
        // Both start outside any possible count, so the first draw replaces them.
        int lo = 1000, hi = -1000;
        // 200 draws make a missed end practically impossible: for 1 to 4 the chance of never
        // seeing one given value is 0.75 to the power 200.
        for (int i = 0; i < 200; ++i) {
            gm->CreateBrick(0, 0);
            int n = gm->cells.back()->GetComponent<Cell>()->_count;
            lo = std::min(lo, n);
            hi = std::max(hi, n);
            w.Destroy(gm->cells.back());
            gm->cells.pop_back();
        }
        EXPECT_EQ(lo, c.lo) << c.min << ".." << c.max;
        EXPECT_EQ(hi, c.hi) << c.min << ".." << c.max;
    }
}

TEST_F(GridTest, PickUpsArePlacedScaledAndSubscribed) {
    Weights(0, 1, 0);
    for (float ballChance : {1.f, 0.f}) {
        // A chance of 1 makes nothing but balls and a chance of 0 nothing but coins, so the loop
        // below knows which component to expect.
        gm->addBallProbability = ballChance;
        gm->CreateLine();
        ASSERT_EQ(gm->cells.size(), 7u);
        for (int x = 0; x < 7; ++x) {
            GameObject* p = gm->cells[static_cast<std::size_t>(x)];
            EXPECT_EQ(p->tag, "Pickable");
            EXPECT_EQ(p->parent(), gm->gridContainer);
            EXPECT_EQ(p->localPosition, gm->GetPositionFromModel(x, 0));
            EXPECT_EQ(p->localScale, (Vector3{gm->stepX, gm->stepX, gm->stepX}));
            if (ballChance > 0) {
                auto* addBall = p->GetComponent<AddBall>();
                ASSERT_NE(addBall, nullptr);
                EXPECT_EQ(addBall->OnCollision.Count(), 1);
                EXPECT_EQ(addBall->OnCollisionFloor.Count(), 1);
            } else {
                auto* addCoin = p->GetComponent<AddCoin>();
                ASSERT_NE(addCoin, nullptr);
                EXPECT_EQ(addCoin->OnCollision.Count(), 1);
                EXPECT_EQ(addCoin->OnCollisionFloor.Count(), 1);
            }
            w.Destroy(p);
        }
        gm->cells.clear();
    }
}

TEST_F(GridTest, OnlyEmptyWeightMakesNothing) {
    Weights(0, 0, 1);
    for (int i = 0; i < 10; ++i)
        gm->CreateLine();
    EXPECT_TRUE(gm->cells.empty());
    EXPECT_EQ(gm->gridContainer->childCount(), 0);
}

TEST_F(GridTest, EveryMoveSlidesEachObjectOneCellDown) {
    // No empty cells, so the index in `cells` can stand for the column when the x positions are
    // compared at the end.
    Weights(0.5f, 0.5f, 0);
    gm->CreateLine();
    ASSERT_FALSE(gm->cells.empty());
    std::vector<float> y0;
    for (GameObject* c : gm->cells)
        y0.push_back(c->position().y);
    gm->MoveGrid();
    EXPECT_FLOAT_EQ(gm->cells[0]->position().y, y0[0]) << "nothing moves in the frame of the call";
    // 35 frames are enough for the slide to finish. The second move then starts from a settled
    // row, and the total must be exactly two cells.
    Frames(35);
    gm->MoveGrid();
    Frames(35);
    for (std::size_t i = 0; i < gm->cells.size(); ++i) {
        EXPECT_NEAR(gm->cells[i]->position().y, y0[i] - 2 * gm->stepX, 1e-5f) << i;
        EXPECT_FLOAT_EQ(gm->cells[i]->localPosition->x, gm->GetPositionFromModel(static_cast<int>(i), 0).x);
    }
}

TEST_F(GridTest, BrickDestroyedDuringItsMoveStopsWithItAndTheOthersGoOn) {
    Weights(1, 0, 0);
    // With a count of 1, a single hit destroys a brick.
    gm->currentMinCellCount = gm->currentMaxCellCount = 1;
    gm->CreateLine();
    GameObject* first = gm->cells[0];
    GameObject* second = gm->cells[1];
    const float y = second->position().y;
    gm->MoveGrid();
    // Ten frames leave the slide unfinished, so the brick goes while it is still being moved.
    Frames(10);
    first->GetComponent<Cell>()->BallHit(nullptr);
    EXPECT_EQ(std::count(gm->cells.begin(), gm->cells.end(), first), 0);
    Frames(30);
    EXPECT_NEAR(second->position().y, y - gm->stepX, 1e-5f);
    // An entry destroyed in this very frame is skipped, not moved.
    w.Destroy(second);
    // `second` is still in the list here, because destroying an object directly does not take it
    // out as a ball's hit does.
    gm->MoveGrid();
    Frames(2);
}

TEST_F(GridTest, DestroyedBrickExplodesPlaysItsSoundAndLeavesTheGrid) {
    Weights(1, 0, 0);
    gm->currentMinCellCount = gm->currentMaxCellCount = 1;
    gm->CreateLine();
    GameObject* brick = gm->cells[3];
    // Copied before the hit, because the brick is gone afterwards and its position could no longer
    // be read.
    const Vector3 at = brick->position();
    brick->GetComponent<Cell>()->BallHit(nullptr);
    EXPECT_EQ(gm->cells.size(), 6u);
    EXPECT_EQ(std::count(gm->cells.begin(), gm->cells.end(), brick), 0);
    EXPECT_EQ(gm->audioManager->requests.back(), "PlayOneShot:CellDestroyed");
    GameObject* explosion = w.Find("Explosion");
    ASSERT_NE(explosion, nullptr);
    EXPECT_EQ(explosion->position(), at);
    EXPECT_TRUE(explosion->GetComponent<ParticleSystem>()->isPlaying());
    // The reference turns false once its object is destroyed, while a raw pointer would give no
    // sign of it. 179 frames are 2.98 s and the 180th completes the three seconds.
    Ref<GameObject> shown(explosion);
    Frames(179);
    EXPECT_TRUE(shown) << "2.98 s";
    Frames(1);
    EXPECT_FALSE(shown) << "3 s";
}

TEST_F(GridTest, ExplosionDestroyedEarlyIsNoProblemWhenItsTimeComes) {
    Weights(1, 0, 0);
    gm->currentMinCellCount = gm->currentMaxCellCount = 1;
    gm->CreateLine();
    gm->cells[0]->GetComponent<Cell>()->BallHit(nullptr);
    // The first hit took its brick out of the list, so index 0 is now another brick and there are
    // two explosions.
    gm->cells[0]->GetComponent<Cell>()->BallHit(nullptr);
    GameObject* explosion = w.Find("Explosion");
    ASSERT_NE(explosion, nullptr);
    w.Destroy(explosion);
    // 200 frames go past the three seconds. One explosion is removed on time, and the timed
    // removal of the other has to cope with its object being gone already.
    Frames(200);
    EXPECT_EQ(Objects("Explosion"), 0);
}

TEST_F(GridTest, CollectedPickUpsGiveTheirRewardAndOnesAtTheFloorNothing) {
    struct Case {
        float ballChance;
        const char* by;
        int balls, coins;
    };
    for (Case c :
         {Case{1, "Ball", 1, 0}, Case{0, "Ball", 0, 1}, Case{1, "Floor", 0, 0}, Case{0, "Floor", 0, 0}}) {
        // Each case starts again from 9 coins, since the coin gained in an earlier case would
        // otherwise remain in the save.
        w.saveStore().Save("checkedOnceCoins", true);
        w.saveStore().Save("COINS", 9);
        gm->ballToAddCount = 0;
        Weights(0, 1, 0);
        gm->addBallProbability = c.ballChance;
        gm->CreateLine();
        Frames(1);
        GameObject* target = gm->cells[2];
        // Tells whether the pick-up still exists. `target` is used later only as an address to
        // look for in the list and is not read through.
        Ref<GameObject> pickUp(target);
        Touch(target, c.by);
        const std::string what = std::string(c.ballChance > 0 ? "ball" : "coin") + " by " + c.by;
        EXPECT_FALSE(pickUp) << what;
        EXPECT_EQ(gm->cells.size(), 6u) << what;
        EXPECT_EQ(std::count(gm->cells.begin(), gm->cells.end(), target), 0) << what;
        EXPECT_EQ(gm->ballToAddCount, c.balls) << what;
        EXPECT_EQ(Utils::GetCoins(), 9 + c.coins) << what;
        // The two amounts are static and keep their values from an earlier coin, so they say
        // something only in a case that gives one.
        if (c.coins) {
            EXPECT_EQ(Utils::PreviousCoinsAmount, 9) << what;
            EXPECT_EQ(Utils::CurrentCoinsAmount, 10) << what;
        }
        for (GameObject* o : gm->cells)
            w.Destroy(o);
        gm->cells.clear();
        // The ball or floor made by Touch is named after its tag, which is how it is found here.
        // Left in place, it could touch the next case's pick-ups.
        for (const auto& o : w.objects())
            if (o->name == c.by)
                w.Destroy(o.get());
        Frames(1);
    }
}

TEST_F(GridTest, ClearingTheGridRaisesNothingAndRecordsTheBestScore) {
    Weights(0.5f, 0.5f, 0);
    gm->CreateLine();
    gm->CreateLine();
    int events = 0;
    // Keeps a reference to each object, since the list itself is emptied by the call under test.
    std::vector<Ref<GameObject>> all;
    for (GameObject* c : gm->cells) {
        all.emplace_back(c);
        // These counters are added next to the game manager's own handlers. They show that
        // clearing the grid does not pass for a ball's hit or a collected pick-up.
        if (auto* cell = c->GetComponent<Cell>())
            cell->AddOnDestroyedByBall([&](IHitableByBall*) { ++events; });
        else if (auto* b = c->GetComponent<AddBall>())
            b->OnCollision.Add([&](AddBall*) { ++events; });
        else if (auto* coin = c->GetComponent<AddCoin>())
            coin->OnCollision.Add([&](AddCoin*) { ++events; });
    }
    // No best score is stored yet, so clearing the grid on turn 6 has to record 6.
    gm->nTurn = 6;
    gm->DestroyCells();
    EXPECT_TRUE(gm->cells.empty());
    for (const auto& r : all)
        EXPECT_FALSE(r);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(gm->ballToAddCount, 0);
    EXPECT_EQ(Objects("Explosion"), 0);
    EXPECT_TRUE(std::find(gm->audioManager->requests.begin(), gm->audioManager->requests.end(),
                          "PlayOneShot:CellDestroyed") == gm->audioManager->requests.end());
    EXPECT_EQ(Utils::GetBestScore(), 6);
    Frames(2);
}

namespace {

struct Item {
    char kind; // b: a brick of the grid, p: a pick-up of the grid, x: a brick not in the list, B: a ball, W:
               // a wall
    float y;
};

// The loss test on a field of cell size 1 with the floor's top edge at y = 0; grid objects in list order.
bool LossFor(const std::vector<Item>& items) {
    World w;
    auto* gm = w.CreateObject("GameManager")->AddComponent<GameManager>();
    gm->stepX = 1;
    Cell* brick = MakeBrickTemplate(w, "Brick");
    AddBall* pickUp = MakePickUpTemplate<AddBall>(w, "AddBall");
    MakeFloor(w, 0);
    for (Item it : items) {
        GameObject* o = nullptr;
        switch (it.kind) {
        case 'b':
        case 'x':
            o = w.Instantiate(brick->gameObject());
            break;
        case 'p':
            o = w.Instantiate(pickUp->gameObject());
            break;
        case 'B':
            o = w.CreateObject("Ball");
            o->tag = "Ball";
            o->SetLayer(8);
            o->AddComponent<CircleCollider2D>()->radius = 0.1f;
            break;
        default:
            o = w.CreateObject("Wall");
            o->AddComponent<BoxCollider2D>()->size = {3, 0.1f};
            break;
        }
        // Everything shares one x, so each item lies straight above or below the others. The wall
        // is 3 wide, from -1.2 to 1.8, and covers the space beneath a brick.
        o->SetPosition({0.3f, it.y, 0});
        // Balls, walls and the 'x' bricks exist in the world but not in the list, so they can lie
        // in the way but are not tested themselves.
        if (it.kind == 'b' || it.kind == 'p')
            gm->cells.push_back(o);
    }
    return gm->CheckLoose();
}

} // namespace

TEST(CheckLooseTest, OnlyTheOldestBrickWithinReachOfTheFloorLoses) {
    struct Case {
        const char* what;
        std::vector<Item> items;
        bool lost;
    };
    // The reach is 2.25 cells measured from the brick's centre, which puts 2.2 inside and 2.3
    // outside. A brick resting on the floor has its centre at 0.45, half its height. Pick-ups in
    // the list are passed over until the first brick, and that brick alone decides, even when a
    // later one is lower.
    const Case cases[] = {
        {"empty grid", {}, false},
        {"pick-ups only, however low", {{'p', 0.5f}, {'p', 0.2f}, {'p', 1}}, false},
        {"brick 2.2 cells above the floor", {{'b', 2.2f}}, true},
        {"brick 2.3 cells above the floor", {{'b', 2.3f}}, false},
        {"brick resting on the floor", {{'b', 0.45f}}, true},
        {"a low pick-up before a high brick", {{'p', 0.5f}, {'b', 5}}, false},
        {"a high pick-up before a low brick", {{'p', 5}, {'b', 1}}, true},
        {"the oldest brick decides", {{'b', 5}, {'b', 1}}, false},
        {"bricks, pick-ups and balls below do not block the ray",
         {{'b', 2}, {'x', 1}, {'p', 0.6f}, {'B', 1.5f}},
         true},
        {"a wall that is not the floor does", {{'b', 2}, {'W', 1}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LossFor(c.items), c.lost) << c.what;
}

TEST(CheckLooseTest, ReachScalesWithTheCellSize) {
    World w;
    auto* gm = w.CreateObject("GameManager")->AddComponent<GameManager>();
    MakeFloor(w, 0);
    GameObject* b = w.Instantiate(MakeBrickTemplate(w, "Brick")->gameObject());
    // The brick and the floor stay as they are for both checks. Only the cell size changes, so a
    // reach given as a fixed distance would fail one of them.
    b->SetPosition({0, 1.5f, 0});
    gm->cells.push_back(b);
    gm->stepX = 0.7f; // reach 1.575
    EXPECT_TRUE(gm->CheckLoose());
    gm->stepX = 0.6f; // reach 1.35
    EXPECT_FALSE(gm->CheckLoose());
}
