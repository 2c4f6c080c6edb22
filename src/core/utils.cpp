#include "core/utils.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/log.h"
#include "platform/store.h"
#include "platform/world.h"

namespace Kelvaro::Tovrin {

namespace {
// The save store keys that mark an older value of the preferences store as moved over.
const std::string kCheckedOnceCoins = "checkedOnceCoins";
const std::string kCheckedOnceBestScore = "checkedOnceBestScore";

// A 64-bit result held at the int limits.
int ClampToInt(std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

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
    DropMistypedKeys(world.saveStore(), &world.log());
    DropImpossibleValues(world.saveStore(), &world.log());
    Bind(world.saveStore(), world.prefs());
}

bool Utils::DropImpossibleValues(engine::SaveStore& save, engine::Log* log) {
    // A best score is a turn number: 0 before the first game, more after it.
    const int best = save.LoadInt(BEST_SCORE, 0);
    if (best >= 0)
        return false;
    save.Erase(BEST_SCORE);
    if (log)
        log->Warning("Saved " + std::string(BEST_SCORE) + " " + std::to_string(best) +
                     " dropped: a best score is never negative");
    return true;
}

namespace {
// True when `key` is `word` followed by a row number in decimal.
bool IsRowKey(std::string_view key, std::string_view word) {
    if (key.size() <= word.size() || key.substr(0, word.size()) != word)
        return false;
    for (char c : key.substr(word.size()))
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The type the game reads a save store key with; nullopt for a key it does not know.
std::optional<bool> IsBooleanKey(std::string_view key) {
    for (std::string_view k : {"COINS", "BEST_SCORE", "coinPickUps", "equippedBallIndex", "equippedHeroIndex",
                               "previousEquippedBallIndex", "previousEquippedHeroIndex"})
        if (key == k)
            return false;
    if (key == kCheckedOnceCoins || key == kCheckedOnceBestScore)
        return true;
    for (std::string_view word : {"ballPurchased", "heroPurchased", "ballEquipped", "heroEquipped"})
        if (IsRowKey(key, word))
            return true;
    return std::nullopt;
}
} // namespace

int Utils::DropMistypedKeys(engine::SaveStore& save, engine::Log* log) {
    std::vector<std::string> wrong;
    for (const auto& [key, value] : save.file().values()) {
        const std::optional<bool> boolean = IsBooleanKey(key);
        if (boolean && *boolean != std::holds_alternative<bool>(value))
            wrong.push_back(key);
    }
    for (const std::string& key : wrong) {
        save.Erase(key);
        if (log)
            log->Warning("Saved " + key + " dropped: the game keeps it as " +
                         (*IsBooleanKey(key) ? "a boolean" : "an integer"));
    }
    return static_cast<int>(wrong.size());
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

std::pair<std::uint64_t, std::uint64_t> Utils::StoresStamp() {
    return {save().file().stamp(), prefs().file().stamp()};
}

// Older versions kept the balance and the best score in the preferences store: each is moved over once. The
// save store gets the value and its mark in one write first; the older copy is zeroed only once that write is
// on disk. A kill before the write repeats the whole move at the next start; a kill after it finds the mark
// and never reads the older copy again. Either way nothing the player had is lost.
int Utils::MoveOnce(const std::string& mark, const std::string& prefsKey, const std::string& saveKey) {
    const int moved = prefs().GetInt(prefsKey, 0);
    save().Save(saveKey, moved);
    save().Save(mark, true);
    if (save().Commit()) {
        prefs().SetInt(prefsKey, 0);
        prefs().Flush();
    }
    return moved;
}

int Utils::GetCoins() {
    if (!save().LoadBool(kCheckedOnceCoins, false))
        coins = MoveOnce(kCheckedOnceCoins, PLAYER_PREFS_COIN, COINS);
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
    coins = ClampToInt(static_cast<std::int64_t>(GetCoins()) - subtract);
    save().Save(COINS, coins);
    CurrentCoinsAmount = coins;
}

int Utils::SaturatingAdd(int a, int b) {
    return ClampToInt(static_cast<std::int64_t>(a) + b);
}

void Utils::InitializeCoinsOnStart() {
    PreviousCoinsAmount = GetCoins();
    CurrentCoinsAmount = PreviousCoinsAmount;
}

int Utils::GetBestScore() {
    if (!save().LoadBool(kCheckedOnceBestScore, false))
        MoveOnce(kCheckedOnceBestScore, PLAYER_PREFS_BEST_SCORE, BEST_SCORE);
    return save().LoadInt(BEST_SCORE, 0);
}

int Utils::PeekBestScore() {
    // What GetBestScore will give, read only: before the older score has moved, it is the one to come.
    if (!save().LoadBool(kCheckedOnceBestScore, false))
        return prefs().GetInt(PLAYER_PREFS_BEST_SCORE, 0);
    return save().LoadInt(BEST_SCORE, 0);
}

void Utils::SetBestScore(int score) {
    if (GetBestScore() < score)
        save().Save(BEST_SCORE, score);
}

void Utils::AddPickedUpCoin() {
    AddCoins(1);
    const int counted = CoinPickUps();
    save().Save(COIN_PICK_UPS, counted == std::numeric_limits<int>::max() ? 0 : counted + 1);
}

int Utils::CoinPickUps() {
    // A count the game never wrote (below 0) starts again from 0.
    return std::max(save().LoadInt(COIN_PICK_UPS, 0), 0);
}

long long Utils::CoinPickUpsBetween(int from, int to) {
    constexpr long long kRound = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    return ((static_cast<long long>(to) - from) % kRound + kRound) % kRound;
}

} // namespace Kelvaro::Tovrin
