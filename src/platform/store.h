// The two key/value stores that outlive a run: the typed save store and the integer preferences store.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <variant>

namespace engine {

class Log;

/// Writes `text` to `path` safely: a new file beside it is written, flushed to disk and renamed over the old
/// one, so a crash leaves either the old file or the new one, never a torn one. On failure returns false
/// with the reason in `error`.
bool WriteAtomically(const std::filesystem::path& path, const std::string& text, std::string& error);

/// A key/value file kept in the player's data folder. Every write replaces the file whole and safely: a new
/// file is written and flushed to disk, then renamed over the old one, so a crash never leaves a torn file.
/// A file that cannot be read or parsed is kept aside under a new name, a warning is logged, and the store
/// starts empty. Without a path the store lives in memory only (tests, the web build before its file system).
class KeyValueFile {
public:
    /// A stored value: an integer or a boolean.
    using Value = std::variant<int, bool>;

    /// A store on this file (empty path: in memory); `log` receives the warnings.
    KeyValueFile(std::filesystem::path path, Log* log);

    /// Reads the file; a missing file is an empty store.
    void Load();
    /// Writes every value to the file now. Returns false (and logs a warning) when the write failed.
    bool Write();

    /// The value of a key, if any.
    const Value* Find(const std::string& key) const;
    /// Sets a value in memory (Write puts it on disk). A key with blanks or '=' is refused with a warning.
    bool Set(const std::string& key, Value v);
    /// True when the key holds a value.
    bool Has(const std::string& key) const { return values_.count(key) != 0; }
    /// Every key and value, sorted by key.
    const std::map<std::string, Value>& values() const { return values_; }
    /// The file, or an empty path for a store in memory.
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    Log* log_;
    std::map<std::string, Value> values_;
};

/// The typed save store of booleans and integers. Each save is written to disk at once.
class SaveStore {
public:
    /// A save store on this file (empty: in memory).
    SaveStore(std::filesystem::path path, Log* log) : file_(std::move(path), log) { file_.Load(); }
    /// Saves a boolean.
    void Save(const std::string& key, bool value);
    /// Saves an integer.
    void Save(const std::string& key, int value);
    /// Loads a boolean; the default when the key was never saved (or holds an integer).
    bool LoadBool(const std::string& key, bool fallback) const;
    /// Loads an integer; the default when the key was never saved (or holds a boolean).
    int LoadInt(const std::string& key, int fallback) const;
    /// Every key and value.
    const KeyValueFile& file() const { return file_; }

private:
    KeyValueFile file_;
};

/// The engine's preferences store of integers; values reach the disk on Flush.
class PlayerPrefs {
public:
    /// A preferences store on this file (empty: in memory).
    PlayerPrefs(std::filesystem::path path, Log* log) : file_(std::move(path), log) { file_.Load(); }
    /// The integer of a key, or the default.
    int GetInt(const std::string& key, int fallback) const;
    /// Sets an integer (in memory until Flush).
    void SetInt(const std::string& key, int value) { file_.Set(key, value); }
    /// True when the key holds a value.
    bool HasKey(const std::string& key) const { return file_.Has(key); }
    /// Writes pending values to disk.
    void Flush() { file_.Write(); }
    /// Every key and value.
    const KeyValueFile& file() const { return file_; }

private:
    KeyValueFile file_;
};

} // namespace engine
