// The sound manager: the catalogue of named sounds on the scene's sources, and the two mute toggles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/utils.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/runner.h"
#include "presentation/audio_manager.h"
#include "presentation/ui_manager.h"

using Kelvaro::Tovrin::UIManager;

namespace {

// A clip whose every sample is 1, so the mix shows the gain a voice is played with.
engine::ClipRef FullScaleClip(const char* name) {
    // 4410 samples at 44100 Hz last 0.1 s, far longer than the few 16-frame mixes a test makes, so
    // the clip does not end between two readings.
    return engine::MakeClip(name, std::vector<float>(4410, 1.0f), 44100, 1);
}

std::vector<std::string> WarningsOf(const engine::Log& log) {
    std::vector<std::string> out;
    for (const engine::LogLine& l : log.lines())
        if (l.level == engine::LogLevel::Warning)
            out.push_back(l.text);
    return out;
}

// The scene's sound set-up: one source per sound, two entries named "PopUp", two entries sharing one source,
// and the sound and music buttons with their animators.
class Sounds : public ::testing::Test {
protected:
    engine::HeadlessRunner runner;
    // Bound to the runner's world, so runner must stay declared above it: members are initialised
    // in declaration order.
    engine::World& w = runner.world();
    AudioManager* am = nullptr;
    engine::Animator* soundAnim = nullptr;
    engine::Animator* musicAnim = nullptr;
    engine::AudioSource* menu = nullptr;
    engine::AudioSource* ambience = nullptr;
    engine::AudioSource* game = nullptr;
    engine::AudioSource* click = nullptr;
    engine::AudioSource* popUpFirst = nullptr;
    engine::AudioSource* popUpSecond = nullptr;
    engine::AudioSource* shared = nullptr;

    engine::AudioSource* Source(const char* name) {
        auto* s = w.CreateObject(name)->AddComponent<engine::AudioSource>();
        // Off here, so a source that has it on after creation can only have got it from its entry.
        s->playOnAwake = false;
        return s;
    }
    engine::Animator* ButtonAnimator(const char* name, const char* on, const char* off) {
        auto controller = std::make_shared<engine::AnimatorController>();
        // "Idle" is the state the animator begins in, so each history starts with it and an
        // untouched button still reports it.
        controller->AddState("Idle").AddState(on).AddState(off);
        auto* a = w.CreateObject(name)->AddComponent<engine::Animator>();
        a->controller = controller;
        return a;
    }
    static AudioManager::Sound Entry(std::string name, engine::ClipRef clip, float volume,
                                     engine::AudioSource* source) {
        AudioManager::Sound s;
        s.name = std::move(name);
        s.clip = std::move(clip);
        s.volume = volume;
        s.source = source;
        return s;
    }

    void SetUp() override {
        Kelvaro::Tovrin::Utils::Bind(w);
        auto* ui = w.CreateObject("UIManager")->AddComponent<UIManager>();
        soundAnim = ButtonAnimator("MuteButton", "Sound_TurnOn", "Sound_TurnOff");
        musicAnim = ButtonAnimator("MuteMusicButton", "Music_TurnOn", "Music_TurnOff");
        // The manager is given only the UIManager, so these button objects are its way to the two
        // animators.
        ui->soundButton = &soundAnim->gameObject();
        ui->musicButton = &musicAnim->gameObject();

        menu = Source("MenuMusicSource");
        ambience = Source("AmbienceSource");
        game = Source("GameMusicSource");
        click = Source("ClickSource");
        popUpFirst = Source("PopUpSourceA");
        popUpSecond = Source("PopUpSourceB");
        shared = Source("SharedSource");

        // The fields are filled in after AddComponent but before the world begins, because the
        // manager copies the entries to their sources on creation.
        am = w.CreateObject("AudioManager")->AddComponent<AudioManager>();
        am->uiManager = ui;
        am->menuMusicAudioSource = menu;
        am->gameMusicAudioSource = game;
        // Volume, pitch and blend all differ, so a value copied to the wrong field shows up. The
        // list below copies this entry, so its changes must come first.
        AudioManager::Sound menuMusic = Entry("MenuMusic", engine::MakeClip("menu", 60), 0.8f, menu);
        menuMusic.loop = true;
        menuMusic.pitch = 1.25f;
        menuMusic.spatialBlend = 0.3f;
        AudioManager::Sound gameMusic = Entry("GameMusic", engine::MakeClip("game", 60), 0.7f, game);
        gameMusic.loop = true;
        am->sounds = {
            menuMusic,
            Entry("Ambience", engine::MakeClip("ambience", 30), 0.6f, ambience),
            gameMusic,
            Entry("ButtonClick", FullScaleClip("click"), 0.5f, click),
            Entry("PopUp", engine::MakeClip("popA", 0.5f), 1, popUpFirst),
            Entry("PopUp", engine::MakeClip("popB", 0.5f), 1, popUpSecond),
            Entry("SharedFirst", FullScaleClip("sharedA"), 0.4f, shared),
            Entry("SharedSecond", engine::MakeClip("sharedB", 0.5f), 0.5f, shared),
        };
        // The last entry shares its source with the one before it. Settings of its own here let a
        // test tell which of the two the source ended up with.
        am->sounds.back().playOnAwake = true;
        am->sounds.back().pitch = 0.75f;
    }

