/*
 * Records short stereo float buffers to disk and decodes the bytes by hand, so the format is
 * checked without a reader from the code under test. Tests that produce a file take its path from
 * WavFile, write frames, end the recording with Close or by destruction, and only then load the
 * bytes, because the header's sizes depend on the final frame count. ExpectHeader checks header
 * and length, and Sample decodes what follows. The tee tests use an in-memory output that logs
 * each write.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/wav_writer.h"

using namespace engine;

namespace {

// A file in the test's temporary folder, named after the running test, removed afterwards.
class WavFile {
public:
    WavFile() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = (std::filesystem::path(::testing::TempDir()) /
                 (std::string(info->test_suite_name()) + "_" + info->name() + ".wav"))
                    .string();
        // A run that was cut short may have left a file of this name, whose bytes could pass for
        // this test's.
        std::filesystem::remove(path_);
    }
    ~WavFile() { std::filesystem::remove(path_); }
    const std::string& path() const { return path_; }

    std::vector<unsigned char> Bytes() const {
        std::ifstream in(path_, std::ios::binary);
        // Stream buffer iterators do not skip whitespace. A file that cannot be opened gives an
        // empty vector, which the size check in ExpectHeader catches.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string path_;
};

std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
    // Little-endian: 44 AC 00 00 gives 0x44 + 0xAC00 = 44100. The top byte is widened before its
    // shift because a promoted int could not hold 128 or more shifted by 24; the lower bytes fit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t U16(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::string Tag(const std::vector<unsigned char>& b, std::size_t at) {
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                       b.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

// Sample i of the data chunk (frames interleaved left, right).
int Sample(const std::vector<unsigned char>& b, std::size_t i) {
    // The cast brings back the sign: 0xC000 reads as 49152 and becomes -16384. Index 2 is byte 48,
    // the left sample of the second frame.
    return static_cast<std::int16_t>(U16(b, 44 + 2 * i));
}

// Checks the canonical 44-byte header of a 16-bit stereo file and that the file holds exactly its data.
void ExpectHeader(const std::vector<unsigned char>& b, std::uint32_t rate, std::uint32_t frames) {
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(Tag(b, 0), "RIFF");
    // This size leaves out the first 8 bytes, hence 44 - 8 = 36 plus the data: 5 frames give 56 in
    // a file of 64 bytes.
    EXPECT_EQ(U32(b, 4), 36 + 4 * frames);
    EXPECT_EQ(Tag(b, 8), "WAVE");
    EXPECT_EQ(Tag(b, 12), "fmt ");
    EXPECT_EQ(U32(b, 16), 16u);
    EXPECT_EQ(U16(b, 20), 1); // PCM
    EXPECT_EQ(U16(b, 22), 2); // stereo
    EXPECT_EQ(U32(b, 24), rate);
    EXPECT_EQ(U32(b, 28), rate * 4);
    EXPECT_EQ(U16(b, 32), 4);  // bytes per frame
    EXPECT_EQ(U16(b, 34), 16); // bits per sample
    EXPECT_EQ(Tag(b, 36), "data");
    EXPECT_EQ(U32(b, 40), 4 * frames);
    EXPECT_EQ(b.size(), 44 + 4 * static_cast<std::size_t>(frames));
}

TEST(WavRecorderTest, WritesSamplesAsSixteenBitPcmClampedToFullScale) {
    WavFile file;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float in;
        int out;
    };
    // The expected values follow from a scale of 32767 with rounding to the nearest integer: 0.25
    // gives 8191.75 and so 8192, 1e-5 gives 0.33 and so 0. Negative full scale is therefore
    // -32767, not -32768, and NaN becomes silence.
    const Case cases[] = {
        {0.f, 0},     {0.5f, 16384},  {-0.5f, -16384}, {1.f, 32767}, {-1.f, -32767},
        {2.f, 32767}, {-3.f, -32767}, {1e-5f, 0},      {nan, 0},     {0.25f, 8192},
    };
    std::vector<float> frames;
    for (const Case& c : cases)
        frames.push_back(c.in);
    WavRecorder rec(file.path(), 22050);
    EXPECT_TRUE(rec.ok());
    EXPECT_EQ(rec.sampleRate(), 22050);
    // Write counts frames, not floats: 10 values make 5 frames. Keep the number of cases even, or
    // the division drops the last one.
    rec.Write(frames.data(), static_cast<int>(frames.size() / 2));
    EXPECT_EQ(rec.frames(), 5);
    std::string error;
    ASSERT_TRUE(rec.Close(error)) << error;

    const std::vector<unsigned char> b = file.Bytes();
    ExpectHeader(b, 22050, 5);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Sample(b, i), cases[i].out) << "sample " << i << " from " << cases[i].in;
}

TEST(WavRecorderTest, AppendsWritesOfAnySizeInOrder) {
    WavFile file;
    // Left counts frames up, right counts them down; the middle write is larger than one conversion block.
    const int sizes[] = {1, 2500, 0, 499};
    int total = 0;
    WavRecorder rec(file.path(), 8000);
    for (int n : sizes) {
        std::vector<float> frames;
        for (int i = 0; i < n; ++i) {
            // Scaling by 32767 turns k / 32767 back into k, so each stored sample names its frame.
            // With 3000 frames, none reaches the clamp.
            frames.push_back(static_cast<float>(total + i) / 32767.f);
            frames.push_back(-static_cast<float>(total + i) / 32767.f);
        }
        rec.Write(frames.data(), n);
        total += n;
    }
    std::string error;
    ASSERT_TRUE(rec.Close(error)) << error;

    const std::vector<unsigned char> b = file.Bytes();
    ExpectHeader(b, 8000, static_cast<std::uint32_t>(total));
    // Frame 0 is the first write, 1 and 2500 are the ends of the second with 1024 inside it, and
    // 2501 and 2999 are the ends of the last.
    for (int frame : {0, 1, 1024, 2500, 2501, 2999}) {
        EXPECT_EQ(Sample(b, 2 * static_cast<std::size_t>(frame)), frame);
        EXPECT_EQ(Sample(b, 2 * static_cast<std::size_t>(frame) + 1), -frame);
    }
}

TEST(WavRecorderTest, AnEmptyRecordingIsStillAValidFile) {
    WavFile file;
    WavRecorder rec(file.path());
    std::string error;
    ASSERT_TRUE(rec.Close(error)) << error;
    // The rate is the constructor's default. With no frames the RIFF size is 36 and the file
    // exactly 44 bytes.
    ExpectHeader(file.Bytes(), 44100, 0);
}

TEST(WavRecorderTest, FinishesTheFileWhenDestroyedWithoutClose) {
    WavFile file;
    {
        WavRecorder rec(file.path(), 44100);
        const float frame[2] = {0.5f, -0.5f};
        rec.Write(frame, 1);
    }
    ExpectHeader(file.Bytes(), 44100, 1);
}

TEST(WavRecorderTest, IgnoresWritesAfterCloseAndClosesOnce) {
    WavFile file;
    WavRecorder rec(file.path(), 44100);
    const float frame[2] = {0.1f, 0.2f};
    rec.Write(frame, 1);
    std::string error;
    ASSERT_TRUE(rec.Close(error)) << error;
    rec.Write(frame, 1);
    EXPECT_TRUE(rec.Close(error));
    EXPECT_EQ(rec.frames(), 1);
    ExpectHeader(file.Bytes(), 44100, 1);
}

TEST(WavRecorderTest, ReportsAFileItCannotCreate) {
    const std::string path =
        (std::filesystem::path(::testing::TempDir()) / "no_such_folder_for_wav" / "out.wav").string();
    // The constructor neither throws nor creates the missing folder; the failure shows in ok() and
    // in the message from Close, which must name the path.
    WavRecorder rec(path);
    EXPECT_FALSE(rec.ok());
    const float frame[2] = {0.1f, 0.2f};
    rec.Write(frame, 1);
    EXPECT_EQ(rec.frames(), 0);
    std::string error;
    EXPECT_FALSE(rec.Close(error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Keeps what it is given.
struct Capture : IAudioOutput {
    explicit Capture(int r) : rate(r) {}
    int rate;
    std::vector<float> samples;
    std::vector<int> writes;
    int sampleRate() const override { return rate; }
    void Write(const float* stereo, int frames) override {
        samples.insert(samples.end(), stereo, stereo + 2 * frames);
        writes.push_back(frames);
    }
};

TEST(TeeOutputTest, GivesEveryWriteToBothOutputs) {
    Capture a(48000), b(48000);
    TeeOutput tee(a, b);
    EXPECT_EQ(tee.sampleRate(), 48000);
    const float first[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const float second[2] = {-1.f, 1.f};
    tee.Write(first, 2);
    tee.Write(second, 1);
    const std::vector<float> expected = {0.1f, 0.2f, 0.3f, 0.4f, -1.f, 1.f};
    EXPECT_EQ(a.samples, expected);
    EXPECT_EQ(b.samples, expected);
    EXPECT_EQ(a.writes, (std::vector<int>{2, 1}));
    EXPECT_EQ(b.writes, (std::vector<int>{2, 1}));
}

TEST(TeeOutputTest, RefusesOutputsOfDifferentRates) {
    Capture a(44100), b(48000);
    EXPECT_THROW(TeeOutput(a, b), std::invalid_argument);
}

TEST(TeeOutputTest, RecordsWhatItPlays) {
    WavFile file;
    Capture device(22050);
    WavRecorder rec(file.path(), 22050);
    TeeOutput tee(device, rec);
    const float frames[4] = {0.5f, -0.5f, 0.25f, -0.25f};
    tee.Write(frames, 2);
    std::string error;
    ASSERT_TRUE(rec.Close(error)) << error;
    const std::vector<unsigned char> b = file.Bytes();
    ExpectHeader(b, 22050, 2);
    EXPECT_EQ(Sample(b, 2), 8192);
    EXPECT_EQ(device.samples.size(), 4u);
}

} // namespace
