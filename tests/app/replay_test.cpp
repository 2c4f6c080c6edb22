// Replays: a scripted game and its replay run the same frames, an edited replay fails its check, bad files
// are refused with their line, and the data folder keeps the best game and the last ones.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/dump.h"
#include "app/replay.h"
#include "app/script.h"
#include "app/session.h"
#include "game/game_manager.h"
#include "platform/compressed_text.h"
#include "shooting/player.h"

namespace Kelvaro::Tovrin::app {
namespace {

// Drives whole games without a window and compares what comes out of their recordings. Data runs
// from a script through Play into a GameSession, out as a Replay, through its text or packed form,
// and back into VerifyReplay or a second session. Each test that stores files works in a folder
// from FreshFolder, which is emptied first and carries the process id in its name, so neither
// leftovers nor a parallel run can change a game's start. Recordings are copied out of a session
// before its block ends, and the sessions of a test follow one another instead of overlapping. The
// reading tests at the end need no session and build their texts and input frames by hand.
std::filesystem::path FreshFolder(const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("tovrin_replay_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// The dump without its log, whose lines name the data folder of each run, and without the replay's own
// part, which says which side records and which plays.
std::string StateOf(GameSession& s) {
    // The cuts count on the order of the dump's keys: the replay part, then the stores, then the
    // log. The log goes first together with all that follows it. Without a replay key `from` would
    // be npos and erase would throw, so a dump that changes its keys needs this function changed
    // too.
    std::string d = DumpState(s);
    d = d.substr(0, d.find(",\"log\":"));
    const std::size_t from = d.find(",\"replay\":"), to = d.find(",\"stores\":");
    return d.erase(from, to - from);
}

// Returns void because ASSERT_ leaves the function with a plain return. A failure here marks the
// test as failed but ends Play alone: the caller goes on with its next statement unless it checks
// for the failure itself.
void Play(GameSession& s, const std::string& script) {
    ParsedScript p = ParseScript(script);
    ASSERT_EQ(p.error, "");
    ScriptResult r = RunScript(s, p.commands);
    ASSERT_EQ(r.exitCode, 0) << r.error;
}

// One scripted game. The name also goes into the names of its two folders, so it must be unique
// and fit for a path; the settings are name=value texts for ApplyAssignment.
struct Case {
    const char* name;
    std::uint64_t seed;
    engine::Screen screen;
    std::vector<std::string> settings;
    const char* script;
};

// Between them the cases vary seed, screen shape and tunables, and bring in what could make a
// replay drift: the speed-up, the recall, an ad the player asks for, and an ad that comes between
// two games.
const Case kCases[] = {
    {"speedUpAndRecall", 7, {1080, 1920}, {},
     "frames 2\nclick PlayButton\nwait-aim\nshoot -79\nseconds 5.3\nclick FastForwardButton\n"
     "click FastForwardButton\nwait-aim\nshoot -79\nseconds 1\nclick RecallButton\nwait-aim\n"
     "autoshoot 0 4\n"},
    {"rewardedAdOnATallScreen", 3, {1080, 2340}, {"speed=15", "numberOfRow=6"},
     "frames 2\nclick PlayButton\nwait-aim\nseconds 1.5\nclick Reward10BallsButton\nseconds 0.2\n"
     "click ConfirmButton\nwait-ad 5\nseconds 5.2\nclick AdCloseButton\nwait-aim\nshoot 10\nwait-aim\n"
     "autoshoot 5 3\n"},
    {"interstitialBetweenGames", 11, {1080, 1920}, {"numberOfRow=3"},
     "frames 2\nclick PlayButton\nautoshoot 0 500\nseconds 1\nclick ReplayButton\nautoshoot 0 500\n"
     "wait-ad 5\nseconds 2.2\nclick AdCloseButton\nclick ReplayButton\nwait-aim\nshoot 10\nwait-aim\n"},
};

// The live game leaves one state for each call of its frame observer; the replaying session is
// then stepped by hand and its state compared after each step. Comparing at each frame, not just
// at the end, makes the first frame that differs show in the failure message.
TEST(ReplayTest, AScriptedGameAndItsReplayGiveEqualDumpsFrameForFrame) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path played = FreshFolder(std::string(c.name) + "_played");
        SessionOptions o;
        o.seed = c.seed;
        o.screen = c.screen;
        o.dataFolder = played;
        for (const std::string& s : c.settings)
            ASSERT_EQ(ApplyAssignment(o.settings, s), "");
        // Both outlive the block below: the states and the recording are needed after the live
        // session is gone.
        std::vector<std::string> live;
        Replay recorded;
        {
            GameSession game(o);
            // Set before the script starts, so the first frame is kept as well and index 0 of
            // `live` is the first frame the replay will run.
            game.SetFrameObserver([&](GameSession& g) { live.push_back(StateOf(g)); });
            Play(game, c.script);
            recorded = game.Recording();
        }
        // The recording lists just the tunables that were set: the first case sets none and must
        // record none, the second sets two.
        ASSERT_EQ(recorded.settings.size(), c.settings.size());
        // Through the text, as a file would carry it.
        ParsedReplay read = ReadReplay(WriteReplay(recorded));
        ASSERT_EQ(read.error, "");
        // One real frame for each state seen. If the counts differed, the index used below would
        // pair the wrong frames.
        ASSERT_EQ(read.replay.RealFrames(), static_cast<std::int64_t>(live.size()));

        // A folder of its own, filled from the stores the replay carries. In the played folder the
        // replay would start from what the finished game had saved there.
        const std::filesystem::path replayed = FreshFolder(std::string(c.name) + "_replayed");
        ASSERT_EQ(WriteReplayStores(read.replay, replayed), "");
        GameSession again(ReplaySessionOptions(read.replay, replayed));
        std::size_t frame = 0;
        while (!again.replayEnded()) {
            again.Frame();
            // Checked before the index is used: a replay that runs longer than the game stops here
            // and does not read past the end of `live`. One that ends too early is caught by the
            // count after the loop.
            ASSERT_LT(frame, live.size());
            ASSERT_EQ(StateOf(again), live[frame]) << "real frame " << frame;
            ++frame;
        }
        EXPECT_EQ(frame, live.size());
        // Reached when no ASSERT above has failed; a failed one returns first and leaves both
        // folders on the disk.
        std::filesystem::remove_all(played);
        std::filesystem::remove_all(replayed);
    }
}

// Gives each test a folder named after it and session options that point there. Sessions made one
// after another from these options share that folder, so a later one finds the replays an earlier
// one kept.
class ReplayFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name keeps the folders of the tests apart even within one process.
        folder = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        options.dataFolder = folder;
        options.seed = 5;
        options.settings.numberOfRow = 3;
    }
    // Runs after a fatal failure in the test body too, so the folder goes in either case.
    void TearDown() override { std::filesystem::remove_all(folder); }
    // The replay of one game played straight down to its end.
    void PlayOneGame(Replay& finished) {
        GameSession game(options);
        Play(game, "frames 2\nclick PlayButton\nautoshoot 0 500\n");
        // Guards the dereference on the next line. The return leaves this helper alone, which is
        // why its callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(game.lastFinished());
        finished = *game.lastFinished();
    }

    std::filesystem::path folder;
    SessionOptions options;
};

