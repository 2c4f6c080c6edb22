#include "platform/backends/art_cache.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace engine {

namespace {

constexpr char kMagic[8] = {'T', 'V', 'R', 'N', 'A', 'R', 'T', '1'};
// The header: magic, format, pictures, version, checksum of what comes before it.
constexpr std::size_t kHeaderBytes = 8 + 4 + 4 + 8 + 8;
// A picture's header: the art's checksum, the size asked for, the size rasterised, the checksum of those and
// of its pixels.
constexpr std::size_t kPictureHeaderBytes = 8 + 4 * 4 + 8;
// The checksum's lanes' multipliers (odd, so that each step is one to one).
constexpr std::uint64_t kMix[4] = {0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull,
                                   0xd6e8feb86659fd93ull};

std::uint64_t Rotl(std::uint64_t v, int by) {
    return v << by | v >> (64 - by);
}

std::uint64_t Load64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    out.insert(out.end(), p, p + 4);
}

void Put64(std::vector<unsigned char>& out, std::uint64_t v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    out.insert(out.end(), p, p + 8);
}

std::uint32_t Get32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

bool SizeInBounds(std::int64_t w, std::int64_t h) {
    return w >= 1 && h >= 1 && w <= ArtCache::kMaxSide && h <= ArtCache::kMaxSide;
}

// The checksum of the rasteriser's sources, which the build gives.
#ifndef TOVRIN_ART_SOURCES
#define TOVRIN_ART_SOURCES "unknown"
#endif

} // namespace

std::uint64_t ArtChecksum(const void* data, std::size_t size, std::uint64_t seed) {
    // Four lanes of 64-bit words, each word xored in and the lane multiplied and turned; then the tail
    // bytes and the length; then the lanes folded together.
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t lane[4] = {seed ^ kMix[0], seed + kMix[1], ~seed ^ kMix[2], seed - kMix[3]};
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32)
        for (int k = 0; k < 4; ++k)
            lane[k] = Rotl((lane[k] ^ Load64(p + i + 8 * k)) * kMix[k], 29);
    std::uint64_t h = lane[0] ^ Rotl(lane[1], 17) ^ Rotl(lane[2], 31) ^ Rotl(lane[3], 47);
    for (; i < size; ++i)
        h = (h ^ p[i]) * 0x100000001b3ull;
    const std::uint64_t length = size;
    h ^= length;
    h = (h ^ (h >> 33)) * 0xff51afd7ed558ccdull;
    h = (h ^ (h >> 33)) * 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

std::uint64_t ArtBuildVersion() {
    // The rasteriser's sources (their checksum, given by the build), the compiler and the word size: the
    // same pixels come from the same code built the same way.
    static const std::uint64_t version = [] {
        std::string what = TOVRIN_ART_SOURCES;
#ifdef __VERSION__
        what += __VERSION__;
#endif
        what += std::to_string(sizeof(void*));
#ifdef __EMSCRIPTEN__
        what += "wasm";
#endif
        return ArtChecksum(what.data(), what.size(), ArtCache::kFormat);
    }();
    return version;
}

ArtCache::ArtCache(std::filesystem::path file, std::uint64_t version, std::uint64_t maxBytes)
    : file_(std::move(file)), version_(version), maxBytes_(std::min(maxBytes, kMaxFileBytes)) {}

ArtCache::ReadResult ArtCache::Read(std::string* why) {
    held_.clear();
    added_.clear();
    read_.clear();
    found_ = 0;
    changed_ = false;
    // `reason`, of picture `picture` when it is one (its number goes before the reason).
    auto ignore = [&](const char* reason, long picture = -1) {
        held_.clear();
        read_.clear();
        read_.shrink_to_fit();
        if (why)
            *why = picture < 0 ? std::string(reason) : "picture " + std::to_string(picture) + reason;
        return ReadResult::Ignored;
    };
    if (file_.empty())
        return ReadResult::None;
    // Read with the C library's files: the browser build's download pays for every stream it uses.
    std::FILE* in = std::fopen(file_.c_str(), "rb");
    if (!in)
        return errno == ENOENT ? ReadResult::None : ignore("it cannot be opened");
    const long size = std::fseek(in, 0, SEEK_END) == 0 ? std::ftell(in) : -1;
    bool whole = size >= 0 && static_cast<std::uint64_t>(size) <= maxBytes_ && std::fseek(in, 0, SEEK_SET) == 0;
    if (whole) {
        read_.resize(static_cast<std::size_t>(size));
        whole = std::fread(read_.data(), 1, read_.size(), in) == read_.size() && std::fgetc(in) == EOF &&
                !std::ferror(in);
    }
    std::fclose(in);
    if (size >= 0 && static_cast<std::uint64_t>(size) > maxBytes_)
        return ignore("it is larger than the size cap");
    if (!whole)
        return ignore("it could not be read whole");
    const unsigned char* p = read_.data();
    const std::size_t n = read_.size();
    if (n < kHeaderBytes)
        return ignore("it is shorter than its header");
    if (std::memcmp(p, kMagic, sizeof kMagic) != 0)
        return ignore("it is not a cache of pictures");
    if (Load64(p + kHeaderBytes - 8) != ArtChecksum(p, kHeaderBytes - 8))
        return ignore("its header's checksum does not match");
    if (Get32(p + 8) != kFormat)
        return ignore("it is of another format");
    const std::uint32_t count = Get32(p + 12);
    if (Load64(p + 16) != version_)
        return ignore("it was written by another build");
    if (count > kMaxPictures)
        return ignore("it holds more pictures than a cache may");
    std::size_t at = kHeaderBytes;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (n - at < kPictureHeaderBytes)
            return ignore(" is cut short", i);
        const unsigned char* q = p + at;
        ArtKey key{Load64(q), static_cast<int>(Get32(q + 8)), static_cast<int>(Get32(q + 12))};
        const auto w = static_cast<std::int32_t>(Get32(q + 16)), h = static_cast<std::int32_t>(Get32(q + 20));
        if (!SizeInBounds(key.width, key.height) || !SizeInBounds(w, h))
            return ignore(" has a size out of bounds", i);
        const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
        if (n - at - kPictureHeaderBytes < bytes)
            return ignore(" is cut short", i);
        const std::uint64_t sum = ArtChecksum(q + kPictureHeaderBytes, bytes, ArtChecksum(q, 24));
        if (Load64(q + 24) != sum)
            return ignore("'s checksum does not match", i);
        if (!held_.try_emplace(key, Held{w, h, at + kPictureHeaderBytes, {}, false}).second)
            return ignore(" is there twice", i);
        at += kPictureHeaderBytes + bytes;
    }
    if (at != n)
        return ignore("it is longer than its pictures");
    return ReadResult::Read;
}

