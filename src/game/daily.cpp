/*
 * Turns a YYYY-MM-DD text into a day number and back, hashes such a text into a random seed, and
 * stores results by day number. Because days are plain integers, consecutive days are found by
 * adding 1 and expired ones by subtraction. Played is the only writer; the other record methods
 * read the same store keys, where a missing best counts as 0.
 */
#include "game/daily.h"

#include <algorithm>
#include <cstdio>

#include "core/utils.h"
#include "platform/number_text.h"
#include "platform/store.h"

namespace Kelvaro::Tovrin {

namespace {

// Days from 1970-01-01 to a civil date, and back (proleptic Gregorian calendar, eras of 400 years).
int DaysFromCivil(int y, int m, int d) {
    // Years run from March here, so January and February belong to the year before and a leap day
    // falls last. 1970-01-01 becomes day 306 of year 1969 and comes out as 0.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::string DayKey(int day) {
    return DailyRecord::DAY_PREFIX + std::to_string(day);
}

} // namespace

std::optional<int> DayOfDate(const std::string& date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-')
        return std::nullopt;
    int y = 0, m = 0, d = 0;
    if (!engine::ParseWhole(date.substr(0, 4), y) || !engine::ParseWhole(date.substr(5, 2), m) ||
        !engine::ParseWhole(date.substr(8, 2), d))
        return std::nullopt;
    if (y < 1970 || y > 9999 || m < 1 || m > 12 || d < 1)
        return std::nullopt;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0))
        return std::nullopt;
    return DaysFromCivil(y, m, d);
}

std::string DateOfDay(int day) {
    const int z = day + 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0: day 306 gives mp 10, hence January 1, and the calendar year
    // goes up by one.
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp + (mp < 10 ? 3 : -9);
    const int y = yoe + era * 400 + (m <= 2);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    return text;
}

std::uint64_t DailySeed(const std::string& date) {
    // FNV-1a of the date's text, then one round of a 64-bit mixer so that dates a day apart differ in
    // every bit.
    std::uint64_t h = 0xcbf29ce484222325ull;
    // Bytes are taken unsigned, so the hash does not depend on whether plain char is signed.
    for (unsigned char c : "tovrin daily " + date) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

void DailyRecord::Played(int today, int turn) {
    const int last = store_.LoadInt(LAST_DAY, -1);
    // After day 100 with a streak of 4, day 101 stores 5 and day 103 stores 1; another game on the
    // same day leaves the streak alone.
    if (today > last) {
        const int streak =
            last >= 0 && today == last + 1 ? Utils::SaturatingAdd(store_.LoadInt(STREAK, 0), 1) : 1;
        store_.Save(STREAK, streak);
        store_.Save(LAST_DAY, today);
    }
    if (turn > BestOn(today))
        store_.Save(DayKey(today), turn);
    // Only the last kDaysKept days up to the latest day played are kept.
    const int newest = std::max(today, last);
    // Keys are gathered first and erased afterwards, so the values are not changed while being
    // walked.
    std::vector<std::string> old;
    for (const auto& [key, value] : store_.file().values()) {
        if (key.rfind(DAY_PREFIX, 0) != 0)
            continue;
        int day = 0;
        // With newest at 100, days up to 70 go and 71 to 100 stay.
        if (engine::ParseWhole(key.substr(DAY_PREFIX.size()), day) && day <= newest - kDaysKept)
            old.push_back(key);
    }
    for (const std::string& key : old)
        store_.Erase(key);
}

int DailyRecord::BestOn(int day) const {
    return store_.LoadInt(DayKey(day), 0);
}

int DailyRecord::StreakOn(int today) const {
    const int last = store_.LoadInt(LAST_DAY, -1);
    // The day after the last game still shows the streak, since playing then extends it.
    if (last < 0 || today > last + 1)
        return 0;
    return store_.LoadInt(STREAK, 0);
}

std::vector<DailyResult> DailyRecord::Last(int today) const {
    std::vector<DailyResult> results;
    for (int day = today - kDaysKept + 1; day <= today; ++day)
        if (const int best = BestOn(day); best > 0)
            results.push_back({day, best});
    return results;
}

} // namespace Kelvaro::Tovrin
