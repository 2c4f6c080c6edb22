// The daily challenge's dates, seeds and record: the streak over played, missed and repeated days, a clock set
// back, a restart on the same save file, and the last 30 days kept.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/daily.h"
#include "platform/log.h"
#include "platform/store.h"

namespace Kelvaro::Tovrin {
namespace {

// Checks the conversion against fixed pairs in both directions, then by a round trip over a long
// range, then with text that must be refused. The fixed pairs are needed because a round trip
// alone would miss an error that both functions share.
TEST(DailyDateTest, DatesAndDaysGoBothWays) {
    struct Case {
        const char* date;
        int day;
    };
    // Day 0 is 1970-01-01. The second date is 31 + 28 = 59 days on, since 1970 has no leap day.
    // 2000-02-29 is 30 * 365 + 7 leap days + 59 = 11016, and exists because 2000 divides by 400,
    // while 2100 has no such day.
    const Case cases[] = {{"1970-01-01", 0}, {"1970-03-01", 59}, {"2000-02-29", 11016},
                          {"2026-12-25", 20812}, {"2100-03-01", 47541}, {"9999-12-31", 2932896}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        ASSERT_EQ(DayOfDate(c.date), c.day);
        EXPECT_EQ(DateOfDay(c.day), c.date);
    }
    // 146097 is the number of days in 400 Gregorian years. A step of 37 leaves a remainder of 21
    // per cycle, so the three cycles are sampled on different days.
    for (int day = 0; day < 3 * 146097; day += 37)
        ASSERT_EQ(DayOfDate(DateOfDay(day)), day) << day;
    // Near misses: a missing zero, leap days in years without one, the day before day 0, months
    // and days out of range, wrong separators, and a sign that a plain number parser would accept.
    for (const char* bad : {"", "2026-2-25", "2026-02-29", "1900-02-29", "1969-12-31", "2026-13-01",
                            "2026-00-10", "2026-01-32", "2026/01/01", "+026-01-01", "20261225"})
        EXPECT_FALSE(DayOfDate(bad)) << bad;
}

TEST(DailyDateTest, TheSeedOfADateIsFixedAndDatesDiffer) {
    // Pinned, worked out apart from the game (FNV-1a of "tovrin daily 2026-12-25", then the mixer): the same
    // number on every build and platform.
    EXPECT_EQ(DailySeed("2026-12-25"), DailySeed("2026-12-25"));
    EXPECT_EQ(DailySeed("2026-12-25"), 0x7b1f524633a8b6cfull) << std::hex << DailySeed("2026-12-25");
    // Thirty dates in a row make 435 pairs, and no two may share a seed.
    std::vector<std::uint64_t> seeds;
    for (int day = 20800; day < 20830; ++day)
        seeds.push_back(DailySeed(DateOfDay(day)));
    for (std::size_t i = 0; i < seeds.size(); ++i)
        for (std::size_t j = i + 1; j < seeds.size(); ++j)
            EXPECT_NE(seeds[i], seeds[j]);
}

class DailyRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name and process id keep runs side by side apart. The folder is emptied first,
        // because a save left by an earlier run would be read back as a record.
        folder = std::filesystem::temp_directory_path() /
                 ("tovrin_daily_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    engine::Log log;
};

TEST_F(DailyRecordTest, TheStreakCountsDaysInARowAndEndsWithAMissedDay) {
    struct Step {
        const char* what;
        int day;
        int turn;
        int streak;  // StreakOn(day) after the game
        int bestDay; // BestOn(day) after the game
    };
    // The steps share one record, so their order matters. Playing 101 or 90 after 102 updates that
    // day's best but leaves the streak at 3, which is why 103 can still raise it to 4. Day 105
    // skips 104 and starts again at 1.
    const Step steps[] = {
        {"the first day", 100, 12, 1, 12},
        {"the same day again, worse", 100, 5, 1, 12},
        {"the same day again, better", 100, 20, 1, 20},
        {"the next day", 101, 3, 2, 3},
        {"the day after", 102, 8, 3, 8},
        {"a clock set back a day", 101, 30, 3, 30},
        {"a clock set back further", 90, 4, 3, 4},
        {"the day after the latest", 103, 1, 4, 1},
        {"a day missed", 105, 7, 1, 7},
    };
    engine::SaveStore store(folder / "save.txt", &log);
    DailyRecord record(store);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        record.Played(s.day, s.turn);
        EXPECT_EQ(record.StreakOn(s.day), s.streak);
        EXPECT_EQ(record.BestOn(s.day), s.bestDay);
    }
    EXPECT_EQ(record.StreakOn(106), 1) << "the next day may still go on with it";
    EXPECT_EQ(record.StreakOn(107), 0) << "a day missed shows no streak";
    EXPECT_EQ(record.StreakOn(104), 1) << "a clock set back shows the streak as it stands";
}

TEST_F(DailyRecordTest, ARestartKeepsTheRecordAndTheLastThirtyDaysAreKept) {
    {
        engine::SaveStore store(folder / "save.txt", &log);
        DailyRecord record(store);
        for (int day = 1000; day < 1040; ++day)
            record.Played(day, day - 990);
    }
    // The first store has gone out of scope by now, so this one can know the forty days only from
    // the file.
    engine::SaveStore store(folder / "save.txt", &log);
    DailyRecord record(store);
    // The streak is 40 although 30 days of results are kept, so it cannot be counted from the kept
    // days.
    EXPECT_EQ(record.StreakOn(1039), 40);
    const std::vector<DailyResult> last = record.Last(1039);
    ASSERT_EQ(last.size(), 30u);
    EXPECT_EQ(last.front().day, 1010);
    EXPECT_EQ(last.back().day, 1039);
    EXPECT_EQ(last.back().best, 49);
    int dayKeys = 0;
    for (const auto& [key, value] : store.file().values())
        dayKeys += key.rfind(DailyRecord::DAY_PREFIX, 0) == 0 ? 1 : 0;
    EXPECT_EQ(dayKeys, 30) << "older days' results are removed from the save";
    // Thirty days ending at 1045 start at 1016, and those played run from 1016 to 1039, which
    // makes 24. Days without a game give no entry.
    EXPECT_EQ(record.Last(1045).size(), 24u);
}

} // namespace
} // namespace Kelvaro::Tovrin
