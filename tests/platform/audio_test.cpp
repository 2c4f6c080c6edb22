/*
 * Checks sound playback without a sound device: the clocks of AudioSource, one-shots, the mix, the
 * Limiter and clips whose samples are rendered on demand. A typical test builds a World, adds
 * sources and calls Step, which wakes the scene if needed and moves the voices on. Mix reads the
 * voices where they stand and moves none of them, so it can be called repeatedly at one moment.
 * Results are read from the sources, the event trace or the samples. An output set on the audio
 * system gets the limited mix during Step, while a direct Mix call returns the plain sum.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/world.h"

using namespace engine;

namespace {

// Steps that are exact in binary, so clip ends land on a frame boundary.
constexpr float kStep = 0.125f;

// A mono clip holding one value, at a low rate to keep buffers small.
ClipRef Constant(const std::string& name, float value, float seconds, int rate = 1000) {
    // The cast cuts off a fraction of a sample, so pick seconds and rate with a whole product:
    // 0.25 s at 1000 gives 250 samples.
    return MakeClip(name,
                    std::vector<float>(static_cast<std::size_t>(seconds * static_cast<float>(rate)), value),
                    rate, 1);
}

// A mono clip whose sample i is i / 1000, so a mixed value tells where the voice was read.
ClipRef Ramp(const std::string& name, int frames, int rate = 1000) {
    std::vector<float> s(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<float>(i) / 1000.f;
    return MakeClip(name, std::move(s), rate, 1);
}

// A source on its own object, with play-on-awake off unless asked.
AudioSource* AddSource(World& w, const std::string& name, ClipRef clip, bool playOnAwake = false) {
    // Clip and flag are set after AddComponent. Before Begin that is early enough for
    // play-on-awake; in a world already running the component is awake before they arrive.
    auto* s = w.CreateObject(name)->AddComponent<AudioSource>();
    s->clip = std::move(clip);
    s->playOnAwake = playOnAwake;
    return s;
}

std::vector<float> MixFrames(World& w, int frames, int rate = 1000) {
    // Filled with a value no clip here holds, so a sample that Mix leaves unwritten fails the
    // check instead of passing for silence. Each frame takes two floats, left then right.
    std::vector<float> out(2 * static_cast<std::size_t>(frames), -99.f);
    w.audio().Mix(out.data(), frames, rate);
    return out;
}

std::vector<AudioEvent::Kind> Kinds(const std::vector<AudioEvent>& events) {
    std::vector<AudioEvent::Kind> k;
    for (const auto& e : events)
        k.push_back(e.kind);
    return k;
}

// Keeps everything Advance writes.
struct Capture : IAudioOutput {
    int rate = 1000;
    std::vector<float> samples;
    // Frames per call, kept apart from the samples so that a test can see how the time of each
    // step was cut into whole frames.
    std::vector<int> writes;
    int sampleRate() const override { return rate; }
    void Write(const float* stereo, int frames) override {
        // A frame is a left and a right sample, so the range ends at 2 × frames floats.
        samples.insert(samples.end(), stereo, stereo + 2 * frames);
        writes.push_back(frames);
    }
};

} // namespace

TEST(AudioSource, PlayPauseUnPauseStop) {
    World w;
    auto* s = AddSource(w, "music", MakeClip("theme", 10));
    w.Begin();
    EXPECT_FALSE(s->isPlaying());

    s->Play();
    EXPECT_TRUE(s->isPlaying());
    w.Step(kStep);
    w.Step(kStep);
    EXPECT_FLOAT_EQ(s->time(), 0.25f);

    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(s->isPaused());
    w.Step(kStep);
    EXPECT_FLOAT_EQ(s->time(), 0.25f) << "a paused clock stands still";

    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FALSE(s->isPaused());
    w.Step(kStep);
    EXPECT_FLOAT_EQ(s->time(), 0.375f) << "UnPause goes on from where Pause held it";

    s->Play();
    EXPECT_FLOAT_EQ(s->time(), 0.f) << "Play starts over";
    w.Step(kStep);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FALSE(s->isPaused());
    EXPECT_FLOAT_EQ(s->time(), 0.f);
    w.Step(kStep);
    EXPECT_FLOAT_EQ(s->time(), 0.f);

    // Five calls, five events: the second Play interrupts a playing clip without recording a Stop,
    // and the steps add nothing.
    EXPECT_EQ(Kinds(w.audio().events()),
              (std::vector<AudioEvent::Kind>{AudioEvent::Play, AudioEvent::Pause, AudioEvent::UnPause,
                                             AudioEvent::Play, AudioEvent::Stop}));
}

TEST(AudioSource, CallsThatChangeNothingRecordNothing) {
    World w;
    auto* s = AddSource(w, "music", MakeClip("theme", 10));
    w.Begin();
    s->Pause();   // nothing plays
    s->UnPause(); // not paused
    s->Stop();    // nothing plays
    s->Play();
    s->Pause();
    s->Pause();
    // Six calls leave two events. The three before Play and the repeated Pause are dropped without
    // a trace.
    EXPECT_EQ(Kinds(w.audio().events()),
              (std::vector<AudioEvent::Kind>{AudioEvent::Play, AudioEvent::Pause}));
}

TEST(AudioSource, ClipEndsAfterItsLengthUnlessLooping) {
    World w;
    auto* once = AddSource(w, "once", MakeClip("hit", 0.5f));
    auto* looped = AddSource(w, "looped", MakeClip("hum", 0.5f));
    looped->loop = true;
    once->Play();
    looped->Play();
    // Three steps reach 0.375 s, one step short of the end. The fourth has to land on exactly 0.5,
    // which works because 0.125 has no rounding error in binary.
    for (int i = 0; i < 3; ++i)
        w.Step(kStep);
    EXPECT_TRUE(once->isPlaying());
    EXPECT_FLOAT_EQ(once->time(), 0.375f);

    w.Step(kStep); // 0.5 s: the end of both clips
    EXPECT_FALSE(once->isPlaying());
    EXPECT_FLOAT_EQ(once->time(), 0.f);
    EXPECT_TRUE(looped->isPlaying());
    EXPECT_FLOAT_EQ(looped->time(), 0.f);

    w.Step(kStep);
    EXPECT_FLOAT_EQ(looped->time(), 0.125f) << "a looping clip wraps and goes on";
    EXPECT_FALSE(once->isPlaying());
}

TEST(AudioSource, PitchSetsTheSpeedOfTheClock) {
    struct Case {
        float pitch;
        float expectedTime;
    };
    // Two steps are 0.25 s, times the pitch: pitch 2 gives 0.5 and pitch 0.5 gives 0.125. Zero and
    // negative pitches both hold the clock at 0, and the source still counts as playing.
    for (const Case& c : {Case{1, 0.25f}, Case{2, 0.5f}, Case{0.5f, 0.125f}, Case{0, 0}, Case{-1, 0}}) {
        World w;
        auto* s = AddSource(w, "s", MakeClip("c", 10));
        s->pitch = c.pitch;
        s->Play();
        w.Step(kStep);
        w.Step(kStep);
        EXPECT_FLOAT_EQ(s->time(), c.expectedTime) << "pitch " << c.pitch;
        EXPECT_TRUE(s->isPlaying()) << "pitch " << c.pitch;
    }
}

TEST(AudioSource, ClockRunsInRealTimeWhateverTheTimeScale) {
    World w;
    auto* s = AddSource(w, "s", MakeClip("c", 10));
    s->Play();
    w.time().timeScale = 0;
    w.Step(0.1f);
    w.Step(0.1f);
    EXPECT_DOUBLE_EQ(w.time().time, 0.0);
    // Compared with a tolerance, since 0.1 is not exact in binary and neither is the sum of two
    // such steps.
    EXPECT_NEAR(s->time(), 0.2f, 1e-6f);
}

TEST(AudioSource, MuteSilencesButKeepsTheClock) {
    World w;
    auto* s = AddSource(w, "s", Constant("c", 0.5f, 1));
    s->mute = true;
    s->Play();
    w.Step(kStep);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0.125f);
    for (float v : MixFrames(w, 8))
        EXPECT_EQ(v, 0.f);
    // The flag is read when mixing, so clearing it is enough: the clip is heard again without
    // another Play.
    s->mute = false;
    for (float v : MixFrames(w, 8))
        EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST(AudioSource, OneShotsOverlapWithoutTouchingTheMainClip) {
    World w;
    auto* s = AddSource(w, "brick", Constant("theme", 0.25f, 1));
    w.Begin();
    s->PlayOneShot(Constant("hit", 0.25f, 0.25f));
    EXPECT_FALSE(s->isPlaying()) << "one-shots are not the main clip";
    w.Step(kStep);
    // A one-shot's own volume may go above 1 and is not clamped, unlike the volume of a source.
    // The silent main clip adds nothing, hence 0.25 + 0.5.
    s->PlayOneShot(Constant("hit", 0.25f, 0.25f), 2.f);
    EXPECT_EQ(w.audio().oneShotCount(), 2);
    for (float v : MixFrames(w, 4))
        EXPECT_FLOAT_EQ(v, 0.75f) << "0.25 + 2 × 0.25";

    s->Play();
    EXPECT_EQ(w.audio().oneShotCount(), 2) << "Play leaves the one-shots sounding";
    w.Step(kStep); // the first one-shot ends
    EXPECT_EQ(w.audio().oneShotCount(), 1);
    for (float v : MixFrames(w, 4))
        EXPECT_FLOAT_EQ(v, 0.75f) << "main 0.25 + the second one-shot 0.5";

    s->PlayOneShot(Constant("hit", 0.25f, 0.25f));
    EXPECT_FLOAT_EQ(s->time(), 0.125f) << "a one-shot does not restart the main clip";
    // The second one-shot ends with this step, at 0.375 s, and the third with the next, at 0.5 s.
    // The main clip lasts 1 s, so it plays on.
    w.Step(kStep);
    w.Step(kStep);
    EXPECT_EQ(w.audio().oneShotCount(), 0);
    EXPECT_TRUE(s->isPlaying());

    const auto events = w.audio().events();
    // Three one-shots and one Play. A one-shot that runs out leaves no event, otherwise there
    // would be more. The assert also guards the indexing below.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, AudioEvent::OneShot);
    EXPECT_EQ(events[0].clip, "hit");
    EXPECT_EQ(events[0].source, "brick");
    EXPECT_EQ(events[2].kind, AudioEvent::Play);
    EXPECT_EQ(events[2].clip, "theme");
}

TEST(AudioSource, PauseAndStopReachTheOneShots) {
    World w;
    auto* s = AddSource(w, "s", nullptr);
    w.Begin();
    s->PlayOneShot(MakeClip("hit", 0.25f));
    s->Pause();
    EXPECT_TRUE(s->isPaused()) << "a source playing only one-shots can be paused";
    // Three steps make 0.375 s, longer than the 0.25 s one-shot, so it would be gone if the pause
    // did not hold it.
    w.Step(kStep);
    w.Step(kStep);
    w.Step(kStep);
    EXPECT_EQ(w.audio().oneShotCount(), 1) << "the pause holds the one-shot";
    s->UnPause();
    // One step after the pause the one-shot is at 0.125 s of 0.25 s: still sounding, because the
    // paused time was not counted.
    w.Step(kStep);
    EXPECT_EQ(w.audio().oneShotCount(), 1);
    s->Stop();
    EXPECT_EQ(w.audio().oneShotCount(), 0);
}

TEST(AudioSource, TooManyOneShotsCutTheOldest) {
    World w;
    auto* s = AddSource(w, "s", nullptr);
    w.Begin();
    // Each call makes a new clip, so the cap on voices of one clip does not step in. A single clip
    // shared by the whole loop would be cut by that cap and never fill the list.
    for (std::size_t i = 0; i < AudioSystem::kMaxOneShots; ++i)
        s->PlayOneShot(MakeClip("long", 10));
    w.Step(kStep);
    s->PlayOneShot(MakeClip("short", 0.125f));
    EXPECT_EQ(w.audio().oneShotCount(), static_cast<int>(AudioSystem::kMaxOneShots));
    w.Step(kStep); // the newest one ends; had the cut taken it instead, nothing would change
    EXPECT_EQ(w.audio().oneShotCount(), static_cast<int>(AudioSystem::kMaxOneShots) - 1);
}

TEST(AudioSource, MisuseWarnsAndChangesNothing) {
    World w;
    auto* noClip = AddSource(w, "empty", nullptr);
    auto* hidden = AddSource(w, "hidden", MakeClip("c", 1));
    hidden->gameObject().SetActive(false);
    w.Begin();

    // Each source fails for one reason: the first is shown but has no clip, the second has a clip
    // but is hidden. That way each warning can be tied to its cause.
    noClip->Play();
    noClip->PlayOneShot(nullptr);
    hidden->Play();
    hidden->PlayOneShot(MakeClip("c", 1));

    EXPECT_FALSE(noClip->isPlaying());
    EXPECT_FALSE(hidden->isPlaying());
    EXPECT_EQ(w.audio().oneShotCount(), 0);
    EXPECT_TRUE(w.audio().events().empty());
    EXPECT_TRUE(w.log().Contains("AudioSource: no clip to play on empty"));
    EXPECT_TRUE(w.log().Contains("AudioSource: PlayOneShot without a clip on empty"));
    EXPECT_TRUE(w.log().Contains("AudioSource: cannot play on the inactive object hidden"));
    EXPECT_TRUE(w.log().Contains("AudioSource: cannot play a one-shot on the inactive object hidden"));
}

TEST(AudioSource, LoadedScenePlaysOnAwakeAtBegin) {
    World w;
    auto* music = AddSource(w, "music", MakeClip("theme", 10), true);
    auto* quiet = AddSource(w, "quiet", MakeClip("theme", 10), false);
    auto* noClip = AddSource(w, "noClip", nullptr, true);
    auto* hidden = AddSource(w, "hidden", MakeClip("theme", 10), true);
    hidden->gameObject().SetActive(false);
    auto* ambience = AddSource(w, "ambience", nullptr, true);
    ambience->clip = MakeClip("wind", 10); // a loaded scene's clip may be set after the component

    EXPECT_FALSE(music->isPlaying()) << "nothing plays before the scene wakes";
    w.Begin();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(ambience->isPlaying());
    EXPECT_FALSE(quiet->isPlaying());
    EXPECT_FALSE(noClip->isPlaying());
    EXPECT_FALSE(hidden->isPlaying());

    // Taken rather than read, so that the later counts hold just what showing the hidden source
    // adds.
    const auto events = w.audio().TakeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].source, "music") << "in creation order";
    EXPECT_EQ(events[1].source, "ambience");
    EXPECT_EQ(events[1].clip, "wind");
    EXPECT_DOUBLE_EQ(events[1].time, 0.0);

    w.Step(kStep);
    hidden->gameObject().SetActive(true);
    EXPECT_TRUE(hidden->isPlaying()) << "shown later, it plays as it is shown";
    ASSERT_EQ(w.audio().events().size(), 1u);
    EXPECT_DOUBLE_EQ(w.audio().events()[0].time, 0.125);
    EXPECT_EQ(w.audio().TakeEvents().size(), 1u);
    EXPECT_TRUE(w.audio().events().empty()) << "TakeEvents empties the trace";
}

TEST(AudioSource, FirstStepWakesTheSceneWithoutBegin) {
    World w;
    auto* music = AddSource(w, "music", MakeClip("theme", 10), true);
    // The scene is woken before the clocks move, so a clip started by waking already has the whole
    // step behind it when Step returns.
    w.Step(kStep);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FLOAT_EQ(music->time(), 0.125f) << "it played from the start of the frame";
}

TEST(AudioSource, AddedToAShownObjectWaitsForPlay) {
    World w;
    w.Begin();
    // The same flag plays a clip in a loaded scene, but here Begin has passed, so neither adding
    // the source nor the next step starts it.
    auto* s = AddSource(w, "late", MakeClip("c", 10), true);
    w.Step(kStep);
    EXPECT_FALSE(s->isPlaying()) << "the object was already awake when the clip arrived";
}

TEST(AudioSource, HidingOrDestroyingStopsIt) {
    World w;
    auto* hidden = AddSource(w, "hidden", MakeClip("c", 10), true);
    auto* doomed = AddSource(w, "doomed", MakeClip("c", 10), true);
    w.Step(kStep);
    hidden->PlayOneShot(MakeClip("hit", 10));
    doomed->PlayOneShot(MakeClip("hit", 10));
    // Throws away the Play and OneShot events of the setup, leaving just the stops for the check
    // below.
    w.audio().TakeEvents();

    hidden->gameObject().SetActive(false);
    // Destroy silences the source at once but frees the object in the next step. Until then doomed
    // can still be read, as the checks below do; after that step it must not be touched.
    w.Destroy(&doomed->gameObject());
    EXPECT_FALSE(hidden->isPlaying());
    EXPECT_FALSE(doomed->isPlaying());
    EXPECT_EQ(w.audio().oneShotCount(), 0);
    for (float v : MixFrames(w, 4))
        EXPECT_EQ(v, 0.f);
    // One Stop for each source, though each had both a main clip and a one-shot sounding.
    EXPECT_EQ(Kinds(w.audio().TakeEvents()),
              (std::vector<AudioEvent::Kind>{AudioEvent::Stop, AudioEvent::Stop}));

    w.Step(kStep); // the destroyed object is freed
    ASSERT_EQ(w.audio().sources().size(), 1u);
    EXPECT_EQ(w.audio().sources()[0], hidden);

    hidden->gameObject().SetActive(true);
    EXPECT_TRUE(hidden->isPlaying()) << "shown again, play-on-awake plays it from the start";
    EXPECT_FLOAT_EQ(hidden->time(), 0.f);
}

TEST(AudioSource, TemplateCopyPlaysOnItsOwn) {
    World w;
    GameObject* tmpl = w.CreateTemplate("ball");
    auto* original = tmpl->AddComponent<AudioSource>();
    // The play-on-awake flag is not set here, and the copies still play as they are made: it is on
    // by default. AddSource is what turns it off in other tests.
    original->clip = MakeClip("roll", 10);
    original->volume = 0.5f;
    original->loop = true;
    w.Begin();
    EXPECT_FALSE(original->isPlaying()) << "a template takes part in nothing";

    GameObject* a = w.Instantiate(*tmpl);
    w.Step(kStep);
    GameObject* b = w.Instantiate(*tmpl);
    auto* sa = a->GetComponent<AudioSource>();
    auto* sb = b->GetComponent<AudioSource>();
    ASSERT_NE(sa, original);
    EXPECT_TRUE(sa->isPlaying());
    EXPECT_TRUE(sb->isPlaying());
    EXPECT_FLOAT_EQ(sa->time(), 0.125f);
    EXPECT_FLOAT_EQ(sb->time(), 0.f) << "each copy keeps its own clock";
    EXPECT_FLOAT_EQ(sb->volume, 0.5f);
    EXPECT_TRUE(sb->loop);
    EXPECT_FALSE(original->isPlaying());
    // The template's source is listed too, although it takes no part in playback: one original and
    // two copies.
    EXPECT_EQ(w.audio().sources().size(), 3u);
}

TEST(AudioSource, CopyOfAPlayingSourceStartsSilent) {
    World w;
    auto* s = AddSource(w, "s", MakeClip("c", 10));
    w.Begin();
    s->Play();
    w.Step(kStep);
    s->Pause();
    // The source is copied while it has a started clip, a pause and a clock at 0.125, so all three
    // would show in the copy if they were taken over. Its play-on-awake is off, so nothing starts
    // the copy either.
    GameObject* copy = w.Instantiate(s->gameObject());
    auto* c = copy->GetComponent<AudioSource>();
    EXPECT_FALSE(c->isPlaying());
    EXPECT_FALSE(c->isPaused());
    EXPECT_FLOAT_EQ(c->time(), 0.f);
    EXPECT_TRUE(s->isPaused());
}

// --- the mix ---------------------------------------------------------------------------------------

TEST(AudioMix, SumsVoicesScaledByTheirVolumes) {
    struct Case {
        const char* what;
        float volumeA, volumeB, listener;
        float expected;
    };
    // The clips hold 0.5 and 0.25. Halving the first source gives 0.25 + 0.25 = 0.5. Volumes of 3
    // and 2 both count as 1, so the sum stays 0.75. A volume of -1 counts as 0 and does not flip
    // the wave, which leaves the second clip's 0.25.
    const Case cases[] = {
        {"plain sum", 1, 1, 1, 0.75f},
        {"source volume", 0.5f, 1, 1, 0.5f},
        {"listener volume scales everything", 1, 1, 0.5f, 0.375f},
        {"listener at 0 is silence", 1, 1, 0, 0},
        {"volumes above 1 are clamped", 3, 1, 2, 0.75f},
        {"negative volumes are silence", -1, 1, 1, 0.25f},
    };
    for (const Case& c : cases) {
        World w;
        auto* a = AddSource(w, "a", Constant("half", 0.5f, 1));
        auto* b = AddSource(w, "b", Constant("quarter", 0.25f, 1));
        a->volume = c.volumeA;
        b->volume = c.volumeB;
        w.audio().SetListenerVolume(c.listener);
        a->Play();
        b->Play();
        for (float v : MixFrames(w, 16))
            EXPECT_FLOAT_EQ(v, c.expected) << c.what;
    }
}

TEST(AudioMix, ReadsAtTheVoicePositionAndResamples) {
    struct Case {
        const char* what;
        float pitch;
        int outRate;
        float startAt; // seconds played before the mix
        std::vector<float> expectedLeft;
    };
    // A voice moves on by pitch × clip rate / output rate samples for each frame. At an output of
    // 2000 that is half a sample, so frame 1 lies midway between 0 and 0.001 and reads 0.0005; at
    // 500 it is two samples, so frame 1 reads 0.002.
    const Case cases[] = {
        {"same rate", 1, 1000, 0, {0.000f, 0.001f, 0.002f, 0.003f}},
        {"from the position", 1, 1000, 0.125f, {0.125f, 0.126f, 0.127f, 0.128f}},
        {"pitch 2 skips every other sample", 2, 1000, 0, {0.000f, 0.002f, 0.004f, 0.006f}},
        {"a faster output interpolates", 1, 2000, 0, {0.000f, 0.0005f, 0.001f, 0.0015f}},
        {"a slower output skips", 1, 500, 0, {0.000f, 0.002f, 0.004f, 0.006f}},
    };
    for (const Case& c : cases) {
        World w;
        auto* s = AddSource(w, "s", Ramp("ramp", 1000));
        s->Play();
        if (c.startAt > 0)
            w.Step(c.startAt);
        // Set after the step, so startAt is covered at normal speed and the pitch affects nothing
        // but the mix.
        s->pitch = c.pitch;
        const auto out = MixFrames(w, 4, c.outRate);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(out[2 * i], c.expectedLeft[i], 1e-6f) << c.what << " frame " << i;
            EXPECT_FLOAT_EQ(out[2 * i + 1], out[2 * i]) << c.what << ": a mono clip goes to both sides";
        }
    }
}

TEST(AudioMix, StereoClipKeepsItsSides) {
    World w;
    // Four samples on two channels are two frames, and the length counts frames: 2 / 1000 = 0.002
    // s.
    auto* s = AddSource(w, "s", MakeClip("stereo", {0.25f, -0.5f, 0.25f, -0.5f}, 1000, 2));
    EXPECT_FLOAT_EQ(s->clip->length, 0.002f);
    s->Play();
    const auto out = MixFrames(w, 2);
    EXPECT_EQ(out, (std::vector<float>{0.25f, -0.5f, 0.25f, -0.5f}));
}

TEST(AudioMix, ClipEndIsSilenceUnlessLooping) {
    World w;
    // The clip has four frames and the mix asks for six: eight floats of 0.5 and then four zeros.
    auto* once = AddSource(w, "once", Constant("short", 0.5f, 0.004f));
    once->Play();
    auto out = MixFrames(w, 6);
    EXPECT_EQ(out, (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0}));

    once->loop = true;
    // The first mix moved no clock, so the source still plays from 0 and this call reads the same
    // stretch again, now wrapping after frame 4.
    out = MixFrames(w, 6);
    for (float v : out)
        EXPECT_FLOAT_EQ(v, 0.5f) << "a looping clip wraps inside the buffer";
}

TEST(AudioMix, GlobalPauseHoldsEveryVoice) {
    World w;
    auto* s = AddSource(w, "s", Constant("c", 0.5f, 1));
    s->Play();
    s->PlayOneShot(Constant("hit", 0.5f, 0.25f));
    // This pause belongs to the audio system and is separate from a source's own. Two steps would
    // have ended the 0.25 s one-shot, so the count below shows that its clock was held as well.
    w.audio().SetPaused(true);
    w.Step(kStep);
    w.Step(kStep);
    EXPECT_FLOAT_EQ(s->time(), 0.f);
    EXPECT_TRUE(s->isPlaying()) << "the source still reports its clip";
    EXPECT_EQ(w.audio().oneShotCount(), 1);
    for (float v : MixFrames(w, 4))
        EXPECT_EQ(v, 0.f);

    w.audio().SetPaused(false);
    w.Step(kStep);
    EXPECT_FLOAT_EQ(s->time(), 0.125f);
    // The one-shot is at 0.125 s of 0.25 s and sounds along with the main clip: 0.5 + 0.5.
    for (float v : MixFrames(w, 4))
        EXPECT_FLOAT_EQ(v, 1.f);
}

TEST(AudioMix, AdvanceWritesTheTimeItCoversToTheOutput) {
    World w;
    Capture out;
    w.audio().SetOutput(&out);
    auto* s = AddSource(w, "s", Ramp("ramp", 1000));
    w.Begin();
    s->Play();
    // At 1000 frames a second this is four frames. They are mixed from where the voice stood when
    // the step began, so the first frame is sample 0 of the ramp.
    w.Step(0.004f);
    ASSERT_EQ(out.writes, std::vector<int>{4});
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(out.samples[2 * i], 0.001f * static_cast<float>(i), 1e-6f)
            << "a clip played during the frame is heard from its first sample";

    w.Step(0.004f);
    // Index 8 is the left side of frame 4, the first frame written by the second step.
    EXPECT_NEAR(out.samples[8], 0.004f, 1e-6f) << "the next frame carries on where the last one ended";

    // 12.5 frames a step: the half frame is carried over, so the output keeps pace with real time.
    out.writes.clear();
    for (int i = 0; i < 4; ++i)
        w.Step(0.0125f);
    EXPECT_EQ(out.writes, (std::vector<int>{12, 13, 12, 13}));
    // The capture is declared after the world and so is destroyed before it. The pointer has to be
    // taken back here, or the world would be left holding a dead output.
    w.audio().SetOutput(nullptr);
}

TEST(AudioSource, OneClipSoundsAtMostAFewTimesAtOnceAndANewOneCutsItsOldest) {
    World w;
    auto* a = AddSource(w, "a", nullptr);
    auto* b = AddSource(w, "b", nullptr);
    w.Begin();
    // The length of 1 s is tied to the cap: starting the hits takes kMaxVoicesPerClip steps, and
    // as many again follow below, together 1 s. With another cap, this length or the step would
    // have to change too.
    const ClipRef hit = Constant("hit", 0.25f, 1);
    const ClipRef other = Constant("other", 0.25f, 1); // the cap counts each clip on its own
    for (std::size_t i = 0; i < AudioSystem::kMaxVoicesPerClip; ++i) {
        (i % 2 ? a : b)->PlayOneShot(hit);
        w.Step(kStep);
    }
    a->PlayOneShot(other);
    EXPECT_EQ(w.audio().oneShotCount(), static_cast<int>(AudioSystem::kMaxVoicesPerClip) + 1);
    // One more of the same clip, from either source: the oldest of that clip goes, the other clip stays.
    a->PlayOneShot(hit);
    EXPECT_EQ(w.audio().oneShotCount(), static_cast<int>(AudioSystem::kMaxVoicesPerClip) + 1);
    // At 1 s the first hit would have ended: the count stays, so it was the one cut; 0.125 s later the
    // second ends.
    for (std::size_t i = 0; i < AudioSystem::kMaxVoicesPerClip; ++i)
        w.Step(kStep);
    EXPECT_EQ(w.audio().oneShotCount(), static_cast<int>(AudioSystem::kMaxVoicesPerClip) + 1);
    w.Step(kStep);
    EXPECT_EQ(w.audio().oneShotCount(), static_cast<int>(AudioSystem::kMaxVoicesPerClip));
    // The mix holds no more than the cap's worth of the clip.
    const float most = 0.25f * static_cast<float>(AudioSystem::kMaxVoicesPerClip) + 0.25f;
    for (float v : MixFrames(w, 4))
        EXPECT_LE(v, most + 1e-6f);
}

TEST(AudioSource, AClipsOneShotsVaryInPitchAndRiseWhileTheyComeQuickly) {
    World w;
    auto* s = AddSource(w, "s", nullptr);
    w.Begin();
    // A copy is made because a ClipRef gives no write access; the variation is set on it before it
    // is handed out as one.
    auto varied = std::make_shared<AudioClip>(*Constant("hit", 0.25f, 0.25f));
    varied->pitchSpread = 0.04f;
    varied->pitchRise = 0.03f;
    varied->pitchRiseMost = 0.07f;
    const ClipRef hit = varied;

    // Three quick hits: each starts while the one before still sounds.
    std::vector<float> quick;
    // No step runs between the hits, so none can end and the run counts as quick. The newest pitch
    // is at the back of the list.
    for (int i = 0; i < 3; ++i) {
        s->PlayOneShot(hit);
        quick.push_back(w.audio().oneShotPitches().back());
    }
    for (std::size_t i = 0; i < quick.size(); ++i) {
        // The rises are 0, 0.03 and 0.06, so three hits stay under the most of 0.07. With the
        // spread of 4% either way, the third may lie between 1.06 × 0.96 = 1.0176 and 1.06 × 1.04
        // = 1.1024.
        const float rise = std::min(0.03f * static_cast<float>(i), 0.07f);
        EXPECT_GE(quick[i], (1 + rise) * 0.96f - 1e-6f) << i;
        EXPECT_LE(quick[i], (1 + rise) * 1.04f + 1e-6f) << i;
    }
    EXPECT_GT(quick[2], quick[0]) << "a quick run climbs";
    // After a pause (every hit ended) the next starts at the clip's own pitch again, within the spread.
    for (int i = 0; i < 4; ++i)
        w.Step(kStep);
    ASSERT_EQ(w.audio().oneShotCount(), 0);
    std::vector<float> apart;
    for (int i = 0; i < 6; ++i) {
        s->PlayOneShot(hit);
        apart.push_back(w.audio().oneShotPitches().back());
        // Three steps are 0.375 s. Even at the lowest pitch a hit lasts 0.25 / 0.96, about 0.26 s,
        // so each one is over before the next and no rise builds up.
        for (int k = 0; k < 3; ++k)
            w.Step(kStep);
    }
    for (std::size_t i = 0; i < apart.size(); ++i) {
        EXPECT_GE(apart[i], 0.96f - 1e-6f);
        EXPECT_LE(apart[i], 1.04f + 1e-6f);
        if (i > 0) {
            EXPECT_NE(apart[i], apart[i - 1]) << "never the same pitch twice in a row";
        }
    }
    // A clip without variation always plays at its own pitch, and its one-shot lasts its own length.
    const ClipRef plain = Constant("plain", 0.25f, 0.25f);
    s->PlayOneShot(plain);
    s->PlayOneShot(plain);
    // The list holds just the voices still sounding. The last varied hit has ended by now, so the
    // two plain ones stand alone, the second without any rise although it came quickly.
    EXPECT_EQ(w.audio().oneShotPitches(), (std::vector<float>{1, 1}));
    w.Step(kStep);
    w.Step(kStep);
    EXPECT_EQ(w.audio().oneShotCount(), 0);
}

TEST(AudioMix, TheOutputGetsTheMixLimitedBelowFullScale) {
    World w;
    Capture out;
    w.audio().SetOutput(&out);
    auto* loud = AddSource(w, "loud", Constant("loud", 0.6f, 0.25f));
    auto* bed = AddSource(w, "bed", Constant("bed", 0.1f, 4));
    w.Begin();
    bed->loop = true;
    bed->Play();
    w.Step(kStep);
    // Quiet: passed as it is.
    ASSERT_FALSE(out.samples.empty());
    for (float v : out.samples)
        EXPECT_FLOAT_EQ(v, 0.1f);
    // Three loud voices over the bed sum to 1.9: turned down to the ceiling, never past it.
    out.samples.clear();
    for (int i = 0; i < 3; ++i)
        loud->PlayOneShot(loud->clip);
    w.Step(kStep);
    w.Step(kStep);
    // The peak has to equal the ceiling, not merely stay below it, so a limiter that turned the
    // sum down too far would fail as well.
    float peak = 0;
    for (float v : out.samples)
        peak = std::max(peak, std::fabs(v));
    EXPECT_FLOAT_EQ(peak, Limiter::kCeiling);
    // The loud voices are gone: the bed comes back up to its own level within a second or so.
    out.samples.clear();
    for (int i = 0; i < 12; ++i)
        w.Step(kStep);
    EXPECT_NEAR(out.samples.back(), 0.1f, 1e-3f);
    // When the loud voices end, the gain is still near what a sum of 1.9 needed, so the first
    // samples of the bed are too quiet. Twelve steps then give it 1.5 s to recover.
    EXPECT_LT(out.samples.front(), 0.1f) << "and it comes back smoothly, not at once";
    w.audio().SetOutput(nullptr);
}

TEST(Limiter, KeepsEveryFrameUnderTheCeilingWithOneGainForBothSides) {
    struct Case {
        const char* what;
        std::vector<float> in; // interleaved stereo
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"quiet", {0.2f, -0.3f, 0.5f, 0.5f, -0.89f, 0.1f}},
        {"one loud side", {2.f, 0.5f, 0.1f, 0.1f}},
        {"very loud", {100.f, -100.f, 30.f, 0.f}},
        {"not a number", {nan, 0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new one for each case: the gain carries over from one frame to the next, so a shared
        // limiter would still be turned down from the loud rows.
        Limiter limiter;
        // Process changes the samples in place; the copy leaves c.in as it was for the
        // comparisons.
        std::vector<float> s = c.in;
        limiter.Process(s.data(), static_cast<int>(s.size() / 2), 44100);
        for (std::size_t i = 0; i < s.size(); i += 2) {
            if (std::isnan(c.in[i]) || std::isnan(c.in[i + 1]))
                continue;
            EXPECT_LE(std::fabs(s[i]), Limiter::kCeiling + 1e-6f);
            EXPECT_LE(std::fabs(s[i + 1]), Limiter::kCeiling + 1e-6f);
            // Both sides by the same gain: their ratio stays.
            if (c.in[i + 1] != 0) {
                // For example, 2 and 0.5 must come out four to one. The condition keeps a right
                // side of 0 out of the division, as in the last frame of the very loud row.
                EXPECT_NEAR(s[i] / s[i + 1], c.in[i] / c.in[i + 1], 1e-4f);
            }
        }
        const bool loud = std::any_of(c.in.begin(), c.in.end(), [](float v) { return std::fabs(v) > 0.9f; });
        // Nothing under the ceiling is changed (a frame holding a NaN aside).
        const std::size_t from = std::isnan(c.in[0]) ? 2 : 0;
        // A NaN compares false with 0.9, so the row holding one counts as quiet: its second frame
        // must come through unchanged, as if the bad frame had left the gain alone.
        if (!loud) {
            EXPECT_EQ(std::vector<float>(s.begin() + from, s.end()),
                      std::vector<float>(c.in.begin() + from, c.in.end()));
        }
        // A NaN that got into the gain would be multiplied into the frames after it, not just the
        // one it came in.
        EXPECT_TRUE(std::isfinite(limiter.gain()));
    }
}

TEST(DeferredClip, RendersAtTheFirstAudibleMixOnlyAndSoundsAsAClipMadeFromItsSamples) {
    // The clip keeps time from the start; its samples are rendered by the first mix that hears it, once.
    int renders = 0;
    std::vector<float> ramp(1000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 1000.f;
    // The function holds references to renders and ramp, so both must live until the first audible
    // mix has called it.
    const ClipRef deferred = MakeDeferredClip("ramp", 1000, 1000, 1, [&] {
        ++renders;
        return ramp;
    });
    const ClipRef ready = MakeClip("ramp", ramp, 1000, 1);
    // The length comes from the frame count and rate given, so it is known while the samples are
    // still missing.
    EXPECT_EQ(deferred->length, ready->length);
    EXPECT_FALSE(deferred->samples->ready());

    World w;
    auto* s = AddSource(w, "s", deferred);
    s->Play();
    w.Step(kStep);
    EXPECT_EQ(renders, 0) << "the clocks ran without the samples";
    EXPECT_FLOAT_EQ(s->time(), kStep);

    s->volume = 0;
    MixFrames(w, 4);
    EXPECT_EQ(renders, 0) << "a silent voice reads nothing";
    s->mute = true;
    s->volume = 1;
    MixFrames(w, 4);
    EXPECT_EQ(renders, 0) << "nor a muted one";

    s->mute = false;
    // The source stands at 0.125 s, so these four frames start at sample 125 of the ramp.
    const auto first = MixFrames(w, 4);
    EXPECT_EQ(renders, 1);
    MixFrames(w, 4);
    EXPECT_EQ(renders, 1) << "rendered once";

    World other;
    auto* t = AddSource(other, "s", ready);
    t->Play();
    // The same step brings this source to the same position, so the two mixes can be compared for
    // exact equality.
    other.Step(kStep);
    EXPECT_EQ(first, MixFrames(other, 4));
}

TEST(DeferredClip, KeepsTheLengthItWasMadeWithWhateverItsRenderGives) {
    struct Case {
        const char* what;
        std::vector<float> rendered;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"as promised", {0.1f, 0.2f, 0.3f, 0.4f}, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"short: padded with silence", {0.1f, 0.2f}, {0.1f, 0.2f, 0, 0}},
        {"long: cut", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"nothing", {}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Two frames of two channels ask for four samples, whatever the function returns. It
        // refers to c, so the clip has to be read within this pass of the loop.
        const ClipRef clip = MakeDeferredClip("c", 2, 1000, 2, [&c] { return c.rendered; });
        EXPECT_FLOAT_EQ(clip->length, 0.002f) << c.what;
        EXPECT_EQ(clip->samples->size(), 4u) << c.what;
        EXPECT_EQ(clip->samples->renderedCount(), 0u) << c.what;
        EXPECT_EQ(clip->samples->Read(), c.expected) << c.what;
        // This counts what the function returned, before padding or cutting: 2 for the short row
        // and 6 for the long one, while Read gives 4 in both. Until the first Read it is 0.
        EXPECT_EQ(clip->samples->renderedCount(), c.rendered.size()) << c.what;
    }
    const ClipRef none = MakeDeferredClip("none", 3, 1000, 1, nullptr);
    EXPECT_EQ(none->samples->Read(), std::vector<float>(3, 0.f)) << "without a render: silence";
}

TEST(DeferredClip, ReadsFromManyThreadsRenderOnceAndWaitForIt) {
    std::atomic<int> renders{0};
    const ClipRef clip = MakeDeferredClip("slow", 4, 1000, 1, [&] {
        ++renders;
        // Keeps the render open long enough for the other readers to arrive, so that a second
        // render or a reader returning too early would show.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::vector<float>{1, 2, 3, 4};
    });
    std::vector<std::thread> readers;
    std::vector<const std::vector<float>*> seen(8, nullptr);
    // The index is captured by value because the loop goes on changing it. Each thread writes its
    // own slot of a vector that is already full size, so no lock is needed.
    for (std::size_t i = 0; i < seen.size(); ++i)
        readers.emplace_back([&, i] { seen[i] = &clip->samples->Read(); });
    // All readers are joined before their results are looked at; reading seen earlier would race
    // with the threads that fill it.
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(renders.load(), 1);
    for (const std::vector<float>* s : seen) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(*s, (std::vector<float>{1, 2, 3, 4})) << "every reader waited for the whole render";
    }
}