    // Mixes a few frames of what sounds now and returns the left channel of the first frame.
    float MixedLevel() {
        // Sixteen stereo frames need 32 floats. The audible clips hold a constant 1, so a single
        // sample already gives the summed gain of all voices.
        std::vector<float> out(2 * 16);
        w.audio().Mix(out.data(), 16, 44100);
        return out[0];
    }
};

TEST_F(Sounds, CreationConfiguresEachSourceFromItsEntry) {
    // Begin without a frame: the sources must be set up by creation alone, before any Start has
    // run.
    w.Begin();
    EXPECT_EQ(menu->clip->name, "menu");
    EXPECT_FLOAT_EQ(menu->volume, 0.8f);
    EXPECT_FLOAT_EQ(menu->pitch, 1.25f);
    EXPECT_FLOAT_EQ(menu->spatialBlend, 0.3f);
    EXPECT_TRUE(menu->loop);
    EXPECT_FALSE(menu->playOnAwake);
    EXPECT_EQ(click->clip->name, "click");
    EXPECT_FLOAT_EQ(click->volume, 0.5f);
    EXPECT_FALSE(click->loop);
    // Two entries on one source: the later entry's settings stay.
    EXPECT_EQ(shared->clip->name, "sharedB");
    EXPECT_FLOAT_EQ(shared->volume, 0.5f);
    EXPECT_FLOAT_EQ(shared->pitch, 0.75f);
    EXPECT_TRUE(shared->playOnAwake);
}

TEST_F(Sounds, StartPlaysTheMenuMusicThenTheAmbience) {
    runner.Frame();
    EXPECT_EQ(am->requests, (std::vector<std::string>{"Play:MenuMusic", "Play:Ambience"}));
    EXPECT_TRUE(menu->isPlaying());
    EXPECT_TRUE(ambience->isPlaying());
    EXPECT_FALSE(game->isPlaying());
    std::vector<std::string> played;
    // Only these two clips are compared, since the shared source is set to play on awake and may
    // add an event of its own.
    for (const engine::AudioEvent& e : w.audio().events())
        if (e.kind == engine::AudioEvent::Play && (e.clip == "menu" || e.clip == "ambience"))
            played.push_back(e.clip);
    EXPECT_EQ(played, (std::vector<std::string>{"menu", "ambience"}));
    EXPECT_TRUE(WarningsOf(w.log()).empty());
}

TEST_F(Sounds, NamesReachTheirEntrysSource) {
    runner.Frame();
    w.audio().TakeEvents();
    struct Case {
        void (AudioManager::*op)(const std::string&);
        const char* name;
        engine::AudioEvent::Kind kind;
        const char* source;
        const char* clip;
    };
    // The order matters: GameMusic is played before it is stopped, and MenuMusic has been playing
    // since the start, so each Stop meets a playing source. The last row shows that a one-shot
    // carries its entry's clip, "sharedA", while the source itself holds "sharedB".
    const Case cases[] = {
        {&AudioManager::Play, "GameMusic", engine::AudioEvent::Play, "GameMusicSource", "game"},
        {&AudioManager::Stop, "GameMusic", engine::AudioEvent::Stop, "GameMusicSource", "game"},
        {&AudioManager::PlayOneShot, "ButtonClick", engine::AudioEvent::OneShot, "ClickSource", "click"},
        {&AudioManager::Stop, "MenuMusic", engine::AudioEvent::Stop, "MenuMusicSource", "menu"},
        {&AudioManager::PlayOneShot, "SharedFirst", engine::AudioEvent::OneShot, "SharedSource", "sharedA"},
    };
    for (const Case& c : cases) {
        AudioManager& manager = *am;
        (manager.*c.op)(c.name);
        std::vector<engine::AudioEvent> events = w.audio().TakeEvents();
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].kind, c.kind) << c.name;
        EXPECT_EQ(events[0].source, c.source) << c.name;
        EXPECT_EQ(events[0].clip, c.clip) << c.name;
    }
    EXPECT_FALSE(game->isPlaying());
    EXPECT_FALSE(menu->isPlaying());
    EXPECT_TRUE(ambience->isPlaying());
    EXPECT_TRUE(WarningsOf(w.log()).empty());
}

