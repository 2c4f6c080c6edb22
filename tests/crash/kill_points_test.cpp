// The real game killed at every point where a file of its data folder reaches the disk or leaves it: each
// rename and unlink of whole scripted runs (turn starts, pick-ups, a game over, a replay, the main
// menu, Play over a game in progress), and of two games of the aiming bot at every point around each game
// over and at points spread over the rest. A preloaded library (preload/kill_at.cpp) counts those calls and
// kills the game before the chosen one. After every kill the next start must show at least what the start
// after the kill before it showed: the best score or the game in progress covering the highest turn reached,
// and never fewer coins.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Lanes that kill side by side, each in folders of its own.
constexpr int kLanes = 4;
// A run of more calls is killed at this many spread over it, and at every call this close before each removal
// of the game in progress.
constexpr long kMostKills = 120;
constexpr long kAroundRemoval = 8;

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Run {
    bool killed = false; // died of SIGKILL
    int exitCode = -1;   // or ran to its end with this status
};

// Runs the game on `data` with `args`; with `killAt` > 0 the preloaded library kills it before that call,
// with a `log` it lists every call counted.
Run Game(const fs::path& data, const std::vector<std::string>& args, long killAt, const fs::path& log,
         const fs::path& out = {}) {
    std::vector<std::string> all = {TOVRIN_BINARY, "--headless", "--data-dir", data.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("LD_PRELOAD", TOVRIN_KILL_AT_LIBRARY, 1);
        // The sanitizers' runtime wants to come first; the preloaded library does not use it.
        ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
        ::setenv("TOVRIN_KILL_DIR", data.c_str(), 1);
        ::setenv("TOVRIN_KILL_AT", std::to_string(killAt).c_str(), 1);
        if (!log.empty())
            ::setenv("TOVRIN_KILL_LOG", log.c_str(), 1);
        const int fd = ::open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Run r;
    r.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// What the next start shows.
struct Shown {
    int best = 0;
    int coins = 0;
    int continueTurn = 0; // 0: nothing to continue
    std::string leftover; // a temporary file the next start did not remove
    // The best score or the game in progress: the highest turn a player finds again.
    int Covered() const { return std::max(best, continueTurn); }
};

std::optional<Shown> NextStart(const fs::path& data, const fs::path& scratch, std::string& fault) {
    const fs::path script = scratch / "next-start.txt";
    const fs::path out = scratch / "next-start.json";
    std::ofstream(script) << "frames 2\ndump\n";
    // No kill: the library only counts (into no log).
    const Run r = Game(data, {"--script", script.string()}, 0, {}, out);
    if (r.exitCode != 0) {
        fault = "the next start did not run to its end";
        return std::nullopt;
    }
    const std::string dump = ReadText(out);
    if (dump.find("could not be read") != std::string::npos) {
        fault = "the next start found a file it could not read";
        return std::nullopt;
    }
    auto number = [&](const std::string& key) -> std::optional<int> {
        const auto at = dump.find("\"" + key + "\":");
        if (at == std::string::npos)
            return std::nullopt;
        return std::atoi(dump.c_str() + at + key.size() + 3);
    };
    const auto best = number("best"), coins = number("coins"), turn = number("continueTurn");
    if (!best || !coins) {
        fault = "the next start printed no dump";
        return std::nullopt;
    }
    Shown s{*best, *coins, turn.value_or(0), ""};
    for (const auto& e : fs::directory_iterator(data))
        if (e.path().extension() == ".tmp")
            s.leftover = e.path().filename().string();
    return s;
}

void CopyFolder(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from))
        fs::copy(e.path(), to / e.path().filename());
}

// A run of the game, killed at each of its counted calls in turn.
struct Scenario {
    const char* name;
    // Played first, without kills, on the starting save: leaves a game in progress.
    const char* before;
    // The run that is killed: a script, or "autoplay" for two games of the aiming bot.
    const char* killed;
};

// Bricks stand in few rows and pick-ups are many, so a short game has coins, extra balls and a game over.
const std::vector<std::string> kSettings = {"--seed", "9",
                                            "--set",  "numberOfRow=5",
                                            "--set",  "powerUpProbability=1",
                                            "--set",  "addBallProbability=0.5"};

constexpr const char* kGameInProgress = "frames 2\nclick PlayButton\nwait-aim\nshoot 0\nwait-aim\nshoot -30\n"
                                        "wait-aim\nshoot 30\nwait-aim\nquit\n";

