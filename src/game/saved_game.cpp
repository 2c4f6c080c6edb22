#include "game/saved_game.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>
#include <utility>

#include "platform/number_text.h"

namespace Kelvaro::Tovrin {

namespace {

constexpr const char* kHeader = "# tovrin saved game 1";
// A place read back must lie this close (in cells) to its grid point: the grid slides by whole cells.
constexpr float kPlaceTolerance = 1e-3f;
// Each turn brings at most one pick-up per column; the two rewards bring 10 and 50 balls once per game.
constexpr long long kRewardBalls = 60;

std::string Float(float v) {
    return engine::ShortestText(v);
}

const char* Bool(bool b) {
    return b ? "true" : "false";
}

const char* KindName(SavedCell::Kind k) {
    switch (k) {
    case SavedCell::Kind::Brick:
        return "brick";
    case SavedCell::Kind::AddBall:
        return "addBall";
    case SavedCell::Kind::AddCoin:
        return "addCoin";
    }
    return "";
}

// The words of one line, and a reader that takes them in order and says what went wrong.
class Words {
public:
    explicit Words(const std::string& line) {
        std::istringstream in(line);
        for (std::string w; in >> w;)
            words_.push_back(std::move(w));
    }
    std::size_t size() const { return words_.size(); }
    const std::string& operator[](std::size_t i) const { return words_[i]; }

    template <typename T> bool Number(std::size_t i, T& out) const {
        if (i >= words_.size())
            return false;
        const std::string& w = words_[i];
        if constexpr (std::is_floating_point_v<T>) {
            static_assert(std::is_same_v<T, float>, "saved games hold floats only");
            return engine::ParseFloat(w, out) && std::isfinite(out);
        } else {
            return engine::ParseWhole(w, out);
        }
    }
    bool Flag(std::size_t i, bool& out) const {
        if (i >= words_.size() || (words_[i] != "true" && words_[i] != "false"))
            return false;
        out = words_[i] == "true";
        return true;
    }

private:
    std::vector<std::string> words_;
};

bool Within(long long v, long long lo, long long hi) {
    return v >= lo && v <= hi;
}

// Checks a cell's place against the grid: its column, its row and its exact position must agree.
bool PlaceFits(const SavedCell& c, const SavedGameLimits& l) {
    if (!Within(c.column, 0, l.numberOfColumn - 1) || c.row < 0)
        return false;
    const float s = l.stepX;
    const float x = s + s * 0.94f * static_cast<float>(c.column);
    const float y = -s * static_cast<float>(c.row);
    return std::fabs(c.local.x - x) <= kPlaceTolerance * s &&
           std::fabs(c.local.y - y) <= kPlaceTolerance * s && c.local.y > l.floorLocalY;
}

// The kinds of a pick-up's line; false for anything else.
bool PickUpKind(const std::string& word, SavedCell::Kind& kind) {
    if (word == "addBall")
        kind = SavedCell::Kind::AddBall;
    else if (word == "addCoin")
        kind = SavedCell::Kind::AddCoin;
    else
        return false;
    return true;
}

// The stock and its rewards as the launcher leaves them at a turn start. `savedBallsCount` is the stock
// before the last grant (0 until one); a grant is only made while the launcher waits for an aim, so it is
// first seen at the start of a later turn. The 50 balls are cut at the first turn start after their grant,
// back to the stock before the last grant: the 50 themselves, or the 10 granted after them before the same
// release.
std::string RewardsProblem(const SavedGame& g) {
    const bool any = g.is10BallsRewarded || g.is50BallsRewarded;
    if (g.is50ballsDestroyedOnce && !g.is50BallsRewarded)
        return "the 50 rewarded balls taken back without their grant";
    if (!any)
        return g.savedBallsCount == 0 ? "" : "a stock before a reward without a reward";
    if (g.turn < 2 || g.savedBallsCount < 1)
        return "a reward granted before a turn was played";
    const long long above = static_cast<long long>(g.balls) - g.savedBallsCount;
    if (g.is50BallsRewarded && !g.is50ballsDestroyedOnce)
        return above == 50 || (g.is10BallsRewarded && above == 10) ? ""
                                                                   : "50 rewarded balls that are not there";
    if (!g.is50BallsRewarded && above < 10)
        return "10 rewarded balls that are not there";
    return "";
}

// Reads a saved game's lines after its header, one at a time, into `game`, and keeps what the checks across
// lines need: the values seen once, the places of the cells and of the taken pick-ups, the end.
class SavedGameLines {
public:
    explicit SavedGameLines(const SavedGameLimits& limits) : limits_(limits) {}

    // Takes one line: "" when it reads (an empty line reads as nothing), else what is wrong with it.
    std::string Take(const std::string& line) {
        if (ended_)
            return "text after the end";
        Words w(line);
        if (w.size() == 0)
            return "";
        const std::string& key = w[0];
        if (key != "cell" && key != "taken" && key != "granted" && !seen_.insert(key).second)
            return "a second " + key;
        if (key == "cell")
            return Cell(w);
        if (key == "taken")
            return Taken(w);
        if (key == "granted")
            return Granted(w);
        return Value(key, w);
    }

