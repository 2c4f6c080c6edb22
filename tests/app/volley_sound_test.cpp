// A recorded volley of 200 balls: every ball knocks on its way out and hundreds of hits ring out over the
// game music, and still no sample of the recording reaches full scale.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/session.h"
#include "platform/audio.h"
#include "platform/wav_writer.h"
#include "platform/world.h"
#include "presentation/sound_names.h"
#include "shooting/player.h"

namespace Kelvaro::Tovrin::app {
namespace {

namespace fs = std::filesystem;

// Every 16-bit sample of a stereo WAV written by the game, both channels.
std::vector<std::int16_t> ReadSamples(const fs::path& wav) {
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> out;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
}

TEST(VolleySoundTest, TwoHundredBallsNeverClip) {
    const fs::path wav = fs::temp_directory_path() / ("tovrin_volley_" + std::to_string(::getpid()) + ".wav");
    SessionOptions options;
    // Sturdy bricks, so that the balls rattle among them for the whole volley.
    options.settings.startMinCellCount = 300;
    options.settings.startMaxCellCount = 400;
    GameSession session(options);
    engine::WavRecorder recorder(wav.string());
    session.world().audio().SetOutput(&recorder);
    ASSERT_EQ(session.Click("PlayButton"), "");
    ASSERT_TRUE(session.Until([&] { return session.Aiming(); }, 10));
    // A few turns with one ball fill the field with rows of bricks.
    for (int turn = 0; turn < 4; ++turn) {
        ASSERT_EQ(session.Shoot(50), "");
        ASSERT_TRUE(session.Until([&] { return session.Aiming(); }, 60));
    }
    // The stock of a long game: 200 balls, added as the extra-ball pick-ups add them.
    Player& player = *session.scene().player;
    while (player.balls.size() < 200)
        player.AddBall();
    // The hits, counted frame by frame (the trace keeps only the latest).
    int hits = 0;
    session.SetFrameObserver([&](GameSession& g) {
        for (const engine::AudioEvent& e : g.world().audio().TakeEvents())
            hits += e.kind == engine::AudioEvent::OneShot && e.clip == SoundNames::BallHitBrick;
    });
    session.world().audio().TakeEvents();
    // Into the bricks at the top, so that the balls rattle there for a long while.
    ASSERT_EQ(session.Shoot(-35), "");
    ASSERT_TRUE(session.Until([&] { return session.Aiming() || session.GameOverShown(); }, 240));
    session.world().audio().SetOutput(nullptr);
    std::string why;
    ASSERT_TRUE(recorder.Close(why)) << why;

    session.SetFrameObserver(nullptr);
    const std::vector<std::int16_t> samples = ReadSamples(wav);
    fs::remove(wav);
    ASSERT_GT(samples.size(), 44100u * 2 * 50) << "the volley lasts over 50 s";
    EXPECT_GT(hits, 500) << "the balls hit bricks many times";

    int atFullScale = 0;
    int peak = 0;
    for (std::int16_t s : samples) {
        const int a = std::abs(static_cast<int>(s));
        peak = std::max(peak, a);
        atFullScale += a >= 32767;
    }
    EXPECT_EQ(atFullScale, 0) << "samples at full scale; the loudest is " << peak;
    EXPECT_GT(peak, 32767 / 2) << "the volley is loud";
}

} // namespace
} // namespace Kelvaro::Tovrin::app
