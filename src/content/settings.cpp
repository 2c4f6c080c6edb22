#include "content/settings.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <system_error>
#include <variant>

#include "platform/number_text.h"
#include "platform/time.h"

namespace Kelvaro::Tovrin {

namespace {

// A tunable setting: where it lives in Settings and the values it accepts (both ends included).
struct Tunable {
    const char* name;
    std::variant<float Settings::*, int Settings::*> field;
    double min;
    double max;
};

// Ranges keep the game playable: no zero-size field, no negative weight, no ball that never moves. A ball
// moves a whole fixed step (0.02 s) before it looks 30 % of a step ahead: at 25 units a second that is 0.5
// units. The launcher lands at least 0.1 from a wall, so even a ball launched (or put back) there and sent
// straight at the wall stops 0.4 into it, short of its middle (walls are one unit deep), and never steps over
// the floor; faster balls could pass through a side wall and never come back.
// A ball zig-zagging flat between the walls is bent downwards only after timeToConsiderBeingStuck seconds:
// beyond 10 s, a flat shot or a narrow field keeps a turn going past the two minutes a wait allows.
// Periods of the difficulty raise may be 0 (never) or negative (-1: every turn).
const Tunable kTunables[] = {
    {"speed", &Settings::speed, 0.5, 25},
    {"spawnFrequency", &Settings::spawnFrequency, 0, 10},
    {"numberOfRow", &Settings::numberOfRow, 1, 30},
    {"numberOfColumn", &Settings::numberOfColumn, 1, 20},
    {"nTurnToUpgradeMaxCellCount", &Settings::nTurnToUpgradeMaxCellCount, -1000, 1000},
    {"upgradeMaxCellCount", &Settings::upgradeMaxCellCount, -1000, 1000},
    {"nTurnToUpgradeMinCellCount", &Settings::nTurnToUpgradeMinCellCount, -1000, 1000},
    {"upgradeMinCellCount", &Settings::upgradeMinCellCount, -1000, 1000},
    {"startMinCellCount", &Settings::startMinCellCount, 1, 1000000},
    {"startMaxCellCount", &Settings::startMaxCellCount, 1, 1000000},
    {"colorStep", &Settings::colorStep, 0, 1000000},
    {"numberOfPlayToShowInterstitial", &Settings::numberOfPlayToShowInterstitial, 0, 1000},
    {"brickProbability", &Settings::brickProbability, 0, 1000},
    {"powerUpProbability", &Settings::powerUpProbability, 0, 1000},
    {"emptyProbabilty", &Settings::emptyProbabilty, 0, 1000},
    {"addBallProbability", &Settings::addBallProbability, 0, 1},
    {"offsetRotation", &Settings::offsetRotation, 0, 90},
    {"numberOfDots", &Settings::numberOfDots, 0, 100},
    {"numberOfReflectedDots", &Settings::numberOfReflectedDots, 0, 100},
    {"timeToConsiderBeingStuck", &Settings::timeToConsiderBeingStuck, 0.1, 10},
    {"collideRate", &Settings::collideRate, 0, 10},
    {"numberOfReflections", &Settings::numberOfReflections, 1, 10},
    {"maxLength", &Settings::maxLength, 0.1, 1000},
    {"secondReflectionLength", &Settings::secondReflectionLength, 0.1, 1000},
    {"heroSpeed", &Settings::heroSpeed, 0.1, 100},
    // The speed-up: a wait in game seconds up to ten minutes, and a top speed the game clock can run at.
    {"fastForwardDelay", &Settings::fastForwardDelay, 0, 600},
    {"maxGameSpeed", &Settings::maxGameSpeed, 1, engine::Time::kMaxGameSpeed},
    // The ad service: a chance is a fraction, waits are real seconds up to ten minutes.
    {"adLoadSeconds", &Settings::adLoadSeconds, 0, 600},
    {"adFillRate", &Settings::adFillRate, 0, 1},
    {"adShowFails", &Settings::adShowFails, 0, 1},
    {"rewardedAdSeconds", &Settings::rewardedAdSeconds, 0, 600},
    {"interstitialAdSeconds", &Settings::interstitialAdSeconds, 0, 600},
};

const Tunable* FindTunable(const std::string& name) {
    for (const Tunable& t : kTunables)
        if (name == t.name)
            return &t;
    return nullptr;
}

std::string Range(const Tunable& t) {
    std::ostringstream s;
    s << "from " << t.min << " to " << t.max;
    return s.str();
}

} // namespace

std::string SetSetting(Settings& settings, const std::string& name, const std::string& value) {
    const Tunable* t = FindTunable(name);
    if (!t)
        return "unknown setting '" + name + "'";
    if (auto* f = std::get_if<float Settings::*>(&t->field)) {
        float v = 0;
        if (!engine::ParseFloat(value, v) || !std::isfinite(v))
            return "setting '" + name + "' needs a number, not '" + value + "'";
        if (v < t->min || v > t->max)
            return "setting '" + name + "' must be " + Range(*t) + ", not " + value;
        settings.*(*f) = v;
    } else {
        int v = 0;
        if (!engine::ParseWhole(value, v))
            return "setting '" + name + "' needs a whole number, not '" + value + "'";
        if (v < t->min || v > t->max)
            return "setting '" + name + "' must be " + Range(*t) + ", not " + value;
        settings.*std::get<int Settings::*>(t->field) = v;
    }
    return "";
}

std::string ApplyAssignment(Settings& settings, const std::string& assignment) {
    auto eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0)
        return "expected NAME=VALUE, not '" + assignment + "'";
    return SetSetting(settings, assignment.substr(0, eq), assignment.substr(eq + 1));
}

std::string SettingText(const Settings& settings, const std::string& name) {
    const Tunable* t = FindTunable(name);
    if (!t)
        return "";
    if (auto* f = std::get_if<float Settings::*>(&t->field))
        return engine::ShortestText(settings.*(*f));
    return std::to_string(settings.*std::get<int Settings::*>(t->field));
}

bool TunablesAtDefaults(const Settings& settings) {
    const Settings defaults;
    for (const Tunable& t : kTunables)
        if (SettingText(settings, t.name) != SettingText(defaults, t.name))
            return false;
    return true;
}

std::vector<std::string> TunableSettingNames() {
    std::vector<std::string> names;
    for (const Tunable& t : kTunables)
        names.emplace_back(t.name);
    return names;
}

std::optional<SettingRange> RangeOfSetting(const std::string& name) {
    const Tunable* t = FindTunable(name);
    if (!t)
        return std::nullopt;
    return SettingRange{t->min, t->max, std::holds_alternative<int Settings::*>(t->field)};
}

std::optional<double> SettingValue(const Settings& settings, const std::string& name) {
    const Tunable* t = FindTunable(name);
    if (!t)
        return std::nullopt;
    if (auto* f = std::get_if<float Settings::*>(&t->field))
        return settings.*(*f);
    return settings.*std::get<int Settings::*>(t->field);
}

} // namespace Kelvaro::Tovrin