// The untouched replay must verify first; otherwise the edits below would fail for some other
// reason and show nothing.
TEST_F(ReplayFilesTest, AFinishedGameVerifiesAndAnEditedOneDoesNot) {
    Replay finished;
    {
        GameSession game(options);
        Play(game, "frames 2\nclick PlayButton\nautoshoot 0 500\n");
        ASSERT_TRUE(game.GameOverShown());
        ASSERT_TRUE(game.lastFinished());
        finished = *game.lastFinished();
        EXPECT_EQ(finished.result->turn, game.scene().gameManager->nTurn);
    }
    EXPECT_TRUE(VerifyReplay(finished).matches);

    // A plain function pointer is enough here since none of the edits captures anything; what an
    // edit must remember, like `clicked`, lives inside its own body.
    struct Edit {
        const char* what;
        void (*apply)(Replay&);
    };
    // Each edit is applied to a new copy, so each one alone has to break the check. The checksum
    // edit flips a single bit; the first three leave the input as it was and change the stated
    // result, the last two leave the result and change the game.
    const Edit edits[] = {
        {"a higher turn written in", [](Replay& r) { r.result->turn += 1; }},
        {"more coins written in", [](Replay& r) { r.result->coinsEarned += 5; }},
        {"another checksum", [](Replay& r) { r.result->checksum ^= 1; }},
        {"another seed", [](Replay& r) { r.seed += 1; }},
        {"the shots aimed elsewhere", [](Replay& r) {
             // Every press, drag and release after the click on Play moves 30 pixels to the right.
             bool clicked = false;
             // The flag is raised after the shift is decided, so the run that releases the click
             // on Play stays where it was and the game still starts. From the next run on, a press
             // at x 540 becomes one at 570, which turns the shots.
             for (ReplayRun& run : r.runs) {
                 if (clicked && (run.input.pointerHeld || run.input.pointerReleased))
                     run.input.pointerPosition.x += 30;
                 clicked = clicked || run.input.pointerReleased;
             }
         }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        Replay edited = finished;
        e.apply(edited);
        EXPECT_FALSE(VerifyReplay(edited).matches);
    }
}

// A game with a rewarded ad watched to its reward and an interstitial between games, its replay ending at the
// third game's end.
Replay GameWithAds(const SessionOptions& options) {
    // The waits in the script matter: the rewarded ad stays up for 5.2 seconds before it is
    // closed, which is long enough here for its reward, and the ad between the games for 2.2
    // seconds.
    GameSession game(options);
    Play(game, "frames 2\nclick PlayButton\nwait-aim\nseconds 1.5\nclick Reward10BallsButton\nseconds 0.2\n"
               "click ConfirmButton\nwait-ad 5\nseconds 5.2\nclick AdCloseButton\nwait-aim\nautoshoot 0 500\n"
               "seconds 1\nclick ReplayButton\nautoshoot 0 500\nwait-ad 5\nseconds 2.2\nclick AdCloseButton\n"
               "click ReplayButton\nautoshoot 0 500\n");
    // EXPECT_ and not ASSERT_, because ASSERT_ cannot be used in a function that returns a value.
    // The function therefore goes on after a failure, and the last line gives back an empty Replay
    // instead of reading a result that is not there; callers check `result` before they use it.
    EXPECT_TRUE(game.GameOverShown());
    EXPECT_TRUE(game.lastFinished());
    return game.lastFinished() ? *game.lastFinished() : Replay{};
}

// Sets a tunable of a replay as a `set` line of its file would.
void SetTunable(Replay& r, const std::string& name, const std::string& value) {
    // Drops an entry of the same name first, so the settings hold one value for the name whatever
    // was recorded.
    std::erase_if(r.settings, [&](const auto& s) { return s.first == name; });
    r.settings.emplace_back(name, value);
}

// Changes the ad tunables of a recorded game and verifies it again. With its ad events the replay
// must come out the same; stripped of them it must come out differently, which proves that the
// events decide and that each change of the service really matters.
TEST_F(ReplayFilesTest, AReplayPlaysItsAdsWhateverTheAdServiceWouldDecideNow) {
    const Replay played = GameWithAds(options);
    ASSERT_TRUE(played.result);
    using K = engine::AdHappening::Kind;
    auto count = [&](K kind) {
        return std::count_if(played.ads.begin(), played.ads.end(), [kind](const auto& h) { return h.kind == kind; });
    };
    // The replay has to hold both sorts of ad or the rest would prove little: one reward earned,
    // and at least two ads put on the screen, the rewarded one and one between games.
    ASSERT_EQ(count(K::EarnedReward), 1) << "the game holds a rewarded ad watched to its end";
    ASSERT_GE(count(K::OnScreen), 2) << "and an interstitial";
    EXPECT_TRUE(VerifyReplay(played).matches);

    // Each set disturbs the service another way: no ad to be had, ads that fail to show, ads that
    // come now and then, ads that load too late, and ads of other lengths.
    const std::vector<std::vector<std::pair<std::string, std::string>>> otherServices = {
        {{"adFillRate", "0"}},
        {{"adShowFails", "1"}},
        {{"adFillRate", "0.5"}, {"adLoadSeconds", "0.2"}},
        {{"adLoadSeconds", "20"}},
        {{"rewardedAdSeconds", "0.5"}, {"interstitialAdSeconds", "30"}},
    };
    for (const auto& service : otherServices) {
        SCOPED_TRACE(service.front().first + "=" + service.front().second);
        Replay other = played;
        for (const auto& [name, value] : service)
            SetTunable(other, name, value);
        // Through the text, as a file would carry it.
        const ParsedReplay read = ReadReplay(WriteReplay(other));
        ASSERT_EQ(read.error, "");
        const Verification v = VerifyReplay(read.replay);
        EXPECT_TRUE(v.matches) << v.json << " " << v.adEvents;
        // Without its ad events the service set otherwise decides the ads again, and the game differs.
        Replay deciding = read.replay;
        // The two changes belong together. Version 1 marks a replay whose ads are decided by the
        // service, and a version 1 text that holds ad events is refused by the reader.
        deciding.version = 1;
        deciding.ads.clear();
        EXPECT_FALSE(VerifyReplay(deciding).matches);
    }
    // A replay of the format before, which kept no ad events, still plays with the service deciding them.
    Replay old = played;
    old.version = 1;
    old.ads.clear();
    const ParsedReplay oldRead = ReadReplay(WriteReplay(old));
    ASSERT_EQ(oldRead.error, "");
    // Sixteen characters are the whole first line with its line end, so a version such as 10 could
    // not pass for 1.
    EXPECT_EQ(WriteReplay(old).substr(0, 16), "tovrin-replay 1\n");
    // The tunables are untouched here, so the service decides as it did in the game and the check
    // still matches, unlike in the loop above.
    EXPECT_TRUE(VerifyReplay(oldRead.replay).matches);
}

// Each edit spoils one thing in the recorded ad events. All must fail the check; those that no
// longer fit the game must also be explained in `adEvents`, while the others merely lead to a
// different result.
TEST_F(ReplayFilesTest, AReplayWithAnEditedAdEventFailsItsCheckAndSaysWhy) {
    const Replay played = GameWithAds(options);
    ASSERT_TRUE(played.result);
    using K = engine::AdHappening::Kind;
    // Returns an iterator the edits use without a check, so the recorded game must hold an event
    // of that kind. GameWithAds supplies them: a load, a reward and ads on the screen.
    auto first = [](Replay& r, K kind) {
        return std::find_if(r.ads.begin(), r.ads.end(), [kind](const auto& h) { return h.kind == kind; });
    };
    // std::function here, because several edits capture `first` by reference and could not become
    // plain function pointers.
    struct Edit {
        const char* what;
        std::function<void(Replay&)> apply;
        const char* why; // what the check says, "" when the game only comes out otherwise
    };
    const Edit edits[] = {
        {"the rewarded ad fails to load",
         [&](Replay& r) {
             // Only the kind and the message change. The later events of that ad stay in the list,
             // and the game can no longer bring them about, hence a reason that names the ad and
             // the frame.
             auto h = first(r, K::Loaded);
             h->kind = K::FailedToLoad;
             h->message = "No fill";
         },
         "frame 140: the game did not come to ad 0"},
        {"the reward goes to another ad", [&](Replay& r) { first(r, K::EarnedReward)->ad += 1; }, ""},
        {"the reward comes a second later", [&](Replay& r) { first(r, K::EarnedReward)->frame += 60; }, ""},
        {"the reward is left out", [&](Replay& r) { r.ads.erase(first(r, K::EarnedReward)); }, ""},
        {"the interstitial is never put on the screen",
         [&](Replay& r) {
             // Searches from the back to find the last ad put on the screen, the one between
             // games. A reverse iterator's base() is one element further on, so next(h).base() is
             // the element h itself: with h at index 7, h.base() is 8 and next(h).base() is 7.
             auto h = std::find_if(r.ads.rbegin(), r.ads.rend(), [](const auto& e) { return e.kind == K::OnScreen; });
             r.ads.erase(std::next(h).base());
         },
         ""},
        {"an event for an ad never made", [&](Replay& r) { first(r, K::Loaded)->ad = 900; }, "never asked for"},
        {"an event after the end",
         [&](Replay& r) { r.ads.push_back({static_cast<std::uint64_t>(r.result->frames + 10), K::Closed, 0, "", 0}); },
         "1 ad events were never reached"},
        {"no ad events at all", [&](Replay& r) { r.ads.clear(); }, ""},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        Replay edited = played;
        e.apply(edited);
        const Verification v = VerifyReplay(edited);
        EXPECT_FALSE(v.matches) << v.json;
        // An empty text is found in any string, so searching for it would pass without checking
        // anything; those edits are judged by the mismatch alone.
        if (*e.why) {
            EXPECT_NE(v.adEvents.find(e.why), std::string::npos) << v.adEvents;
        }
    }
}

// Status 0 means the replay was played and matches, 1 that it was read but does not match its
// game, and 2 that it could not be read at all. The reasons for 1 and 2 are looked for in the
// error output.
TEST_F(ReplayFilesTest, TheCommandLineVerifiesWithStatus0And1And2) {
    {
        GameSession game(options);
        Play(game, "frames 2\nclick PlayButton\nautoshoot 0 500\n");
    }
    // The session above wrote this file by itself when its game ended; being the first game in an
    // empty folder it has number 1.
    const std::filesystem::path file = folder / kReplayFolder / "game-1.txt.gz";
    ASSERT_TRUE(std::filesystem::exists(file));
    // Runs the command line in this process with its own streams. `out` and `err` are replaced by
    // each run, so a check after a call sees that call's text and nothing older.
    auto run = [](const std::filesystem::path& f, std::string& out, std::string& err) {
        std::ostringstream o, e;
        const int status = RunCommandLine({"--headless", "--verify-replay", f.string()}, o, e,
                                          [](const std::string&) { return std::nullopt; });
        out = o.str();
        err = e.str();
        return status;
    };
    std::string out, err;
    EXPECT_EQ(run(file, out, err), 0) << err;
    EXPECT_NE(out.find("\"match\":true"), std::string::npos) << out;
    EXPECT_NE(out.find("\"turn\":"), std::string::npos);

    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a string.
    const std::string packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(engine::LooksGzipped(packed)) << "the file is kept compressed";
    std::string text;
    // The limit is the largest text a replay may inflate to; an empty return means that it was
    // unpacked.
    ASSERT_EQ(engine::GunzipText(packed, kMaxReplayBytes, text), "");
    ASSERT_EQ(text.rfind("tovrin-replay 2\n", 0), 0u);
    const std::size_t at = text.find("end turn=");
    ASSERT_NE(at, std::string::npos);
    std::string edited = text;
    // Replaces nine characters by the same nine and a 9, so the old digits stay behind it: turn 12
    // would become 912. The line remains well formed, and the run ends in a mismatch, not in a
    // reading error.
    edited.replace(at, 9, "end turn=9");
    // Edited as plain text (unpacked by hand) and packed again: the result no longer matches either way.
    const std::filesystem::path bad = folder / "edited.txt";
    for (const std::string& form : {edited, engine::GzipText(edited)}) {
        // The stream is a temporary and closes at the end of the statement, so the bytes are on
        // the disk before the command line opens the file.
        std::ofstream(bad, std::ios::binary) << form;
        EXPECT_EQ(run(bad, out, err), 1);
        EXPECT_NE(out.find("\"match\":false"), std::string::npos) << out;
    }
    // The plain text of the file as it was still verifies.
    std::ofstream(bad, std::ios::binary) << text;
    EXPECT_EQ(run(bad, out, err), 0) << err;
    // An ad event edited so that no game could take it: status 1 and the reason.
    const std::size_t loaded = text.find(" loaded 1\n");
    ASSERT_NE(loaded, std::string::npos);
    edited = text;
    edited.replace(loaded, 10, " loaded 7\n");
    std::ofstream(bad) << edited;
    EXPECT_EQ(run(bad, out, err), 1);
    EXPECT_NE(err.find("edited.txt: the ad events do not fit the game: frame "), std::string::npos) << err;
    EXPECT_NE(err.find("ad 7 was never asked for"), std::string::npos) << err;

    // The seed stands on the third line, and the message must name that line.
    std::ofstream(bad) << "tovrin-replay 1\nbuild 1.0\nseed x\n";
    EXPECT_EQ(run(bad, out, err), 2);
    EXPECT_NE(err.find("line 3: the seed needs a whole number"), std::string::npos) << err;
    // Compressed, its lines are counted just the same.
    std::ofstream(bad, std::ios::binary) << engine::GzipText("tovrin-replay 1\nbuild 1.0\nseed x\n");
    EXPECT_EQ(run(bad, out, err), 2);
    EXPECT_NE(err.find("line 3: the seed needs a whole number"), std::string::npos) << err;
    // A compressed file cut short: status 2 and why.
    std::ofstream(bad, std::ios::binary) << packed.substr(0, packed.size() / 2);
    // Half of the packed bytes still begin like a compressed file, so the reader takes them for
    // one and then runs out of data.
    EXPECT_EQ(run(bad, out, err), 2);
    EXPECT_NE(err.find("edited.txt: line 1: the compressed replay cannot be read: the compressed data ends early"),
              std::string::npos)
        << err;
    // A file that does not exist counts as one that cannot be read.
    EXPECT_EQ(run(folder / "missing.txt", out, err), 2);
}

// Twelve games in one session, two more than are kept, so the oldest two must have gone by the
// end. The best turn is tracked alongside, since the best game has a file of its own that does not
// depend on the numbered ones.
TEST_F(ReplayFilesTest, TheDataFolderKeepsTheLastTenGamesAndTheBest) {
    int bestTurn = 0;
    {
        GameSession game(options);
        Play(game, "frames 2\nclick PlayButton\n");
        for (int i = 0; i < 12; ++i) {
            // Games 1, 4, 7 and 10 aim to the side and the others straight, so the games are not
            // all played alike.
            Play(game, i % 3 == 0 ? "autoshoot -40 500\n" : "autoshoot 0 500\n");
            ASSERT_TRUE(game.GameOverShown());
            bestTurn = std::max(bestTurn, game.scene().gameManager->nTurn);
            // Gives an ad between games time to appear. If one is up it has to be dismissed before
            // the button for the next game is clicked.
            Play(game, "seconds 3\n");
            if (game.AdShown()) {
                ASSERT_EQ(game.DismissAd(10), "");
            }
            Play(game, "click ReplayButton\nframes 2\n");
        }
        const std::vector<std::filesystem::path> kept = game.KeptReplays();
        // Newest first. With twelve games played and ten kept, the oldest left is number 12 - 10 +
        // 1 = 3.
        ASSERT_EQ(kept.size(), static_cast<std::size_t>(kReplaysKept));
        EXPECT_EQ(kept.front().filename(), "game-12.txt.gz");
        EXPECT_EQ(kept.back().filename(), "game-3.txt.gz");
    }
    Replay best;
    ASSERT_EQ(LoadReplay(folder / kReplayFolder / "best.txt.gz", best), "");
    ASSERT_TRUE(best.result);
    EXPECT_EQ(best.result->turn, bestTurn);
    // Verified once its game is gone: one game at a time.
    EXPECT_TRUE(VerifyReplay(best).matches);
}

// A data folder from a build that kept its replays as plain text: its games are still counted in turn (the
// oldest removed first), and its best game stays the best until a better one replaces it.
TEST_F(ReplayFilesTest, PlainReplaysOfAnOlderBuildAreKeptInTurn) {
    // One finished game serves as the content of all the files made by hand below; only their
    // names, and the turn in the best one, differ.
    Replay finished;
    ASSERT_NO_FATAL_FAILURE(PlayOneGame(finished));
    const std::filesystem::path replays = folder / kReplayFolder;
    // Clears what that game saved, so the folder holds nothing but the plain files written here.
    std::filesystem::remove_all(replays);
    std::filesystem::create_directories(replays);
    for (int n = 1; n <= kReplaysKept; ++n)
        std::ofstream(replays / ("game-" + std::to_string(n) + ".txt")) << WriteReplay(finished);
    // Two rounds on the same folder. An old best of turn 999 cannot be beaten, so its plain file
    // stays and no packed one appears; an old best of turn 0 is beaten, so the packed file takes
    // its place. Each round also adds one numbered game and pushes out the oldest.
    for (const int oldBest : {999, 0}) {
        SCOPED_TRACE(oldBest);
        Replay best = finished;
        best.result->turn = oldBest;
        // Does nothing when the file is absent, which is the case in the first round.
        std::filesystem::remove(replays / "best.txt.gz");
        std::ofstream(replays / "best.txt") << WriteReplay(best);
        // A temporary session that is gone at the end of the statement, before the round's own
        // game starts. It shows that plain files are counted among the kept ones.
        const std::size_t gamesBefore = GameSession(options).KeptReplays().size();
        {
            GameSession game(options);
            Play(game, "frames 2\nclick PlayButton\nautoshoot 0 500\n");
            ASSERT_TRUE(game.lastFinished());
            const std::vector<std::filesystem::path> kept = game.KeptReplays();
            ASSERT_EQ(kept.size(), static_cast<std::size_t>(kReplaysKept));
            // With ten games kept, the first round writes number 11 and the second number 12: the
            // numbering goes on from the plain files and does not start again at 1.
            EXPECT_EQ(kept.front().filename(), "game-" + std::to_string(kReplaysKept + 1 + (oldBest ? 0 : 1)) +
                                                   ".txt.gz");
            EXPECT_EQ(game.lastSavedReplay(), kept.front());
        }
        EXPECT_EQ(gamesBefore, static_cast<std::size_t>(kReplaysKept));
        EXPECT_EQ(std::filesystem::exists(replays / "best.txt"), oldBest == 999)
            << "the old best goes only when a better game replaces it";
        EXPECT_EQ(std::filesystem::exists(replays / "best.txt.gz"), oldBest == 0);
    }
    // Two new games pushed out two old ones: number 1 went in the first round, number 2 in the
    // second, and number 3 is now the oldest.
    EXPECT_FALSE(std::filesystem::exists(replays / "game-1.txt"));
    EXPECT_FALSE(std::filesystem::exists(replays / "game-2.txt"));
    EXPECT_TRUE(std::filesystem::exists(replays / "game-3.txt"));
}

// Watches a finished game through every speed and a pause, then compares the end with the recorded
// result. Speed and pause may change how many of the replay's frames run in a frame of the viewer,
// but not what those frames do.
TEST_F(ReplayFilesTest, TheViewerPausesAndSpeedsUpWithoutChangingTheGame) {
    Replay finished;
    ASSERT_NO_FATAL_FAILURE(PlayOneGame(finished));
    // A folder apart from the one the game was played in, so the viewer starts from the stores the
    // replay carries.
    const std::filesystem::path played = folder / "viewer";
    std::filesystem::create_directories(played);
    ASSERT_EQ(WriteReplayStores(finished, played), "");
    GameSession viewer(ReplaySessionOptions(finished, played));
    std::int64_t before = viewer.replayedFrames();
    // Each speed runs that many of the replay's frames a frame of the viewer.
    for (int speed : {1, 2, 4, 8}) {
        SCOPED_TRACE(speed);
        EXPECT_EQ(viewer.replaySpeed(), speed);
        // At speed 4, for instance, ten frames of the viewer must advance the replay by exactly
        // 40.
        Play(viewer, "frames 10\n");
        EXPECT_EQ(viewer.replayedFrames() - before, 10 * speed);
        if (speed < 8) {
            ASSERT_EQ(viewer.Click("ReplaySpeedButton"), "");
        }
        // Read again after the click, because a click that is taken runs frames itself and these
        // would otherwise count towards the next speed. At 8 no click follows, so the viewer keeps
        // that speed for the rest of the test.
        before = viewer.replayedFrames();
    }
    ASSERT_EQ(viewer.Click("ReplayPauseButton"), "");
    // Also read after the click, whose own frames are not part of what the pause must hold still.
    before = viewer.replayedFrames();
    Play(viewer, "frames 30\nseconds 5\n");
    EXPECT_EQ(viewer.replayedFrames(), before) << "paused, nothing runs";
    EXPECT_NE(viewer.Click("PlayButton"), "") << "the game takes no input but the replay's";
    ASSERT_EQ(viewer.Click("ReplayPauseButton"), "");
    // Play goes on at speed 8 up to the end. The progress must then be exactly 1, so the last step
    // may not run past the final frame.
    while (!viewer.replayEnded())
        viewer.Frame();
    EXPECT_EQ(viewer.replayProgress(), 1.0);
    const ReplayResult result = viewer.ResultNow();
    EXPECT_EQ(result.checksum, finished.result->checksum) << "watched at x8, the game ends as it was played";
    EXPECT_EQ(result.turn, finished.result->turn);
    EXPECT_TRUE(viewer.GameOverShown()) << "the result shows at the end";
}

// Ten minutes of a drag that never stops: every frame a move that speeds up, slows down and turns, on the
// window's pointer grid; the drag let go to shoot and taken up again at once; the speed-up, the recall, the
// ads and new games in between. A player's sweeps across the aim and a frantic drag (the whole aim twice a
// second, turning every frame) both fit in 32 KB as the file is written, and play the same.
struct Drag {
    // Goes into the test's name as well as the folders', so it may hold only letters and digits.
    const char* name;
    double sweep, sweepSeconds;   // the aim's swing (radians) and its period
    double shake, shakeSeconds;   // a faster swing on top
    double reach, reachSeconds;   // the pointer's distance from the launcher swinging too (world units)
    std::size_t mostBytes;        // the most the file may take
};

// Needs no state of its own: the parameter says how the pointer moves, and the test makes and
// removes its folders itself.
class ReplaySizeTest : public ::testing::TestWithParam<Drag> {};

TEST_P(ReplaySizeTest, TenMinutesDraggedEveryFrameFitAndPlayTheSame) {
    const Drag drag = GetParam();
    const std::filesystem::path folder = FreshFolder(std::string("size_") + drag.name);
    SessionOptions o;
    o.seed = 7;
    o.dataFolder = folder;
    // Counted in recorded frames at 60 a second, 36000 in all.
    constexpr std::int64_t kTenMinutes = 10 * 60 * 60;
    ReplayResult live;
    Replay recorded;
    int shots = 0, clicks = 0;
    {
        GameSession game(o);
        // Set before the first input, so that the pointer is placed on the same grid as in the
        // window; the size measured below depends on it.
        game.world().input().SetPointerStep(kWindowPointerStep);
        Play(game, "frames 2\nclick PlayButton\n");
        bool held = false;
        int heldFrames = 0;
        // Does nothing unless the pointer is down, so the branches below can call it without
        // asking whether a drag is going on.
        auto release = [&](engine::Vector2 at) {
            if (held)
                game.Release(at);
            held = false;
        };
        const engine::Vector3 l = game.scene().player->gameObject().position();
        while (game.recordedFrames() < kTenMinutes) {
            // Time comes from the recorded frames and not from the turns of this loop, since a
            // click or a wait can run many frames in one turn. The pointer then goes on along its
            // curve where the game's clock stands.
            const double t = static_cast<double>(game.recordedFrames()) / 60.0;
            // Two swings added up, in radians from straight up. For the sweeps at 0.75 s the slow
            // one is at its peak of 0.7 and the fast one at about -0.05, so the aim is about 0.65.
            // Their periods differ, so the path does not simply repeat with each sweep.
            const double a = drag.sweep * std::sin(2 * M_PI * t / drag.sweepSeconds) +
                             drag.shake * std::sin(2 * M_PI * t / drag.shakeSeconds);
            const double radius = 3 + drag.reach * std::sin(2 * M_PI * t / drag.reachSeconds);
            // Angle 0 lies straight above the launcher: at t = 0 the pointer is 3.5 units over it,
            // the distance of 3 and the fixed 0.5. The distance swings between 2.7 and 3.3 for the
            // sweeps, and between 2.2 and 3.8 for the frantic drag.
            const engine::Vector2 at{static_cast<float>(l.x + radius * std::sin(a)),
                                     static_cast<float>(l.y + 0.5 + radius * std::cos(a))};
            // Kept so that the end of the turn can tell whether anything ran.
            const std::int64_t frame = game.recordedFrames();
            if (game.AdShown()) {
                // The drag is let go first: an ad covers the game, and the buttons below need the
                // pointer free.
                release(at);
                // Ads are left up for a longer or a shorter while depending on whether the frame
                // is odd, so the recording holds ads closed at different points.
                game.Seconds(frame % 2 ? 5.5 : 2.5);
                (void)game.DismissAd(10);
            } else if (game.GameOverShown()) {
                release(at);
                // Click returns an empty text when it was taken, so this adds 1 for a click that
                // worked and 0 for one refused.
                clicks += game.Click("ReplayButton").empty();
            } else if (frame % 700 < 2 || frame % 1900 < 2 || frame % 5000 < 2) {
                // Now and then a button of the HUD, whatever it does at that moment.
                release(at);
                // The rarest button is asked for first, so it wins where the periods meet: frame
                // 13300 is a multiple of both 700 and 1900 and goes to the recall, not the
                // speed-up.
                const char* button = frame % 5000 < 2 ? "Reward10BallsButton" : frame % 1900 < 2 ? "RecallButton"
                                                                                                : "FastForwardButton";
                clicks += game.Click(button).empty();
                // Compared as a string, since == on two char pointers would compare addresses. The
                // reward asks for a confirmation, which is clicked right after.
                if (std::string(button) == "Reward10BallsButton")
                    clicks += game.Click("ConfirmButton").empty();
            } else if (!held) {
                game.Press(at);
                held = true;
                heldFrames = 0;
            } else if (++heldFrames > 100 && game.Aiming()) {
                // The frame count stands before the && and so rises in each held frame, whether or
                // not the game is ready to shoot. A drag thus lasts more than 100 frames, and
                // longer while balls are still flying; letting go while aiming is what counts as a
                // shot.
                release(at);
                ++shots;
            } else {
                game.Move(at);
            }
            // A click refused (its button not shown) runs no frame: time goes on all the same.
            if (game.recordedFrames() == frame)
                game.Frame();
        }
        // The result and the recording are taken at the same point with no frame in between, so
        // they describe the same state.
        live = game.ResultNow();
        recorded = game.Recording();
    }
    // The plain text is made for the printed line and the optional dump; the limit applies to the
    // packed form, which is what goes into a file.
    const std::string text = WriteReplay(recorded);
    const std::string file = PackReplay(recorded);
    // With this variable set to a path, the text is written there for looking at by hand; the
    // test's outcome does not depend on it.
    if (const char* dump = std::getenv("TOVRIN_SIZE_DUMP"))
        std::ofstream(dump) << text;
    std::printf("%s, ten minutes: %zu bytes (%zu as text), %lld real frames, %d shots, %d clicks, %zu ad events, "
                "turn %d\n",
                drag.name, file.size(), text.size(), static_cast<long long>(recorded.RealFrames()), shots, clicks,
                recorded.ads.size(), live.turn);
    // Lower bounds that keep the size check honest: a run in which the drag never shot or the
    // buttons were never taken would be small for the wrong reason.
    EXPECT_GE(shots, 50);
    EXPECT_GE(clicks, 20);
    EXPECT_GE(recorded.RealFrames(), kTenMinutes);
    EXPECT_LE(file.size(), drag.mostBytes);

    // It plays again to the same state.
    const ParsedReplay read = ReadReplayFile(file);
    ASSERT_EQ(read.error, "");
    const std::filesystem::path replayed = FreshFolder(std::string("size_replayed_") + drag.name);
    ASSERT_EQ(WriteReplayStores(read.replay, replayed), "");
    {
        GameSession again(ReplaySessionOptions(read.replay, replayed));
        while (!again.replayEnded())
            again.Frame();
        // Compared once at the end, where the earlier test compares each frame; the checksum, the
        // frame count and the turn stand for the whole game.
        const ReplayResult got = again.ResultNow();
        EXPECT_EQ(got.checksum, live.checksum);
        EXPECT_EQ(got.frames, live.frames);
        EXPECT_EQ(got.turn, live.turn);
    }
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(replayed);
}

// The last argument names each case after its drag in place of a number. Both may take 32768
// bytes.
INSTANTIATE_TEST_SUITE_P(Drags, ReplaySizeTest,
                         ::testing::Values(Drag{"sweeps", 0.7, 3, 0.1, 1.3, 0.3, 4.1, 32 * 1024},
                                           Drag{"frantic", 0.9, 2.7, 0.25, 0.9, 0.8, 1.9, 32 * 1024}),
                         [](const auto& drag) { return std::string(drag.param.name); });

TEST(ReplayReadTest, BadFilesAreRefusedWithTheirLineAndReason) {
    const std::string head = "tovrin-replay 1\nbuild 1.0\nseed 1\nscreen 1080x1920\n";
    const std::string head2 = "tovrin-replay 2\nbuild 1.0\nseed 1\nscreen 1080x1920\n";
    // The expected error is a part of the whole message, so an entry may leave out its end or,
    // where the line does not matter, its beginning.
    struct Bad {
        std::string text;
        const char* error;
    };
    // Many entries sit just past a limit: ad 100000 where 99999 is the last, 3601 seconds for an
    // ad, or 3000000 and 3000001 frames, which are fine apart but add up to one more than 6000000.
    // The rest break the order of the parts, leave out a field, or use a word the format does not
    // have.
    const Bad cases[] = {
        {"", "line 1: the file is empty"},
        {"hello\n", "line 1: not a replay"},
        {"tovrin-replay 3\n", "line 1: replay format '3' is not one this build reads (1 to 2)"},
        {"tovrin-replay 0\n", "line 1: replay format '0' is not one this build reads"},
        {head + "frames\nad 1 init\n", "line 6: a version 1 replay holds no ad events"},
        {head2 + "frames\nad x init\n", "line 6: 'ad x init': an ad event needs its game frame"},
        {head2 + "frames\nad 99999999999999999999 init\n", "line 6: 'ad 99999999999999999999 init': an ad"},
        {head2 + "frames\nad 48000001 init\n", "line 6: 'ad 48000001 init': an ad event needs its game frame"},
        {head2 + "frames\nad 1\n", "line 6: 'ad 1': an ad event needs its game frame"},
        {head2 + "frames\nad 1 wink 0\n", "line 6: 'ad 1 wink 0': 'wink' is not an ad event"},
        {head2 + "frames\nad 1 init 3\n", "line 6: 'ad 1 init 3': 'init' takes nothing more"},
        {head2 + "frames\nad 1 loaded\n", "line 6: 'ad 1 loaded': an ad event needs its ad (0 to 99999)"},
        {head2 + "frames\nad 1 loaded -1\n", "line 6: 'ad 1 loaded -1': an ad event needs its ad"},
        {head2 + "frames\nad 1 loaded 100000\n", "line 6: 'ad 1 loaded 100000': an ad event needs its ad"},
        {head2 + "frames\nad 1 loaded 0 x\n", "line 6: 'ad 1 loaded 0 x': 'loaded' takes only its ad"},
        {head2 + "frames\nad 1 on-screen 0\n", "line 6: 'ad 1 on-screen 0': an ad put on the screen needs"},
        {head2 + "frames\nad 1 on-screen 0 nan\n", "line 6: 'ad 1 on-screen 0 nan': an ad put on the"},
        {head2 + "frames\nad 1 on-screen 0 3601\n", "line 6: 'ad 1 on-screen 0 3601': an ad put on the"},
        {head2 + "frames\nad 1 load-failed 0 " + std::string(101, 'x') + "\n",
         "line 6: 'ad 1 load-failed 0 xxxx"},
        {head2 + "frames\nad 1 load-failed 0 \x01\n", "line 6: a byte that is not printable"},
        {head2 + "frames\nad 5 loaded 0\nad 4 loaded 1\n",
         "line 7: the ad events go in the order of their frames (4 after 5)"},
        {head2 + "frames\n5\nad 5 loaded 0\n5\n", "line 8: the frames come before the ad events"},
        {head + "frames\nf1,8,8,0,0 p!!\n", "line 6: 'p!!' is not a frame"},
        {head2 + "frames\nf1,8,8,0,0 p\n", "line 6: 'p' is not a drag"},
        {head2 + "frames\nf1,8,8,0,0 p" + std::string(92, '!') + "\n", "line 6: 'p!!!!"},
        {head2 + "frames\nf1,8,8,0,0 p!z!\n", "line 6: 'p!z!': 'z' is not a letter of a drag"},
        {head2 + "frames\nf1,8,8,0,0 p\x7f\n", "line 6: a byte that is not printable"},
        {head2 + "frames\nf1,8,8,0,0 qr\n", "line 6: 'qr': 'r' is not a letter of a drag"},
        {head2 + "frames\nf0,8,8,0,0 q!\n", "line 6: 'q!' drags a pointer that is not held on the grid"},
        {head2 + "frames\nf1,8.01,8,0,0 q!\n", "line 6: 'q!' drags a pointer that is not held on the grid"},
        {head2 + "frames\nf1,8,8,0,0 " + [] {
             std::string far;
             // Forty long drags in a row, which together carry the pointer out of the range the
             // reader accepts.
             for (int i = 0; i < 40; ++i)
                 far += "q" + std::string(90, 'q') + " ";
             return far;
         }() + "\n",
         "drags the pointer too far"},
        {head2 + "frames\n+1\n", "line 6: '+1' is not a press or a release"},
        {head2 + "frames\n^1,x\n", "line 6: '^1,x' is not a press or a release"},
        {head2 + "frames\nf0,1.1,3,0,0 +1,1\n", "line 6: '+1,1' moves a pointer that is not on the grid"},
        {head2 + "frames\n" + [] {
             std::string many;
             for (std::size_t i = 0; i <= kMaxReplayAdEvents; ++i)
                 many += "ad 1 init\n";
             return many;
         }(),
         "line 100006: more than 100000 ad events"},
        {"tovrin-replay 1\nbuild 1.0\nseed -3\n", "line 3: the seed needs"},
        {"tovrin-replay 1\nbuild 1.0\nseed 1\nscreen 0x5\n", "line 4: the screen needs"},
        {head + "frame-dt 0.5\n", "line 5: the frame-dt needs"},
        {head + "set speed=99\n", "line 5: setting 'speed' must be"},
        {head + "set nothing=1\n", "line 5: unknown setting"},
        {head + "daily 2026-02-30\n", "line 5: the daily date needs"},
        {head + "colour blue\n", "line 5: 'colour' is not a replay's line"},
        {head + "save \x01\n", "line 5: a byte that is not printable"},
        {head, "the replay has no 'frames' line"},
        {"tovrin-replay 1\nframes\n", "line 2: the replay needs its build, seed and screen"},
        {head + "frames\nf1,nan,3,0,0\n", "line 6: 'f1,nan,3,0,0' is not a frame's input"},
        {head + "frames\nf16,1,3,0,0\n", "line 6: 'f16,1,3,0,0' is not a frame's input"},
        {head + "frames\nf1,1,3,1ff,0\n", "line 6:"},
        {head + "frames\n0\n", "line 6: '0' is not a count of frames"},
        {head + "frames\n9999999999\n", "line 6: more than 6000000 frames"},
        {head + "frames\n3000000 3000001\n", "line 6: more than 6000000 frames"},
        {head + "frames\nd0.2\n", "line 6: 'd0.2': a frame's time step is 0 to 0.1 s"},
        {head + "frames\nf1,1.1,3,0,0 m1,1\n", "line 6: 'm1,1' moves a pointer that is not on the grid"},
        {head + "frames\nx\n", "line 6: 'x' is not a frame"},
        {head + "frames\nend turn=1\n", "line 6: the end line needs"},
        {head + "frames\nend turn=1 best=1 coins=0 frames=1 checksum=zz start=0\n",
         "line 6: 'checksum=zz' is not a result's field"},
        {head + "frames\nend turn=1 best=1 coins=0 frames=1 checksum=1 start=0\n5\n",
         "line 7: nothing may follow the end line"},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.text);
        const ParsedReplay p = ReadReplay(b.text);
        EXPECT_NE(p.error.find(b.error), std::string::npos) << p.error;
        // A file holds the text compressed (or, from older builds, plain): refused on the same line either way.
        EXPECT_EQ(ReadReplayFile(engine::GzipText(b.text)).error, p.error);
        EXPECT_EQ(ReadReplayFile(b.text).error, p.error);
    }
    // One byte over the limit is refused for its size before its content counts.
    EXPECT_NE(ReadReplay(std::string(kMaxReplayBytes + 1, 'a')).error.find("larger than"), std::string::npos);
    // A compressed file that would inflate past the limit is refused before it is: a few kilobytes cannot
    // take more than a megabyte.
    const std::string bomb = engine::GzipText(std::string(kMaxReplayBytes + 1, 'a'));
    EXPECT_LT(bomb.size(), 4000u);
    EXPECT_EQ(ReadReplayFile(bomb).error,
              "line 1: the compressed replay cannot be read: it inflates to more than 1048576 bytes");
    // At exactly the limit the text is unpacked and then refused for what it says, so the bound
    // itself is still allowed.
    EXPECT_EQ(ReadReplayFile(engine::GzipText(std::string(kMaxReplayBytes, 'a'))).error.substr(0, 20),
              "line 1: not a replay")
        << "a text of the limit itself is inflated and read";
    // Starts as a good compressed file and is then padded with zero bytes past the limit. The
    // error must be about the size, not about the bytes that follow the data, which the next check
    // covers with a short file.
    std::string large = engine::GzipText("tovrin-replay 2\n");
    large.resize(kMaxReplayBytes + 1);
    EXPECT_NE(ReadReplayFile(large).error.find("line 1: the file is larger than"), std::string::npos);
    EXPECT_EQ(ReadReplayFile(engine::GzipText("tovrin-replay 2\n") + "more").error,
              "line 1: the compressed replay cannot be read: bytes follow the compressed data");
}

