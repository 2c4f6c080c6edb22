// A headless start to its quit, beside its floor: the game started by its command line on a script that
// quits at once, and the smallest SDL program that reaches a first frame (bench/first_frame_floor/), each
// started as a process of its own, one after the other in every iteration, so both meet the same load.
// Time is the game's wall time from the fork to its exit; the counters give the floor's, their ratio and
// the largest resident memory of each (the kernel's maximum resident set of the child, MiB).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What one run of a program took.
struct Run {
    double seconds = 0;   // wall time from the fork to the exit
    double maxRssMiB = 0; // the child's largest resident set
};

// Starts `argv` with its output thrown away and waits for it; a program that fails stops the benchmark.
Run RunProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork");
    if (pid == 0) {
        if (std::freopen("/dev/null", "w", stdout) == nullptr ||
            std::freopen("/dev/null", "w", stderr) == nullptr)
            _exit(126);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        throw std::runtime_error("cannot wait for " + argv[0]);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.maxRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv[0] + " failed, status " + std::to_string(status));
    return run;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_HeadlessStartToQuit(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tovrin-start-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "data");
    const std::string script = (folder / "quit.txt").string();
    std::ofstream(script) << "quit\n";
    // TOVRIN_START_BENCH_GAME=PROGRAM measures another build of the game (an older one, to compare).
    const char* other = std::getenv("TOVRIN_START_BENCH_GAME");
    const std::vector<std::string> game = {other ? other : TOVRIN_GAME_PROGRAM, "--headless", "--data-dir",
                                           (folder / "data").string(),          "--script",   script};
    const std::vector<std::string> floor = {TOVRIN_FIRST_FRAME_FLOOR_PROGRAM};
    // One start of each first: the game makes its data folder's files, and both programs' pages are cached.
    RunProgram(game);
    RunProgram(floor);

    std::vector<double> gameSeconds, floorSeconds, gameMiB, floorMiB;
    try {
        for (auto _ : state) {
            const Run g = RunProgram(game);
            const Run f = RunProgram(floor);
            state.SetIterationTime(g.seconds);
            gameSeconds.push_back(g.seconds);
            floorSeconds.push_back(f.seconds);
            gameMiB.push_back(g.maxRssMiB);
            floorMiB.push_back(f.maxRssMiB);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    std::filesystem::remove_all(folder);
    const double floorTime = Median(floorSeconds);
    state.counters["game_ms"] = 1000 * Median(gameSeconds);
    state.counters["floor_ms"] = 1000 * floorTime;
    state.counters["time_x_floor"] = floorTime > 0 ? Median(gameSeconds) / floorTime : 0;
    state.counters["game_MiB"] = Median(gameMiB);
    state.counters["floor_MiB"] = Median(floorMiB);
    state.counters["MiB_over_floor"] = Median(gameMiB) - Median(floorMiB);
}
BENCHMARK(BM_HeadlessStartToQuit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
