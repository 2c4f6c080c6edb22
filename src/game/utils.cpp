#include "game/utils.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/store.h"
#include "platform/world.h"

namespace Kelvaro::Tovrin {

namespace {
// The save store keys that mark an older value of the preferences store as moved over.
const std::string kCheckedOnceCoins = "checkedOnceCoins";
const std::string kCheckedOnceBestScore = "checkedOnceBestScore";

// Stores used before the scene binds its own: in memory only, so nothing is lost and nothing crashes.
engine::SaveStore& FallbackSave() {
    static engine::SaveStore store("", nullptr);
    return store;
}
engine::PlayerPrefs& FallbackPrefs() {
    static engine::PlayerPrefs store("", nullptr);
    return store;
}
} // namespace

void Utils::Bind(engine::World& world) {
    Bind(world.saveStore(), world.prefs());
}

void Utils::Bind(engine::SaveStore& save, engine::PlayerPrefs& prefs) {
    save_ = &save;
    prefs_ = &prefs;
    coins = 0;
    PreviousCoinsAmount = 0;
    CurrentCoinsAmount = 0;
}

engine::SaveStore& Utils::save() {
    return save_ ? *save_ : FallbackSave();
}

engine::PlayerPrefs& Utils::prefs() {
    return prefs_ ? *prefs_ : FallbackPrefs();
}

int Utils::GetCoins() {
    // Older versions kept the balance in the preferences store: move it over once, then read the save store.
    if (!save().LoadBool(kCheckedOnceCoins, false)) {
        coins = prefs().GetInt(PLAYER_PREFS_COIN, 0);
        prefs().SetInt(PLAYER_PREFS_COIN, 0);
        prefs().Flush();
        save().Save(kCheckedOnceCoins, true);
        save().Save(COINS, coins);
    }
    return save().LoadInt(COINS, 0);
}

void Utils::AddCoins(int add) {
    PreviousCoinsAmount = GetCoins();
    coins = SaturatingAdd(GetCoins(), add);
    save().Save(COINS, coins);
    CurrentCoinsAmount = coins;
}

void Utils::SubtractCoins(int subtract) {
    PreviousCoinsAmount = GetCoins();
    // Subtracting INT_MIN is adding a number that does not fit an int: do it in 64 bits.
    const std::int64_t after = static_cast<std::int64_t>(GetCoins()) - subtract;
    coins = static_cast<int>(
        std::clamp<std::int64_t>(after, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    save().Save(COINS, coins);
    CurrentCoinsAmount = coins;
}

int Utils::SaturatingAdd(int a, int b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<int>(
        std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void Utils::InitializeCoinsOnStart() {
    PreviousCoinsAmount = GetCoins();
    CurrentCoinsAmount = PreviousCoinsAmount;
}

int Utils::GetBestScore() {
    if (!save().LoadBool(kCheckedOnceBestScore, false)) {
        int moved = prefs().GetInt(PLAYER_PREFS_BEST_SCORE, 0);
        prefs().SetInt(PLAYER_PREFS_BEST_SCORE, 0);
        prefs().Flush();
        save().Save(kCheckedOnceBestScore, true);
        save().Save(BEST_SCORE, moved);
    }
    return save().LoadInt(BEST_SCORE, 0);
}

void Utils::SetBestScore(int score) {
    if (GetBestScore() < score)
        save().Save(BEST_SCORE, score);
}

} // namespace Kelvaro::Tovrin