TEST(ReplayReadTest, ALinkCarriesTheReplayInBase64Url) {
    // Three bytes give four letters; one byte left over gives two and two bytes give three, with
    // no = at the end. The pair with \xfb\xff brings out the two letters in which this alphabet
    // differs from plain Base64: - for + and _ for /.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"M", "TQ"}, {"Ma", "TWE"}, {"Man", "TWFu"}, {"Many", "TWFueQ"}, {"\xfb\xff", "-_8"},
        {"tovrin-replay 1\n", "dG92cmluLXJlcGxheSAxCg"}};
    for (const auto& [text, link] : cases)
        EXPECT_EQ(Base64Url(text), link) << text;
}

TEST(ReplayReadTest, TheTextCarriesEveryFrameExactly) {
    // Frames of every kind: idle stretches, moves on the pointer grid, whole frames off it, a focus loss,
    // keys, and time steps that change.
    Replay r;
    r.seed = 42;
    r.settings = {{"speed", "12.5"}};
    r.daily = "2026-12-25";
    // Has line ends inside, so the text must carry a store of several lines and give it back
    // unchanged.
    r.saveText = "# tovrin store 1\nint COINS 5\n";
    engine::InputFrame press;
    press.pointerHeld = press.pointerPressed = true;
    press.pointerPosition = {100.125f, 200.5f};
    engine::InputFrame move = HeldInput(press);
    move.pointerPosition = {101.f, 190.875f};
    engine::InputFrame offGrid = HeldInput(move);
    // The x is the float next above 1, so a text with too few digits would read back as 1 and fail
    // the exact comparison below.
    offGrid.pointerPosition = {1.0000001f, 3.3f};
    engine::InputFrame release;
    release.pointerReleased = true;
    release.pointerPosition = offGrid.pointerPosition;
    engine::InputFrame away;
    away.focusLost = true;
    engine::InputFrame key;
    key.keysHeld.set(3);
    key.keysPressed.set(3);
    // The counts add up to 4013 frames, the number also given in the result. By index: 0 to 4
    // idle, 5 the press, 6 to 8 the move, 9 the place off the grid, 10 and 11 the release, 12 the
    // focus loss, and from 13 on the key. Two runs have a time step of 0, which must be kept as
    // well.
    r.runs = {{1.f / 60, {}, 5},  {1.f / 60, press, 1}, {0.02f, move, 3}, {0.02f, offGrid, 1},
              {0.f, release, 2},  {0.f, away, 1},       {1.f / 60, key, 4000}};
    // Negative coins check the sign, and a checksum with its highest bit set checks that all 64
    // bits pass through the text.
    r.result = ReplayResult{9, 12, -3, 4013, 0xfedcba9876543210ull, 6};
    // Ad events of every kind, a message with spaces, an empty one and one no line could carry as it is.
    using K = engine::AdHappening::Kind;
    r.ads = {{1, K::Initialized, -1, "", 0},     {60, K::Loaded, 0, "", 0},
             {60, K::FailedToLoad, 1, "No fill", 0}, {61, K::FailedToLoad, 2, "", 0},
             {140, K::OnScreen, 0, "", 2.5f},     {140, K::Opening, 0, "", 0},
             {141, K::FailedToShow, 3, "Another ad is on screen", 0},
             {439, K::EarnedReward, 0, "", 0},    {440, K::LeavingApplication, 0, "", 0},
             {454, K::Closed, 0, "", 0}};
    const ParsedReplay back = ReadReplay(WriteReplay(r));
    ASSERT_EQ(back.error, "");
    // Writing what was read must give the same text again, which covers all fields the text holds,
    // also those not compared one by one below.
    EXPECT_EQ(WriteReplay(back.replay), WriteReplay(r));
    EXPECT_EQ(back.replay.RealFrames(), r.RealFrames());
    EXPECT_EQ(back.replay.daily, "2026-12-25");
    EXPECT_EQ(back.replay.saveText, r.saveText);
    ASSERT_TRUE(back.replay.result);
    EXPECT_EQ(back.replay.result->checksum, 0xfedcba9876543210ull);
    EXPECT_EQ(back.replay.result->coinsEarned, -3);
    ASSERT_EQ(back.replay.ads.size(), r.ads.size());
    for (std::size_t i = 0; i < r.ads.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.replay.ads[i].frame, r.ads[i].frame);
        EXPECT_EQ(back.replay.ads[i].kind, r.ads[i].kind);
        EXPECT_EQ(back.replay.ads[i].ad, r.ads[i].ad);
        EXPECT_EQ(back.replay.ads[i].message, r.ads[i].message);
        EXPECT_EQ(back.replay.ads[i].length, r.ads[i].length);
    }
    // A message is kept to what a line carries: printable, at most kMaxAdMessageBytes.
    ReplayRecorder recorder;
    // The line break becomes a question mark, as it would otherwise split the line in the file.
    // The message is 210 characters long and is cut to the limit.
    recorder.OnAdHappening({3, K::FailedToShow, 0, "two\nlines " + std::string(200, 'y'), 0});
    ASSERT_EQ(recorder.ads().size(), 1u);
    EXPECT_EQ(recorder.ads()[0].message.substr(0, 10), "two?lines ");
    EXPECT_EQ(recorder.ads()[0].message.size(), kMaxAdMessageBytes);
    // Played back, the frames come out as recorded.
    ReplayInput in(back.replay.runs);
    engine::InputFrame previous, f;
    std::vector<engine::InputFrame> got;
    // Must hold for the runs with a time step of 0 too, or the loop would end at frame 10. Each
    // frame is handed to the next Poll as the previous one, as when a game is running.
    while (in.NextSeconds()) {
        in.Poll(f, previous);
        got.push_back(f);
        previous = f;
    }
    ASSERT_EQ(got.size(), static_cast<std::size_t>(r.RealFrames()));
    // Presses, releases, a focus loss and a key going down belong to the first frame of their run
    // alone. The release run is two frames long, so frame 10 has the release and 11 does not; the
    // key run starts at 13 with the key just pressed, and at 14 it no longer is.
    EXPECT_TRUE(got[5].pointerPressed);
    EXPECT_EQ(got[5].pointerPosition.x, 100.125f);
    EXPECT_EQ(got[7].pointerPosition.y, 190.875f);
    EXPECT_EQ(got[9].pointerPosition.x, 1.0000001f);
    EXPECT_TRUE(got[10].pointerReleased);
    EXPECT_FALSE(got[11].pointerReleased);
    EXPECT_TRUE(got[12].focusLost);
    EXPECT_FALSE(got[13].focusLost);
    EXPECT_TRUE(got[13].keysPressed.test(3));
    EXPECT_FALSE(got[14].keysPressed.test(3));
}

