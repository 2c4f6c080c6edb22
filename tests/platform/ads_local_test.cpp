// The local ad service: loads that take real time and may not fill, showings, and events that always come
// on a later frame than the call that caused them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ads_local.h"
#include "platform/world.h"

namespace {

// One step of the world in these tests: every wait is a whole number of such frames, so a time
// like 0.9 seconds is about 54 calls of Step, and an expectation right after a call, before any
// Step, checks what happened inside that call.
constexpr float kFrame = 1.0f / 60;

// A world whose local service records every event of the ads it makes, in order.
class LocalAds : public ::testing::Test {
protected:
    engine::World w{7};
    // Bound through w, so w has to be declared before it. Each test gets a fresh world with seed
    // 7, and with it a service whose settings no other test has changed.
    engine::LocalAdService& ads = *w.localAds();
    std::vector<std::string> events;

    // Only wires the handlers; the caller still has to call LoadAd. Each handler copies the name
    // but reaches events through the fixture, so several ads write to one list and their relative
    // order can be checked.
    std::shared_ptr<engine::Ad> Make(engine::AdFormat format, const std::string& name) {
        auto ad = format == engine::AdFormat::Rewarded ? ads.CreateRewardedAd("unit")
                                                       : ads.CreateInterstitialAd("unit");
        ad->OnAdLoaded.Add([this, name] { events.push_back(name + " loaded"); });
        ad->OnAdFailedToLoad.Add(
            [this, name](const std::string& m) { events.push_back(name + " failed: " + m); });
        ad->OnAdOpening.Add([this, name] { events.push_back(name + " opening"); });
        ad->OnAdFailedToShow.Add(
            [this, name](const std::string& m) { events.push_back(name + " failed to show: " + m); });
        ad->OnUserEarnedReward.Add([this, name] { events.push_back(name + " earned"); });
        ad->OnAdClosed.Add([this, name] { events.push_back(name + " closed"); });
        ad->OnAdLeavingApplication.Add([this, name] { events.push_back(name + " leaving"); });
        return ad;
    }
    // Gives an ad that is ready to show and an empty event list, so a test sees only what its own
    // calls cause. The two extra frames carry the wait past the load time, even when that is 0. It
    // relies on the load filling: with a lower fill rate the ad may come back not loaded, and the
    // failure event is cleared too.
    std::shared_ptr<engine::Ad> Loaded(engine::AdFormat format, const std::string& name) {
        auto ad = Make(format, name);
        ad->LoadAd(engine::AdRequest::Builder().Build());
        Run(ads.settings().loadSeconds + 2 * kFrame);
        events.clear();
        return ad;
    }
    void Run(float seconds) {
        // The time is summed in floats, so the small tolerance keeps a sum that lands just under
        // the wanted seconds from costing one more frame. Zero seconds runs no frame at all.
        for (float t = 0; t < seconds - 1e-6f; t += kFrame)
            w.Step(kFrame);
    }
    // Starts from the current settings, so the showing lengths and the link stay as they were.
    // showFails is written every time: a call that leaves it out turns failing shows off again.
    void Configure(float load, float fill, bool showFails = false) {
        engine::LocalAdSettings s = ads.settings();
        s.loadSeconds = load;
        s.fillRate = fill;
        s.showFails = showFails;
        ads.Configure(s);
    }
};

TEST_F(LocalAds, ALoadReportsAfterItsRealSecondsNeverInsideTheCall) {
    Configure(1, 1);
    auto ad = Make(engine::AdFormat::Rewarded, "r");
    ad->LoadAd(engine::AdRequest::Builder().Build());
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(ad->IsLoaded());
    // The game clock stands still; the load goes on in real time.
    w.time().timeScale = 0;
    // 0.9 and then 0.2 seconds lie on either side of the one second load: nothing at 0.9, the
    // event by 1.1.
    Run(0.9f);
    EXPECT_TRUE(events.empty());
    Run(0.2f);
    EXPECT_EQ(events, std::vector<std::string>{"r loaded"});
    EXPECT_TRUE(ad->IsLoaded());
    // A second load of the same ad asks for nothing more.
    ad->LoadAd(engine::AdRequest::Builder().Build());
    // Twice the load time, so a second load would have reported by now if the call had started
    // one.
    Run(2);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(LocalAds, AnInstantLoadStillWaitsForTheNextFrame) {
    Configure(0, 1);
    auto ad = Make(engine::AdFormat::Interstitial, "i");
    // The world has already run a frame when the load is asked for, so the wait seen below does
    // not come from the world's first step.
    w.Step(kFrame);
    ad->LoadAd(engine::AdRequest::Builder().Build());
    EXPECT_TRUE(events.empty());
    w.Step(kFrame);
    EXPECT_EQ(events, std::vector<std::string>{"i loaded"});
}

TEST_F(LocalAds, TheFillRateDecidesWhichLoadsFill) {
    struct Case {
        float fill;
        int expectFilledOf20Min, expectFilledOf20Max;
    };
    // The bounds include both ends. At 0 and 1 the count must be exact; at a half, 3 to 17 of 20
    // is wide enough that a change in the order of draws would hardly ever break it, yet rules out
    // a rate treated as all or nothing.
    const Case cases[] = {{0, 0, 0}, {1, 20, 20}, {0.5f, 3, 17}};
    for (const Case& c : cases) {
        Configure(0, c.fill);
        events.clear();
        // Holds every ad until its event has come, as each of the twenty is expected to report.
        std::vector<std::shared_ptr<engine::Ad>> held;
        for (int i = 0; i < 20; ++i) {
            held.push_back(Make(engine::AdFormat::Rewarded, "r"));
            held.back()->LoadAd(engine::AdRequest::Builder().Build());
        }
        w.Step(kFrame);
        int filled = 0;
        for (const std::string& e : events) {
            if (e == "r loaded")
                ++filled;
            else
                EXPECT_EQ(e, "r failed: No fill") << "fill " << c.fill;
        }
        // One event per ad, neither silence nor both outcomes; without this, lost events would go
        // unseen in the case where none should fill.
        EXPECT_EQ(events.size(), 20u);
        EXPECT_GE(filled, c.expectFilledOf20Min) << "fill " << c.fill;
        EXPECT_LE(filled, c.expectFilledOf20Max) << "fill " << c.fill;
    }
}

TEST(LocalAdsSeed, TheSameSeedFillsTheSameLoadsAndNoFillTakesTheGamesNumbers) {
    // Plays 16 instant loads in a new world and returns the outcomes as letters in the order they
    // arrive, such as LLFL for a failure on the third. nextRandom may be null when only the
    // pattern matters.
    auto run = [](std::uint64_t seed, float fill, std::uint32_t* nextRandom) {
        engine::World w{seed};
        engine::LocalAdSettings s;
        s.loadSeconds = 0;
        s.fillRate = fill;
        w.localAds()->Configure(s);
        std::string pattern;
        std::vector<std::shared_ptr<engine::Ad>> held;
        for (int i = 0; i < 16; ++i) {
            held.push_back(w.localAds()->CreateRewardedAd("unit"));
            held.back()->OnAdLoaded.Add([&pattern] { pattern += 'L'; });
            held.back()->OnAdFailedToLoad.Add([&pattern](const std::string&) { pattern += 'F'; });
            held.back()->LoadAd(engine::AdRequest::Builder().Build());
        }
        w.Step(kFrame);
        // Taken after the step, so a draw from the game's generator would show whether it was made
        // when the load was asked for or when it was reported.
        if (nextRandom)
            *nextRandom = w.random().NextU32();
        return pattern;
    };
    EXPECT_EQ(run(3, 0.5f, nullptr), run(3, 0.5f, nullptr));
    EXPECT_NE(run(3, 0.5f, nullptr), run(4, 0.5f, nullptr));
    // The fills draw numbers of the service's own: the game's numbers are left as they were at every fill.
    for (float fill : {0.f, 0.5f, 1.f}) {
        std::uint32_t after = 0;
        run(3, fill, &after);
        // A new generator with the same seed gives its first number here, so the two match only if
        // nothing drew from the world's generator before.
        EXPECT_EQ(after, engine::Random(3).NextU32()) << "fill " << fill;
    }
}

// A program of calls on a world's ads, the same in every run: two ads load, the rewarded one is shown to its
// reward and closed, the interstitial is shown, "learn more" is pressed and it is closed, a third ad is shown
// before it loaded and a fourth is destroyed while loading. Returns the events the ads raised, by frame.
std::vector<std::string> RunAdProgram(engine::World& w) {
    engine::LocalAdService& ads = *w.localAds();
    std::vector<std::string> events;
    int frame = 0;
    auto listen = [&](const std::shared_ptr<engine::Ad>& ad, const std::string& name) {
        // Copied into each handler along with the name, but events and frame are references to
        // locals of this function. The world must therefore not deliver more events for these ads
        // after the function returns; the callers compare the list and step no further.
        auto say = [&events, &frame, name](const std::string& what) {
            events.push_back(std::to_string(frame) + " " + name + " " + what);
        };
        ad->OnAdLoaded.Add([say] { say("loaded"); });
        ad->OnAdFailedToLoad.Add([say](const std::string& m) { say("failed: " + m); });
        ad->OnAdOpening.Add([say] { say("opening"); });
        ad->OnAdFailedToShow.Add([say](const std::string& m) { say("failed to show: " + m); });
        ad->OnUserEarnedReward.Add([say] { say("earned"); });
        ad->OnAdClosed.Add([say] { say("closed"); });
        ad->OnAdLeavingApplication.Add([say] { say("leaving"); });
        return ad;
    };
    // The frame number runs on across calls and goes up after each step, so an event raised in the
    // very first step is marked 0 and the first one after run(90) is marked 90.
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i, ++frame)
            w.Step(kFrame);
    };
    ads.Initialize([&events, &frame] { events.push_back(std::to_string(frame) + " started"); });
    auto r = listen(ads.CreateRewardedAd("unit"), "r");
    auto i = listen(ads.CreateInterstitialAd("unit"), "i");
    r->LoadAd({});
    i->LoadAd({});
    run(90);
    // The program branches on what the service delivered, as a game would. A playback that got the
    // load wrong would also change the calls that follow. The interstitial below is shown without
    // asking, which covers the refused show when it did not fill.
    if (r->IsLoaded())
        r->Show();
    // 400 frames are about 6.7 seconds, longer than the 5 second rewarded ads recorded below, so
    // the reward comes before the close.
    run(400);
    ads.CloseShowing();
    run(5);
    i->Show();
    run(30);
    ads.LearnMore();
    // With the 30 frames before, the interstitial has been up about 3.8 seconds, past the 2
    // seconds or less of the recorded settings, so the close is accepted there. A playback set to
    // 30 seconds must still accept it.
    run(200);
    ads.CloseShowing();
    auto late = listen(ads.CreateRewardedAd("unit"), "late");
    late->LoadAd({});
    late->Show();
    auto gone = listen(ads.CreateInterstitialAd("unit"), "gone");
    gone->LoadAd({});
    // One frame is shorter than every recorded load time, the least being 0.3 seconds, so the ad
    // is destroyed while still loading. Under settings with instant loads it would already have
    // reported.
    run(1);
    gone->Destroy();
    run(120);
    const engine::AdShowing* s = ads.showing();
    // The final state joins the list, so comparing two runs also catches an ad left on screen that
    // no event would reveal.
    events.push_back("on screen: " + std::string(s ? "yes" : "no"));
    return events;
}