    // After the last line: "" when the file ended and every value line came, else what is missing.
    std::string Missing() const {
        if (!ended_)
            return "no end";
        for (const char* key :
             {"turn", "cellCount", "ballToAddCount", "balls", "rewards", "launcherX", "random"})
            if (!seen_.count(key))
                return std::string("no ") + key;
        return "";
    }

    SavedGame game;

private:
    // A line of one value, which comes once.
    std::string Value(const std::string& key, const Words& w) {
        SavedGame& g = game;
        const SavedGameLimits& limits = limits_;
        bool ok = true;
        if (key == "end") {
            ok = w.size() == 1;
            ended_ = true;
        } else if (key == "turn") {
            ok = w.size() == 2 && w.Number(1, g.turn) && Within(g.turn, 1, limits.maxTurn);
        } else if (key == "coinPickUps") {
            ok = w.size() == 2 && w.Number(1, g.coinPickUps) && g.coinPickUps >= 0;
        } else if (key == "cellCount") {
            ok = w.size() == 3 && w.Number(1, g.minCellCount) && w.Number(2, g.maxCellCount) &&
                 Within(g.minCellCount, -limits.maxCount, limits.maxCount) &&
                 Within(g.maxCellCount, -limits.maxCount, limits.maxCount);
        } else if (key == "ballToAddCount") {
            ok = w.size() == 2 && w.Number(1, g.ballToAddCount) &&
                 Within(g.ballToAddCount, 0, SavedGameBounds::kMaxBalls);
        } else if (key == "balls") {
            ok = w.size() == 3 && w.Number(1, g.balls) && w.Number(2, g.savedBallsCount) &&
                 Within(g.balls, 1, SavedGameBounds::kMaxBalls) && Within(g.savedBallsCount, 0, g.balls);
        } else if (key == "rewards") {
            ok = w.size() == 4 && w.Flag(1, g.is10BallsRewarded) && w.Flag(2, g.is50BallsRewarded) &&
                 w.Flag(3, g.is50ballsDestroyedOnce);
        } else if (key == "launcherX") {
            ok = w.size() == 2 && w.Number(1, g.launcherX) && g.launcherX >= limits.launcherMinX &&
                 g.launcherX <= limits.launcherMaxX;
        } else if (key == "random") {
            // The generator's stream is always odd; an even one was never written by the game.
            ok = w.size() == 3 && w.Number(1, g.random.state) && w.Number(2, g.random.inc) &&
                 (g.random.inc & 1u) == 1u;
        } else {
            return "unknown line " + key;
        }
        return ok ? "" : "bad " + key;
    }

    // A ball reward granted in the turn: each once a game, 10 or 50 balls.
    std::string Granted(const Words& w) {
        int amount = 0;
        const bool ok = w.size() == 2 && w.Number(1, amount) && (amount == 10 || amount == 50) &&
                        std::find(game.granted.begin(), game.granted.end(), amount) == game.granted.end();
        if (!ok)
            return "bad granted";
        game.granted.push_back(amount);
        return "";
    }

    // A pick-up the turn has taken.
    std::string Taken(const Words& w) {
        TakenPickUp p;
        const bool ok = w.size() == 4 && PickUpKind(w[1], p.kind) && w.Number(2, p.column) &&
                        w.Number(3, p.row) && Within(p.column, 0, limits_.numberOfColumn - 1) && p.row >= 1;
        if (!ok)
            return "bad taken";
        // It stood in the grid when the turn began (one row higher), or came with the turn's row.
        if (!(-limits_.stepX * static_cast<float>(p.row - 1) > limits_.floorLocalY))
            return "a taken pick-up outside the grid";
        if (!takenPlaces_.insert({p.column, p.row}).second)
            return "a pick-up taken twice";
        game.taken.push_back(p);
        return "";
    }

    // A cell of the grid: a brick with its shape and count, or a pick-up, at its place.
    std::string Cell(const Words& w) {
        SavedCell c;
        std::size_t i = 2;
        bool ok = true;
        if (w.size() < 2) {
            ok = false;
        } else if (w[1] == "brick") {
            c.kind = SavedCell::Kind::Brick;
            ok = w.size() == 8 && w.Number(i++, c.shape) && Within(c.shape, 0, limits_.brickTemplates - 1);
        } else if (PickUpKind(w[1], c.kind)) {
            ok = w.size() == 6;
        } else {
            return "unknown kind " + w[1];
        }
        ok = ok && w.Number(i, c.column) && w.Number(i + 1, c.row) && w.Number(i + 2, c.local.x) &&
             w.Number(i + 3, c.local.y);
        if (ok && c.kind == SavedCell::Kind::Brick)
            // Settings that lower the count range every turn can make bricks of any count, even 0 or less.
            ok = w.Number(i + 4, c.count) && Within(c.count, -limits_.maxCount, limits_.maxCount);
        if (!ok)
            return "bad cell";
        if (!PlaceFits(c, limits_))
            return "a cell outside the grid";
        if (!places_.insert({c.column, c.row}).second)
            return "two cells in one place";
        game.cells.push_back(c);
        return "";
    }