TEST(ReplayReadTest, ADragFromAPlaceOffTheGridReadsBack) {
    // A script's press can land between the pointer grid's points; the drag that follows on the grid must
    // still write as a text that reads back (its first frame cannot be told from the place before it).
    const float offGrid[] = {299.56366f, 1009.9632f, 0.3f};
    for (const float y : offGrid) {
        SCOPED_TRACE(y);
        Replay r;
        r.seed = 3;
        engine::InputFrame press;
        press.pointerHeld = press.pointerPressed = true;
        press.pointerPosition = {540, y};
        r.runs = {{1.f / 60, press, 1}};
        // Twelve frames in whole pixels after the press: x runs from 539 down to 528 while y goes
        // 18, 19, 17 and round again. The first of them starts from a place between the grid's
        // points, which is the step under test.
        for (int k = 1; k <= 12; ++k) {
            engine::InputFrame held = HeldInput(press);
            held.pointerPosition = {540.f - static_cast<float>(k), 17.f + static_cast<float>(k % 3)};
            r.runs.push_back({1.f / 60, held, 1});
        }
        const ParsedReplay back = ReadReplay(WriteReplay(r));
        ASSERT_EQ(back.error, "") << WriteReplay(r);
        EXPECT_EQ(WriteReplay(back.replay), WriteReplay(r));
        ASSERT_EQ(back.replay.RealFrames(), r.RealFrames());
        ReplayInput in(back.replay.runs);
        engine::InputFrame previous, f;
        // The frame's index serves as the run's index because each run here is exactly one frame
        // long.
        for (std::size_t i = 0; in.NextSeconds(); ++i) {
            in.Poll(f, previous);
            EXPECT_EQ(f.pointerPosition.x, r.runs[i].input.pointerPosition.x) << i;
            EXPECT_EQ(f.pointerPosition.y, r.runs[i].input.pointerPosition.y) << i;
            previous = f;
        }
    }
}