TEST_F(Sounds, StoppingASourceThatIsNotPlayingChangesNothing) {
    runner.Frame();
    // A known name whose source is idle is not a mistake, so unlike an unknown name it logs no
    // warning.
    am->Stop("GameMusic");
    EXPECT_FALSE(game->isPlaying());
    EXPECT_TRUE(menu->isPlaying());
    EXPECT_TRUE(WarningsOf(w.log()).empty());
}

TEST_F(Sounds, UnknownNamesWarnAndChangeNothing) {
    runner.Frame();
    w.audio().TakeEvents();
    am->requests.clear();
    struct Case {
        void (AudioManager::*op)(const std::string&);
        const char* name;
        const char* request;
    };
    // Names must match exactly: a change of case or a trailing space is enough to miss. Had
    // "MenuMusic " matched, the menu music checked at the end would have stopped.
    const Case cases[] = {
        {&AudioManager::Play, "buttonclick", "Play:buttonclick"},
        {&AudioManager::PlayOneShot, "BUTTONCLICK", "PlayOneShot:BUTTONCLICK"},
        {&AudioManager::Stop, "MenuMusic ", "Stop:MenuMusic "},
        {&AudioManager::Play, "", "Play:"},
        {&AudioManager::Stop, "Fireworks", "Stop:Fireworks"},
    };
    for (const Case& c : cases) {
        // Emptying the log first makes the single line read after the call this call's own
        // warning.
        w.log().Take();
        AudioManager& manager = *am;
        (manager.*c.op)(c.name);
        std::vector<engine::LogLine> lines = w.log().Take();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].level, engine::LogLevel::Warning);
        EXPECT_EQ(lines[0].text, std::string("Sound: ") + c.name + " not found");
        // A request is recorded whether or not its name is found.
        EXPECT_EQ(am->requests.back(), c.request);
    }
    EXPECT_EQ(am->requests.size(), std::size(cases));
    EXPECT_TRUE(w.audio().TakeEvents().empty());
    EXPECT_TRUE(menu->isPlaying());
    EXPECT_EQ(click->isPlaying(), false);
    EXPECT_EQ(w.audio().oneShotCount(), 0);
}

TEST_F(Sounds, TheFirstEntryOfADuplicatedNameIsTheOnlyOnePlayed) {
    runner.Frame();
    w.audio().TakeEvents();
    am->PlayOneShot("PopUp");
    am->Play("PopUp");
    am->PlayOneShot("PopUp");
    for (const engine::AudioEvent& e : w.audio().TakeEvents()) {
        EXPECT_EQ(e.source, "PopUpSourceA");
        EXPECT_EQ(e.clip, "popA");
    }
    EXPECT_TRUE(popUpFirst->isPlaying());
    EXPECT_FALSE(popUpSecond->isPlaying());
    EXPECT_EQ(w.audio().oneShotCount(), 2);
}

