#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "content/sound_bank.h"

using Kelvaro::Tovrin::SoundBank;

namespace {

// What the game expects of each clip: how long it may be, whether it loops, and its rate.
struct Expected {
    const char* name;
    float minSeconds, maxSeconds;
    bool loop;
    int rate;
};

constexpr int kMusic = SoundBank::kMusicRate;
constexpr int kEffect = SoundBank::kEffectRate;

constexpr Expected kClips[] = {
    {"MenuMusic", 30, 60, true, kMusic},
    {"GameMusic", 30, 60, true, kMusic},
    {"Ambience", 10, 20, true, kMusic},
    {"ButtonClick", 0.02f, 0.15f, false, kEffect},
    {"PopUp", 0.1f, 0.4f, false, kEffect},
    {"CellDestroyed", 0.2f, 0.45f, false, kEffect},
    {"Fireworks", 0.7f, 1.4f, false, kEffect},
    {"Footsteps", 0.3f, 0.7f, true, kEffect},
    {"BatHitBall", 0.2f, 0.45f, false, kEffect},
    {"GameOver", 1.0f, 2.0f, false, kEffect},
    {"BallHitBrick", 0.04f, 0.12f, false, kEffect},
    {"BallHitPickable", 0.12f, 0.3f, false, kEffect},
    {"BallLaunch", 0.05f, 0.2f, false, kEffect}, // done before the next ball leaves, 0.25 s later
};

const std::vector<float>& Samples(const char* name) {
    static const std::vector<float> none;
    const engine::ClipRef clip = SoundBank::Get().Clip(name);
    return clip && clip->samples ? clip->samples->Read() : none;
}

double Rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
    double e = 0;
    for (std::size_t i = from; i < to; ++i)
        e += static_cast<double>(s[i]) * s[i];
    return to > from ? std::sqrt(e / static_cast<double>(to - from)) : 0;
}

double Rms(const std::vector<float>& s) {
    return Rms(s, 0, s.size());
}

// The value that only one in a hundred of `v` exceeds.
float Percentile99(std::vector<float> v) {
    const auto at = v.begin() + static_cast<std::ptrdiff_t>(v.size() * 99 / 100);
    std::nth_element(v.begin(), at, v.end());
    return *at;
}

// Sample i of a loop, for any i.
float Wrapped(const std::vector<float>& s, long i) {
    const long n = static_cast<long>(s.size());
    return s[static_cast<std::size_t>(((i % n) + n) % n)];
}

// The step from sample i to i + 1, and how sharply the line bends at i (the second difference).
float Step(const std::vector<float>& s, long i) {
    return std::fabs(Wrapped(s, i + 1) - Wrapped(s, i));
}
float Bend(const std::vector<float>& s, long i) {
    return std::fabs(Wrapped(s, i + 1) - 2 * Wrapped(s, i) + Wrapped(s, i - 1));
}

// Rises of more than 3 dB from one 10 ms window to the next, per second: how often something new starts.
double OnsetsPerSecond(const std::vector<float>& s, int rate) {
    const std::size_t window = static_cast<std::size_t>(rate / 100);
    int onsets = 0;
    double previous = 1e-9;
    for (std::size_t i = 0; i + window <= s.size(); i += window) {
        const double level = Rms(s, i, i + window) + 1e-9;
        if (20 * std::log10(level / previous) > 3)
            ++onsets;
        previous = level;
    }
    return onsets * static_cast<double>(rate) / static_cast<double>(s.size());
}

// The power of `s` at 16 frequencies spread over [lo, hi] Hz, summed over short Hann-windowed frames (wide
// enough bins that no partial between the 16 frequencies goes unseen).
double BandPower(const std::vector<float>& s, int rate, double lo, double hi) {
    constexpr std::size_t kFrame = 256;
    constexpr int kBins = 16;
    constexpr double kPi = 3.14159265358979323846;
    double sum = 0;
    for (std::size_t at = 0; at + kFrame <= s.size(); at += kFrame / 2)
        for (int b = 0; b < kBins; ++b) {
            const double c = 2 * std::cos(2 * kPi * (lo + (hi - lo) * (b + 0.5) / kBins) / rate);
            double s1 = 0, s2 = 0;
            for (std::size_t i = 0; i < kFrame; ++i) {
                const double window = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) / kFrame);
                const double v = s[at + i] * window + c * s1 - s2;
                s2 = s1;
                s1 = v;
            }
            sum += s1 * s1 + s2 * s2 - c * s1 * s2;
        }
    return sum;
}

