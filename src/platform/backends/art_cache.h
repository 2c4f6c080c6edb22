// Pictures rasterised from the art, kept in a file between runs, so that a start after the first copies its
// first frame's images instead of painting them from their SVG files again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace engine {

/// What a picture of the cache was made from: its SVG file's bytes (their checksum) and the size it was asked
/// to be rasterised at.
struct ArtKey {
    std::uint64_t art = 0;
    int width = 0;
    int height = 0;
    friend auto operator<=>(const ArtKey&, const ArtKey&) = default;
};

/// A picture found in the cache: its size and its ARGB8888 pixels, row after row (width * height of them).
struct ArtPicture {
    int width = 0;
    int height = 0;
    const std::uint32_t* pixels = nullptr;
};

/// A checksum of `size` bytes: every byte counts, so a changed, missing or moved byte changes it (as far as
/// 64 bits go). Also the art's key (ArtKey::art).
std::uint64_t ArtChecksum(const void* data, std::size_t size, std::uint64_t seed = 0);

/// The version of the pictures this build rasterises: it changes with the rasteriser's sources and the
/// compiler that built them, so that a cache written by another build is never read.
std::uint64_t ArtBuildVersion();

/// The cache file of one data folder: its pictures are read once, the pictures of a first frame looked up
/// and added, and the file replaced whole when something was added.
///
/// The file: a header (the magic "TVRNART1", the format, the number of pictures, the build's version and a
/// checksum of the header), then each picture: its key, its size, a checksum of those and of its pixels, and
/// its pixels. It is outside input: a file that is short, longer than its pictures, of another format or
/// build, over the size cap, with a picture of a size out of bounds or a checksum that does not match, is
/// ignored whole (and written anew after the frame): no picture is ever taken from it.
class ArtCache {
public:
    /// The largest file read or written, in bytes: far above a title's pictures (about 12 MB at 1170x2532),
    /// low enough that a stray file cannot fill the memory. Pictures past it are left out of the file.
    static constexpr std::uint64_t kMaxFileBytes = 64ull << 20;
    /// The most pictures a file holds.
    static constexpr std::uint32_t kMaxPictures = 4096;
    /// The largest side of a picture, in pixels (the sprites' largest texture).
    static constexpr int kMaxSide = 4096;
    /// The file's format, written in its header.
    static constexpr std::uint32_t kFormat = 1;

    /// What reading the file found.
    enum class ReadResult {
        None,    ///< no file
        Read,    ///< its pictures are there to be found
        Ignored, ///< a file that could not be read or checked: none of its pictures is used
    };

    /// The cache kept in `file` (empty: none, nothing is read or written) for pictures of build `version`,
    /// its file at most `maxBytes` long (at most kMaxFileBytes).
    explicit ArtCache(std::filesystem::path file, std::uint64_t version = ArtBuildVersion(),
                      std::uint64_t maxBytes = kMaxFileBytes);

    /// Reads the file; `why` says what was wrong with an ignored one.
    ReadResult Read(std::string* why = nullptr);
    /// The picture rasterised for `key`, or one with null pixels when the cache has none. A picture found is
    /// kept in the file the next write makes.
    ArtPicture Find(const ArtKey& key);
    /// True when the cache has a picture for `key` (which Find would give).
    bool Has(const ArtKey& key) const { return held_.contains(key); }
    /// Adds a picture rasterised for `key` (its rows `pitch` bytes apart): the next Write keeps it. A size out
    /// of bounds is not kept.
    void Add(const ArtKey& key, int width, int height, const void* pixels, int pitch);
    /// Leaves the picture for `key` out of the next Write (one that only served to make another added since).
    void Forget(const ArtKey& key);
    /// True when something was added since the file was read.
    bool changed() const { return changed_; }
    /// Replaces the file with the pictures found and added (pictures past the size cap left out), through a
    /// file beside it renamed over it, so that a run stopped at any moment leaves the old file or the new.
    /// False with `error` set when it could not be written.
    bool Write(std::string& error);
    /// The file's whole text as Write writes it.
    std::vector<unsigned char> Encode() const;
    /// The cache file.
    const std::filesystem::path& file() const { return file_; }
    /// Pictures found in the file and added since.
    std::size_t found() const { return found_; }
    std::size_t added() const { return added_.size(); }

private:
    struct Held {
        int width = 0, height = 0;
        std::size_t offset = 0; // of its pixels in read_ (read ones), or none
        std::vector<std::uint32_t> pixels; // added ones
        bool used = false;
    };
    std::filesystem::path file_;
    std::uint64_t version_;
    std::uint64_t maxBytes_;
    std::vector<unsigned char> read_;  // the file as read
    std::map<ArtKey, Held> held_;
    std::vector<ArtKey> added_;
    std::size_t found_ = 0;
    bool changed_ = false;
};

} // namespace engine
