// The saved game's text: written and read back exactly, and every value read back checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_manager.h"
#include "game/saved_game.h"

namespace Kelvaro::Tovrin {
namespace {

// What the scene allows, against which the reader checks a game: columns 0 to 6, brick templates 0
// to 4, and rows whose y is not below the floor line. Row 8 stands at -6.82 and fits, row 9 at
// -7.67 does not. Returned by value, so a test can change one limit without touching the others'
// copy.
SavedGameLimits Limits() {
    SavedGameLimits l;
    l.numberOfColumn = 7;
    l.brickTemplates = 5;
    l.stepX = 0.85227275f;
    l.floorLocalY = -7.5f;
    return l;
}

// Grid place (column, row) of the limits above, as the grid computes it.
engine::Vector2 Place(int column, int row) {
    // Columns begin one step in and lie 0.94 of a step apart, while rows are a whole step apart,
    // going down. Place(6, 1) is 0.85227 + 6 * 0.80114 = 5.6591 across and -0.85227 down.
    const float s = Limits().stepX;
    return {s + s * 0.94f * static_cast<float>(column), -s * static_cast<float>(row)};
}

// The valid game that the tests start from. Its numbers appear again as search text in the calls
// of Edit, so a change here needs the same change there.
SavedGame AGame() {
    SavedGame g;
    g.turn = 7;
    g.minCellCount = 2;
    g.maxCellCount = 15;
    g.ballToAddCount = 2;
    // The stock of 15 fits the reward flag below: it is at least 10 more than the 3 balls held
    // before the reward.
    g.balls = 15;
    g.savedBallsCount = 3;
    g.is10BallsRewarded = true;
    g.is50BallsRewarded = false;
    g.is50ballsDestroyedOnce = false;
    g.launcherX = -1.2345678f;
    // The state is too large for a signed 64-bit number, so it must be read as unsigned. The
    // second number must be odd, as the reader refuses an even one.
    g.random = {15583065023666525845ull, 15};
    // The fields are kind, template, column, row, place and count. The lowest row comes first, and
    // a pick-up has 0 for both template and count, neither of which is written to its line.
    g.cells.push_back({SavedCell::Kind::Brick, 3, 0, 3, Place(0, 3), 11});
    g.cells.push_back({SavedCell::Kind::AddBall, 0, 1, 3, Place(1, 3), 0});
    g.cells.push_back({SavedCell::Kind::AddCoin, 0, 6, 1, Place(6, 1), 0});
    return g;
}

TEST(SavedGameTest, AGameReadsBackExactly) {
    const SavedGame g = AGame();
    std::string problem;
    auto back = ReadSavedGame(g.Write(), Limits(), problem);
    // Stops the test here on a refusal, since the lines below look into the result.
    ASSERT_TRUE(back) << problem;
    EXPECT_EQ(back->turn, 7);
    EXPECT_EQ(back->minCellCount, 2);
    EXPECT_EQ(back->maxCellCount, 15);
    EXPECT_EQ(back->ballToAddCount, 2);
    EXPECT_EQ(back->balls, 15);
    EXPECT_EQ(back->savedBallsCount, 3);
    EXPECT_TRUE(back->is10BallsRewarded);
    EXPECT_FALSE(back->is50BallsRewarded);
    EXPECT_EQ(back->launcherX, g.launcherX); // floats come back bit for bit
    EXPECT_EQ(back->random.state, g.random.state);
    EXPECT_EQ(back->random.inc, g.random.inc);
    ASSERT_EQ(back->cells.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back->cells[i].kind, g.cells[i].kind);
        EXPECT_EQ(back->cells[i].column, g.cells[i].column);
        EXPECT_EQ(back->cells[i].row, g.cells[i].row);
        // Compared exactly, not within a tolerance: the text must carry enough digits to give back
        // the same float.
        EXPECT_EQ(back->cells[i].local.x, g.cells[i].local.x);
        EXPECT_EQ(back->cells[i].local.y, g.cells[i].local.y);
    }
    EXPECT_EQ(back->cells[0].shape, 3);
    EXPECT_EQ(back->cells[0].count, 11);
    // An empty grid is a game too.
    SavedGame empty = AGame();
    empty.cells.clear();
    EXPECT_TRUE(ReadSavedGame(empty.Write(), Limits(), problem)) << problem;
}

// Replaces the first occurrence of `from` in the good text.
std::string Edit(const std::string& from, const std::string& to) {
    std::string t = AGame().Write();
    const auto at = t.find(from);
    // A missing search text fails the test by name. Otherwise the unchanged, valid text would be
    // returned, and the case would seem to show a reader that accepts bad input.
    if (at == std::string::npos)
        ADD_FAILURE() << "no " << from << " in the text";
    else
        t.replace(at, from.size(), to);
    return t;
}

TEST(SavedGameTest, EveryValueReadBackIsChecked) {
    const std::string good = AGame().Write();
    // Ends before the cell's place and count, so that a case can swap template, column and row and
    // leave the rest of the line as it was.
    const std::string brick = "cell brick 3 0 3 ";
    struct Case {
        const char* what;
        std::string text;
    };
    // Cutting four characters removes the closing "end" line. Seven turns of seven columns bring
    // at most 49 balls, so 50 pending are refused; a stock of 111 is one more than 1 + 49 + 10 +
    // 50. Column and row are also checked against the stored place: column 5 for the coin is a
    // whole column, 0.80, away from where it stands.
    const Case cases[] = {
        {"empty file", ""},
        {"another header", Edit("# tovrin saved game 1", "# tovrin store 1")},
        {"cut before its end", good.substr(0, good.size() - 4)},
        {"text after the end", good + "turn 8\n"},
        {"a value twice", Edit("turn 7\n", "turn 7\nturn 8\n")},
        {"a value missing", Edit("ballToAddCount 2\n", "")},
        {"an unknown line", Edit("turn 7\n", "turn 7\nlives 3\n")},
        {"turn 0", Edit("turn 7", "turn 0")},
        {"a negative turn", Edit("turn 7", "turn -7")},
        {"a turn too high", Edit("turn 7", "turn 10000001")},
        {"a turn beyond int", Edit("turn 7", "turn 99999999999")},
        {"a turn with a tail", Edit("turn 7", "turn 7x")},
        {"a turn with a second word", Edit("turn 7", "turn 7 8")},
        {"a count range beyond its limit", Edit("cellCount 2 15", "cellCount 2 1000000001")},
        {"no ball", Edit("balls 15 3", "balls 0 0")},
        {"a stock size before the reward above the stock", Edit("balls 15 3", "balls 15 16")},
        {"more balls than the turns can bring", Edit("balls 15 3", "balls 111 3")},
        {"more pending balls than the turns can bring", Edit("ballToAddCount 2", "ballToAddCount 50")},
        {"negative pending balls", Edit("ballToAddCount 2", "ballToAddCount -1")},
        {"a reward flag that is no flag", Edit("rewards true", "rewards yes")},
        {"a launcher beyond its limit", Edit("launcherX -1.2345678", "launcherX -2.5")},
        {"a launcher at nan", Edit("launcherX -1.2345678", "launcherX nan")},
        {"a launcher at infinity", Edit("launcherX -1.2345678", "launcherX inf")},
        {"an even random stream", Edit("5845 15", "5845 14")},
        {"a random state that is no number", Edit("15583065023666525845", "-1")},
        {"an unknown kind", Edit("cell addCoin", "cell addGem")},
        {"a brick template that does not exist", Edit(brick, "cell brick 5 0 3 ")},
        {"a negative brick template", Edit(brick, "cell brick -1 0 3 ")},
        {"a brick with a count below its limit", Edit(" 11\n", " -1000000001\n")},
        {"a brick with a count beyond its limit", Edit(" 11\n", " 1000000001\n")},
        {"a brick without its count", Edit(" 11\n", "\n")},
        {"a pick-up with a count", Edit("cell addCoin 6 1 ", "cell addCoin 6 1 1 ")},
        {"a column beyond the row", Edit("cell addCoin 6 1", "cell addCoin 7 1")},
        {"a row above the top", Edit("cell addCoin 6 1", "cell addCoin 6 -1")},
        {"a column that is not where the cell stands", Edit("cell addCoin 6 1", "cell addCoin 5 1")},
        {"a row that is not where the cell stands", Edit("cell addCoin 6 1", "cell addCoin 6 2")},
        {"two cells in one place", Edit("cell addBall 1 3", "cell addBall 0 3")},
    };
    for (const Case& c : cases) {
        // New for each case, so that a reason left by the one before cannot pass for this one's. A
        // refusal must always give a reason.
        std::string problem;
        EXPECT_FALSE(ReadSavedGame(c.text, Limits(), problem)) << c.what;
        EXPECT_FALSE(problem.empty()) << c.what;
    }
}

TEST(SavedGameTest, ACellBelowTheFloorLineIsRefused) {
    SavedGameLimits l = Limits();
    SavedGame g = AGame();
    std::string problem;
    // The same text is accepted under the unchanged limits, so each refusal below comes from the
    // one limit that was changed.
    ASSERT_TRUE(ReadSavedGame(g.Write(), l, problem)) << problem;
    // Row 3 stands at -2.56; a floor line above it leaves the cell out of the field.
    l.floorLocalY = -2.5f;
    EXPECT_FALSE(ReadSavedGame(g.Write(), l, problem));
    // Fewer templates or columns in this scene than the game was saved with.
    l = Limits();
    // Three templates are 0 to 2, and the game holds a brick of template 3.
    l.brickTemplates = 3;
    EXPECT_FALSE(ReadSavedGame(g.Write(), l, problem));
    l = Limits();
    // Six columns are 0 to 5, and the coin stands in column 6.
    l.numberOfColumn = 6;
    EXPECT_FALSE(ReadSavedGame(g.Write(), l, problem));
}

// The states a game can be in at a turn start, each as a change of the game above: the writer and the reader
// must agree on every one, value for value.
TEST(SavedGameTest, EveryStateAGameCanReachReadsBackAsWritten) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as none of the lambdas captures anything.
        void (*change)(SavedGame&);
    };
    // savedBallsCount is the stock before the last reward, and so tells which reward came last
    // when both are there: 63 balls with 53 before them mean the 10 did, 63 with 13 before them
    // mean the 50 did. A single grant of 50 on 3 gives 53, and the cut brings the stock back to 3.
    const Case cases[] = {
        {"a game's first turn",
         [](SavedGame& g) {
             g = SavedGame();
             // A default game is given a random stream here, with an odd second number as the
             // reader demands.
             g.random = {1, 1};
         }},
        {"no reward yet",
         [](SavedGame& g) { g.is10BallsRewarded = false, g.savedBallsCount = 0, g.balls = 4; }},
        {"the 10 balls granted", [](SavedGame&) {}},
        {"the 50 balls granted, to be cut at this turn",
         [](SavedGame& g) { g.is10BallsRewarded = false, g.is50BallsRewarded = true, g.balls = 53; }},
        {"the 50 balls cut",
         [](SavedGame& g) {
             g.is10BallsRewarded = false, g.is50BallsRewarded = true, g.is50ballsDestroyedOnce = true;
             // Back at savedBallsCount, the stock from before the 50.
             g.balls = 3;
         }},
        {"the 50 and then the 10 before one release: the 10 are cut",
         [](SavedGame& g) { g.is50BallsRewarded = true, g.savedBallsCount = 53, g.balls = 63; }},
        {"the 10 and then the 50 before one release: the 50 are cut",
         [](SavedGame& g) { g.is50BallsRewarded = true, g.savedBallsCount = 13, g.balls = 63; }},
        {"both granted and the 50 cut",
         [](SavedGame& g) { g.is50BallsRewarded = true, g.is50ballsDestroyedOnce = true, g.balls = 3; }},
        {"pick-ups taken in the turn, one from its new row",
         [](SavedGame& g) {
             g.coinPickUps = 41;
             // A taken pick-up is noted one row below its saved cell: the coin at 6, 2 is the cell
             // at 6, 1, and the ball at 1, 4 the cell at 1, 3. The coin at 3, 1 has no saved cell,
             // because it came from the row made in this turn.
             g.taken = {{SavedCell::Kind::AddCoin, 6, 2},
                        {SavedCell::Kind::AddBall, 1, 4},
                        {SavedCell::Kind::AddCoin, 3, 1}};
         }},
        {"the count of coin pick-ups at its limit", [](SavedGame& g) { g.coinPickUps = 2147483647; }},
        {"both ball rewards granted in the turn",
         [](SavedGame& g) {
             g.is10BallsRewarded = false, g.savedBallsCount = 0, g.balls = 4;
             // Rewards granted during the turn are listed apart. The flags and the stock of 4
             // still describe the turn's start, so none of the 60 balls is counted in them yet.
             g.granted = {50, 10};
         }},
        {"the most turns and balls a saved game keeps",
         [](SavedGame& g) {
             // The turn goes up along with the stock, because the stock is also held against what
             // the turns played could have brought.
             g.turn = SavedGameBounds::kMaxTurn;
             g.balls = SavedGameBounds::kMaxBalls;
             g.ballToAddCount = SavedGameBounds::kMaxBalls;
         }},
        {"counts at their limits",
         [](SavedGame& g) { g.minCellCount = -1'000'000'000, g.maxCellCount = 1'000'000'000; }},
    };
    for (const Case& c : cases) {
        SavedGame g = AGame();
        c.change(g);
        // The writer's side of the agreement; the read below is the reader's. A state that passes
        // one and not the other would be saved and then refused.
        ASSERT_TRUE(g.WithinBounds()) << c.what;
        const std::string text = g.Write();
        std::string problem;
        const auto back = ReadSavedGame(text, Limits(), problem);
        ASSERT_TRUE(back) << c.what << ": " << problem << "\n" << text;
        // Writing the game again and comparing the texts also covers values that are not compared
        // one by one below.
        EXPECT_EQ(back->Write(), text) << c.what;
        EXPECT_EQ(back->balls, g.balls) << c.what;
        EXPECT_EQ(back->savedBallsCount, g.savedBallsCount) << c.what;
        EXPECT_EQ(back->is50ballsDestroyedOnce, g.is50ballsDestroyedOnce) << c.what;
        EXPECT_EQ(back->coinPickUps, g.coinPickUps) << c.what;
        EXPECT_EQ(back->granted, g.granted) << c.what;
        // The sizes must agree before the loop uses one index for both lists.
        ASSERT_EQ(back->taken.size(), g.taken.size()) << c.what;
        for (std::size_t i = 0; i < g.taken.size(); ++i) {
            EXPECT_EQ(back->taken[i].kind, g.taken[i].kind) << c.what;
            EXPECT_EQ(back->taken[i].column, g.taken[i].column) << c.what;
            EXPECT_EQ(back->taken[i].row, g.taken[i].row) << c.what;
        }
    }
}

