// The command line: options, the data folder and the exit status of every way a run can end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace Kelvaro::Tovrin::app {
namespace {

// Stands for a system where neither XDG_DATA_HOME nor HOME is set, since the lookup answers
// nullopt whatever the name.
Environment NoEnvironment() {
    return [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
}

// The lambda holds its own copy of the map, so the lookup stays valid after this function returns.
// A name missing from the map gives nullopt, while a name mapped to "" gives a present but empty
// string; the data folder test relies on that difference.
Environment EnvironmentOf(std::map<std::string, std::string> vars) {
    return [vars](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

TEST(CommandLineTest, DefaultsAndEveryOption) {
    ParsedOptions d = ParseCommandLine({"--headless", "--script", "s.txt"});
    ASSERT_EQ(d.error, "");
    EXPECT_TRUE(d.options.headless);
    EXPECT_EQ(d.options.seed, 1u);
    EXPECT_EQ(d.options.screen.width, 1080);
    EXPECT_EQ(d.options.screen.height, 1920);
    EXPECT_FLOAT_EQ(d.options.frameSeconds, 1.f / 60.f);
    EXPECT_EQ(d.options.script, "s.txt");
    EXPECT_TRUE(d.options.dataDir.empty());

    // Both spellings are mixed here, `--name value` and `--name=value`. `--set` is given twice for
    // different settings, and the second must not undo the first: speed ends as 12 and numberOfRow
    // as 9.
    ParsedOptions all = ParseCommandLine({"--headless", "--seed", "42", "--screen", "1440x2560",
                                          "--frame-dt=0.02", "--data-dir", "/tmp/x", "--set", "speed=12",
                                          "--set=numberOfRow=9", "--autoplay", "3", "--bot", "lowest"});
    ASSERT_EQ(all.error, "");
    const Options& o = all.options;
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.screen.width, 1440);
    EXPECT_EQ(o.screen.height, 2560);
    EXPECT_FLOAT_EQ(o.frameSeconds, 0.02f);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_FLOAT_EQ(o.settings.speed, 12);
    EXPECT_EQ(o.settings.numberOfRow, 9);
    EXPECT_EQ(o.autoplayGames, 3);
    EXPECT_EQ(o.bot, BotKind::Lowest);
}

TEST(CommandLineTest, BadOptionsAreRefusedWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char* why;
    };
    // Many rows carry a valid `--script a`, so that the complaint about a missing script cannot
    // hide the one being tested. The value nan needs its own row because it compares false with
    // both bounds, so a plain "too small or too large" check would let it through.
    const Case cases[] = {
        {{"--headless", "--script"}, "--script needs a value"},
        {{"--headless", "--sript", "a"}, "unknown option '--sript'"},
        {{"--headless", "--seed", "-1", "--script", "a"}, "--seed needs a whole number"},
        {{"--headless", "--seed", "1.5", "--script", "a"}, "--seed needs a whole number"},
        {{"--headless", "--screen", "1080", "--script", "a"}, "--screen needs WIDTHxHEIGHT"},
        {{"--headless", "--screen", "0x1920", "--script", "a"}, "--screen needs WIDTHxHEIGHT"},
        {{"--headless", "--screen", "1080x1920x3", "--script", "a"}, "--screen needs WIDTHxHEIGHT"},
        {{"--headless", "--frame-dt", "0", "--script", "a"}, "--frame-dt needs seconds"},
        {{"--headless", "--frame-dt", "nan", "--script", "a"}, "--frame-dt needs seconds"},
        // A frame so short that time stands still, or so long that fixed steps are dropped.
        {{"--headless", "--frame-dt", "1e-30", "--script", "a"},
         "--frame-dt needs seconds from 0.0001 to 0.1"},
        {{"--headless", "--frame-dt", "0.00009", "--script", "a"}, "--frame-dt needs seconds"},
        {{"--headless", "--frame-dt", "0.11", "--script", "a"}, "--frame-dt needs seconds"},
        {{"--headless", "--frame-dt", "1", "--script", "a"}, "--frame-dt needs seconds"},
        {{"--headless", "--set", "speed=100", "--script", "a"},
         "--set: setting 'speed' must be from 0.5 to 25"},
        {{"--headless", "--set", "speed", "--script", "a"}, "--set: expected NAME=VALUE"},
        {{"--headless", "--set", "warp=9", "--script", "a"}, "--set: unknown setting 'warp'"},
        {{"--headless", "--set", "numberOfRow=many", "--script", "a"}, "needs a whole number"},
        {{"--headless", "--autoplay", "0"}, "--autoplay needs a number of games"},
        {{"--headless", "--autoplay", "2", "--bot", "smart"}, "--bot needs 'random' or 'lowest'"},
        {{"--headless", "--autoplay", "2", "--script", "a"}, "either --script or --autoplay"},
        {{"--headless"}, "--headless needs --script FILE or --autoplay GAMES"},
        {{"--headless=yes", "--script", "a"}, "unknown option '--headless=yes'"},
        {{"--headless", "--replay", "a", "--verify-replay", "b"}, "either --replay or --verify-replay"},
        {{"--headless", "--replay", "a", "--autoplay", "2"}, "--autoplay does not go with it"},
        {{"--verify-replay", "a"}, "--verify-replay goes with --headless"},
        {{"--headless", "--verify-replay", "a", "--script", "b"}, "--verify-replay goes with --headless"},
        {{"--headless", "--replay", ""}, "--replay needs a replay file"},
    };
    for (const Case& c : cases) {
        ParsedOptions p = ParseCommandLine(c.args);
        // `why` is a fragment looked for anywhere in the message, so the wording around it may
        // change. Arguments that were wrongly accepted leave `error` empty, which contains no
        // fragment and fails here too.
        EXPECT_NE(p.error.find(c.why), std::string::npos) << p.error;
    }
}

TEST(CommandLineTest, DataFolderComesFromTheOptionThenTheEnvironment) {
    Options o;
    // With both variables set XDG_DATA_HOME wins and gets just "tovrin" appended; HOME is the
    // fallback and gets ".local/share/tovrin".
    EXPECT_EQ(DataFolder(o, EnvironmentOf({{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/p"}})), "/xdg/tovrin");
    EXPECT_EQ(DataFolder(o, EnvironmentOf({{"HOME", "/home/p"}})), "/home/p/.local/share/tovrin");
    // An empty or relative XDG_DATA_HOME does not count.
    EXPECT_EQ(DataFolder(o, EnvironmentOf({{"XDG_DATA_HOME", ""}, {"HOME", "/home/p"}})),
              "/home/p/.local/share/tovrin");
    EXPECT_EQ(DataFolder(o, EnvironmentOf({{"XDG_DATA_HOME", "rel"}, {"HOME", "/home/p"}})),
              "/home/p/.local/share/tovrin");
    // With nothing to build on the result is an empty path, not a folder relative to the working
    // directory.
    EXPECT_TRUE(DataFolder(o, NoEnvironment()).empty());
    o.dataDir = "/given";
    // The folder given by option is used as it stands, with no "tovrin" appended, even though
    // XDG_DATA_HOME is set.
    EXPECT_EQ(DataFolder(o, EnvironmentOf({{"XDG_DATA_HOME", "/xdg"}})), "/given");
}

// A fresh folder of its own for each test.
// Removes an environment variable for the life of the object.
class ScopedUnset {
public:
    // The value is copied into old_ before unsetenv, because the pointer from getenv need not stay
    // valid once the environment changes.
    explicit ScopedUnset(const char* name) : name_(name) {
        if (const char* v = std::getenv(name))
            old_ = v, had_ = true;
        ::unsetenv(name);
    }
    // A variable that was not set at the start is left alone. The last argument, 1, makes setenv
    // overwrite a value set in the meantime.
    ~ScopedUnset() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
    }

private:
    // Just the pointer is kept, and the destructor reads it again, so the name must outlive the
    // object, as a string literal does.
    const char* name_;
    std::string old_;
    // Tells a variable that was unset from one set to an empty string; old_ is empty in both
    // cases.
    bool had_ = false;
};

class CommandLineRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps apart runs of the same test in other builds on this machine.
        dir = std::filesystem::temp_directory_path() /
              ("tovrin_cli_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "_" + std::to_string(::getpid()));
        // Process ids are reused, so a run that died before TearDown may have left a folder of
        // this very name.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The file name is fixed, so a second call replaces the first script: use the path before
    // asking for another. The temporary stream closes at the end of its statement, so the text is
    // in the file before the path is returned.
    std::string Script(const std::string& text) {
        auto path = dir / "script.txt";
        std::ofstream(path) << text;
        return path.string();
    }

    // Both streams are emptied first, so a check after Run sees the output of that run alone. HOME
    // lies inside the test's folder, which keeps a run without --data-dir out of the real home.
    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return RunCommandLine(args, out, err, EnvironmentOf({{"HOME", (dir / "home").string()}}));
    }

    std::filesystem::path dir;
    std::ostringstream out, err;
};

// The statuses expected here are 0 for a run that reaches its end or quits, 1 for one that fails
// while opening the window or playing, and 2 for arguments, files or settings refused beforehand.
TEST_F(CommandLineRunTest, ExitStatusOfEveryEnding) {
    const std::string data = (dir / "data").string();
    {
        // Without a display the window cannot open: the game says so and how to play without one.
        ScopedUnset display("DISPLAY"), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER");
        // The guards above act on the process's own environment, not on the lookup that Run passes
        // in. SDL_VIDEODRIVER has to go too, since it could select a driver that needs no display.
        // The closing brace restores all three.
        EXPECT_EQ(Run({}), 1);
        EXPECT_NE(err.str().find("no display"), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("--headless --script"), std::string::npos);
    }
    EXPECT_EQ(Run({"--script", Script("frames 1\n")}), 2) << "a script plays without a window";
    EXPECT_EQ(Run({"--headless", "--screenshot", (dir / "x.png").string(), "--autoplay", "1"}), 2);

    EXPECT_EQ(Run({"--headless", "--bogus"}), 2);
    EXPECT_NE(err.str().find("unknown option '--bogus'"), std::string::npos);
    EXPECT_EQ(Run({"--headless", "--script", (dir / "missing.txt").string()}), 2);
    EXPECT_NE(err.str().find("cannot read the script"), std::string::npos);

    // Files that are not what they must be are refused before anything plays.
    std::filesystem::create_directories(dir / "folder");
    std::ofstream(dir / "file.txt") << "x";
    struct BadFile {
        std::vector<std::string> args;
        const char* why;
    };
    // The Script calls run while the table is built and write to one file. That works because
    // their text is the same; with different texts the rows would all read the last one.
    const BadFile badFiles[] = {
        {{"--script", (dir / "folder").string()}, "is a folder, not a file"},
        {{"--script", "/proc/self/mem"},
         "cannot read the script /proc/self/mem"}, // opens, then fails to read
        {{"--screenshot", (dir / "folder").string(), "--script", Script("frames 1\n")}, "is a folder"},
        {{"--record-audio", (dir / "folder").string(), "--script", Script("frames 1\n")}, "is a folder"},
        {{"--data-dir", (dir / "file.txt").string(), "--script", Script("frames 1\n")},
         "is a file, not a folder"},
    };
    for (const BadFile& b : badFiles) {
        std::vector<std::string> args{"--headless"};
        args.insert(args.end(), b.args.begin(), b.args.end());
        EXPECT_EQ(Run(args), 2) << b.why;
        EXPECT_NE(err.str().find(b.why), std::string::npos) << err.str();
        // Nothing printed means the refusal came before play began.
        EXPECT_EQ(out.str(), "");
    }
    // An empty script is a script that does nothing.
    EXPECT_EQ(Run({"--headless", "--data-dir", data, "--script", Script("")}), 0) << err.str();

    // The bad command comes after a `dump` that would have printed a line. The empty output
    // checked below therefore shows that the whole script is read before its first command runs.
    EXPECT_EQ(Run({"--headless", "--data-dir", data, "--script", Script("frames 1\ndump\njump 3\n")}), 2);
    EXPECT_NE(err.str().find("line 3: unknown command 'jump'"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "") << "a refused script plays nothing";

    // This command is a known one, so the script is accepted and the failure comes up during play:
    // status 1 instead of 2.
    EXPECT_EQ(
        Run({"--headless", "--data-dir", data, "--script", Script("frames 2\nclick ReplayButton\ndump\n")}),
        1);
    EXPECT_NE(err.str().find("line 2"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("ReplayButton is not shown"), std::string::npos) << err.str();

    EXPECT_EQ(Run({"--headless", "--data-dir", data, "--script", Script("frames 1\ndump\nquit\ndump\n")}), 0);
    const std::string printed = out.str();
    // The script has two dumps but one line is printed, so the dump after `quit` is not reached.
    // It also shows that a dump takes a single line.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << "quit ends the run";
    EXPECT_EQ(printed.front(), '{');

    // A field that leaves the launcher no room on the screen is refused before anything is played.
    EXPECT_EQ(Run({"--headless", "--data-dir", data, "--screen", "1536x2048", "--script", Script("dump\n")}),
              2);
    // 1536x2048 is 4/3 as high as it is wide, against 16/9 for the default screen, so there is
    // less height for the same field.
    EXPECT_NE(err.str().find("the field does not fit the screen"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
    for (const char* narrow : {"40x2000", "1x16384", "3x16384"}) {
        EXPECT_EQ(Run({"--headless", "--data-dir", data, "--screen", narrow, "--script", Script("dump\n")}),
                  2);
        EXPECT_NE(err.str().find("too narrow to aim on"), std::string::npos) << err.str();
    }
    // The same height as the refused 40x2000, so the width alone decides: the limit lies above 40
    // and at or below 100.
    EXPECT_EQ(Run({"--headless", "--data-dir", data, "--screen", "100x2000", "--script", Script("dump\n")}),
              0)
        << err.str();
    // 11 rows and then 10 on the default screen pin the limit from both sides; a change to the
    // field's layout may move it.
    EXPECT_EQ(
        Run({"--headless", "--data-dir", data, "--set", "numberOfRow=11", "--script", Script("dump\n")}), 2);
    EXPECT_NE(err.str().find("11 rows of 7 columns on a 1080x1920 screen"), std::string::npos) << err.str();
    EXPECT_EQ(
        Run({"--headless", "--data-dir", data, "--set", "numberOfRow=10", "--script", Script("dump\n")}), 0)
        << err.str();

    // Without --data-dir the data goes to the player's folder under HOME.
    EXPECT_EQ(Run({"--headless", "--script", Script("frames 1\n")}), 0);
    // Run sets HOME to `home` in the test's folder, and the .local/share/tovrin below it is what
    // DataFolder adds.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "home" / ".local" / "share" / "tovrin"));
}

TEST_F(CommandLineRunTest, AutoplayPrintsALinePerGameAndASummary) {
    EXPECT_EQ(Run({"--headless", "--data-dir", (dir / "data").string(), "--autoplay", "2", "--seed", "3"}), 0)
        << err.str();
    std::istringstream lines(out.str());
    std::vector<std::string> all;
    // getline drops the line ends, so the final newline adds no empty entry: two games and the
    // summary make exactly three.
    for (std::string l; std::getline(lines, l);)
        all.push_back(l);
    ASSERT_EQ(all.size(), 3u) << out.str();
    // rfind with position 0 can match at the start alone, so this is a "starts with" test.
    EXPECT_EQ(all[0].rfind("game 1: turns ", 0), 0u) << all[0];
    EXPECT_EQ(all[1].rfind("game 2: turns ", 0), 0u) << all[1];
    EXPECT_NE(all[2].find("2 games"), std::string::npos) << all[2];
    EXPECT_NE(all[2].find("simulated seconds per second"), std::string::npos) << all[2];
}

} // namespace
} // namespace Kelvaro::Tovrin::app

namespace Kelvaro::Tovrin::app {
namespace {

TEST_F(CommandLineRunTest, ScreenshotAndAudioRecordingOfAHeadlessRun) {
    const auto png = dir / "shot.png";
    const auto wav = dir / "run.wav";
    ASSERT_EQ(Run({"--headless", "--data-dir", (dir / "data").string(), "--screen", "540x960", "--screenshot",
                   png.string(), "--record-audio", wav.string(), "--script",
                   Script("frames 30\nclick PlayButton\nframes 60\n")}),
              0)
        << err.str();
    // A PNG of the screen's size: the signature, then the width and height of its header chunk.
    std::ifstream in(png, std::ios::binary);
    // 24 bytes reach just far enough: 8 of signature, 4 of chunk length, 4 of chunk type, then 4
    // each for width and height at offsets 16 and 20.
    std::string head(24, '\0');
    in.read(head.data(), 24);
    ASSERT_TRUE(in);
    // The letters start at index 1 because the signature's first byte is not a letter.
    EXPECT_EQ(head.substr(1, 3), "PNG");
    // PNG stores its numbers with the high byte first: 540 is 0, 0, 2, 28, and 2 * 256 + 28 = 540.
    // The cast to unsigned char comes first because a plain char may be signed, and a byte of 128
    // or more would then spread its sign over the higher bits.
    auto be32 = [&](int at) {
        return (unsigned(static_cast<unsigned char>(head[at])) << 24) |
               (unsigned(static_cast<unsigned char>(head[at + 1])) << 16) |
               (unsigned(static_cast<unsigned char>(head[at + 2])) << 8) |
               unsigned(static_cast<unsigned char>(head[at + 3]));
    };
    EXPECT_EQ(be32(16), 540u);
    EXPECT_EQ(be32(20), 960u);
    // 92 frames (the click takes two) of 1/60 s of 16-bit stereo at 44100 Hz, after a 44-byte header; the
    // music makes it non-silent.
    const auto bytes = std::filesystem::file_size(wav);
    // One stereo sample takes 4 bytes, and 1/60 s is 735 of them, so 92 * 735 = 67620 are
    // expected, give or take 4. In a file shorter than its header the unsigned subtraction wraps
    // to a huge number, which fails here as well.
    EXPECT_NEAR(static_cast<double>(bytes - 44) / 4, 92 * 44100.0 / 60, 4);
    std::ifstream audio(wav, std::ios::binary);
    std::vector<char> data(bytes);
    audio.read(data.data(), static_cast<std::streamsize>(bytes));
    long loud = 0;
    // Each step is one 16-bit value, so left and right are counted separately. Testing i + 1 keeps
    // the read inside the buffer if the size is odd.
    for (std::size_t i = 44; i + 1 < data.size(); i += 2) {
        // WAV puts the low byte first. The bytes are joined as an int and the cast to int16_t
        // brings back the sign: 0xD4, 0xFE makes 65236, which becomes -300.
        const auto v = static_cast<std::int16_t>(static_cast<unsigned char>(data[i]) |
                                                 (static_cast<unsigned char>(data[i + 1]) << 8));
        // The comparison adds 0 or 1. Values within 300 of zero count as quiet, so faint noise
        // does not pass for music.
        loud += std::abs(v) > 300;
    }
    EXPECT_GT(loud, 1000) << "the menu music is in the recording";
}

} // namespace
} // namespace Kelvaro::Tovrin::app
