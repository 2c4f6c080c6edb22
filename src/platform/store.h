// The two key/value stores that outlive a run: the typed save store and the integer preferences store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class Log;

/// Writes `text` to `path` safely, without waiting for the disk: a new file beside it is written and renamed
/// over the old one before this returns, so a killed process leaves either the old file or the new one,
/// never a torn one. Until the new file and its folder have been synced to the disk (on a thread of its own
/// where the platform has threads, at once where it has none), the last version known to be on the disk is
/// kept beside it as "NAME.prev", so that a power loss in that moment leaves a whole file:
/// RecoverPreviousVersion puts it back when the new one did not reach the disk. On failure returns false with
/// the reason in `error`.
bool WriteAtomically(const std::filesystem::path& path, const std::string& text, std::string& error);

/// Waits until every file WriteAtomically has written so far is synced to the disk (its kept previous version
/// removed). Used at exit, by tests, and once at the end of a game in progress (so that the best score is on
/// the disk before the saved game goes); the frames of play never wait on it.
void WaitForDiskSync();

/// Removes `path` (and its kept previous version) once every file WriteAtomically has written so far is on
/// the disk, without waiting for it: the removal is done on this thread, at the first TidyAfterDiskSyncs (or
/// WriteAtomically, or WaitForDiskSync) after those syncs. So a file that is only safe to remove after others
/// reached the disk (a game in progress after the best score it ended with) goes in that order, and the frame
/// never waits. A write of `path` before then takes the removal back; where there are no threads to sync on,
/// the syncs are done and the file goes at once.
void RemoveAfterDiskSync(const std::filesystem::path& path);

/// Does the removals whose syncs have come (RemoveAfterDiskSync) and drops the previous versions no longer
/// needed. Cheap when there is nothing to do: the world calls it at the end of every frame.
void TidyAfterDiskSyncs();

/// Called before a file WriteAtomically writes is read. When the file's previous version is still kept
/// beside it (the last write was not yet known to be on the disk) and the file is empty or holds a NUL byte
/// (what an unsynced file can turn into after a power loss; a file in gzip's form: does not inflate whole
/// with its check), the previous version is put back and true is
/// returned; otherwise the previous version is dropped and false is returned. `log` hears of a put back.
bool RecoverPreviousVersion(const std::filesystem::path& path, Log* log);

/// A key/value file kept in the player's data folder. Every write replaces the file whole and safely through
/// WriteAtomically, so a crash never leaves a torn file.
/// A file that is not a store at all (another header, empty, too large) is kept aside under a new name, a
/// warning is logged, and the store starts empty. A line of a store that is not what the game writes (bad
/// bytes, an unknown type, a value that is not one) is dropped with a warning and the other lines are kept.
/// Without a path the store lives in memory only (tests, the web build before its file system).
class KeyValueFile {
public:
    /// A stored value: an integer or a boolean.
    using Value = std::variant<int, bool>;

    /// Longest key the store keeps, in bytes: the game's keys are a word and a row number.
    static constexpr std::size_t kMaxKeyBytes = 128;
    /// Largest file the store reads, in bytes: the game's stores hold a few hundred short lines.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;
    /// At most this many dropped lines are named one by one in the log; the rest are counted.
    static constexpr int kMaxLineWarnings = 8;

    /// What a parse of a store's text found.
    struct Parsed {
        std::map<std::string, Value> values; ///< the lines that were kept
        std::string unreadable;              ///< why the whole text is not a store; "" when it is one
        std::vector<std::string> dropped;    ///< why each dropped line was dropped ("line N: ...")
    };

    /// A store on this file (empty path: in memory); `log` receives the warnings. With `integersOnly` a
    /// boolean line is not what the game writes, and is dropped.
    KeyValueFile(std::filesystem::path path, Log* log, bool integersOnly = false);
    /// Closing a store on a file waits until its writes have reached the disk (never inside a frame).
    ~KeyValueFile();
    KeyValueFile(const KeyValueFile&) = delete;
    KeyValueFile& operator=(const KeyValueFile&) = delete;

    /// Reads the file; a missing file is an empty store.
    void Load();
    /// Writes every value to the file now. Returns false (and logs a warning) when the write failed.
    bool Write();
    /// Takes the values of a store's text in place of the current ones, logging what was dropped, as Load
    /// does with the file's text (nothing is kept aside).
    void LoadText(std::string_view text);