// States no game reaches, each one a flipped word or number away from a real one: one of them (no ball left
// once the 50 are cut) kept the launcher waiting for a volley of no ball.
TEST(SavedGameTest, StatesNoGameReachesAreRefused) {
    // The three flags are the 10 granted, the 50 granted and the 50 cut again. The second of these
    // strings is what the valid game writes, so it serves as the text to look for.
    const char* rewardsNone = "rewards false false false";
    const char* rewards10 = "rewards true false false";
    struct Case {
        const char* what;
        std::string text;
    };
    // Flags and stock have to explain each other. With 3 balls before the reward, 12 are only 9
    // more and 52 only 49 more, while 13 are 10 more but without the flag for the 10. For taken
    // pick-ups, row 0 would lie above the first possible row, and row 11 stands at -9.37, under
    // the floor line at -7.5. A second grant of 10 fails because the flag already records one.
    const Case cases[] = {
        {"the 50 pending with no stock before them",
         Edit("balls 15 3\nrewards true false false", "balls 1 0\nrewards false true false")},
        {"the 50 taken back without their grant", Edit(rewards10, "rewards true false true")},
        {"a stock before a reward without a reward", Edit(rewards10, rewardsNone)},
        {"a reward granted before the first turn was played", Edit("turn 7", "turn 1")},
        {"the 10 granted with fewer than 10 balls over the stock before it",
         Edit("balls 15 3", "balls 12 3")},
        {"the 50 pending with 49 balls over the stock before them",
         Edit("balls 15 3\nrewards true false false", "balls 52 3\nrewards false true false")},
        {"the 50 pending with 10 over it but no 10 granted",
         Edit("balls 15 3\nrewards true false false", "balls 13 3\nrewards false true false")},
        {"a turn beyond what a saved game keeps", Edit("turn 7", "turn 100001")},
        {"a pick-up taken twice", Edit("end\n", "taken addCoin 3 1\ntaken addCoin 3 1\nend\n")},
        {"a taken pick-up of another kind than the grid's", Edit("end\n", "taken addBall 6 2\nend\n")},
        {"a taken pick-up where the grid held none", Edit("end\n", "taken addCoin 5 4\nend\n")},
        {"a taken brick", Edit("end\n", "taken brick 0 4\nend\n")},
        {"a pick-up taken above the grid", Edit("end\n", "taken addCoin 3 0\nend\n")},
        {"a pick-up taken beyond the row", Edit("end\n", "taken addCoin 7 1\nend\n")},
        {"a pick-up taken below the floor line", Edit("end\n", "taken addCoin 3 11\nend\n")},
        {"a negative count of coin pick-ups", Edit("coinPickUps 0", "coinPickUps -1")},
        {"coin pick-ups twice", Edit("coinPickUps 0\n", "coinPickUps 0\ncoinPickUps 1\n")},
        {"a reward granted in the turn that was granted before it", Edit("end\n", "granted 10\nend\n")},
        {"a reward granted twice in the turn", Edit("end\n", "granted 50\ngranted 50\nend\n")},
        {"a reward of another amount", Edit("end\n", "granted 20\nend\n")},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(ReadSavedGame(c.text, Limits(), problem)) << c.what << "\n" << c.text;
    }
    // Bounds hold whatever the turns could bring: 5,000 turns of 7 columns could bring 35,000 balls.
    SavedGame many = AGame();
    // So many turns lift the limit that depends on turns out of the way, and leave the fixed one
    // to refuse the stock.
    many.turn = 5000;
    for (int balls : {SavedGameBounds::kMaxBalls + 1, 70'000'000}) {
        many.balls = balls;
        std::string problem;
        // Both sides keep the limit: the check made before writing, and the reader on its own when
        // it is handed such a text.
        EXPECT_FALSE(many.WithinBounds());
        EXPECT_FALSE(ReadSavedGame(many.Write(), Limits(), problem)) << balls;
    }
    // The stock is valid again, so that only the pending balls can cause the next refusal.
    many.balls = 15;
    many.ballToAddCount = SavedGameBounds::kMaxBalls + 1;
    std::string problem;
    EXPECT_FALSE(ReadSavedGame(many.Write(), Limits(), problem));
}

