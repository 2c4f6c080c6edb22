// The settings of a build: their defaults and the names and values a player may tune.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>

#include "content/settings.h"
#include "game/game_manager.h"
#include "shooting/ball.h"
#include "shooting/player.h"
#include "shop/hero.h"

namespace Kelvaro::Tovrin {
namespace {

// An assignment and a part of why it is refused ("" when it is accepted).
struct AssignmentCase {
    // One NAME=VALUE text, handed to ApplyAssignment as it stands.
    const char* assignment;
    const char* why;
};

// Each assignment, on fresh settings, is accepted or refused for its reason.
template <std::size_t N> void ExpectAcceptedOrRefused(const AssignmentCase (&cases)[N]) {
    for (const AssignmentCase& c : cases) {
        Settings s;
        const std::string why = ApplyAssignment(s, c.assignment);
        // An empty reason asks for exactly no message, while a refusal needs only to contain the
        // given part: "must be" accepts the message whatever bounds it goes on to name. The checks
        // do not stop the loop, so one run reports every failing row.
        if (*c.why == 0)
            EXPECT_EQ(why, "") << c.assignment;
        else
            EXPECT_NE(why.find(c.why), std::string::npos) << c.assignment << ": " << why;
    }
}

// The settings start from the game's own field defaults, so a scene that sets nothing plays the same game.
TEST(SettingsTest, DefaultsAreTheGameFieldDefaults) {
    const Settings s;
    // Built on its own, outside a scene, so its fields hold just what its construction gives them.
    const GameManager gm;
    // Compared exactly, also where the values are floats: both sides must start from the same
    // number. Changing a default in one place means changing it in the other.
    EXPECT_EQ(s.speed, gm.speed);
    EXPECT_EQ(s.spawnFrequency, gm.spawnFrequency);
    EXPECT_EQ(s.numberOfRow, gm.numberOfRow);
    EXPECT_EQ(s.numberOfColumn, gm.numberOfColumn);
    EXPECT_EQ(s.nTurnToUpgradeMaxCellCount, gm.nTurnToUpgradeMaxCellCount);
    EXPECT_EQ(s.upgradeMaxCellCount, gm.upgradeMaxCellCount);
    EXPECT_EQ(s.nTurnToUpgradeMinCellCount, gm.nTurnToUpgradeMinCellCount);
    EXPECT_EQ(s.upgradeMinCellCount, gm.upgradeMinCellCount);
    EXPECT_EQ(s.startMinCellCount, gm.startMinCellCount);
    EXPECT_EQ(s.startMaxCellCount, gm.startMaxCellCount);
    EXPECT_EQ(s.colorStep, gm.colorStep);
    EXPECT_EQ(s.numberOfPlayToShowInterstitial, gm.numberOfPlayToShowInterstitial);
    EXPECT_EQ(s.brickProbability, gm.brickProbability);
    EXPECT_EQ(s.powerUpProbability, gm.powerUpProbability);
    EXPECT_EQ(s.emptyProbabilty, gm.emptyProbabilty);
    EXPECT_EQ(s.addBallProbability, gm.addBallProbability);
    EXPECT_EQ(s.fastForwardDelay, gm.fastForwardDelay);
    EXPECT_EQ(s.maxGameSpeed, gm.maxGameSpeed);
    // The link is made from the package id, so the default id has to produce the very address the
    // game manager starts with.
    EXPECT_EQ(s.RateUrl(), gm.rateUrl);

    const Player player;
    EXPECT_EQ(s.offsetRotation, player.offsetRotation);
    EXPECT_EQ(s.numberOfDots, player.numberOfDots);
    EXPECT_EQ(s.numberOfReflectedDots, player.numberOfReflectedDots);
    const Ball ball;
    EXPECT_EQ(s.timeToConsiderBeingStuck, ball.timeToConsiderBeingStuck);
    EXPECT_EQ(s.collideRate, ball.collideRate);
    // The leading colons start the lookup at the global namespace, so a Hero inside the project's
    // namespaces would not be picked.
    const ::Hero hero;
    // The names differ here, because speed among the settings already belongs to the game manager.
    EXPECT_EQ(s.heroSpeed, hero.speed);

    // The list of brick probabilities needs one entry for each cell type, so a type added without
    // its probability fails here.
    EXPECT_EQ(s.brickProbabilities.size(), kCellTypeCount);
    EXPECT_FALSE(s.cellColors.empty());
}

TEST(SettingsTest, BuildIdsMakeTheStoreLinks) {
    Settings s;
    s.packageId = "com.example.bricks";
    s.developerId = "Example+Games";
    // The ids go into the links unchanged: the plus sign of Example+Games comes out as it went in.
    // An id must therefore be given in the form the link needs.
    EXPECT_EQ(s.RateUrl(), "market://details?id=com.example.bricks");
    EXPECT_EQ(s.MoreGamesUrl(), "market://developer?id=Example+Games");
    EXPECT_FALSE(Settings{}.interstitialAdUnitId.empty());
    EXPECT_FALSE(Settings{}.rewardedAdUnitId.empty());
}

TEST(SettingsTest, EveryRuleOfTheGameManagerCanBeTuned) {
    // The rules named below are the least the list must hold. Further names may be added without
    // touching this test, as long as they pass the second loop.
    const std::vector<std::string> names = TunableSettingNames();
    for (const char* rule :
         {"speed", "spawnFrequency", "numberOfRow", "numberOfColumn", "nTurnToUpgradeMaxCellCount",
          "upgradeMaxCellCount", "nTurnToUpgradeMinCellCount", "upgradeMinCellCount", "startMinCellCount",
          "startMaxCellCount", "colorStep", "numberOfPlayToShowInterstitial", "brickProbability",
          "powerUpProbability", "emptyProbabilty", "addBallProbability", "offsetRotation",
          "timeToConsiderBeingStuck"})
        EXPECT_NE(std::find(names.begin(), names.end(), rule), names.end()) << rule;
    // Every listed name is accepted with a value in its range.
    for (const std::string& name : names) {
        Settings s;
        // The value 1 suits whole-number and fractional settings alike, so it serves for every
        // name. A new setting whose range leaves out 1 would fail here and need a value of its
        // own.
        EXPECT_EQ(SetSetting(s, name, "1"), "") << name;
    }
}

TEST(SettingsTest, ValuesAreSetByName) {
    // All five assignments go to one object and are checked only afterwards, so a later one must
    // leave the earlier ones in place.
    Settings s;
    EXPECT_EQ(ApplyAssignment(s, "speed=12.5"), "");
    EXPECT_EQ(ApplyAssignment(s, "numberOfColumn=9"), "");
    // A negative number is refused for speed but lies in the range of this setting, so the sign
    // alone must not cause a refusal.
    EXPECT_EQ(ApplyAssignment(s, "nTurnToUpgradeMinCellCount=-1"), "");
    EXPECT_EQ(ApplyAssignment(s, "addBallProbability=0"), "");
    // Exponent notation counts as a number: 1e-1 is read as 0.1.
    EXPECT_EQ(ApplyAssignment(s, "brickProbability=1e-1"), "");
    EXPECT_FLOAT_EQ(s.speed, 12.5f);
    EXPECT_EQ(s.numberOfColumn, 9);
    EXPECT_EQ(s.nTurnToUpgradeMinCellCount, -1);
    EXPECT_FLOAT_EQ(s.addBallProbability, 0);
    EXPECT_FLOAT_EQ(s.brickProbability, 0.1f);
}

TEST(SettingsTest, BadNamesAndValuesAreRefusedAndChangeNothing) {
    struct Case {
        const char* assignment;
        const char* why; // a part of the message
    };
    // The expected part of the message also tells which check must refuse. The words nan and inf
    // fail as numbers and never reach the range, and 99999999999, too large for a 32-bit int,
    // fails as a whole number. 25.5 is a sound number and is stopped only by the upper bound of
    // 25. Names are matched with their case, so Speed is unknown.
    const Case cases[] = {
        {"sped=10", "unknown setting 'sped'"},
        {"Speed=10", "unknown setting 'Speed'"},
        {"speed", "expected NAME=VALUE"},
        {"=10", "expected NAME=VALUE"},
        {"speed=", "needs a number"},
        {"speed=fast", "needs a number"},
        {"speed=10x", "needs a number"},
        {"speed=nan", "needs a number"},
        {"speed=inf", "needs a number"},
        {"speed=0", "must be from"},
        {"speed=-3", "must be from"},
        {"speed=25.5", "must be from 0.5 to 25"}, // balls could pass through a side wall
        {"speed=100", "must be from 0.5 to 25"},
        {"timeToConsiderBeingStuck=1000", "must be from 0.1 to 10"}, // flat zig-zags would outlast a wait
        {"numberOfColumn=7.5", "needs a whole number"},
        {"numberOfColumn=0", "must be from"},
        {"numberOfColumn=99999999999", "needs a whole number"},
        {"addBallProbability=1.5", "must be from"},
        {"brickProbability=-0.1", "must be from"},
        {"offsetRotation=91", "must be from"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a value let through by one case cannot be blamed on the next.
        Settings s;
        const std::string why = ApplyAssignment(s, c.assignment);
        EXPECT_NE(why.find(c.why), std::string::npos) << c.assignment << ": " << why;
        // All five fields are compared for each case, not just the one named, so a refused value
        // that landed in the wrong one of them shows as well.
        const Settings fresh;
        EXPECT_EQ(s.speed, fresh.speed) << c.assignment;
        EXPECT_EQ(s.numberOfColumn, fresh.numberOfColumn) << c.assignment;
        EXPECT_EQ(s.addBallProbability, fresh.addBallProbability) << c.assignment;
        EXPECT_EQ(s.brickProbability, fresh.brickProbability) << c.assignment;
        EXPECT_EQ(s.offsetRotation, fresh.offsetRotation) << c.assignment;
    }
}

TEST(SettingsTest, AdSettingsTakeAChanceAndRealSecondsAndRefuseTheRest) {
    // The rows stand at and just past the bounds: a load time of 600 passes and 601 is refused, a
    // fill rate of 1 passes and 1.5 is refused. Zero seconds is allowed for loading and for the
    // rewarded ad. adShowFails is a whole number that takes 0 or 1, so 0.5 fails for its form and
    // 2 for its range.
    const AssignmentCase cases[] = {
        {"adFillRate=0", ""},
        {"adFillRate=1", ""},
        {"adFillRate=0.25", ""},
        {"adFillRate=1.5", "must be"},
        {"adFillRate=-0.1", "must be"},
        {"adFillRate=nan", "needs a number"},
        {"adLoadSeconds=0", ""},
        {"adLoadSeconds=600", ""},
        {"adLoadSeconds=-1", "must be"},
        {"adLoadSeconds=inf", "needs a number"},
        {"adLoadSeconds=601", "must be"},
        {"rewardedAdSeconds=0", ""},
        {"rewardedAdSeconds=-5", "must be"},
        {"interstitialAdSeconds=2.5", ""},
        {"interstitialAdSeconds=NaN", "needs a number"},
        {"adShowFails=0", ""},
        {"adShowFails=1", ""},
        {"adShowFails=2", "must be"},
        {"adShowFails=0.5", "needs a whole number"},
    };
    ExpectAcceptedOrRefused(cases);
    // Each value set here differs from its default, such as 0.25 against a fill rate of 1 or 7
    // against 5 seconds, so an assignment that reported success but stored nothing would be
    // caught.
    Settings s;
    ASSERT_EQ(ApplyAssignment(s, "adFillRate=0.25"), "");
    ASSERT_EQ(ApplyAssignment(s, "adLoadSeconds=3"), "");
    ASSERT_EQ(ApplyAssignment(s, "adShowFails=1"), "");
    ASSERT_EQ(ApplyAssignment(s, "rewardedAdSeconds=7"), "");
    ASSERT_EQ(ApplyAssignment(s, "interstitialAdSeconds=4"), "");
    EXPECT_FLOAT_EQ(s.adFillRate, 0.25f);
    EXPECT_FLOAT_EQ(s.adLoadSeconds, 3);
    EXPECT_EQ(s.adShowFails, 1);
    EXPECT_FLOAT_EQ(s.rewardedAdSeconds, 7);
    EXPECT_FLOAT_EQ(s.interstitialAdSeconds, 4);
    // New settings must not carry over what was assigned above. These lines also pin the ad
    // defaults, which the comparison with the game's fields does not cover.
    const Settings fresh;
    EXPECT_FLOAT_EQ(fresh.adLoadSeconds, 1);
    EXPECT_FLOAT_EQ(fresh.adFillRate, 1);
    EXPECT_EQ(fresh.adShowFails, 0);
    EXPECT_FLOAT_EQ(fresh.rewardedAdSeconds, 5);
    EXPECT_FLOAT_EQ(fresh.interstitialAdSeconds, 2);
}

TEST(SettingsTest, SpeedUpSettingsTakeGameSecondsAndASpeedTheClockRuns) {
    // A delay of 0 and of 600 passes and 601 is refused, while a speed of 1 and of 8 passes and 0
    // and 9 are refused. The same 2.5 is a valid delay but no valid speed, because the speed must
    // be whole.
    const AssignmentCase cases[] = {
        {"fastForwardDelay=0", ""},
        {"fastForwardDelay=600", ""},
        {"fastForwardDelay=2.5", ""},
        {"fastForwardDelay=-1", "must be"},
        {"fastForwardDelay=601", "must be"},
        {"fastForwardDelay=inf", "needs a number"},
        {"maxGameSpeed=1", ""},
        {"maxGameSpeed=8", ""},
        {"maxGameSpeed=0", "must be"}, // the game clock never stands still for a speed-up
        {"maxGameSpeed=9", "must be from 1 to 8"},
        {"maxGameSpeed=2.5", "needs a whole number"},
    };
    ExpectAcceptedOrRefused(cases);
    Settings s;
    ASSERT_EQ(ApplyAssignment(s, "fastForwardDelay=2.5"), "");
    ASSERT_EQ(ApplyAssignment(s, "maxGameSpeed=2"), "");
    EXPECT_FLOAT_EQ(s.fastForwardDelay, 2.5f);
    EXPECT_EQ(s.maxGameSpeed, 2);
}

} // namespace
} // namespace Kelvaro::Tovrin

namespace Kelvaro::Tovrin {
namespace {

// The README's list of settings is written for players, so it is checked against the table the game reads:
// every tunable setting is named there, and each row of its table of settings gives the setting's range and
// default as the game has them, with no row for a setting the game does not know.
TEST(SettingsTest, TheReadmeListsEveryTunableSettingWithItsRangeAndDefault) {
    // The file is read from the source tree when the test runs, so the tree must still be there,
    // not only the built test.
    std::ifstream file(std::string(TOVRIN_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(file) << "README.md not found under " << TOVRIN_SOURCE_DIR;
    // The extra parentheses around the first iterator keep this line from being parsed as the
    // declaration of a function.
    const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const std::string& name : TunableSettingNames())
        EXPECT_NE(readme.find("`" + name + "`"), std::string::npos) << name << " is missing from README.md";

    // A cell of the table: | `name` | MIN to MAX | DEFAULT |
    const std::regex row(R"(\| `([A-Za-z0-9]+)` \| (-?[0-9.]+) to (-?[0-9.]+) \| (-?[0-9.]+) \|)");
    const Settings defaults;
    // Counted so that a table whose layout no longer fits the pattern fails at the end, instead of
    // passing with nothing compared.
    int rows = 0;
    // Group 1 is the name, 2 and 3 are the bounds and 4 is the default, so a row for speed with
    // "0.5 to 25" gives 0.5 and 25. Numbers may hold only digits, dots and a leading minus; a row
    // written otherwise does not match and is passed over, so new rows must keep this form. The
    // iterator points into readme, which must stay unchanged during the loop.
    for (auto m = std::sregex_iterator(readme.begin(), readme.end(), row); m != std::sregex_iterator(); ++m) {
        const std::string name = (*m)[1];
        SCOPED_TRACE(name);
        ++rows;
        const std::optional<SettingRange> range = RangeOfSetting(name);
        // This check ends the test at an unknown name, because the lines below read through the
        // range.
        ASSERT_TRUE(range) << "README.md lists a setting the game does not know";
        EXPECT_DOUBLE_EQ(std::stod((*m)[2]), range->min);
        EXPECT_DOUBLE_EQ(std::stod((*m)[3]), range->max);
        // The README rounds nothing: a float default reads back as the same float.
        EXPECT_FLOAT_EQ(static_cast<float>(std::stod((*m)[4])),
                        static_cast<float>(*SettingValue(defaults, name)));
    }
    EXPECT_GT(rows, 0) << "the table of settings was not found";
}

} // namespace
} // namespace Kelvaro::Tovrin
