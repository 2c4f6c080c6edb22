// Every tunable at the ends of its accepted range and a few values between: either the command line refuses
// the field (it does not fit the screen) or every turn of a few games ends.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "address_sanitized.h"
#include "app/autoplay.h"
#include "app/command_line.h"
#include "app/session.h"
#include "content/settings.h"
#include "game/game_manager.h"

namespace Kelvaro::Tovrin::app {
namespace {

#if defined(TOVRIN_ADDRESS_SANITIZED)
// Under the sanitizers a turn costs some forty times more.
constexpr int kTurns = 3;
#else
constexpr int kTurns = 6;
#endif
// Longest a turn may take, in unscaled seconds: the script's and the bot's own limit.
constexpr double kTurnLimit = 120;

std::string Text(double v, bool whole) {
    std::ostringstream s;
    if (whole)
        s << std::llround(v);
    else
        s << std::setprecision(9) << v;
    return s.str();
}

// The ends of the range, a value close to each end and the middle.
std::vector<std::string> ValuesToTry(const SettingRange& r) {
    const double span = r.max - r.min;
    std::vector<std::string> values;
    for (double v : {r.min, r.min + span * 0.01, r.min + span * 0.5, r.max - span * 0.01, r.max}) {
        std::string text = Text(v, r.whole);
        if (values.empty() || values.back() != text)
            values.push_back(text);
    }
    return values;
}

class SettingsSweepTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SettingsSweepTest, EveryTurnEndsAtEveryAcceptedValue) {
    const std::string name = GetParam();
    const std::optional<SettingRange> range = RangeOfSetting(name);
    ASSERT_TRUE(range);
    int played = 0, refused = 0, turns = 0;
    for (const std::string& value : ValuesToTry(*range)) {
        Options o;
        ASSERT_EQ(SetSetting(o.settings, name, value), "") << name << "=" << value;
        // A field refused on the common phone is not played; one it takes is played on the tall one too.
        if (std::string why = CheckFieldFits(o); !why.empty()) {
            // Refused by the command line with its reason: not a value that plays.
            EXPECT_NE(why.find("does not fit"), std::string::npos) << why;
            ++refused;
            continue;
        }
        ++played;
        // Two seeds: the random bot on the common phone, the aiming bot on a tall one; then the random bot on
        // the tall one too, where the side walls stand closest to the launcher.
        struct Run {
            std::uint64_t seed;
            BotKind bot;
            engine::Screen screen;
        };
        for (const Run run : {Run{1, BotKind::Random, {1080, 1920}}, Run{2, BotKind::Lowest, {1080, 2340}},
                              Run{2, BotKind::Random, {1080, 2340}}}) {
            const std::uint64_t seed = run.seed;
            SCOPED_TRACE(name + "=" + value + ", seed " + std::to_string(seed) + ", screen " +
                         std::to_string(run.screen.height));
            SessionOptions options;
            options.seed = seed;
            options.screen = run.screen;
            options.settings = o.settings;
            GameSession session(options);
            engine::Random rng(seed);
            const BotKind bot = run.bot;
            ASSERT_EQ(session.Click("PlayButton"), "");
            for (int turn = 0; turn < kTurns; ++turn, ++turns) {
                ASSERT_TRUE(session.Until([&session] { return session.Aiming() || session.GameOverShown(); },
                                          kTurnLimit))
                    << "turn " << turn + 1 << " did not end";
                if (session.GameOverShown())
                    break;
                ASSERT_EQ(session.Shoot(ChooseAngle(bot, session.scene(), rng)), "") << "turn " << turn + 1;
            }
        }
    }
    // The default field fits, so every setting plays at some of its values.
    EXPECT_GT(played, 0);
    std::cout << "[ sweep    ] " << name << ": " << played << " values played (" << turns << " turns), "
              << refused << " refused by the command line\n";
}

INSTANTIATE_TEST_SUITE_P(Tunables, SettingsSweepTest, ::testing::ValuesIn(TunableSettingNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

} // namespace
} // namespace Kelvaro::Tovrin::app