TEST(SoundBankTest, HoldsEveryClipOfTheGameAsMonoSamplesOfAPlausibleLength) {
    const SoundBank& bank = SoundBank::Get();
    for (const Expected& e : kClips) {
        SCOPED_TRACE(e.name);
        const engine::ClipRef clip = bank.Clip(e.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name, e.name);
        EXPECT_EQ(clip->sampleRate, e.rate);
        EXPECT_EQ(clip->channels, 1);
        ASSERT_NE(clip->samples, nullptr);
        EXPECT_FLOAT_EQ(clip->length, static_cast<float>(clip->samples->size()) / static_cast<float>(e.rate));
        EXPECT_GE(clip->length, e.minSeconds);
        EXPECT_LE(clip->length, e.maxSeconds);
    }
    // Every clip of the table, those above and any other, is found by its own name, mono at one of the two
    // rates and heard for a while; no name stands twice.
    EXPECT_EQ(std::set<std::string>(bank.names().begin(), bank.names().end()).size(), bank.names().size());
    for (const std::string& name : bank.names()) {
        SCOPED_TRACE(name);
        const engine::ClipRef clip = bank.Clip(name);
        ASSERT_NE(clip, nullptr);
        ASSERT_NE(clip->samples, nullptr);
        EXPECT_EQ(clip->name, name);
        EXPECT_EQ(clip->channels, 1);
        EXPECT_TRUE(clip->sampleRate == kMusic || clip->sampleRate == kEffect) << clip->sampleRate;
        EXPECT_GT(clip->length, 0.02f);
        EXPECT_LE(clip->length, 60);
    }
}

TEST(SoundBankTest, FindsClipsByTheirExactNameOnly) {
    const SoundBank& bank = SoundBank::Get();
    for (const char* name : {"", "buttonclick", "ButtonClick ", "Music", "NoSuchSound"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(bank.Clip(name), nullptr);
        EXPECT_EQ(SoundBank::Synthesize(name), nullptr);
    }
}

TEST(SoundBankTest, EveryClipIsAudibleWithoutClippingOrOffset) {
    for (const Expected& e : kClips) {
        SCOPED_TRACE(e.name);
        const std::vector<float>& s = Samples(e.name);
        ASSERT_FALSE(s.empty());
        float peak = 0;
        double sum = 0;
        for (float v : s) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
            sum += v;
        }
        EXPECT_LT(peak, 0.9f);
        EXPECT_GT(Rms(s), 0.02);
        EXPECT_LT(std::fabs(sum / static_cast<double>(s.size())), 0.005);
    }
}

TEST(SoundBankTest, EffectsStartAndEndAtSilence) {
    for (const Expected& e : kClips) {
        if (e.loop)
            continue;
        SCOPED_TRACE(e.name);
        const std::vector<float>& s = Samples(e.name);
        ASSERT_GE(s.size(), 2u);
        EXPECT_LT(std::fabs(s.front()), 0.01f);
        EXPECT_LT(std::fabs(s.back()), 0.01f);
        // The first and last steps too: a fade that starts too steeply still clicks.
        EXPECT_LT(std::fabs(s[1] - s[0]), 0.01f);
        EXPECT_LT(std::fabs(s[s.size() - 1] - s[s.size() - 2]), 0.01f);
    }
}

TEST(SoundBankTest, EffectsCarryNothingAboveTheBandTheyWereRenderedIn) {
    // The effects are rendered at the music's rate and doubled: above its Nyquist frequency (11 kHz) there
    // must be no mirror images of what lies below. A plain repeat of each sample leaves them 10 to 40 dB
    // down.
    for (const Expected& e : kClips) {
        if (e.rate != kEffect)
            continue;
        SCOPED_TRACE(e.name);
        const std::vector<float>& s = Samples(e.name);
        const double below = BandPower(s, e.rate, 200, 10000);
        const double above = BandPower(s, e.rate, 12500, 21500);
        ASSERT_GT(below, 0);
        EXPECT_LT(10 * std::log10(above / below), -60);
    }
}

