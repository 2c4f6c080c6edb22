// The device output on SDL's dummy driver: it opens, drains what is written, survives running dry and
// drops what does not fit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/sdl_audio.h"

namespace {

using engine::SdlAudioOutput;

class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }

    // Waits up to a second for the device to take everything queued.
    static bool WaitDrained(const SdlAudioOutput& out) {
        for (int i = 0; i < 100 && out.queuedFrames() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return out.queuedFrames() == 0;
    }
};

TEST_F(SdlAudioTest, OpensWithARingOfAboutATenthOfASecond) {
    SdlAudioOutput out;
    std::string error;
    ASSERT_TRUE(out.Open(error)) << error;
    EXPECT_TRUE(out.isOpen());
    EXPECT_GT(out.sampleRate(), 0);
    EXPECT_GE(out.capacityFrames(), out.sampleRate() / 10);
    EXPECT_LE(out.capacityFrames(), out.sampleRate() / 4);
    out.Close();
    EXPECT_FALSE(out.isOpen());
}

TEST_F(SdlAudioTest, DrainsWhatIsWrittenAndRunsDryWithoutHarm) {
    SdlAudioOutput out;
    std::string error;
    ASSERT_TRUE(out.Open(error)) << error;
    const int frames = out.sampleRate() / 20; // 50 ms, more than the device waits for before it plays
    std::vector<float> tone(2 * static_cast<std::size_t>(frames), 0.25f);
    out.Write(tone.data(), frames);
    EXPECT_EQ(out.queuedFrames(), frames);
    EXPECT_TRUE(WaitDrained(out));
    // Nothing more comes: the device keeps asking and plays silence.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GE(out.underruns(), 1u);
    EXPECT_EQ(out.droppedFrames(), 0u);
    // And it plays again once enough is queued.
    out.Write(tone.data(), frames);
    EXPECT_TRUE(WaitDrained(out));
}

TEST_F(SdlAudioTest, DropsWhatDoesNotFitAndIgnoresWritesWhenClosed) {
    SdlAudioOutput out;
    std::vector<float> silence(2 * 44100, 0.f);
    out.Write(silence.data(), 1000); // not open yet
    EXPECT_EQ(out.queuedFrames(), 0);
    std::string error;
    ASSERT_TRUE(out.Open(error)) << error;
    const int tooMany = 3 * out.capacityFrames();
    silence.resize(2 * static_cast<std::size_t>(tooMany));
    out.Write(silence.data(), tooMany);
    EXPECT_LE(out.queuedFrames(), out.capacityFrames());
    EXPECT_GE(out.droppedFrames(), static_cast<std::uint64_t>(tooMany - out.capacityFrames()));
    out.Close();
    out.Write(silence.data(), 100);
    EXPECT_EQ(out.queuedFrames(), 0);
    // A closed output opens again.
    ASSERT_TRUE(out.Open(error)) << error;
    EXPECT_TRUE(out.isOpen());
}

} // namespace