TEST_F(Sounds, OneShotsUseTheEntrysVolumeAsTheirScale) {
    runner.Frame();
    ASSERT_FLOAT_EQ(MixedLevel(), 0.0f); // the music and ambience clips are silent
    // Its own source: the entry's volume on the source times the same volume as the scale.
    am->PlayOneShot("ButtonClick");
    EXPECT_NEAR(MixedLevel(), 0.5f * 0.5f, 1e-6);
    // Stopping a source also ends the one-shots started on it, which brings the mix back to 0.
    am->Stop("ButtonClick");
    ASSERT_FLOAT_EQ(MixedLevel(), 0.0f);
    // A shared source holds the later entry's volume (0.5); the scale is still the entry's own (0.4).
    am->PlayOneShot("SharedFirst");
    EXPECT_NEAR(MixedLevel(), 0.5f * 0.4f, 1e-6);
    // One-shots overlap.
    am->PlayOneShot("ButtonClick");
    // 0.2 from the shared source, still sounding from the step before, plus 0.25 makes 0.45.
    EXPECT_NEAR(MixedLevel(), 0.5f * 0.4f + 0.5f * 0.5f, 1e-6);
}

TEST_F(Sounds, MuteTurnsSoundOffOnlyFromFullVolume) {
    runner.Frame();
    struct Case {
        float volume;
        const char* state;
        float after;
    };
    // Only a volume of exactly 1 counts as on. Anything lower, even 0.999, is raised to 1 and
    // enters the turn-on state, so from half volume it takes two calls to fall silent.
    const Case cases[] = {
        {1.0f, "Sound_TurnOff", 0.0f},  {0.0f, "Sound_TurnOn", 1.0f},  {0.5f, "Sound_TurnOn", 1.0f},
        {0.999f, "Sound_TurnOn", 1.0f}, {1.0f, "Sound_TurnOff", 0.0f},
    };
    for (const Case& c : cases) {
        w.audio().SetListenerVolume(c.volume);
        // Three rows in succession end in "Sound_TurnOn", where the current state alone could not
        // show that a call did anything; the history must grow by one each time.
        const std::size_t before = soundAnim->history().size();
        am->Mute();
        ASSERT_EQ(soundAnim->history().size(), before + 1) << c.volume;
        EXPECT_EQ(soundAnim->currentState(), c.state) << c.volume;
        EXPECT_EQ(w.audio().listenerVolume(), c.after) << c.volume;
    }
    // The music toggle is not touched.
    EXPECT_FALSE(menu->mute);
    EXPECT_EQ(musicAnim->currentState(), "Idle");
}

TEST_F(Sounds, MuteTwiceReturnsToTheFirstState) {
    runner.Frame();
    am->Mute();
    am->Mute();
    EXPECT_EQ(soundAnim->history(), (std::vector<std::string>{"Idle", "Sound_TurnOff", "Sound_TurnOn"}));
    EXPECT_EQ(w.audio().listenerVolume(), 1.0f);
    EXPECT_TRUE(menu->isPlaying());
}