// Feeds the stepper measured frame times and checks that it turns them into whole game frames of
// 1/60 s: none, one or several for a real frame, with the remainder carried on so that no time is
// lost.
TEST(WholeFrameStepperTest, RealFramesOfAnyLengthRunWholeFramesThatKeepUpWithTheClock) {
    struct Display {
        const char* name;
        double seconds; // the display's frame
        double jitter;  // each measured frame is off by up to this, alternately
        int most;       // the most game frames one real frame may run
    };
    const Display displays[] = {
        {"60 Hz, steady", 1.0 / 60, 0, 1},
        {"60 Hz, jittery", 1.0 / 60, 0.003, 1},
        {"30 Hz", 1.0 / 30, 0.001, 3},
        {"144 Hz", 1.0 / 144, 0.0005, 1},
        {"a stall of a second each frame", 1.0, 0, 6},
    };
    for (const Display& d : displays) {
        SCOPED_TRACE(d.name);
        // Counts the draws, to tell game frames that were run from those that were shown.
        struct Counter : engine::IFrameRenderer {
            int draws = 0;
            void DrawFrame(engine::World&) override { ++draws; }
        } counter;
        engine::World world;
        world.SetFrameRenderer(&counter);
        WholeFrameStepper step(1.f / 60);
        double real = 0;
        int runs = 0, drawnFrames = 0;
        for (int i = 0; i < 600; ++i) {
            // Short and long frames take turns, so the errors cancel out: at 60 Hz with a jitter
            // of 3 ms the frames last about 13.7 and 19.7 ms.
            const double dt = d.seconds + (i % 2 ? d.jitter : -d.jitter);
            // A real frame counts for at most 0.1 s. A stall of a whole second thus gives 6 game
            // frames rather than 60, and the game's clock is compared with this shortened time.
            real += std::min(dt, 0.1);
            const int n = step(world, static_cast<float>(dt));
            EXPECT_LE(n, d.most) << "real frame " << i;
            // A real frame that ran no game frame draws nothing, as happens at 144 Hz, where 600
            // real frames make only about 250 game frames.
            drawnFrames += n > 0 ? 1 : 0;
            ASSERT_EQ(counter.draws, drawnFrames) << "only the last game frame of a real frame is drawn";
            runs += n;
            // Until the first game frame has run, the world has no time step to check.
            if (runs > 0) {
                EXPECT_EQ(world.time().unscaledDeltaTime, 1.f / 60) << "every game frame is of one length";
            }
        }
        EXPECT_EQ(world.time().frameCount, static_cast<std::uint64_t>(runs));
        // What may still be missing is the part of a game frame that has not yet filled up, so the
        // two clocks can differ by up to one frame.
        EXPECT_NEAR(world.time().realtimeSinceStartup, real, 1.0 / 60) << "the game keeps up with the clock";
    }
}

} // namespace
} // namespace Kelvaro::Tovrin::app