ArtPicture ArtCache::Find(const ArtKey& key) {
    auto it = held_.find(key);
    if (it == held_.end())
        return {};
    Held& held = it->second;
    if (!held.used && held.pixels.empty())
        ++found_;
    held.used = true;
    const std::uint32_t* pixels = held.pixels.empty()
                                      ? reinterpret_cast<const std::uint32_t*>(read_.data() + held.offset)
                                      : held.pixels.data();
    return {held.width, held.height, pixels};
}

void ArtCache::Add(const ArtKey& key, int width, int height, const void* pixels, int pitch) {
    if (!SizeInBounds(key.width, key.height) || !SizeInBounds(width, height) || !pixels ||
        pitch < width * 4 || held_.contains(key))
        return;
    Held held{width, height, 0, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height), true};
    for (int y = 0; y < height; ++y)
        std::memcpy(held.pixels.data() + static_cast<std::size_t>(y) * width,
                    static_cast<const unsigned char*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch,
                    static_cast<std::size_t>(width) * 4);
    held_.emplace(key, std::move(held));
    added_.push_back(key);
    changed_ = true;
}

void ArtCache::Forget(const ArtKey& key) {
    auto it = held_.find(key);
    if (it == held_.end())
        return;
    if (it->second.pixels.empty()) {
        it->second.used = false;
        return;
    }
    held_.erase(it);
    added_.erase(std::remove(added_.begin(), added_.end(), key), added_.end());
}

std::vector<unsigned char> ArtCache::Encode() const {
    std::vector<unsigned char> out(kHeaderBytes);
    std::uint32_t count = 0;
    for (const auto& [key, held] : held_) {
        if (!held.used)
            continue;
        const std::size_t bytes = static_cast<std::size_t>(held.width) * held.height * 4;
        if (out.size() + kPictureHeaderBytes + bytes > maxBytes_ || count == kMaxPictures)
            continue; // past the cap: drawn from its SVG file at the next start too
        const std::size_t at = out.size();
        Put64(out, key.art);
        Put32(out, static_cast<std::uint32_t>(key.width));
        Put32(out, static_cast<std::uint32_t>(key.height));
        Put32(out, static_cast<std::uint32_t>(held.width));
        Put32(out, static_cast<std::uint32_t>(held.height));
        const unsigned char* pixels = held.pixels.empty()
                                          ? read_.data() + held.offset
                                          : reinterpret_cast<const unsigned char*>(held.pixels.data());
        Put64(out, ArtChecksum(pixels, bytes, ArtChecksum(out.data() + at, 24)));
        out.insert(out.end(), pixels, pixels + bytes);
        ++count;
    }
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    std::memcpy(out.data() + 8, &kFormat, 4);
    std::memcpy(out.data() + 12, &count, 4);
    std::memcpy(out.data() + 16, &version_, 8);
    const std::uint64_t sum = ArtChecksum(out.data(), kHeaderBytes - 8);
    std::memcpy(out.data() + kHeaderBytes - 8, &sum, 8);
    return out;
}

bool ArtCache::Write(std::string& error) {
    if (file_.empty()) {
        error = "the cache has no file";
        return false;
    }
    const std::vector<unsigned char> text = Encode();
    std::error_code ec;
    if (file_.has_parent_path())
        std::filesystem::create_directories(file_.parent_path(), ec);
    // Written beside it and renamed over it: a stop at any moment leaves the old file or the new one (a torn
    // file the next start ignores). A cache is made again when lost, so it is not synced to the disk.
    const std::string part = file_.string() + ".part";
    std::FILE* out = std::fopen(part.c_str(), "wb");
    bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out)
        written = std::fclose(out) == 0 && written;
    if (!written) {
        error = "the cache file " + part + " could not be written";
        std::remove(part.c_str());
        return false;
    }
    if (std::rename(part.c_str(), file_.c_str()) != 0) {
        error = "the cache file " + file_.string() + " could not be replaced: " + std::strerror(errno);
        std::remove(part.c_str());
        return false;
    }
    changed_ = false;
    return true;
}

} // namespace engine