TEST_F(Sounds, MuteMusicSilencesBothMusicSourcesWithoutStoppingThem) {
    runner.Frame();
    // Of the two music sources only the game's plays from here, yet the toggle must mute the idle
    // menu source as well.
    am->Stop("MenuMusic");
    am->Play("GameMusic");
    runner.Frames(30);
    am->MuteMusic();
    EXPECT_TRUE(menu->mute);
    EXPECT_TRUE(game->mute);
    EXPECT_EQ(musicAnim->currentState(), "Music_TurnOff");
    EXPECT_TRUE(game->isPlaying());
    const float mutedAt = game->time();
    // Thirty frames carry the music more than 0.4 s in, which gives a position to measure the next
    // thirty from.
    EXPECT_GT(mutedAt, 0.4f);

    // The music runs on silently, and a new game does not unmute it.
    runner.Frames(30);
    // A paused or stopped source would not advance like this; a muted one does.
    EXPECT_GT(game->time(), mutedAt + 0.4f);
    am->Stop("GameMusic");
    am->Play("GameMusic");
    // The mute belongs to the source, and neither Stop nor Play resets it, so music started later
    // stays silent until the toggle is used again.
    EXPECT_TRUE(game->mute);
    // Back at the title the menu music stays silent too.
    am->Stop("GameMusic");
    am->Play("MenuMusic");
    EXPECT_TRUE(menu->mute);
    EXPECT_TRUE(menu->isPlaying());

    am->MuteMusic();
    EXPECT_FALSE(menu->mute);
    EXPECT_FALSE(game->mute);
    EXPECT_EQ(musicAnim->history(), (std::vector<std::string>{"Idle", "Music_TurnOff", "Music_TurnOn"}));
    EXPECT_TRUE(menu->isPlaying());
    // Sound stays on throughout.
    EXPECT_EQ(w.audio().listenerVolume(), 1.0f);
    EXPECT_EQ(soundAnim->currentState(), "Idle");
}

TEST_F(Sounds, EveryRequestIsRecordedInOrder) {
    runner.Frame();
    am->requests.clear();
    am->PlayOneShot("ButtonClick");
    am->Play("GameMusic");
    am->Stop("Nope");
    am->Stop("GameMusic");
    EXPECT_EQ(am->requests, (std::vector<std::string>{"PlayOneShot:ButtonClick", "Play:GameMusic",
                                                      "Stop:Nope", "Stop:GameMusic"}));
}

// A game that runs for hours keeps only the latest requests, and one that nobody reads keeps none.
TEST_F(Sounds, TheRecordKeepsOnlyTheLatestRequestsAndNoneWhenOff) {
    runner.Frame();
    // This counter is not lowered by clearing or trimming the list, so the test measures its
    // growth from here.
    const std::uint64_t before = am->requestsRecorded;
    am->requests.clear();
    // Every kind on two sounds, in a cycle whose length does not divide the number kept.
    struct Step {
        void (AudioManager::*op)(const std::string&);
        const char* name;
        const char* request;
    };
    const Step cycle[] = {{&AudioManager::Play, "Ambience", "Play:Ambience"},
                          {&AudioManager::Stop, "Ambience", "Stop:Ambience"},
                          {&AudioManager::PlayOneShot, "ButtonClick", "PlayOneShot:ButtonClick"}};
    // Passes the limit about three times over, so dropping old requests has to work repeatedly.
    const std::size_t made = 3 * AudioManager::kRequestsKept + 7;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < made; ++i) {
        const Step& step = cycle[i % std::size(cycle)];
        AudioManager& manager = *am;
        (manager.*step.op)(step.name);
        expected.emplace_back(step.request);
        // Checked after each request, as the list must not exceed the limit even for a moment
        // between two calls.
        ASSERT_LE(am->requests.size(), AudioManager::kRequestsKept) << "after " << i + 1 << " requests";
    }
    EXPECT_EQ(am->requestsRecorded - before, made);
    // Trimming may drop old requests in blocks, so the size can lie anywhere from half the limit
    // to the limit. The comparison takes as many entries from the end of expected as are kept.
    ASSERT_GE(am->requests.size(), AudioManager::kRequestsKept / 2);
    // What is kept is the newest stretch, in order, with nothing left out.
    EXPECT_TRUE(std::equal(am->requests.begin(), am->requests.end(),
                           expected.end() - static_cast<std::ptrdiff_t>(am->requests.size())));
    EXPECT_TRUE(WarningsOf(w.log()).empty());

    // With recording off the list and the counter both freeze, while the calls still reach the
    // sources.
    am->recordRequests = false;
    const std::vector<std::string> kept = am->requests;
    am->Stop("MenuMusic");
    am->Play("MenuMusic");
    EXPECT_EQ(am->requests, kept);
    EXPECT_EQ(am->requestsRecorded - before, made);
    EXPECT_TRUE(menu->isPlaying()) << "a request not recorded still plays";
}

} // namespace
