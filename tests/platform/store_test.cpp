/*
 * Checks how key-value saves travel between memory, a text file and the log. KeyValueFile holds
 * the typed values and their text form; SaveStore and PlayerPrefs are used on top of it, and World
 * commits its stores as frames end. Saves change memory first and reach the disk on Commit, Flush,
 * closing or the end of a frame, so tests open a second store on the same path to see what was
 * really written. Warnings are counted in a Log to show that bad input is reported and not just
 * dropped.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/behaviour.h"
#include "platform/log.h"
#include "platform/routine.h"
#include "platform/store.h"
#include "platform/world.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together give each test its own folder, so test processes
        // running side by side do not share files.
        dir = fs::temp_directory_path() / ("tovrin-store-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left a folder of the same name, and process ids are
        // reused.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Counts every entry in the folder, so leftover temporary files and files set aside show up
    // too.
    int FilesIn() const {
        int n = 0;
        for ([[maybe_unused]] auto& e : fs::directory_iterator(dir))
            ++n;
        return n;
    }
    fs::path dir;
    Log log;
};
} // namespace

TEST_F(StoreTest, MissingKeysReadAsTheirDefaults) {
    SaveStore s(dir / "save.txt", &log);
    EXPECT_EQ(s.LoadInt("COINS", 0), 0);
    EXPECT_EQ(s.LoadInt("previousEquippedBallIndex", 3), 3);
    EXPECT_FALSE(s.LoadBool("checkedOnceCoins", false));
    // A save file that does not exist yet is the normal first run and gives no warning.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(StoreTest, SavedValuesSurviveARestart) {
    {
        SaveStore s(dir / "save.txt", &log);
        s.Save("COINS", 150);
        s.Save("ballPurchased0", true);
        s.Save("BEST_SCORE", -2);
        s.Commit();
    }
    // The first store is closed by now, so these values can only come from the file.
    SaveStore s(dir / "save.txt", &log);
    EXPECT_EQ(s.LoadInt("COINS", 0), 150);
    EXPECT_TRUE(s.LoadBool("ballPurchased0", false));
    EXPECT_EQ(s.LoadInt("BEST_SCORE", 0), -2);
    EXPECT_EQ(FilesIn(), 1) << "no temporary file is left behind";
}

TEST_F(StoreTest, TheStampMovesOnAtEveryChangeAndNeverMatchesAnotherStores) {
    KeyValueFile f(dir / "save.txt", &log);
    KeyValueFile other({}, &log);
    EXPECT_NE(f.stamp(), other.stamp()) << "two stores, two stamps";
    struct Change {
        const char* what;
        std::function<void()> make;
        bool moves;
    };
    // The rows run in order on the same file and depend on each other: the first erase finds the
    // key set above it, the second finds nothing and leaves the stamp alone. Loading moves the
    // stamp whatever the text holds, while writing does not, since the values stay the same.
    const Change changes[] = {
        {"set", [&] { f.Set("COINS", 3); }, true},
        {"set again", [&] { f.Set("COINS", 4); }, true},
        {"a refused key", [&] { f.Set("no key", 1); }, false},
        {"erase", [&] { f.Erase("COINS"); }, true},
        {"erase of a missing key", [&] { f.Erase("COINS"); }, false},
        {"a write", [&] { f.Write(); }, false},
        {"load", [&] { f.Load(); }, true},
        {"load of a text", [&] { f.LoadText("# tovrin store 1\nint COINS 5\n"); }, true},
        {"load of a text that is no store", [&] { f.LoadText("nothing"); }, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const std::uint64_t before = f.stamp();
        c.make();
        EXPECT_EQ(f.stamp() != before, c.moves);
        // The other store is never changed, so this also shows that moving on does not run into a
        // stamp already in use.
        EXPECT_NE(f.stamp(), other.stamp());
    }
}

TEST_F(StoreTest, TypesAreKept) {
    SaveStore s(dir / "save.txt", &log);
    s.Save("flag", true);
    s.Save("count", 1);
    EXPECT_EQ(s.LoadInt("flag", 7), 7) << "a boolean is not read as an integer";
    // Both defaults are tried because the stored 1, if converted, would pass for true; only the
    // default of false tells the two apart.
    EXPECT_TRUE(s.LoadBool("count", true)) << "an integer is not read as a boolean";
    EXPECT_FALSE(s.LoadBool("count", false));
}

TEST_F(StoreTest, PreferencesReachTheDiskOnFlush) {
    PlayerPrefs p(dir / "prefs.txt", &log);
    p.SetInt("GAMEOVER_COUNT", 1);
    // The temporary object reads the file afresh, so it sees 0 while p already holds 1 in memory.
    EXPECT_EQ(PlayerPrefs(dir / "prefs.txt", &log).GetInt("GAMEOVER_COUNT", 0), 0);
    p.Flush();
    EXPECT_EQ(PlayerPrefs(dir / "prefs.txt", &log).GetInt("GAMEOVER_COUNT", 0), 1);
}

TEST_F(StoreTest, AFileThatIsNotAStoreIsKeptAsideAndTheStoreStartsEmpty) {
    // The header is right and the remaining lines are blank, so size is the only ground for
    // refusal: the 17 bytes of the header put the text over the limit.
    const std::string tooLarge = "# tovrin store 1\n" + std::string(KeyValueFile::kMaxFileBytes, '\n');
    const std::string bad[] = {"garbage\x01\x02", "", "# tovrin store 2\nint COINS 5\n", "int COINS 5\n",
                               tooLarge};
    for (const std::string& text : bad) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "save.txt", std::ios::binary) << text;
        Log l;
        SaveStore s(dir / "save.txt", &l);
        // Cut to 20 characters so that a failure on the oversized text does not print all of it.
        const std::string shown = text.substr(0, 20);
        EXPECT_EQ(s.LoadInt("COINS", 0), 0) << shown;
        ASSERT_EQ(l.lines().size(), 1u) << shown;
        EXPECT_EQ(l.lines()[0].level, LogLevel::Warning);
        EXPECT_FALSE(fs::exists(dir / "save.txt")) << shown;
        EXPECT_EQ(FilesIn(), 1) << "the unreadable file is kept under another name: " << shown;
        // Setting the bad file aside frees the path, so the next commit can create a proper store
        // there.
        s.Save("COINS", 3);
        s.Commit();
        EXPECT_EQ(SaveStore(dir / "save.txt", &l).LoadInt("COINS", 0), 3);
    }
}

// Each text holds one good line ("int COINS 7") among lines the game never writes: those are dropped, each
// with a warning, and the good line is kept.
TEST_F(StoreTest, LinesThatAreNotWhatTheGameWritesAreDroppedWithAWarning) {
    struct Case {
        const char* what;
        std::string lines;
        int warnings;
    };
    // 2147483648 is one more than a 32-bit int can hold. The NUL case passes its length of 18
    // because a plain literal would end at the NUL after 16 characters, losing the line end and
    // running into the good line. The last case has ten bad lines but expects only
    // kMaxLineWarnings + 1 warnings: one each up to the limit, then one for the rest.
    const Case cases[] = {
        {"a value that is not a number", "int BEST_SCORE many\n", 1},
        {"a number too large for an int", "int BEST_SCORE 2147483648\n", 1},
        {"a number with a plus sign", "int BEST_SCORE +4\n", 1},
        {"a boolean that is not true or false", "bool checkedOnceCoins yes\n", 1},
        {"an unknown type", "float X 1\n", 1},
        {"too many fields", "int BEST_SCORE 5 6\n", 1},
        {"too few fields", "int BEST_SCORE\n", 1},
        {"a key with '='", "int a=b 1\n", 1},
        {"a key that is too long", "int " + std::string(KeyValueFile::kMaxKeyBytes + 1, 'k') + " 1\n", 1},
        {"a key that is not UTF-8", "int BEST\xff\xfe 1\n", 1},
        {"a key in UTF-8 but not ASCII", "int BEST_\xc3\xa9 1\n", 1},
        {"a control byte", "int BEST_SCORE\x01 1\n", 1},
        {"a NUL byte", std::string("int BEST_SCORE 1\0\n", 18), 1},
        {"many bad lines, counted past the first few",
         std::string(20, '\x7f') + "\n" + "?\n?\n?\n?\n?\n?\n?\n?\n?\n", KeyValueFile::kMaxLineWarnings + 1},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "save.txt", std::ios::binary) << "# tovrin store 1\n"
                                                          << c.lines << "int COINS 7\n";
        Log l;
        SaveStore s(dir / "save.txt", &l);
        // Counting the values catches a bad line that was kept under some other key, which reading
        // COINS alone would miss.
        EXPECT_EQ(s.file().values().size(), 1u) << c.what;
        EXPECT_EQ(s.LoadInt("COINS", 0), 7) << c.what;
        EXPECT_EQ(static_cast<int>(l.lines().size()), c.warnings) << c.what;
        for (const LogLine& line : l.lines()) {
            EXPECT_EQ(line.level, LogLevel::Warning) << c.what;
            // Bytes from 0x80 up fail either way: where char is signed they are negative and below
            // 0x20, where it is unsigned they are above 0x7f.
            for (char ch : line.text)
                EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << c.what << ": the warning quotes no bad byte";
        }
        // With a good header the file stays in place; only a file that is no store at all is moved
        // aside.
        EXPECT_TRUE(fs::exists(dir / "save.txt")) << c.what;
    }
}

TEST_F(StoreTest, WhatTodaysGameWritesIsReadAsItWas) {
    // CR LF line ends (an editor's) and runs of blanks are read too; a repeated key keeps its last value.
    std::ofstream(dir / "save.txt", std::ios::binary)
        << "# tovrin store 1\r\nint COINS -12\r\n\nbool ballPurchased0 true\nint  BEST_SCORE\t9\nint "
           "BEST_SCORE 10\n";
    SaveStore s(dir / "save.txt", &log);
    EXPECT_EQ(s.LoadInt("COINS", 0), -12);
    EXPECT_TRUE(s.LoadBool("ballPurchased0", false));
    EXPECT_EQ(s.LoadInt("BEST_SCORE", 0), 10);
    ASSERT_EQ(log.lines().size(), 1u) << "the repeated key is named";
    s.Save("COINS", 1);
    ASSERT_TRUE(s.Commit());
    std::ifstream in(dir / "save.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Saving normalises the text: keys come in byte order, capitals before small letters, with
    // single blanks, plain line feeds and one line per key.
    EXPECT_EQ(text, "# tovrin store 1\nint BEST_SCORE 10\nint COINS 1\nbool ballPurchased0 true\n");
}

TEST_F(StoreTest, TheIntegerStoreDropsBooleans) {
    std::ofstream(dir / "prefs.txt") << "# tovrin store 1\nbool COINS true\nint GAMEOVER_COUNT 2\n";
    PlayerPrefs p(dir / "prefs.txt", &log);
    // PlayerPrefs holds integers only, so a well-formed boolean line is dropped with a warning and
    // does not spoil the lines after it.
    EXPECT_FALSE(p.HasKey("COINS"));
    EXPECT_EQ(p.GetInt("GAMEOVER_COUNT", 0), 2);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(StoreTest, SavesWaitForTheCommitAndGoToDiskInOneWrite) {
    SaveStore s(dir / "save.txt", &log);
    EXPECT_FALSE(s.pending());
    for (int i = 0; i < 40; ++i)
        s.Save("ballPurchased" + std::to_string(i), i % 2 == 0);
    EXPECT_TRUE(s.pending());
    EXPECT_FALSE(fs::exists(dir / "save.txt")) << "nothing is written before the commit";
    EXPECT_TRUE(s.Commit());
    EXPECT_FALSE(s.pending());
    SaveStore again(dir / "save.txt", &log);
    EXPECT_EQ(again.file().values().size(), 40u);
    // Even numbers were saved as true and odd ones as false; each default is the opposite, so a
    // missing key would fail here.
    EXPECT_TRUE(again.LoadBool("ballPurchased38", false));
    EXPECT_FALSE(again.LoadBool("ballPurchased39", true));
}

TEST_F(StoreTest, ClosingTheStoreCommitsWhatIsPending) {
    {
        SaveStore s(dir / "save.txt", &log);
        s.Save("COINS", 5);
    }
    // No Commit was called above; leaving the block destroys the store, and that writes the value.
    EXPECT_EQ(SaveStore(dir / "save.txt", &log).LoadInt("COINS", 0), 5);
}

TEST_F(StoreTest, KeysWithBlanksAreRefused) {
    SaveStore s(dir / "save.txt", &log);
    // Blanks separate the fields of a line, so a key containing one could not be read back. Each
    // refused key gives one warning and leaves the values untouched.
    s.Save("two words", 1);
    s.Save("a=b", 1);
    EXPECT_EQ(s.file().values().size(), 0u);
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(StoreTest, AFailedWriteIsReportedAndMemoryKeepsTheValue) {
    // Opened before the folder is put in the way, so loading meets no obstacle and only the write
    // fails.
    SaveStore s(dir / "save.txt", &log);
    fs::create_directories(dir / "save.txt" /
                           "x"); // a full folder where the file should be: the rename fails
    s.Save("COINS", 4);
    EXPECT_FALSE(s.Commit());
    EXPECT_TRUE(s.pending()) << "a failed write stays pending";
    EXPECT_EQ(s.LoadInt("COINS", 0), 4);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back().level, LogLevel::Warning);
    fs::remove_all(dir / "save.txt");
    // The path is free again, but the store remembers its failure and answers false until a value
    // changes.
    EXPECT_FALSE(s.Commit()) << "without a change the folder is not asked again";
    s.Save("COINS", 5);
    EXPECT_TRUE(s.Commit()) << "the next change is written";
    EXPECT_EQ(SaveStore(dir / "save.txt", &log).LoadInt("COINS", 0), 5);
}

// A folder where the file or its temporary file should be: the game is told once, plays on, and the frames
// do not try the write again and again; closing the store tries once more.
TEST_F(StoreTest, AnUnwritableFolderIsSaidOnceAndNotWrittenEveryFrame) {
    for (const char* blocker : {"save.txt", "save.txt.tmp"}) {
        SCOPED_TRACE(blocker);
        fs::remove_all(dir);
        fs::create_directories(dir / blocker / "x");
        Log frameLog;
        {
            World w;
            w.OpenStores(dir);
            // Opening the stores may log about the blocked path as well, so only lines added after
            // this point are counted.
            const std::size_t before = w.log().lines().size();
            w.saveStore().Save("COINS", 3);
            for (int i = 0; i < 120; ++i)
                w.Step(1.f / 60);
            int warnings = 0;
            for (std::size_t i = before; i < w.log().lines().size(); ++i)
                warnings += w.log().lines()[i].level == LogLevel::Warning;
            EXPECT_EQ(warnings, 1) << "said once over 120 frames";
            EXPECT_TRUE(w.saveStore().pending());
            // In the second round a folder of this very name is the blocker, so only a regular
            // file counts as a leftover.
            EXPECT_FALSE(fs::exists(dir / "save.txt.tmp") && fs::is_regular_file(dir / "save.txt.tmp"))
                << "no temporary file is left behind";
            // This change is tried while the folder is still blocked and fails again, so the store
            // is in its failed state when the blocker goes.
            w.saveStore().Save("COINS", 4);
            w.Step(1.f / 60);
            fs::remove_all(dir / blocker);
            // A new value is needed here: without a change the frames would not try the write
            // again.
            w.saveStore().Save("COINS", 6);
            w.Step(1.f / 60);
            EXPECT_FALSE(w.saveStore().pending()) << "a change after the folder is mended is written";
        }
        // The world and its stores are closed by now, so 6 is what finally stayed on disk.
        EXPECT_EQ(SaveStore(dir / "save.txt", &frameLog).LoadInt("COINS", 0), 6);
    }
}

TEST_F(StoreTest, TheSavesOfAFrameAreOnDiskWhenTheFrameEnds) {
    World w;
    w.OpenStores(dir);
    // A frame without saves creates no file, which the check before the second step relies on.
    w.Step(1.f / 60);
    w.saveStore().Save("COINS", 8);
    w.saveStore().Save("BEST_SCORE", 3);
    EXPECT_FALSE(fs::exists(dir / "save.txt"));
    // No Commit is called: ending the frame writes both values.
    w.Step(1.f / 60);
    EXPECT_FALSE(w.saveStore().pending());
    SaveStore onDisk(dir / "save.txt", &log);
    EXPECT_EQ(onDisk.LoadInt("COINS", 0), 8);
    EXPECT_EQ(onDisk.LoadInt("BEST_SCORE", 0), 3);
}

namespace {
// Saves from the last two phases of a frame: an end-of-frame routine and OnDestroy.
struct LateSaver : Script<LateSaver> {
    void Start() override { StartCoroutine(SaveAtTheEnd()); }
    // Start runs this up to the co_await, and the save happens when the same frame resumes it at
    // its end. The routine uses the script through this, so it must not outlive it.
    Routine SaveAtTheEnd() {
        co_await WaitForEndOfFrame();
        world().saveStore().Save("COINS", 11);
    }
    void OnDestroy() override { world().saveStore().Save("BEST_SCORE", 12); }
};
} // namespace

TEST_F(StoreTest, SavesFromTheLastPhasesOfAFrameAreOnDiskWhenItEnds) {
    World w;
    w.OpenStores(dir);
    auto* saver = w.CreateObject("saver")->AddComponent<LateSaver>();
    w.Step(1.f / 60); // Start, then the end-of-frame save
    EXPECT_EQ(SaveStore(dir / "save.txt", &log).LoadInt("COINS", 0), 11);
    // Destroy only marks the script; OnDestroy runs inside the next Step, after which saver must
    // not be used.
    w.Destroy(saver);
    w.Step(1.f / 60); // OnDestroy's save, at the very end of the frame
    // The world is still open, so the value was written by the frame itself and not by closing the
    // store.
    EXPECT_EQ(SaveStore(dir / "save.txt", &log).LoadInt("BEST_SCORE", 0), 12);
}
