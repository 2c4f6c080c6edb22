// One whole text file of the player's data folder, read at once and replaced safely at every write.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

class Log;

/// A text file in the player's data folder. Every write replaces it whole through WriteAtomically, so a
/// crash leaves the old text or the new one. A file the game cannot use is kept aside under a new name with a
/// warning, never deleted. Without a path the text lives in memory only (tests, a world without stores).
class DataFile {
public:
    /// What a read found.
    enum class ReadResult {
        Missing, ///< no file (or nothing written yet)
        Read,    ///< the text was read
        Failed,  ///< the file is there but could not be read, or is larger than kMaxBytes
    };
    /// The largest file read, in bytes: far above what the game writes, low enough that a stray file
    /// cannot make it swallow the disk.
    static constexpr std::size_t kMaxBytes = 1 << 20;

    /// A file at this path (empty: in memory); `log` receives the warnings.
    DataFile(std::filesystem::path path, Log* log);
    /// A file in memory that holds `text` from the start, as if it had been read from a data folder.
    DataFile(Log* log, std::string text) : log_(log), memory_(std::move(text)) {}
    /// Closing a file does not wait for the disk, so that a file opened and written inside a frame (a
    /// replay at a game's end) keeps the frame off the disk: its writes are synced on the sync thread as
    /// every write is, and the stores wait for every sync when they close (at exit), as WaitForDiskSync does.
    ~DataFile() = default;
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    /// Reads the whole file into `text`.
    ReadResult Read(std::string& text) const;
    /// Replaces the file with `text`. Returns false (and logs a warning) when the write failed.
    bool Write(const std::string& text);
    /// Deletes the file (nothing happens when there is none).
    void Remove();
    /// Deletes the file once every file written so far is on the disk, without waiting for it
    /// (RemoveAfterDiskSync); in memory it goes at once. Writing it again before then keeps it.
    void RemoveAfterDiskSync();
    /// Renames the file aside ("NAME.unreadable-STAMP") and logs a warning with `reason`. Returns the new
    /// name (empty for a file in memory, which is simply dropped).
    std::filesystem::path KeepAside(const std::string& reason);
    /// The file, or an empty path for a file in memory.
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    Log* log_;
    std::optional<std::string> memory_;
};

} // namespace engine
