// The real game, killed with SIGKILL at random moments while it saves coins, best scores and game overs and
// while it moves an older balance out of the preferences file: every next start must find the values that
// were on disk before the kill, never a torn file and never less.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "address_sanitized.h"
#include "platform/store.h"

namespace {

namespace fs = std::filesystem;
using engine::KeyValueFile;

// Kills in all, shared by the lanes; each lane plays in a data folder of its own. A start of the sanitized
// game takes about half a second (ten times the normal one), so that build kills half as often and the test
// stays near a minute on two cores.
#if defined(TOVRIN_ADDRESS_SANITIZED)
constexpr int kKills = 100;
#else
constexpr int kKills = 200;
#endif
constexpr int kLanes = 2;
// A kill comes at a random moment up to this long after the start; a start takes about 25 ms (more under
// the sanitizers), a bot game about half a second.
constexpr int kMaxKillMs = 250;
// Every this many rounds the save file is lost and an older balance waits in the preferences file.
constexpr int kMoveEvery = 4;

std::optional<std::string> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the game with these arguments; stdout goes to `out` (or nowhere). Returns its pid.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& out) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::close(fd);
        }
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
            ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// The highest coins and best score the folder's save file has held, read as the game reads it.
struct Seen {
    int coins = 0;
    int best = 0;
};

// What one lane found; the test reports every fault of every lane.
struct LaneResult {
    int kills = 0;
    int moves = 0;
    std::vector<std::string> faults;
};

// A whole file, or none; a torn or damaged one is a fault.
bool ReadSave(const fs::path& file, Seen& seen, std::string& fault) {
    const std::optional<std::string> text = ReadFile(file);
    if (!text)
        return true; // not written yet
    const KeyValueFile::Parsed parsed = KeyValueFile::Parse(*text, false);
    if (!parsed.unreadable.empty() || !parsed.dropped.empty()) {
        fault = "a torn or damaged save file: " + parsed.unreadable +
                (parsed.dropped.empty() ? "" : parsed.dropped.front());
        return false;
    }
    auto get = [&](const char* key) {
        auto it = parsed.values.find(key);
        return it != parsed.values.end() && std::holds_alternative<int>(it->second)
                   ? std::get<int>(it->second)
                   : 0;
    };
    seen.coins = std::max(seen.coins, get("COINS"));
    seen.best = std::max(seen.best, get("BEST_SCORE"));
    return true;
}

// The coins and best score a start of the game shows once a game has started, from its dump.
std::optional<Seen> Shown(const std::string& binary, const fs::path& data, const fs::path& script,
                          const fs::path& out, std::string& fault) {
    const pid_t pid =
        Spawn({binary, "--headless", "--data-dir", data.string(), "--script", script.string()}, out);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fault = "the next start did not run to its end";
        return std::nullopt;
    }
    const std::string dump = ReadFile(out).value_or("");
    if (const auto at = dump.find("could not be read"); at != std::string::npos) {
        fault = "the next start found an unreadable store: ..." + dump.substr(at > 120 ? at - 120 : 0, 300);
        return std::nullopt;
    }
    auto number = [&](const std::string& key) -> std::optional<int> {
        const std::string tag = "\"" + key + "\":";
        const auto at = dump.find(tag);
        if (at == std::string::npos)
            return std::nullopt;
        return std::atoi(dump.c_str() + at + tag.size());
    };
    const auto coins = number("coins"), best = number("best");
    if (!coins || !best) {
        fault = "the next start printed no dump";
        return std::nullopt;
    }
    return Seen{*coins, *best};
}

LaneResult RunLane(const std::string& binary, const fs::path& dir, int lane, int kills) {
    LaneResult r;
    const fs::path data = dir / "data";
    const fs::path script = dir / "dump.txt";
    const fs::path out = dir / "dump.json";
    fs::create_directories(data);
    // The best score is read (and an older one moved over) when a game starts: play one to see it.
    std::ofstream(script) << "frames 2\nclick PlayButton\nframes 2\ndump\n";
    std::mt19937 random(static_cast<unsigned>(1234 + lane));
    Seen had; // what the player had before the round
    for (int round = 0; round < kills && r.faults.size() < 5; ++round) {
        const bool move = round % kMoveEvery == kMoveEvery - 1;
        if (move) {
            // The save file is lost; an older version left the balance in the preferences file.
            fs::remove(data / "save.txt");
            std::ofstream(data / "prefs.txt")
                << "# tovrin store 1\nint BEST_SCORE " << had.best << "\nint COINS " << had.coins << "\n";
            ++r.moves;
        }
        // Moves are killed early, while the game starts and moves the balance over.
        const int killMs = std::uniform_int_distribution<int>(0, move ? 40 : kMaxKillMs)(random);
        const pid_t pid = Spawn({binary, "--headless", "--data-dir", data.string(), "--autoplay", "1000",
                                 "--seed", std::to_string(round + 1), "--set", "powerUpProbability=3",
                                 "--set", "addBallProbability=0"},
                                "");
        Seen seen = had;
        std::string fault;
        const auto start = std::chrono::steady_clock::now();
        while (fault.empty() &&
               std::chrono::steady_clock::now() - start < std::chrono::milliseconds(killMs)) {
            ReadSave(data / "save.txt", seen, fault);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ++r.kills;
        if (fault.empty())
            ReadSave(data / "save.txt", seen, fault); // what the kill left on disk
        const std::string where = "lane " + std::to_string(lane) + ", kill " + std::to_string(round) +
                                  " at " + std::to_string(killMs) + " ms" + (move ? " (moving)" : "") + ": ";
        if (!fault.empty()) {
            r.faults.push_back(where + fault);
            continue;
        }
        const std::optional<Seen> shown = Shown(binary, data, script, out, fault);
        if (!shown) {
            r.faults.push_back(where + fault);
            continue;
        }
        if (shown->coins < seen.coins || shown->best < seen.best)
            r.faults.push_back(where + "the next start shows " + std::to_string(shown->coins) +
                               " coins and best " + std::to_string(shown->best) + ", less than the " +
                               std::to_string(seen.coins) + " and " + std::to_string(seen.best) +
                               " written before the kill");
        for (const auto& e : fs::directory_iterator(data))
            if (e.path().filename().string().find("unreadable") != std::string::npos)
                r.faults.push_back(where + "a store was put aside as unreadable: " + e.path().string());
        had = *shown;
    }
    return r;
}

TEST(KillTest, EveryStartAfterASigkillFindsTheValuesWrittenBeforeIt) {
    const std::string binary = TOVRIN_BINARY;
    ASSERT_TRUE(fs::exists(binary)) << binary;
    const fs::path dir = fs::temp_directory_path() / ("tovrin-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::vector<LaneResult> results(kLanes);
    std::vector<std::thread> lanes;
    for (int lane = 0; lane < kLanes; ++lane)
        lanes.emplace_back([&, lane] {
            results[lane] = RunLane(binary, dir / std::to_string(lane), lane, kKills / kLanes);
        });
    for (std::thread& t : lanes)
        t.join();
    int kills = 0, moves = 0;
    for (const LaneResult& r : results) {
        kills += r.kills;
        moves += r.moves;
        for (const std::string& f : r.faults)
            ADD_FAILURE() << f;
    }
    EXPECT_EQ(kills, kKills);
    std::printf("%d kills (%d while an older balance moved), every next start checked\n", kills, moves);
    fs::remove_all(dir);
}

} // namespace