    const SavedGameLimits& limits_;
    // Every value line comes once; the file ends with "end", so a cut file is never taken for a game.
    std::set<std::string> seen_;
    std::set<std::pair<int, int>> places_, takenPlaces_;
    bool ended_ = false;
};

// What no game leaves, seen across the lines: more balls than its turns can gather, a reward granted twice,
// rewards that do not match the stock.
std::string GameProblem(const SavedGame& g, const SavedGameLimits& limits) {
    // No game gathers more balls than one pick-up per column and turn and the two rewards.
    const long long perTurn = std::max(limits.numberOfColumn, 1);
    if (g.ballToAddCount > perTurn * g.turn || g.balls > 1 + perTurn * g.turn + kRewardBalls)
        return "more balls than a game of " + std::to_string(g.turn) + " turns can have";
    for (int amount : g.granted)
        if (amount == 10 ? g.is10BallsRewarded : g.is50BallsRewarded)
            return "a ball reward granted twice";
    return RewardsProblem(g);
}

// The grid lists its cells in the order it made them: older rows first (they stand lower), each row from the
// left. The loss test takes the first brick of that list for the lowest.
void SortCellsAsTheGridMadeThem(SavedGame& g) {
    std::stable_sort(g.cells.begin(), g.cells.end(), [](const SavedCell& a, const SavedCell& b) {
        return a.row != b.row ? a.row > b.row : a.column < b.column;
    });
}

// A pick-up taken in the turn stood one row higher when it began, or came with the turn's row (row 1).
std::string TakenProblem(const SavedGame& g) {
    for (const TakenPickUp& p : g.taken) {
        if (p.row == 1)
            continue;
        const auto was = std::find_if(g.cells.begin(), g.cells.end(), [&](const SavedCell& c) {
            return c.column == p.column && c.row == p.row - 1;
        });
        if (was == g.cells.end() || was->kind != p.kind)
            return "a taken pick-up that was not in the grid";
    }
    return "";
}

} // namespace

bool SavedGame::WithinBounds() const {
    return turn >= 1 && turn <= SavedGameBounds::kMaxTurn && balls >= 1 &&
           balls <= SavedGameBounds::kMaxBalls && ballToAddCount >= 0 &&
           ballToAddCount <= SavedGameBounds::kMaxBalls;
}

std::string SavedGame::Write() const {
    std::string t = std::string(kHeader) + "\n";
    t += "turn " + std::to_string(turn) + "\n";
    t += "cellCount " + std::to_string(minCellCount) + " " + std::to_string(maxCellCount) + "\n";
    t += "ballToAddCount " + std::to_string(ballToAddCount) + "\n";
    t += "balls " + std::to_string(balls) + " " + std::to_string(savedBallsCount) + "\n";
    t += std::string("rewards ") + Bool(is10BallsRewarded) + " " + Bool(is50BallsRewarded) + " " +
         Bool(is50ballsDestroyedOnce) + "\n";
    t += "launcherX " + Float(launcherX) + "\n";
    t += "random " + std::to_string(random.state) + " " + std::to_string(random.inc) + "\n";
    for (const SavedCell& c : cells) {
        t += std::string("cell ") + KindName(c.kind);
        if (c.kind == SavedCell::Kind::Brick)
            t += " " + std::to_string(c.shape);
        t += " " + std::to_string(c.column) + " " + std::to_string(c.row) + " " + Float(c.local.x) + " " +
             Float(c.local.y);
        if (c.kind == SavedCell::Kind::Brick)
            t += " " + std::to_string(c.count);
        t += "\n";
    }
    t += "coinPickUps " + std::to_string(coinPickUps) + "\n";
    for (const TakenPickUp& p : taken)
        t += std::string("taken ") + KindName(p.kind) + " " + std::to_string(p.column) + " " +
             std::to_string(p.row) + "\n";
    for (int amount : granted)
        t += "granted " + std::to_string(amount) + "\n";
    t += "end\n";
    return t;
}

std::optional<SavedGame> ReadSavedGame(const std::string& text, const SavedGameLimits& limits,
                                       std::string& problem) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) {
        problem = "unknown header";
        return std::nullopt;
    }
    SavedGameLines lines(limits);
    for (int number = 2; std::getline(in, line); ++number)
        if (std::string why = lines.Take(line); !why.empty()) {
            problem = why + " on line " + std::to_string(number);
            return std::nullopt;
        }
    SavedGame& g = lines.game;
    std::string why = lines.Missing();
    if (why.empty())
        why = GameProblem(g, limits);
    if (why.empty()) {
        SortCellsAsTheGridMadeThem(g);
        why = TakenProblem(g);
    }
    if (!why.empty()) {
        problem = why;
        return std::nullopt;
    }
    return std::move(g);
}

} // namespace Kelvaro::Tovrin