// What the service delivered plays back the same, whatever the service is set to decide at playback.
TEST(LocalAdsPlayback, ARecordedProgramGetsTheSameEventsWhateverTheSettings) {
    // Keeps the happenings in the order the service reports them; that list is handed unchanged to
    // PlayBack.
    struct Recorder : engine::IAdRecorder {
        std::vector<engine::AdHappening> got;
        void OnAdHappening(const engine::AdHappening& h) override { got.push_back(h); }
    };
    auto settings = [](float load, float fill, bool showFails, float rewarded, float interstitial) {
        engine::LocalAdSettings s;
        s.loadSeconds = load;
        s.fillRate = fill;
        s.showFails = showFails;
        s.rewardedSeconds = rewarded;
        s.interstitialSeconds = interstitial;
        return s;
    };
    struct Case {
        const char* name;
        engine::LocalAdSettings recorded, played;
    };
    const Case cases[] = {
        {"every ad fills, played where none fills and every show fails", settings(1, 1, false, 5, 2),
         settings(0, 0, true, 1, 30)},
        {"half fill, played with every ad filling at once", settings(0.3f, 0.5f, false, 3, 1),
         settings(0, 1, false, 5, 2)},
        {"no ad fills, played where every ad fills", settings(2, 0, false, 5, 2), settings(0, 1, false, 0, 0)},
        {"every show fails, played where shows succeed", settings(0.5f, 1, true, 5, 2),
         settings(0.5f, 1, false, 5, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::World recording{11};
        recording.localAds()->Configure(c.recorded);
        Recorder rec;
        recording.localAds()->SetRecorder(&rec);
        // These are the events of the recorded run, which the playback has to repeat, frame
        // numbers included.
        const std::vector<std::string> played = RunAdProgram(recording);
        // An empty record would leave nothing to play back. ASSERT ends the whole test here, not
        // just this case.
        ASSERT_FALSE(rec.got.empty());

        engine::World again{11};
        again.localAds()->Configure(c.played);
        again.localAds()->PlayBack(rec.got);
        EXPECT_EQ(RunAdProgram(again), played);
        EXPECT_EQ(again.localAds()->playbackMismatch(), "");
        // No mismatch alone would also hold if the playback had ended early; nothing left shows
        // that every recorded happening was used.
        EXPECT_EQ(again.localAds()->playbackLeft(), 0u);

        // Without the record, the service set otherwise decides otherwise: the case shows a difference.
        engine::World deciding{11};
        deciding.localAds()->Configure(c.played);
        EXPECT_NE(RunAdProgram(deciding), played);
    }
}

// A script that the game's calls do not fit stops at the first misfit and says where and why.
TEST(LocalAdsPlayback, AScriptThatDoesNotFitStopsAndSaysWhy) {
    using K = engine::AdHappening::Kind;
    struct Case {
        const char* name;
        std::vector<engine::AdHappening> script;
        const char* why;
    };
    // Each script entry starts with its frame, kind and ad number. Ads are numbered from 0 in the
    // order they are made, so the single ad made below is ad 0 and ad 7 does not exist.
    const Case cases[] = {
        {"an ad never made", {{3, K::Loaded, 7, "", 0}}, "frame 3: ad 7 was never asked for"},
        {"a load before any", {{3, K::Loaded, 0, "", 0}}, "frame 3: ad 0 was not in a state"},
        {"a reward off the screen", {{2, K::Loaded, 0, "", 0}, {3, K::EarnedReward, 0, "", 0}},
         "frame 3: ad 0 was not in a state"},
        {"an ad put on the screen that was never shown", {{4, K::OnScreen, 0, "", 5}},
         "frame 4: the game did not come to ad 0"},
        {"a close never pressed", {{2, K::Loaded, 0, "", 0}, {5, K::Closed, 0, "", 0}},
         "frame 5: ad 0 was not in a state"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::World w{1};
        w.localAds()->PlayBack(c.script);
        int loaded = 0;
        auto ad = w.localAds()->CreateRewardedAd("unit");
        ad->OnAdLoaded.Add([&loaded] { ++loaded; });
        w.Step(kFrame);
        // The first two scripts must meet an ad that was never asked to load. The others need the
        // load, so that their Loaded at frame 2 fits and the misfit is the later entry: the reward
        // at frame 3 with nothing on screen, or the close at frame 5.
        if (c.script.size() > 1 || c.script[0].kind == K::OnScreen)
            ad->LoadAd({});
        // Runs well past frame 5, the last one any script names.
        for (int i = 0; i < 10; ++i)
            w.Step(kFrame);
        EXPECT_NE(w.localAds()->playbackMismatch().find(c.why), std::string::npos)
            << w.localAds()->playbackMismatch();
        // Nothing more comes after the misfit.
        EXPECT_LE(loaded, 1);
        EXPECT_EQ(w.localAds()->showing(), nullptr);
    }
}

TEST_F(LocalAds, ShowingOpensOnALaterFrameAndOnlyOnce) {
    auto ad = Loaded(engine::AdFormat::Interstitial, "i");
    ad->Show();
    EXPECT_TRUE(events.empty());
    // The ad takes the screen and stops being loaded inside the call itself; only the event waits
    // for the next frame.
    ASSERT_NE(ads.showing(), nullptr);
    EXPECT_FALSE(ad->IsLoaded());
    w.Step(kFrame);
    EXPECT_EQ(events, std::vector<std::string>{"i opening"});
    // Shown ads are spent; another show is refused while it is up.
    ad->Show();
    w.Step(kFrame);
    EXPECT_EQ(events.back(), "i failed to show: Another ad is on screen");
}

TEST_F(LocalAds, AShowThatCannotHappenRaisesFailedToShow) {
    struct Case {
        bool load;
        bool showFails;
        const char* event;
    };
    const Case cases[] = {
        {false, false, "a failed to show: Ad not ready"},
        {true, true, "a failed to show: Ad failed to show"},
    };
    for (const Case& c : cases) {
        events.clear();
        Configure(0, 1, c.showFails);
        // Loaded clears the list, so in the second case its load event does not mix with the one
        // event expected from the show. Configure ran before it and set the load time to 0.
        auto ad = c.load ? Loaded(engine::AdFormat::Rewarded, "a") : Make(engine::AdFormat::Rewarded, "a");
        ad->Show();
        EXPECT_TRUE(events.empty());
        w.Step(kFrame);
        EXPECT_EQ(events, std::vector<std::string>{c.event});
        EXPECT_EQ(ads.showing(), nullptr);
        EXPECT_FALSE(ad->IsLoaded());
    }
}

TEST_F(LocalAds, ARewardedAdEarnsAtItsEndAndClosesOnlyWhenTheCloseIsPressed) {
    engine::LocalAdSettings s = ads.settings();
    s.rewardedSeconds = 3;
    ads.Configure(s);
    auto ad = Loaded(engine::AdFormat::Rewarded, "r");
    ad->Show();
    Run(2.9f);
    EXPECT_EQ(events, std::vector<std::string>{"r opening"});
    // About 0.1 seconds remain and the answer is 1: the seconds left are rounded up, so 0 appears
    // only once the time is over.
    EXPECT_EQ(ads.showing()->SecondsLeft(), 1);
    Run(0.2f);
    EXPECT_EQ(events, (std::vector<std::string>{"r opening", "r earned"}));
    EXPECT_TRUE(ads.showing()->rewardEarned);
    EXPECT_EQ(ads.showing()->SecondsLeft(), 0);
    Run(5);
    EXPECT_EQ(events.size(), 2u) << "a rewarded ad stays until it is closed";
    EXPECT_TRUE(ads.CloseShowing());
    EXPECT_EQ(ads.showing(), nullptr);
    // The screen is free at once, but the closed event has not been raised yet; it comes with the
    // step below.
    EXPECT_EQ(events.size(), 2u);
    w.Step(kFrame);
    EXPECT_EQ(events.back(), "r closed");
}

TEST_F(LocalAds, ARewardedAdClosedEarlyEarnsNothing) {
    auto ad = Loaded(engine::AdFormat::Rewarded, "r");
    ad->Show();
    Run(1);
    // A rewarded ad may be closed before its end, unlike an interstitial; the price is the reward.
    EXPECT_TRUE(ads.showing()->MayClose());
    EXPECT_TRUE(ads.CloseShowing());
    // Goes on long after the close to show that the reward does not turn up late.
    Run(10);
    EXPECT_EQ(events, (std::vector<std::string>{"r opening", "r closed"}));
}

TEST_F(LocalAds, AnInterstitialMayBeClosedOnlyAfterItsSeconds) {
    engine::LocalAdSettings s = ads.settings();
    s.interstitialSeconds = 2;
    ads.Configure(s);
    auto ad = Loaded(engine::AdFormat::Interstitial, "i");
    ad->Show();
    Run(1.5f);
    EXPECT_FALSE(ads.showing()->MayClose());
    EXPECT_EQ(ads.showing()->SecondsLeft(), 1);
    // A refused close changes nothing: it returns false and the ad stays up, with 0.5 of its 2
    // seconds left. At 2.1 seconds the same call succeeds.
    EXPECT_FALSE(ads.CloseShowing());
    ASSERT_NE(ads.showing(), nullptr);
    Run(0.6f);
    EXPECT_TRUE(ads.showing()->MayClose());
    EXPECT_TRUE(ads.CloseShowing());
    w.Step(kFrame);
    EXPECT_EQ(events, (std::vector<std::string>{"i opening", "i closed"}));
    EXPECT_FALSE(ads.CloseShowing()) << "nothing left to close";
}

TEST_F(LocalAds, LearnMoreLeavesTheApplicationAndOpensOurLink) {
    engine::LocalAdSettings s = ads.settings();
    s.learnMoreUrl = "market://developer?id=Kelvaro";
    ads.Configure(s);
    EXPECT_FALSE(ads.LearnMore()) << "no ad on screen";
    auto ad = Loaded(engine::AdFormat::Interstitial, "i");
    ad->Show();
    w.Step(kFrame);
    EXPECT_TRUE(ads.LearnMore());
    // The link is opened inside the call, before any step, while the leaving event waits for the
    // next frame.
    EXPECT_TRUE(w.log().Contains("OpenURL: market://developer?id=Kelvaro"));
    w.Step(kFrame);
    EXPECT_EQ(events, (std::vector<std::string>{"i opening", "i leaving"}));
    EXPECT_NE(ads.showing(), nullptr) << "the ad stays until it is closed";
}

TEST_F(LocalAds, ADestroyedAdRaisesNothingMoreButOneOnScreenStillCloses) {
    // Destroyed while loading: no loaded event, never loaded.
    auto loading = Make(engine::AdFormat::Interstitial, "a");
    loading->LoadAd(engine::AdRequest::Builder().Build());
    loading->Destroy();
    Run(3);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(loading->IsLoaded());
    // A released ad is not shown, and says nothing about it.
    loading->Show();
    w.Step(kFrame);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(ads.showing(), nullptr);

    // Destroyed while on screen (the player left through the ad's link): the player still closes it.
    events.clear();
    auto shown = Loaded(engine::AdFormat::Interstitial, "b");
    shown->Show();
    // Destroyed before any step, so even the opening event is still waiting; it is delivered all
    // the same, and so is the close.
    shown->Destroy();
    Run(3);
    ASSERT_NE(ads.showing(), nullptr);
    EXPECT_TRUE(ads.CloseShowing());
    w.Step(kFrame);
    EXPECT_EQ(events, (std::vector<std::string>{"b opening", "b closed"}));
}

TEST_F(LocalAds, EventsCausedByAHandlerWaitForALaterFrame) {
    Configure(0, 1);
    auto first = Make(engine::AdFormat::Rewarded, "first");
    // Lives outside the handler, so the ad made there is still held when its own event is due a
    // frame later.
    std::shared_ptr<engine::Ad> second;
    first->OnAdLoaded.Add([&] {
        second = Make(engine::AdFormat::Rewarded, "second");
        second->LoadAd(engine::AdRequest::Builder().Build());
    });
    // With a load time of 0 the second ad could report at once, in the same step as the first. The
    // expectations below require one frame each, so a chain of loads in handlers cannot run on
    // within a single step.
    first->LoadAd(engine::AdRequest::Builder().Build());
    w.Step(kFrame);
    EXPECT_EQ(events, std::vector<std::string>{"first loaded"});
    w.Step(kFrame);
    EXPECT_EQ(events, (std::vector<std::string>{"first loaded", "second loaded"}));
}

TEST_F(LocalAds, InitialisationCompletesOnALaterFrame) {
    int done = 0;
    ads.Initialize([&done] { ++done; });
    // The different amounts tell the callbacks apart: 11 means each ran once, while 1 or 10 would
    // mean one was dropped. The second step checks that neither runs again.
    ads.Initialize([&done] { done += 10; });
    EXPECT_EQ(done, 0);
    // True as soon as Initialize was called, a frame before the callbacks run.
    EXPECT_TRUE(ads.initialized());
    w.Step(kFrame);
    EXPECT_EQ(done, 11);
    w.Step(kFrame);
    EXPECT_EQ(done, 11);
}

} // namespace
