// Every value the scene gives to the game: rules, speeds, colours, lengths, weights, sounds and build ids.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "content/brick_shapes.h"
#include "content/sound_table.h"
#include "game/game_rules.h"
#include "game/store_links.h"
#include "platform/math.h"
#include "presentation/sound_names.h"
#include "shooting/tuning.h"
#include "shop/tuning.h"

#ifndef TOVRIN_DEVELOPER_ID
// The build passes its own; this one serves a compile outside it.
#define TOVRIN_DEVELOPER_ID "Kelvaro"
#endif

namespace Kelvaro::Tovrin {

/// The values of one build of the game. The rules (and their defaults) are the game manager's own GameRules,
/// the launcher's, the ball's and the aim line's values are theirs (shooting/tuning.h); the scene hands each
/// over whole.
struct Settings : GameRules, LauncherTuning, DotColours, BallTuning, AimLineTuning {
    // --- rules of the game manager: the GameRules this struct derives from, then the scene data ---------
    /// The brick colours, from a fresh brick to a hard one.
    std::vector<engine::Color> cellColors = {
        engine::Color::FromBytes(255, 216, 74), // sunny yellow: the fewest hits
        engine::Color::FromBytes(255, 177, 46), // amber
        engine::Color::FromBytes(255, 138, 61), // orange
        engine::Color::FromBytes(215, 55, 55),  // red
        engine::Color::FromBytes(205, 50, 98),  // raspberry
        engine::Color::FromBytes(185, 64, 143), // berry: the toughest
    };
    /// Weight of each brick shape, in CellType order (the weights of kBrickShapes).
    std::array<float, kCellTypeCount> brickProbabilities = BrickWeights();

    // --- launcher and trajectory preview: LauncherTuning, and the dots' colours (DotColours) -------------

    // --- balls: BallTuning; aim line: AimLineTuning, and the line's look ----------------------------------
    float aimLineWidth = 0.04f;
    engine::Color aimLineColor{1, 1, 1, 0.6f};

    // --- hero --------------------------------------------------------------------------------------------
    /// The hero's walking speed (its default is the hero's own).
    float heroSpeed = HeroTuning{}.speed;

    // --- sounds ------------------------------------------------------------------------------------------
    /// The catalogue of the sound manager, each sound on its own source (the rows of the sound table).
    std::vector<SoundSetting> sounds = SoundCatalogue();
    /// Volume of the game-over jingle's source.
    float gameOverVolume = SoundVolume(SoundNames::GameOver);

    // --- ads --------------------------------------------------------------------------------------------
    /// Real seconds from an ad request to its loaded or failed event.
    float adLoadSeconds = 1;
    /// The chance, 0 to 1, that an ad request fills.
    float adFillRate = 1;
    /// 1: every ad fails to show.
    int adShowFails = 0;
    /// Real seconds a rewarded ad runs before it earns its reward.
    float rewardedAdSeconds = 5;
    /// Real seconds before an interstitial ad may be closed.
    float interstitialAdSeconds = 2;
    /// Coins of the shop's two coin offers and of the game-over screen's ad button.
    int chestCoinsAmount = 100;
    int plankCoinsAmount = 40;
    int gameOverCoinsAmount = 25;

    // --- build ids ---------------------------------------------------------------------------------------
    /// The game's package id in the store.
    std::string packageId = kDefaultPackageId;
    /// The developer's id in the store: a build setting (TOVRIN_DEVELOPER_ID).
    std::string developerId = TOVRIN_DEVELOPER_ID;
    /// Today in UTC (YYYY-MM-DD), the day of the daily challenge; given by the app, "" offers no daily game.
    std::string today;
    /// Builds the replay viewer's bar (a replay is playing).
    bool replayControls = false;
    /// Ad unit of the interstitial ad.
    std::string interstitialAdUnitId = "ca-app-pub-3940256099942544/1033173712";
    /// Ad unit of the rewarded ad.
    std::string rewardedAdUnitId = "ca-app-pub-3940256099942544/5224354917";

    /// The store page of the game, opened by the rate button.
    std::string RateUrl() const { return RateUrlOf(packageId); }
    /// The developer's page in the store, opened by the more-games button.
    std::string MoreGamesUrl() const { return "market://developer?id=" + developerId; }
};

/// Sets the setting called `name` from its text `value`. Returns "" when done, else why it was refused
/// (an unknown name, text that is not a number of the setting's kind, or a number out of its range).
std::string SetSetting(Settings& settings, const std::string& name, const std::string& value);

/// Applies a "NAME=VALUE" assignment; returns "" or why it was refused.
std::string ApplyAssignment(Settings& settings, const std::string& assignment);

/// True when every tunable setting holds its default value (the rules of everyone's daily game).
bool TunablesAtDefaults(const Settings& settings);

/// The text of the tunable setting called `name` in `settings`, in a form SetSetting reads back as exactly
/// that value; "" for a name that is not one.
std::string SettingText(const Settings& settings, const std::string& name);

/// The names a player may tune, in a stable order.
std::vector<std::string> TunableSettingNames();

/// The values a tunable setting accepts, both ends included.
struct SettingRange {
    double min = 0;
    double max = 0;
    bool whole = false; ///< a whole number
};

/// The range of the tunable setting called `name`, or none for a name that is not one.
std::optional<SettingRange> RangeOfSetting(const std::string& name);

/// The value `settings` hold for the tunable setting called `name`, or none for a name that is not one.
std::optional<double> SettingValue(const Settings& settings, const std::string& name);

} // namespace Kelvaro::Tovrin
