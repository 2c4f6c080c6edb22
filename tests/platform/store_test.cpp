#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/log.h"
#include "platform/store.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tovrin-store-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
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
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(StoreTest, SavedValuesSurviveARestart) {
    {
        SaveStore s(dir / "save.txt", &log);
        s.Save("COINS", 150);
        s.Save("ballPurchased0", true);
        s.Save("BEST_SCORE", -2);
    }
    SaveStore s(dir / "save.txt", &log);
    EXPECT_EQ(s.LoadInt("COINS", 0), 150);
    EXPECT_TRUE(s.LoadBool("ballPurchased0", false));
    EXPECT_EQ(s.LoadInt("BEST_SCORE", 0), -2);
    EXPECT_EQ(FilesIn(), 1) << "no temporary file is left behind";
}

TEST_F(StoreTest, TypesAreKept) {
    SaveStore s(dir / "save.txt", &log);
    s.Save("flag", true);
    s.Save("count", 1);
    EXPECT_EQ(s.LoadInt("flag", 7), 7) << "a boolean is not read as an integer";
    EXPECT_TRUE(s.LoadBool("count", true)) << "an integer is not read as a boolean";
    EXPECT_FALSE(s.LoadBool("count", false));
}

TEST_F(StoreTest, PreferencesReachTheDiskOnFlush) {
    PlayerPrefs p(dir / "prefs.txt", &log);
    p.SetInt("GAMEOVER_COUNT", 1);
    EXPECT_EQ(PlayerPrefs(dir / "prefs.txt", &log).GetInt("GAMEOVER_COUNT", 0), 0);
    p.Flush();
    EXPECT_EQ(PlayerPrefs(dir / "prefs.txt", &log).GetInt("GAMEOVER_COUNT", 0), 1);
}

TEST_F(StoreTest, UnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
    const char* bad[] = {"garbage\x01\x02", "# tovrin store 1\nint COINS many\n",
                         "# tovrin store 1\nfloat X 1\n", "# tovrin store 1\nint COINS 5 6\n", ""};
    for (const char* text : bad) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "save.txt") << text;
        Log l;
        SaveStore s(dir / "save.txt", &l);
        EXPECT_EQ(s.LoadInt("COINS", 0), 0) << text;
        ASSERT_EQ(l.lines().size(), 1u) << text;
        EXPECT_EQ(l.lines()[0].level, LogLevel::Warning);
        EXPECT_FALSE(fs::exists(dir / "save.txt")) << text;
        EXPECT_EQ(FilesIn(), 1) << "the unreadable file is kept under another name: " << text;
        s.Save("COINS", 3);
        EXPECT_EQ(SaveStore(dir / "save.txt", &l).LoadInt("COINS", 0), 3);
    }
}

TEST_F(StoreTest, KeysWithBlanksAreRefused) {
    SaveStore s(dir / "save.txt", &log);
    s.Save("two words", 1);
    s.Save("a=b", 1);
    EXPECT_EQ(s.file().values().size(), 0u);
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(StoreTest, AFailedWriteIsReportedAndMemoryKeepsTheValue) {
    SaveStore s(dir / "save.txt", &log);
    fs::create_directories(dir / "save.txt" /
                           "x"); // a full folder where the file should be: the rename fails
    s.Save("COINS", 4);
    EXPECT_EQ(s.LoadInt("COINS", 0), 4);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back().level, LogLevel::Warning);
}