// The loss test takes the first brick of the grid's list for the lowest: cells read in any order are put in
// the order the grid made them.
TEST(SavedGameTest, CellsInAnyOrderReadBackInTheOrderTheGridMadeThem) {
    SavedGame g = AGame();
    g.cells.push_back({SavedCell::Kind::Brick, 1, 4, 3, Place(4, 3), 7});
    g.cells.push_back({SavedCell::Kind::Brick, 0, 2, 6, Place(2, 6), 3});
    g.cells.push_back({SavedCell::Kind::AddCoin, 0, 5, 6, Place(5, 6), 0});
    // Lowest row first, and from left to right within a row. The six cells become 2, 6 then 5, 6
    // then 0, 3 then 1, 3 then 4, 3 and last 6, 1, as column and row.
    std::stable_sort(g.cells.begin(), g.cells.end(), [](const SavedCell& a, const SavedCell& b) {
        return a.row != b.row ? a.row > b.row : a.column < b.column;
    });
    std::string problem;
    const auto inOrder = ReadSavedGame(g.Write(), Limits(), problem);
    ASSERT_TRUE(inOrder) << problem;
    // The same file with its cell lines reversed, and rotated.
    std::vector<std::string> lines;
    std::istringstream in(g.Write());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const auto first =
        std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("cell", 0) == 0; });
    const auto last = std::find_if(first, lines.end(), [](auto& l) { return l.rfind("cell", 0) != 0; });
    for (int shuffle = 0; shuffle < 2; ++shuffle) {
        std::vector<std::string> changed = lines;
        const auto b = changed.begin() + (first - lines.begin()),
                   e = changed.begin() + (last - lines.begin());
        if (shuffle == 0)
            std::reverse(b, e);
        else
            std::rotate(b, b + 2, e);
        std::string text;
        for (const std::string& l : changed)
            text += l + "\n";
        const auto read = ReadSavedGame(text, Limits(), problem);
        ASSERT_TRUE(read) << problem;
        EXPECT_EQ(read->Write(), inOrder->Write()) << "shuffle " << shuffle;
    }
    // Row 6 is the lowest, and its leftmost cell is the brick in column 2; a loss test that looks
    // at the first brick finds this one.
    EXPECT_EQ(inOrder->cells.front().row, 6);
    EXPECT_EQ(inOrder->cells.front().column, 2);
}

