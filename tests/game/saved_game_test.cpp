// The saved game's text: written and read back exactly, and every value read back checked.
#include <gtest/gtest.h>

#include <string>

#include "game/saved_game.h"

namespace Kelvaro::Tovrin {
namespace {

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
    const float s = Limits().stepX;
    return {s + s * 0.94f * static_cast<float>(column), -s * static_cast<float>(row)};
}

SavedGame AGame() {
    SavedGame g;
    g.turn = 7;
    g.minCellCount = 2;
    g.maxCellCount = 15;
    g.ballToAddCount = 2;
    g.balls = 5;
    g.savedBallsCount = 3;
    g.is10BallsRewarded = true;
    g.is50BallsRewarded = false;
    g.is50ballsDestroyedOnce = false;
    g.launcherX = -1.2345678f;
    g.random = {15583065023666525845ull, 15};
    g.cells.push_back({SavedCell::Kind::Brick, 3, 0, 3, Place(0, 3), 11});
    g.cells.push_back({SavedCell::Kind::AddBall, 0, 1, 3, Place(1, 3), 0});
    g.cells.push_back({SavedCell::Kind::AddCoin, 0, 6, 1, Place(6, 1), 0});
    return g;
}

TEST(SavedGameTest, AGameReadsBackExactly) {
    const SavedGame g = AGame();
    std::string problem;
    auto back = ReadSavedGame(g.Write(), Limits(), problem);
    ASSERT_TRUE(back) << problem;
    EXPECT_EQ(back->turn, 7);
    EXPECT_EQ(back->minCellCount, 2);
    EXPECT_EQ(back->maxCellCount, 15);
    EXPECT_EQ(back->ballToAddCount, 2);
    EXPECT_EQ(back->balls, 5);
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
    if (at == std::string::npos)
        ADD_FAILURE() << "no " << from << " in the text";
    else
        t.replace(at, from.size(), to);
    return t;
}

TEST(SavedGameTest, EveryValueReadBackIsChecked) {
    const std::string good = AGame().Write();
    const std::string brick = "cell brick 3 0 3 ";
    struct Case {
        const char* what;
        std::string text;
    };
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
        {"no ball", Edit("balls 5 3", "balls 0 0")},
        {"a stock size before the reward above the stock", Edit("balls 5 3", "balls 5 6")},
        {"more balls than the turns can bring", Edit("balls 5 3", "balls 111 3")},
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
        std::string problem;
        EXPECT_FALSE(ReadSavedGame(c.text, Limits(), problem)) << c.what;
        EXPECT_FALSE(problem.empty()) << c.what;
    }
}

TEST(SavedGameTest, ACellBelowTheFloorLineIsRefused) {
    SavedGameLimits l = Limits();
    SavedGame g = AGame();
    std::string problem;
    ASSERT_TRUE(ReadSavedGame(g.Write(), l, problem)) << problem;
    // Row 3 stands at -2.56; a floor line above it leaves the cell out of the field.
    l.floorLocalY = -2.5f;
    EXPECT_FALSE(ReadSavedGame(g.Write(), l, problem));
    // Fewer templates or columns in this scene than the game was saved with.
    l = Limits();
    l.brickTemplates = 3;
    EXPECT_FALSE(ReadSavedGame(g.Write(), l, problem));
    l = Limits();
    l.numberOfColumn = 6;
    EXPECT_FALSE(ReadSavedGame(g.Write(), l, problem));
}

} // namespace
} // namespace Kelvaro::Tovrin