TEST(SoundBankTest, LoopsJoinTheirEndToTheirStart) {
    // Played round and round, the last sample is followed by the first. There the step must be no larger,
    // and the wave must bend no more sharply, than at all but one in a hundred places inside the clip: a note
    // cut off at the end, or tails that do not carry over to the start, show up as a kink there.
    for (const Expected& e : kClips) {
        if (!e.loop)
            continue;
        SCOPED_TRACE(e.name);
        const std::vector<float>& s = Samples(e.name);
        ASSERT_GE(s.size(), 3u);
        const long n = static_cast<long>(s.size());
        std::vector<float> steps, bends;
        for (long i = 1; i + 1 < n; ++i) {
            steps.push_back(Step(s, i));
            bends.push_back(Bend(s, i));
        }
        EXPECT_LE(Step(s, n - 1), Percentile99(steps));
        EXPECT_LE(Bend(s, n - 1), Percentile99(bends));
        EXPECT_LE(Bend(s, 0), Percentile99(bends));
    }
}

TEST(SoundBankTest, MusicAndAmbienceKeepTheirLevelAcrossTheLoopPoint) {
    // A loop that fades out and in again would join without a jump but dip every time round.
    const std::size_t quarter = SoundBank::kMusicRate / 4;
    for (const char* name : {"MenuMusic", "GameMusic", "Ambience"}) {
        SCOPED_TRACE(name);
        const std::vector<float>& s = Samples(name);
        ASSERT_GT(s.size(), 2 * quarter);
        const double whole = Rms(s);
        EXPECT_GT(Rms(s, 0, quarter), 0.3 * whole);
        EXPECT_GT(Rms(s, s.size() - quarter, s.size()), 0.3 * whole);
    }
}

TEST(SoundBankTest, MusicDoesNotRepeatWithinItsLoop) {
    for (const char* name : {"MenuMusic", "GameMusic"}) {
        SCOPED_TRACE(name);
        const std::vector<float>& s = Samples(name);
        const std::size_t half = s.size() / 2;
        double ab = 0, aa = 0, bb = 0;
        for (std::size_t i = 0; i < half; ++i) {
            ab += static_cast<double>(s[i]) * s[i + half];
            aa += static_cast<double>(s[i]) * s[i];
            bb += static_cast<double>(s[i + half]) * s[i + half];
        }
        EXPECT_LT(ab / std::sqrt(aa * bb), 0.9);
    }
}

TEST(SoundBankTest, GameMusicIsLivelierThanTheMenuMusic) {
    EXPECT_GT(OnsetsPerSecond(Samples("GameMusic"), kMusic),
              1.3 * OnsetsPerSecond(Samples("MenuMusic"), kMusic));
}

TEST(SoundBankTest, EveryBuildGivesTheSameSamples) {
    // The bank of the game renders each clip at its first read on this thread; the second renders all of
    // them ahead on threads of their own, side by side.
    const SoundBank& first = SoundBank::Get();
    const SoundBank second;
    second.RenderAhead();
    ASSERT_EQ(second.names(), first.names());
    for (const std::string& name : first.names()) {
        SCOPED_TRACE(name);
        const engine::ClipRef a = first.Clip(name);
        const engine::ClipRef b = second.Clip(name);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a->samples, b->samples); // really built twice
        EXPECT_EQ(a->samples->Read(), b->samples->Read());
        EXPECT_EQ(SoundBank::Synthesize(name)->samples->Read(), a->samples->Read());
    }
    second.WaitForRenders();
    EXPECT_EQ(&SoundBank::Get(), &first);
}

TEST(SoundBankTest, EveryClipKnowsItsLengthBeforeItRenders) {
    // A fresh bank renders nothing; each clip's length comes from its recipe, and the render then gives
    // exactly that many frames (the clip is never cut or padded to its promised length).
    const SoundBank bank;
    for (const std::string& name : bank.names()) {
        SCOPED_TRACE(name);
        const engine::ClipRef clip = bank.Clip(name);
        ASSERT_NE(clip, nullptr);
        ASSERT_NE(clip->samples, nullptr);
        EXPECT_FALSE(clip->samples->ready()) << "rendered when the bank was made";
        const std::size_t promised = clip->samples->size();
        const float length = clip->length;
        const std::vector<float>& samples = clip->samples->Read();
        EXPECT_TRUE(clip->samples->ready());
        EXPECT_EQ(clip->samples->renderedCount(), promised);
        EXPECT_EQ(samples.size(), promised);
        EXPECT_EQ(clip->length, length);
        EXPECT_EQ(clip->length, engine::MakeClip(name, samples, clip->sampleRate, 1)->length);
    }
}

} // namespace
