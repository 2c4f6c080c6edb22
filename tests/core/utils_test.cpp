/*
 * Checks the coin balance and best score that static Utils functions keep in the stores of
 * whichever world was bound last. The first access to a value moves it from the preferences store
 * to the save store and sets a mark; from then on the save store alone is read. The first group of
 * tests uses worlds whose stores are not opened on a folder, the second reopens a folder with a
 * new world to imitate a restart. A test must bind a world before it calls the coin or score
 * functions, because the binding and the coin amounts are shared static state.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/utils.h"
#include "platform/store.h"
#include "platform/world.h"

using namespace engine;
using Kelvaro::Tovrin::Utils;

namespace {

class UtilsTest : public ::testing::Test {
protected:
    // Binds this test's own world, so neither a store nor a coin amount carries over from the test
    // before.
    void SetUp() override { Utils::Bind(w); }
    SaveStore& save() { return w.saveStore(); }
    PlayerPrefs& prefs() { return w.prefs(); }
    World w;
};

// The two values moved over from the preferences store once: the coin balance and the best score.
struct Moved {
    const char* what;
    int (*get)();
    const char* key;  // the same key in both stores
    const char* flag; // the save store's "moved" marker
};
// Both values follow the same move, so tests loop over this table instead of repeating themselves
// for each key.
const Moved kMoved[] = {
    {"coins", &Utils::GetCoins, "COINS", "checkedOnceCoins"},
    {"best score", &Utils::GetBestScore, "BEST_SCORE", "checkedOnceBestScore"},
};

} // namespace

TEST_F(UtilsTest, FirstReadWithNothingStoredMarksTheMoveAndStoresZero) {
    for (const Moved& m : kMoved) {
        EXPECT_EQ(m.get(), 0) << m.what;
        EXPECT_TRUE(save().LoadBool(m.flag, false)) << m.what;
        // The key must really exist: a stored zero and a missing key would otherwise both read as
        // 0. The -1 defaults below serve the same end.
        ASSERT_NE(save().file().Find(m.key), nullptr) << m.what;
        EXPECT_EQ(save().LoadInt(m.key, -1), 0) << m.what;
        EXPECT_TRUE(prefs().HasKey(m.key)) << m.what;
        EXPECT_EQ(prefs().GetInt(m.key, -1), 0) << m.what;
    }
}

TEST_F(UtilsTest, OlderPreferencesValueIsMovedOnceAndNeverReadAgain) {
    for (const Moved& m : kMoved) {
        prefs().SetInt(m.key, 150);
        EXPECT_EQ(m.get(), 150) << m.what;
        // The move clears the old value to 0 but keeps its key.
        EXPECT_EQ(prefs().GetInt(m.key, -1), 0) << m.what;
        EXPECT_EQ(save().LoadInt(m.key, -1), 150) << m.what;
        // Once marked, a value that reappears in the preferences store is ignored.
        prefs().SetInt(m.key, 999);
        EXPECT_EQ(m.get(), 150) << m.what;
        EXPECT_EQ(prefs().GetInt(m.key, -1), 999) << m.what;
    }
}

TEST_F(UtilsTest, MarkedStoreIsReadAsItIs) {
    // With the mark already set, the 70 in the preferences is neither read nor cleared, and a
    // negative balance comes back unchanged.
    save().Save("checkedOnceCoins", true);
    save().Save("COINS", -20);
    prefs().SetInt("COINS", 70);
    EXPECT_EQ(Utils::GetCoins(), -20);
    EXPECT_EQ(prefs().GetInt("COINS", -1), 70);
}

TEST_F(UtilsTest, AddAndSubtractRecordTheBalanceBeforeAndAfter) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        int balance;
        bool add;
        int amount;
        int after;
    };
    // Subtracting the lowest int is the hard case, as its negation does not fit an int. 5 - kMin
    // would be 2147483653 and is held at kMax, while -5 - kMin is 2147483643, exactly kMax - 4,
    // and needs no limit.
    const Case cases[] = {
        {9, true, 1, 10},
        {0, true, 25, 25},
        {500, false, 300, 200},
        {5, false, 8, -3},
        {7, true, 0, 7},
        // A balance at the int limits is held there instead of overflowing.
        {kMax, true, 1, kMax},
        {kMax - 1, true, 50, kMax},
        {kMin, false, 1, kMin},
        {kMin, true, -1, kMin},
        {5, false, kMin, kMax},
        {-5, false, kMin, kMax - 4},
        {kMax, false, -1, kMax},
        {kMin, true, kMax, -1},
    };
    for (const Case& c : cases) {
        // Set again for each case so that the balance below is taken as it is, not replaced by a
        // move from the preferences.
        save().Save("checkedOnceCoins", true);
        save().Save("COINS", c.balance);
        if (c.add)
            Utils::AddCoins(c.amount);
        else
            Utils::SubtractCoins(c.amount);
        SCOPED_TRACE(std::to_string(c.balance) + (c.add ? " + " : " - ") + std::to_string(c.amount));
        // The two amounts, the coins field, the stored value and a new read must all agree after
        // one change.
        EXPECT_EQ(Utils::PreviousCoinsAmount, c.balance);
        EXPECT_EQ(Utils::CurrentCoinsAmount, c.after);
        EXPECT_EQ(Utils::coins, c.after);
        EXPECT_EQ(save().LoadInt("COINS", -1), c.after);
        EXPECT_EQ(Utils::GetCoins(), c.after);
    }
}

TEST_F(UtilsTest, FirstAddMovesTheOlderBalanceFirst) {
    prefs().SetInt("COINS", 40);
    Utils::AddCoins(2);
    // The moved 40 counts as the balance before the add; without the move coming first it would be
    // 0.
    EXPECT_EQ(Utils::PreviousCoinsAmount, 40);
    EXPECT_EQ(Utils::CurrentCoinsAmount, 42);
    EXPECT_EQ(prefs().GetInt("COINS", -1), 0);
}

TEST_F(UtilsTest, InitializeCoinsOnStartShowsTheStoredBalanceWithoutCounting) {
    save().Save("checkedOnceCoins", true);
    save().Save("COINS", 33);
    Utils::InitializeCoinsOnStart();
    // Both amounts equal the stored balance, so there is no difference between before and after.
    EXPECT_EQ(Utils::PreviousCoinsAmount, 33);
    EXPECT_EQ(Utils::CurrentCoinsAmount, 33);
}

TEST_F(UtilsTest, BestScoreIsOnlyWrittenWhenBeaten) {
    struct Case {
        int best;
        int score;
        int stored;
    };
    for (Case c : {Case{12, 12, 12}, Case{11, 12, 12}, Case{12, 5, 12}, Case{0, 1, 1}, Case{3, -4, 3},
                   Case{2147483647, 2147483647, 2147483647}, Case{2147483646, 2147483647, 2147483647}}) {
        // A new world for each case keeps one best score from deciding the next. Bind must come
        // before the score calls, which would otherwise reach another world's stores.
        World fresh;
        Utils::Bind(fresh);
        fresh.saveStore().Save("checkedOnceBestScore", true);
        fresh.saveStore().Save("BEST_SCORE", c.best);
        Utils::SetBestScore(c.score);
        EXPECT_EQ(fresh.saveStore().LoadInt("BEST_SCORE", -1), c.stored) << c.best << " vs " << c.score;
        EXPECT_EQ(Utils::GetBestScore(), c.stored) << c.best << " vs " << c.score;
    }
}

TEST_F(UtilsTest, BindPointsAtTheNewWorldAndZeroesTheAmounts) {
    save().Save("checkedOnceCoins", true);
    save().Save("COINS", 9);
    Utils::AddCoins(1);
    ASSERT_EQ(Utils::CurrentCoinsAmount, 10);
    World other;
    Utils::Bind(other);
    EXPECT_EQ(Utils::coins, 0);
    EXPECT_EQ(Utils::PreviousCoinsAmount, 0);
    EXPECT_EQ(Utils::CurrentCoinsAmount, 0);
    EXPECT_EQ(Utils::GetCoins(), 0);
    // save() still belongs to the fixture's world, whose balance must survive the binding of
    // another.
    EXPECT_EQ(save().LoadInt("COINS", -1), 10);
}

namespace {

// A data folder of its own for one test, removed afterwards.
class UtilsFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id keep tests that run at the same time out of each other's
        // folders.
        dir = std::filesystem::temp_directory_path() /
              ("tovrin_utils_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        // Clears what an interrupted run with the same name may have left, so each test starts
        // with an empty folder.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // A new run of the game on the same data folder.
    std::unique_ptr<World> Run() {
        // The caller owns the world, and letting go of it ends that run. Utils follows the newest
        // run even while an older one is still alive.
        auto w = std::make_unique<World>();
        w->OpenStores(dir);
        Utils::Bind(*w);
        return w;
    }
    std::filesystem::path dir;
};

} // namespace

TEST_F(UtilsFilesTest, BalanceAndBestScoreSurviveARestart) {
    {
        auto run = Run();
        Utils::AddCoins(5);
        Utils::AddCoins(2);
        Utils::SetBestScore(7);
    }
    auto run = Run();
    EXPECT_EQ(Utils::GetCoins(), 7);
    EXPECT_EQ(Utils::GetBestScore(), 7);
    // Lower than the stored 7, so the next run must still read 7.
    Utils::SetBestScore(6);
    auto again = Run();
    EXPECT_EQ(Utils::GetBestScore(), 7);
}

TEST_F(UtilsFilesTest, OlderPreferencesFileIsMovedOnTheFirstRunOnly) {
    {
        auto older = Run(); // an older version of the game wrote its balance to the preferences file only
        // Written straight to the preferences, without a Utils getter, so no move happens and no
        // mark is set in this run.
        older->prefs().SetInt("COINS", 150);
        older->prefs().SetInt("BEST_SCORE", 21);
        // Puts the values on disk for the next run to find.
        older->prefs().Flush();
    }
    {
        // The two reads below trigger the moves; opening the stores alone is not what this test
        // relies on.
        auto first = Run();
        EXPECT_EQ(Utils::GetCoins(), 150);
        EXPECT_EQ(Utils::GetBestScore(), 21);
    }
    auto next = Run();
    // The preferences file was flushed with the moved values cleared; the save file holds them now.
    EXPECT_EQ(next->prefs().GetInt("COINS", -1), 0);
    EXPECT_EQ(next->prefs().GetInt("BEST_SCORE", -1), 0);
    EXPECT_TRUE(next->saveStore().LoadBool("checkedOnceCoins", false));
    EXPECT_EQ(Utils::GetCoins(), 150);
    EXPECT_EQ(Utils::GetBestScore(), 21);
}

// What a kill can leave on disk while an older value moves over: the save file is written (value and mark
// together) before the preferences file is cleared. Every such state reads back as the value the player had.
TEST_F(UtilsFilesTest, EveryStateAKillCanLeaveDuringTheMoveShowsTheOlderValue) {
    struct State {
        const char* what;
        bool saveWritten;
        bool prefsCleared;
    };
    const State states[] = {{"killed before any write", false, false},
                            {"killed after the save file, before the preferences file", true, false},
                            {"killed after both", true, true}};
    for (const Moved& m : kMoved) {
        for (const State& st : states) {
            // Each state needs an empty folder, or a save file from the state before would hide
            // what this one leaves out.
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            std::ofstream(dir / "prefs.txt")
                << "# tovrin store 1\nint " << m.key << " " << (st.prefsCleared ? 0 : 150) << "\n";
            if (st.saveWritten)
                std::ofstream(dir / "save.txt")
                    << "# tovrin store 1\nint " << m.key << " 150\nbool " << m.flag << " true\n";
            auto run = Run();
            // With no save file the 150 comes from the preferences. With both files holding 150
            // the mark makes the save file win, so the value is not added twice. With the
            // preferences cleared, the save file is the one place left that has it.
            EXPECT_EQ(m.get(), 150) << m.what << ", " << st.what;
        }
    }
}

TEST_F(UtilsFilesTest, TheOlderValueStaysWhereItWasWhileTheSaveFileCannotBeWritten) {
    for (const Moved& m : kMoved) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "save.txt" / "x"); // a full folder: every write fails
        std::ofstream(dir / "prefs.txt") << "# tovrin store 1\nint " << m.key << " 150\n";
        {
            auto run = Run();
            // The player sees the right value even though it could not be saved.
            EXPECT_EQ(m.get(), 150) << m.what;
        }
        // Opens the file anew, so the check sees what is on disk and not what the finished run
        // held in memory.
        EXPECT_EQ(PlayerPrefs(dir / "prefs.txt", nullptr).GetInt(m.key, -1), 150)
            << m.what << ": cleared only once the save file holds it";
        // Takes the obstacle away so that the next run can write its save file.
        std::filesystem::remove_all(dir / "save.txt");
        {
            auto run = Run();
            EXPECT_EQ(m.get(), 150) << m.what << ": the move runs again";
        }
        EXPECT_EQ(PlayerPrefs(dir / "prefs.txt", nullptr).GetInt(m.key, -1), 0) << m.what;
        EXPECT_EQ(SaveStore(dir / "save.txt", nullptr).LoadInt(m.key, -1), 150) << m.what;
    }
}

TEST_F(UtilsFilesTest, SavedKeysOfTheWrongTypeAreDroppedWithAWarning) {
    // Five entries have the wrong type: COINS, ballPurchased0, checkedOnceCoins, equippedHeroIndex
    // and heroEquipped12. The other three are an unknown key and two known ones of the right type.
    std::ofstream(dir / "save.txt") << "# tovrin store 1\nbool COINS true\nint ballPurchased0 1\n"
                                       "int checkedOnceCoins 1\nbool equippedHeroIndex false\n"
                                       "int heroEquipped12 0\nbool laterKey true\nint BEST_SCORE 4\n"
                                       "bool ballEquipped2 true\n";
    auto run = Run();
    std::vector<std::string> kept;
    for (const auto& [key, value] : run->saveStore().file().values())
        kept.push_back(key);
    // Expected in byte order, where capitals come before small letters.
    EXPECT_EQ(kept, (std::vector<std::string>{"BEST_SCORE", "ballEquipped2", "laterKey"}))
        << "keys the game does not know are left for whoever wrote them";
    int warnings = 0;
    for (const engine::LogLine& line : run->log().lines())
        warnings += line.level == engine::LogLevel::Warning;
    // One warning for each dropped key.
    EXPECT_EQ(warnings, 5);
    // The drop happens in memory on opening; this step brings it to the file, which is then read
    // through a separate store.
    run->Step(1.f / 60);
    EXPECT_FALSE(SaveStore(dir / "save.txt", nullptr).file().Has("COINS"))
        << "the file is mended at the frame's end";
}

// A best score is a turn number: a negative one read from a save is dropped with a warning, every other one
// is kept as it is.
TEST(UtilsImpossibleValuesTest, ANegativeBestScoreIsRefused) {
    struct Case {
        int stored;
        bool dropped;
    } cases[] = {{-1, true},
                 {std::numeric_limits<int>::min(), true},
                 {0, false},
                 {7, false},
                 {std::numeric_limits<int>::max(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Log log;
        SaveStore save("", &log);
        save.Save("BEST_SCORE", c.stored);
        save.Save("COINS", 3);
        // The result tells whether a value was dropped.
        EXPECT_EQ(Utils::DropImpossibleValues(save, &log), c.dropped);
        // The default is a number that no case stores, so a dropped key cannot be mistaken for a
        // kept -1.
        EXPECT_EQ(save.LoadInt("BEST_SCORE", -12345), c.dropped ? -12345 : c.stored);
        EXPECT_EQ(save.LoadInt("COINS", 0), 3) << "the other values stay";
        // A kept value must add no line to the log, zero and the highest int included.
        EXPECT_EQ(log.lines().size(), c.dropped ? 1u : 0u);
    }
}