void RunScenario(const Scenario& sc, const fs::path& dir) {
    SCOPED_TRACE(sc.name);
    const fs::path start = dir / "start";
    fs::create_directories(start);
    // Best 3, a few coins, the older balance already moved over.
    std::ofstream(start / "save.txt") << "# tovrin store 1\nbool checkedOnceBestScore true\n"
                                         "bool checkedOnceCoins true\nint BEST_SCORE 3\nint COINS 7\n";
    auto args = [&](const char* script, const fs::path& at) {
        // The bot plays with the usual pick-ups: with many, each of its runs is thousands of synced writes.
        if (std::string(script) == "autoplay")
            return std::vector<std::string>{"--seed",     "9", "--set", "numberOfRow=5",
                                            "--autoplay", "2", "--bot", "lowest"};
        std::vector<std::string> a = kSettings;
        const fs::path file = at / (std::string(sc.name) + ".txt");
        std::ofstream(file) << script;
        a.push_back("--script");
        a.push_back(file.string());
        return a;
    };
    if (sc.before) {
        ASSERT_EQ(Game(start, args(sc.before, dir), 0, {}).exitCode, 0);
    }
    std::string fault;
    const std::optional<Shown> first = NextStart(start, dir, fault);
    ASSERT_TRUE(first) << fault;

    // The whole run once, counting its calls; then the start it leaves.
    const fs::path whole = dir / "whole";
    CopyFolder(start, whole);
    const fs::path log = dir / "calls.txt";
    fs::remove(log);
    ASSERT_EQ(Game(whole, args(sc.killed, dir), 0, log).exitCode, 0);
    long calls = 0;
    {
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            ++calls;
    }
    ASSERT_GT(calls, 5) << "the run wrote too little to be worth killing";
    const std::optional<Shown> last = NextStart(whole, dir, fault);
    ASSERT_TRUE(last) << fault;
    EXPECT_EQ(last->leftover, "");
    EXPECT_GE(last->best, first->Covered()) << "the run leaves its turn to the best score";

    const std::vector<std::string> names = [&] {
        std::vector<std::string> v(1);
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            v.push_back(line);
        return v;
    }();
    // Every call of a short run. A long one is killed at every call around each removal of the game in
    // progress (a game over, the main menu, Play) and at evenly spread calls between them.
    std::vector<long> points;
    for (long n = 1; n <= calls; ++n) {
        bool nearRemoval = false;
        for (long m = n; m <= std::min(calls, n + kAroundRemoval) && !nearRemoval; ++m)
            nearRemoval = names[static_cast<std::size_t>(m)].find(" remove ") != std::string::npos ||
                          names[static_cast<std::size_t>(m)].find(" unlink ") != std::string::npos;
        if (calls <= kMostKills || nearRemoval || n % (calls / kMostKills + 1) == 0)
            points.push_back(n);
    }

    // Kills side by side in lanes, then checked in order.
    std::vector<std::optional<Shown>> shown(static_cast<std::size_t>(calls) + 1);
    std::vector<std::string> faults(shown.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> lanes;
    for (int lane = 0; lane < kLanes; ++lane)
        lanes.emplace_back([&, lane] {
            const fs::path scratch = dir / ("lane" + std::to_string(lane));
            const fs::path data = scratch / "data";
            fs::create_directories(scratch);
            for (std::size_t i = next++; i < points.size(); i = next++) {
                const long n = points[i];
                CopyFolder(start, data);
                const Run r = Game(data, args(sc.killed, scratch), n, {});
                std::string f;
                if (!r.killed)
                    f = "the run never came to call " + std::to_string(n);
                else
                    shown[static_cast<std::size_t>(n)] = NextStart(data, scratch, f);
                faults[static_cast<std::size_t>(n)] = f;
            }
        });
    for (std::thread& t : lanes)
        t.join();

    Shown before = *first;
    int reported = 0;
    for (long n : points) {
        if (reported >= 40)
            break;
        const std::string at = "killed before call " + names[static_cast<std::size_t>(n)] + ": ";
        const auto& s = shown[static_cast<std::size_t>(n)];
        if (!s) {
            ADD_FAILURE() << at << faults[static_cast<std::size_t>(n)];
            ++reported;
            continue;
        }
        if (!s->leftover.empty()) {
            ADD_FAILURE() << at << "a temporary file outlived the next start: " << s->leftover;
            ++reported;
        }
        if (s->Covered() < before.Covered() || s->coins < before.coins) {
            ADD_FAILURE() << at << "the next start shows best " << s->best << ", continue at "
                          << s->continueTurn << " and " << s->coins << " coins, after best " << before.best
                          << ", continue at " << before.continueTurn << " and " << before.coins << " coins";
            ++reported;
        }
        before = *s;
    }
    EXPECT_GE(last->Covered(), before.Covered());
    EXPECT_GE(last->coins, before.coins);
    std::printf("%s: %zu of %ld calls killed, every next start checked\n", sc.name, points.size(), calls);
}

TEST(KillPointTest, KillsAtTheWritesRenamesAndUnlinksLoseNoTurnAndNoCoin) {
    const fs::path dir = fs::temp_directory_path() / ("tovrin-kill-points-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const Scenario scenarios[] = {
        // A game in progress continued to its game over, replayed for a turn, left by the main menu.
        {"continue", kGameInProgress,
         "frames 2\nclick ContinueButton\nautoshoot 0 300\nclick ReplayButton\nwait-aim\nshoot 20\nwait-aim\n"
         "click PauseButton\nclick PauseMainMenuButton\nframes 2\nquit\n"},
        // Play over a game in progress, then a few turns.
        {"play-over", kGameInProgress, "frames 2\nclick PlayButton\nwait-aim\nshoot 10\nwait-aim\nquit\n"},
        // Two whole games of the aiming bot from a fresh start: every turn start, pick-up and game over.
        {"bot", nullptr, "autoplay"},
    };
    for (const Scenario& sc : scenarios)
        RunScenario(sc, dir / sc.name);
    fs::remove_all(dir);
}

} // namespace
