// What a recorded run sounds like: the clips a script plays are in the recording where it played them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace Kelvaro::Tovrin::app {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr int kSamplesPerFrame = kRate / 60;

// The left channel of a 16-bit stereo WAV written by the game, as floats.
std::vector<float> ReadLeft(const fs::path& wav) {
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> left;
    for (std::size_t i = 44; i + 3 < bytes.size(); i += 4) {
        auto lo = static_cast<unsigned char>(bytes[i]);
        auto hi = static_cast<unsigned char>(bytes[i + 1]);
        left.push_back(static_cast<float>(static_cast<std::int16_t>(lo | (hi << 8))) / 32768.f);
    }
    return left;
}

// Root mean square of the samples of frames [first, last] (frames counted from 1, as the dumps do).
float Rms(const std::vector<float>& s, int first, int last) {
    double sum = 0;
    int n = 0;
    for (int f = first; f <= last; ++f)
        for (int i = (f - 1) * kSamplesPerFrame; i < f * kSamplesPerFrame && i < static_cast<int>(s.size());
             ++i) {
            sum += double(s[static_cast<std::size_t>(i)]) * s[static_cast<std::size_t>(i)];
            ++n;
        }
    return n ? static_cast<float>(std::sqrt(sum / n)) : 0.f;
}

class AudioRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test: ctest runs the tests of this file side by side.
        dir =
            fs::temp_directory_path() /
            ("tovrin_audio_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs a script with the mixer recorded; returns the frame number of every dump.
    std::vector<int> Record(const std::string& script, const fs::path& wav) {
        std::ofstream(dir / "script.txt") << script;
        std::ostringstream out, err;
        auto env = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
        int status = RunCommandLine({"--headless", "--data-dir", (dir / "data").string(), "--record-audio",
                                     wav.string(), "--script", (dir / "script.txt").string()},
                                    out, err, env);
        EXPECT_EQ(status, 0) << err.str();
        std::vector<int> frames;
        std::regex frame("\"frame\":([0-9]+)");
        std::string line;
        std::istringstream lines(out.str());
        while (std::getline(lines, line))
            if (std::smatch m; std::regex_search(line, m, frame))
                frames.push_back(std::stoi(m[1]));
        return frames;
    }

    fs::path dir;
};

TEST_F(AudioRecordTest, ClicksSoundInTheFramesTheScriptClickedAndMutedMusicIsGone) {
    const fs::path wav = dir / "run.wav";
    // The menu music plays from the start; the music button mutes it (with a click); the shop button clicks;
    // closing the shop makes no sound.
    const std::vector<int> at = Record("frames 60\n"
                                       "click MuteMusicButton\n"
                                       "dump\n"
                                       "frames 60\n"
                                       "click ShopButton\n"
                                       "dump\n"
                                       "frames 60\n"
                                       "click ShopCloseButton\n"
                                       "dump\n"
                                       "frames 60\n",
                                       wav);
    ASSERT_EQ(at.size(), 3u);
    const std::vector<float> s = ReadLeft(wav);
    ASSERT_GE(s.size(), static_cast<std::size_t>((at[2] + 59) * kSamplesPerFrame));

    const float music = Rms(s, 10, 55);
    const float ambience = Rms(s, at[0] + 10, at[1] - 5); // muted music: only the quiet ambience is left
    const float shopClick = Rms(s, at[1], at[1] + 3);     // the click is 70 ms long: about four frames
    const float shopClose = Rms(s, at[2], at[2] + 3);
    EXPECT_GT(music, 0.03f) << "the menu music is heard at the start";
    EXPECT_LT(ambience, music * 0.5f) << "muting the music leaves the ambience only";
    EXPECT_GT(ambience, 0.001f) << "the ambience goes on";
    EXPECT_GT(shopClick, ambience * 2) << "the shop button's click sounds in the frame of the click";
    EXPECT_LT(shopClose, ambience * 1.5f) << "closing the shop plays no click";
    // The click starts in the frame of the release, not before it.
    EXPECT_LT(Rms(s, at[1] - 4, at[1] - 1), ambience * 1.5f);
}

TEST_F(AudioRecordTest, MuteSilencesEverythingWithoutStoppingIt) {
    const fs::path wav = dir / "mute.wav";
    const std::vector<int> at = Record("frames 30\n"
                                       "click MuteButton\n"
                                       "dump\n"
                                       "frames 60\n"
                                       "click MuteButton\n"
                                       "dump\n"
                                       "frames 30\n",
                                       wav);
    ASSERT_EQ(at.size(), 2u);
    const std::vector<float> s = ReadLeft(wav);
    EXPECT_GT(Rms(s, 5, 25), 0.03f);
    EXPECT_EQ(Rms(s, at[0] + 1, at[1] - 1), 0.f) << "the listener volume is 0 while sound is off";
    EXPECT_GT(Rms(s, at[1] + 5, at[1] + 25), 0.03f) << "the music comes back where it runs";
}

} // namespace
} // namespace Kelvaro::Tovrin::app
