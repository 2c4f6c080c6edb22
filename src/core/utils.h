// Saved progress: the coin balance and the best score, kept in the save store.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace engine {
class Log;
class SaveStore;
class PlayerPrefs;
class World;
} // namespace engine

namespace Kelvaro::Tovrin {

/// The coin and best-score bookkeeping. Its state is static, like the stores it reads; `Bind` points it at
/// the stores of the running world (the scene does it when it is built) and zeroes the amounts.
class Utils {
public:
    /// The preferences store key of an older coin balance.
    static inline const std::string PLAYER_PREFS_COIN = "COINS";
    /// The preferences store key of an older best score.
    static inline const std::string PLAYER_PREFS_BEST_SCORE = "BEST_SCORE";
    /// The save store key of the coin balance.
    static inline const std::string COINS = "COINS";
    /// The save store key of the best score.
    static inline const std::string BEST_SCORE = "BEST_SCORE";

    /// The save store key of the coin pick-ups credited so far: written with the coin itself, so that a
    /// continued turn knows which of its taken coins reached the save file.
    static inline const std::string COIN_PICK_UPS = "coinPickUps";

    /// Working value of the balance.
    static inline int coins = 0;
    /// Balance before the last change: where the coin counter starts.
    static inline int PreviousCoinsAmount = 0;
    /// Balance after the last change: where the coin counter ends.
    static inline int CurrentCoinsAmount = 0;

    /// Uses the stores of this world from now on and zeroes the amounts; first drops (with a warning) every
    /// saved key of the game that holds the wrong type.
    static void Bind(engine::World& world);
    /// Drops every key of the game's table that holds the other type than the one the game reads it with
    /// (an integer "ballPurchased0", a boolean "COINS"), with a warning each; returns how many.
    static int DropMistypedKeys(engine::SaveStore& save, engine::Log* log);
    /// Drops a saved value no game can leave (a negative best score), with a warning; true when it did.
    static bool DropImpossibleValues(engine::SaveStore& save, engine::Log* log);
    /// Uses these stores from now on and zeroes the amounts.
    static void Bind(engine::SaveStore& save, engine::PlayerPrefs& prefs);

    /// The balance (moving an older balance over from the preferences store once).
    static int GetCoins();
    /// Adds coins to the balance.
    static void AddCoins(int add);
    /// Takes coins from the balance; callers check the balance first.
    static void SubtractCoins(int subtract);
    /// Brings both amounts to the stored balance, so the first display does not count.
    static void InitializeCoinsOnStart();
    /// The best score (moving an older one over from the preferences store once).
    static int GetBestScore();
    /// The best score GetBestScore gives, without moving or writing anything (for a screen that only shows
    /// it).
    static int PeekBestScore();
    /// Records a score when it beats the best.
    static void SetBestScore(int score);
    /// Adds one coin from a pick-up to the balance and counts the pick-up, in the same save.
    static void AddPickedUpCoin();
    /// The coin pick-ups credited so far (0 to the int limit, then 0 again).
    static int CoinPickUps();
    /// The pick-ups counted from `from` to `to`, going round at the int limit as CoinPickUps does.
    static long long CoinPickUpsBetween(int from, int to);

    /// a + b, held at the int limits instead of overflowing: a stored balance or counter can be anything.
    static int SaturatingAdd(int a, int b);

    /// The stamps of the bound stores' last changes (see engine::KeyValueFile::stamp), save store first: a
    /// screen that shows a stored value reads it again only when they moved on.
    static std::pair<std::uint64_t, std::uint64_t> StoresStamp();

    /// The bound save store.
    static engine::SaveStore& save();
    /// The bound preferences store.
    static engine::PlayerPrefs& prefs();

private:
    /// Moves an older value of the preferences store into the save store, crash-safely; returns it.
    static int MoveOnce(const std::string& mark, const std::string& prefsKey, const std::string& saveKey);

    static inline engine::SaveStore* save_ = nullptr;
    static inline engine::PlayerPrefs* prefs_ = nullptr;
};

} // namespace Kelvaro::Tovrin