// A taken coin is noted in the saved game before the save file credits it; a continue keeps the coins the
// save file counted and gives the others back to the grid, and counts on from the save file's count.
TEST(SavedGameTest, AContinueKeepsTakenTheCoinsTheSaveFileCountedAndNoOthers) {
    using K = SavedCell::Kind;
    // Two coins with a ball between them, in the order they were taken. The coins stand in
    // different columns so that the test can tell which one was kept.
    const std::vector<TakenPickUp> taken = {{K::AddCoin, 1, 2}, {K::AddBall, 2, 2}, {K::AddCoin, 3, 2}};
    struct Case {
        // The first number is the coin count noted at the start of the turn, the second the save
        // file's count at the continue.
        int turnBegan, now;
        int coinsKept;
        int countAfter;
    };
    // The difference of the two counts says how many coins were credited, and it is held to the
    // number noted. From 10 to 15 is 5, but only 2 are noted, so 2 stay. After the int limit the
    // count goes on at 0, so from 2147483647 to 0 is 1. A count that went back, from 5 to 3, keeps
    // both.
    const Case cases[] = {
        {10, 10, 0, 10},                // killed before the first coin reached the save file
        {10, 11, 1, 10},                // before the second
        {10, 12, 2, 10},                // both credited
        {10, 15, 2, 13},                // counted further than noted here: every noted coin stays taken
        {2147483647, 0, 1, 2147483647}, // the count went round at the int limit
        {5, 3, 2, 1},                   // a count that went back (another save file): nothing is given twice
    };
    for (const Case& c : cases) {
        SavedGame g;
        g.coinPickUps = c.turnBegan;
        g.taken = taken;
        // Changes the game in place, both the list of taken pick-ups and the count, so each case
        // fills a new one.
        GameManager::KeepCreditedCoins(g, c.now);
        int coins = 0, balls = 0;
        for (const TakenPickUp& p : g.taken)
            (p.kind == K::AddCoin ? coins : balls) += 1;
        EXPECT_EQ(coins, c.coinsKept) << c.turnBegan << " to " << c.now;
        EXPECT_EQ(balls, 1) << "a taken ball never reached the save file: it stays taken";
        // The new count plus the coins kept gives the save file's count: 13 + 2 = 15, and 1 + 2 =
        // 3. At the int limit the sum goes round to 0 in the same way.
        EXPECT_EQ(g.coinPickUps, c.countAfter) << c.turnBegan << " to " << c.now;
        // Only with a single coin left does the list show which one was kept. It must be the coin
        // in column 1, and the coin in column 3 goes back to the grid.
        if (coins == 1) {
            EXPECT_EQ(g.taken.front().column, 1) << "the first coin noted is the first credited";
        }
    }
}

} // namespace
} // namespace Kelvaro::Tovrin