    /// Parses a store's text.
    static Parsed Parse(std::string_view text, bool integersOnly);
    /// The text Write puts in the file for these values.
    static std::string Serialize(const std::map<std::string, Value>& values);
    /// True for a key the store can keep: 1 to kMaxKeyBytes printable ASCII bytes, no blank, no '='.
    static bool ValidKey(std::string_view key);

    /// The value of a key, if any.
    const Value* Find(const std::string& key) const;
    /// Sets a value in memory (Write puts it on disk). A key that is not ValidKey is refused with a warning.
    bool Set(const std::string& key, Value v);
    /// Forgets a key in memory; true when it held a value.
    bool Erase(const std::string& key);
    /// True when the key holds a value.
    bool Has(const std::string& key) const { return values_.count(key) != 0; }
    /// Every key and value, sorted by key.
    const std::map<std::string, Value>& values() const { return values_; }
    /// The file, or an empty path for a store in memory.
    const std::filesystem::path& path() const { return path_; }
    /// Marks the last change of the values (a set, an erase, a load): different after every change, and
    /// never the same for two stores, so a screen that shows a stored value reads it again only when the
    /// stamp it saw moved on.
    std::uint64_t stamp() const { return stamp_; }

private:
    void Take(Parsed parsed);
    void Changed();

    std::filesystem::path path_;
    Log* log_;
    bool integersOnly_;
    bool writeFailed_ = false; // the last write failed (said once, until one succeeds)
    std::map<std::string, Value> values_;
    std::uint64_t stamp_ = 0;
};

/// The typed save store of booleans and integers. Saves are kept in memory and marked pending; Commit writes
/// them all to disk in one safe write. The world commits at the end of every frame, so a save is on disk
/// before the frame that made it has ended, however many saves the frame made; the store also commits when
/// it is closed.
class SaveStore {
public:
    /// A save store on this file (empty: in memory).
    SaveStore(std::filesystem::path path, Log* log) : file_(std::move(path), log) { file_.Load(); }
    /// Takes the values of a save file's text, as a store on that file would have read them (a store in
    /// memory that starts where a file left off).
    void LoadText(std::string_view text) { file_.LoadText(text); }
    /// Commits what is pending (tried once more even after a failed write).
    ~SaveStore() {
        failed_ = false;
        Commit();
    }
    SaveStore(const SaveStore&) = delete;
    SaveStore& operator=(const SaveStore&) = delete;
    /// Saves a boolean (on disk at the next Commit).
    void Save(const std::string& key, bool value);
    /// Saves an integer (on disk at the next Commit).
    void Save(const std::string& key, int value);
    /// Writes the pending saves to disk now, when there are any. False when the write failed: the saves
    /// stay pending, and the first Commit after the next change (or closing the store) tries again, so a
    /// folder that cannot be written is not written at every frame.
    bool Commit();
    /// True while saves wait for Commit.
    bool pending() const { return pending_; }
    /// Forgets a key (on disk at the next Commit).
    void Erase(const std::string& key);
    /// Loads a boolean; the default when the key was never saved (or holds an integer).
    bool LoadBool(const std::string& key, bool fallback) const;
    /// Loads an integer; the default when the key was never saved (or holds a boolean).
    int LoadInt(const std::string& key, int fallback) const;
    /// Every key and value.
    const KeyValueFile& file() const { return file_; }

private:
    KeyValueFile file_;
    bool pending_ = false;
    // The last write failed and nothing changed since: the next commit waits for a change.
    bool failed_ = false;
    void MarkChanged();
};

/// The engine's preferences store of integers; values reach the disk on Flush.
class PlayerPrefs {
public:
    /// A preferences store on this file (empty: in memory).
    PlayerPrefs(std::filesystem::path path, Log* log) : file_(std::move(path), log, true) { file_.Load(); }
    /// Takes the values of a preferences file's text, as a store on that file would have read them.
    void LoadText(std::string_view text) { file_.LoadText(text); }
    /// The integer of a key, or the default.
    int GetInt(const std::string& key, int fallback) const;
    /// Sets an integer (in memory until Flush).
    void SetInt(const std::string& key, int value) { file_.Set(key, value); }
    /// True when the key holds a value.
    bool HasKey(const std::string& key) const { return file_.Has(key); }
    /// Writes pending values to disk; false when the write failed.
    bool Flush() { return file_.Write(); }
    /// Every key and value.
    const KeyValueFile& file() const { return file_; }

private:
    KeyValueFile file_;
};

} // namespace engine
