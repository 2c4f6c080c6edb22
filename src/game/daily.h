// The daily challenge: one game a day that is the same for every player (its seed comes from the date in
// UTC), its record in the save store (the day's best turn, the streak of days in a row, the last 30 days'
// results), and the dates it counts by.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class SaveStore;
}

namespace Kelvaro::Tovrin {

/// The day of a date written YYYY-MM-DD, counted from 1970-01-01 (day 0); none for anything else.
std::optional<int> DayOfDate(const std::string& date);
/// The date YYYY-MM-DD of a day counted from 1970-01-01.
std::string DateOfDay(int day);
/// The seed of a day's game: the same for a date on every build and platform (integer arithmetic on its text).
std::uint64_t DailySeed(const std::string& date);

/// One day's result.
struct DailyResult {
    int day = 0;  ///< the day, counted from 1970-01-01
    int best = 0; ///< the best turn reached that day
};

/// The daily challenge's record, kept in the save store under keys of its own.
class DailyRecord {
public:
    /// The day of the last daily game played, its streak, and each day's best ("dailyDay<N>").
    static inline const std::string LAST_DAY = "dailyLastDay";
    static inline const std::string STREAK = "dailyStreak";
    static inline const std::string DAY_PREFIX = "dailyDay";
    /// Days of results kept, today's included.
    static constexpr int kDaysKept = 30;

    explicit DailyRecord(engine::SaveStore& store) : store_(store) {}

    /// A daily game on `today` reached `turn`: the day's best rises to it, and the first game of a day
    /// extends the streak when the day before was played, or starts it again at 1. A day before the last one
    /// played (a clock set back) keeps its best but never counts for the streak. Results older than the
    /// last kDaysKept days go.
    void Played(int today, int turn);
    /// The best turn of a day, 0 when it was not played.
    int BestOn(int day) const;
    /// The streak as it stands on `today`: 0 once a day has been missed.
    int StreakOn(int today) const;
    /// The results of the last kDaysKept days up to `today`, oldest first, days not played left out.
    std::vector<DailyResult> Last(int today) const;

private:
    engine::SaveStore& store_;
};

} // namespace Kelvaro::Tovrin
