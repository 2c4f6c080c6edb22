// The art cache's file: pictures come back exactly as they were added, and a file that is damaged, cut,
// stale or too large is never read from.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/backends/art_cache.h"

namespace engine {
namespace {

// Where the file's parts begin, as the cache writes them.
constexpr std::size_t kHeader = 32;
// Each picture is a header of this size followed directly by its pixels, four bytes apiece. The
// first picture's header starts at byte 32 and its pixels at byte 64.
constexpr std::size_t kPictureHeader = 32;

// Makes a picture that can be made again for comparison from the same size and seed. The
// multiplier is odd, so no two pixels of one picture are equal and a shifted or swapped row shows
// up; the seed makes pictures of the same size differ.
std::vector<std::uint32_t> Pixels(int w, int h, std::uint32_t seed) {
    std::vector<std::uint32_t> p(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<std::uint32_t>(i * 2654435761u) ^ seed;
    return p;
}

// The empty braces stand for the end-of-stream iterator. A file that cannot be opened gives an
// empty vector.
std::vector<unsigned char> ReadBytes(const std::filesystem::path& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Truncates first, so that bytes cut from the vector are gone from the file as well.
void WriteBytes(const std::filesystem::path& f, const std::vector<unsigned char>& bytes) {
    std::ofstream out(f, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Copies with memcpy, so the offset needs no alignment. The caller must leave four bytes after it.
void Put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

// The header's checksum made to match again, so that only the check named is what fails.
void FixHeader(std::vector<unsigned char>& b) {
    // The checksum covers bytes 0 to 23 and sits in bytes 24 to 31, the end of the 32-byte header.
    const std::uint64_t sum = ArtChecksum(b.data(), 24);
    std::memcpy(b.data() + 24, &sum, 8);
}

// The null and size checks come before memcmp, so pixels are compared only when there is a picture
// of the expected size. The vector must hold exactly w times h pixels.
bool Same(const ArtPicture& p, int w, int h, const std::vector<std::uint32_t>& pixels) {
    return p.pixels && p.width == w && p.height == h &&
           std::memcmp(p.pixels, pixels.data(), pixels.size() * 4) == 0;
}

// Gives each test an empty folder, the path of a cache file in it that does not exist yet, and two
// pictures with their keys. WriteTwo is the usual start for tests that need a good file.
class ArtCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("tovrin-art-cache-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        file = dir / "art-cache.bin";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A file of two pictures: a small one and a 64 x 48 one.
    void WriteTwo() {
        // The small picture goes in first, and the damage cases count on that order to find the
        // second picture's header. A failed ASSERT in here leaves only this helper, not the test
        // that called it.
        ArtCache c(file);
        // The last argument is the distance between rows in bytes: 3 pixels of 4 bytes make 12,
        // with no gap.
        c.Add(small, 3, 2, smallPixels.data(), 3 * 4);
        c.Add(large, 64, 48, largePixels.data(), 64 * 4);
        std::string error;
        ASSERT_TRUE(c.Write(error)) << error;
    }

    std::filesystem::path dir, file;
    // A key holds the art's number and the size asked for, which need not be the picture's own
    // size: the large key asks for 64 x 64 while its picture is 64 x 48.
    const ArtKey small{0x1111, 3, 2}, large{0x2222, 64, 64};
    const std::vector<std::uint32_t> smallPixels = Pixels(3, 2, 7), largePixels = Pixels(64, 48, 9);
};

TEST_F(ArtCacheTest, PicturesReadBackAreThePixelsAdded) {
    // Rows of the picture added lie further apart than its width (a surface's pitch).
    std::vector<std::uint32_t> padded(64 * 48 + 48 * 5, 0xdeadbeef);
    // Rows start 69 pixels apart, 64 of picture and 5 of filler. A cache that ignored the pitch
    // would take filler into the second row, and the comparison below would fail.
    for (int y = 0; y < 48; ++y)
        std::memcpy(padded.data() + y * 69, largePixels.data() + y * 64, 64 * 4);
    {
        ArtCache c(file);
        // A file that does not exist is told apart from a bad one: None here, Ignored for damage.
        EXPECT_EQ(c.Read(), ArtCache::ReadResult::None);
        c.Add(small, 3, 2, smallPixels.data(), 3 * 4);
        c.Add(large, 64, 48, padded.data(), 69 * 4);
        EXPECT_TRUE(c.changed());
        std::string error;
        ASSERT_TRUE(c.Write(error)) << error;
    }
    ArtCache c(file);
    ASSERT_EQ(c.Read(), ArtCache::ReadResult::Read);
    EXPECT_TRUE(Same(c.Find(small), 3, 2, smallPixels));
    EXPECT_TRUE(Same(c.Find(large), 64, 48, largePixels));
    EXPECT_EQ(c.Find({0x2222, 64, 63}).pixels, nullptr) << "another size is another picture";
    EXPECT_EQ(c.Find({0x2223, 64, 64}).pixels, nullptr) << "other art is another picture";
    // Only lookups that gave a picture count, so the two misses above leave the number at 2.
    EXPECT_EQ(c.found(), 2u);
    EXPECT_FALSE(c.changed()) << "a cache only read from has nothing to write";
}

// A write does not merge with the old file. It holds what this run looked up or added, less what
// was forgotten, so art no longer in use drops out by itself.
TEST_F(ArtCacheTest, AWriteKeepsThePicturesFoundAndAddedOnly) {
    {
        WriteTwo();
        ArtCache c(file);
        ASSERT_EQ(c.Read(), ArtCache::ReadResult::Read);
        // The lookup is what marks the large picture as used. The small one is not looked up in
        // this block and so is missing from the next file.
        ASSERT_NE(c.Find(large).pixels, nullptr);
        const auto one = Pixels(1, 1, 1);
        c.Add({0x6666, 1, 1}, 1, 1, one.data(), 4);
        std::string error;
        ASSERT_TRUE(c.Write(error)) << error;
        ArtCache again(file);
        ASSERT_EQ(again.Read(), ArtCache::ReadResult::Read);
        EXPECT_EQ(again.Find(small).pixels, nullptr) << "a picture the run did not use goes";
    }
    // The block above left a file without the small picture, so both are written again.
    WriteTwo();
    {
        ArtCache c(file);
        ASSERT_EQ(c.Read(), ArtCache::ReadResult::Read);
        ASSERT_NE(c.Find(large).pixels, nullptr);
        const auto more = Pixels(5, 5, 3);
        c.Add({0x3333, 5, 5}, 5, 5, more.data(), 20);
        c.Add(large, 1, 1, more.data(), 4); // already there: the picture found stays
        // Pictures that only served to make others: one found, one added.
        ASSERT_NE(c.Find(small).pixels, nullptr);
        // Forget has to undo a lookup as well as an add; both are tried, since they put a picture
        // on the list to be written in different ways.
        c.Forget(small);
        c.Add({0x5555, 5, 5}, 5, 5, more.data(), 20);
        c.Forget({0x5555, 5, 5});
        std::string error;
        ASSERT_TRUE(c.Write(error)) << error;
    }
    ArtCache c(file);
    ASSERT_EQ(c.Read(), ArtCache::ReadResult::Read);
    EXPECT_EQ(c.Find(small).pixels, nullptr) << "a picture forgotten goes";
    EXPECT_EQ(c.Find({0x5555, 5, 5}).pixels, nullptr) << "a picture added and forgotten goes";
    // Still 64 x 48, which shows that the second Add under this key did not replace it with the 1
    // x 1 picture.
    EXPECT_TRUE(Same(c.Find(large), 64, 48, largePixels));
    EXPECT_TRUE(Same(c.Find({0x3333, 5, 5}), 5, 5, Pixels(5, 5, 3)));
}

TEST_F(ArtCacheTest, SizesOutOfBoundsAreNotKept) {
    const auto one = Pixels(1, 1, 1);
    ArtCache c(file);
    // Each refused call breaks one rule: a side of 0 or over the limit in the key, an empty
    // picture, no pixels, or a pitch too small. A refused picture leaves changed() false.
    c.Add({1, 0, 5}, 1, 1, one.data(), 4);
    c.Add({2, 5, ArtCache::kMaxSide + 1}, 1, 1, one.data(), 4);
    c.Add({3, 5, 5}, 0, 1, one.data(), 4);
    c.Add({4, 5, 5}, 1, 1, nullptr, 4);
    // Two pixels need 8 bytes a row, but the pitch given is 4.
    c.Add({5, 5, 5}, 2, 1, one.data(), 4); // rows closer than their width
    EXPECT_FALSE(c.changed());
    // The limit itself is allowed. Only the key is this wide; the picture is still 1 x 1, so one
    // pixel is enough.
    c.Add({6, ArtCache::kMaxSide, 1}, 1, 1, one.data(), 4); // the largest side asked for is kept
    EXPECT_TRUE(c.changed());
}

TEST_F(ArtCacheTest, TheFileStaysUnderItsCapLeavingOutWhatDoesNotFit) {
    // Comes to 32 + 64 + 3078 * 4 = 12408 bytes. With a cap of 12407 only the small picture fits,
    // in a file of 32 + 32 + 24 = 88 bytes.
    const std::uint64_t bothBytes = kHeader + 2 * kPictureHeader + (3 * 2 + 64 * 48) * 4;
    // At the cap's extremes: exactly the two pictures' size keeps both; a byte less leaves the larger out.
    for (const std::uint64_t cap : {bothBytes, bothBytes - 1}) {
        SCOPED_TRACE("cap " + std::to_string(cap));
        {
            ArtCache c(file, ArtBuildVersion(), cap);
            c.Add(small, 3, 2, smallPixels.data(), 3 * 4);
            c.Add(large, 64, 48, largePixels.data(), 64 * 4);
            std::string error;
            // Leaving out a picture that does not fit is no error.
            ASSERT_TRUE(c.Write(error)) << error;
        }
        EXPECT_LE(std::filesystem::file_size(file), cap);
        ArtCache c(file, ArtBuildVersion(), cap);
        ASSERT_EQ(c.Read(), ArtCache::ReadResult::Read);
        EXPECT_TRUE(Same(c.Find(small), 3, 2, smallPixels));
        // The large picture must be there at the full cap and must be missing at one byte less, so
        // one line checks both rounds.
        EXPECT_EQ(c.Find(large).pixels != nullptr, cap == bothBytes);
    }
}

// Each way a file can be wrong, and the check that catches it: nothing is taken from such a file, and the
// cache then writes a good one over it.
TEST_F(ArtCacheTest, ADamagedStaleOrOversizedFileIsIgnoredWhole) {
    // The version and cap have defaults that accept the file, so most cases fail by their bytes
    // alone. The last two leave the bytes as they are and change what the reader accepts.
    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
        const char* why; // a part of the reason given
        std::uint64_t version = ArtBuildVersion();
        std::uint64_t cap = ArtCache::kMaxFileBytes;
    };
    // 32 + 32 + 24 = 88 bytes into the file.
    const std::size_t second = kHeader + kPictureHeader + 3 * 2 * 4; // the second picture's header
    // The cases that set the format or the picture count call FixHeader, or the header's checksum
    // would be refused first and the check meant would not be reached. The picture headers have no
    // such step: their sizes must be refused before the picture's own checksum is compared.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, "shorter than its header"},
        {"cut in the header", [](auto& b) { b.resize(20); }, "shorter than its header"},
        {"cut in a picture's header", [](auto& b) { b.resize(kHeader + 10); }, "cut short"},
        {"cut in the last pixels", [](auto& b) { b.pop_back(); }, "cut short"},
        {"a byte after the pictures", [](auto& b) { b.push_back(0); }, "longer than its pictures"},
        {"another magic", [](auto& b) { b[0] ^= 1; }, "not a cache"},
        {"a changed header", [](auto& b) { b[12] ^= 1; }, "header's checksum"},
        {"another format", [](auto& b) { Put32(b, 8, ArtCache::kFormat + 1); FixHeader(b); }, "another format"},
        {"more pictures than it holds", [](auto& b) { Put32(b, 12, 3); FixHeader(b); }, "cut short"},
        {"too many pictures", [](auto& b) { Put32(b, 12, ArtCache::kMaxPictures + 1); FixHeader(b); },
         "more pictures"},
        {"a changed pixel", [](auto& b) { b.back() ^= 0x80; }, "checksum does not match"},
        {"a changed key", [](auto& b) { b[kHeader] ^= 1; }, "checksum does not match"},
        {"a width of 0", [&](auto& b) { Put32(b, second + 16, 0); }, "out of bounds"},
        {"a side over the largest", [&](auto& b) { Put32(b, second + 20, ArtCache::kMaxSide + 1); },
         "out of bounds"},
        {"a size asked for out of bounds", [&](auto& b) { Put32(b, second + 8, 0xffffffffu); }, "out of bounds"},
        {"a picture larger than the file", [&](auto& b) { Put32(b, second + 16, 4096); Put32(b, second + 20, 4096); },
         "cut short"},
        {"one picture twice",
         [&](auto& b) {
             // Copied out first, because inserting a vector's own elements into itself is not
             // allowed. The count is then set to 3, so the repeated key is the one thing wrong
             // with the file.
             std::vector<unsigned char> copy(b.begin() + second, b.end());
             b.insert(b.end(), copy.begin(), copy.end());
             Put32(b, 12, 3);
             FixHeader(b);
         },
         "twice"},
        {"another build's", [](auto&) {}, "another build", ArtBuildVersion() + 1},
        {"over the size cap", [](auto&) {}, "larger than", ArtBuildVersion(), 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, since the case before ends with a file holding the small
        // picture alone.
        WriteTwo();
        std::vector<unsigned char> bytes = ReadBytes(file);
        c.damage(bytes);
        WriteBytes(file, bytes);
        ArtCache cache(file, c.version, c.cap);
        std::string why;
        EXPECT_EQ(cache.Read(&why), ArtCache::ReadResult::Ignored);
        // The reason is checked too; otherwise a case could pass because some other check refused
        // the file.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        // The small picture is intact in many of these files, and still it must not be served.
        EXPECT_EQ(cache.Find(small).pixels, nullptr);
        EXPECT_EQ(cache.Find(large).pixels, nullptr);
        // Made again: the file written over it is a good one.
        cache.Add(small, 3, 2, smallPixels.data(), 3 * 4);
        std::string error;
        // This works even in the case with a cap of 100, as a file with just the small picture
        // takes 88 bytes. It is written and read back with the case's own version.
        ASSERT_TRUE(cache.Write(error)) << error;
        ArtCache again(file, c.version, c.cap);
        ASSERT_EQ(again.Read(), ArtCache::ReadResult::Read);
        EXPECT_TRUE(Same(again.Find(small), 3, 2, smallPixels));
    }
}

// A path that cannot be read as a file counts as a bad cache, and the write reports an error
// instead of removing what is there.
TEST_F(ArtCacheTest, AFolderInThePlaceOfTheFileIsIgnoredAndNotWrittenOver) {
    std::filesystem::create_directories(file);
    ArtCache c(file);
    EXPECT_EQ(c.Read(), ArtCache::ReadResult::Ignored);
    c.Add(small, 3, 2, smallPixels.data(), 3 * 4);
    std::string error;
    EXPECT_FALSE(c.Write(error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

// A run killed while it writes the cache leaves the old file or the new one, never a torn file read as good.
TEST_F(ArtCacheTest, AKillMidWriteLeavesTheOldFileOrTheNew) {
    const int side = 1536; // about 9 MB a file: a write takes a few milliseconds
    const ArtKey key{0x4444, side, side};
    // Two different pictures under one key: a file mixed from an old and a new write would match
    // neither.
    const auto a = Pixels(side, side, 1), b = Pixels(side, side, 2);
    // The wait before the kill grows by 2.5 ms a round, from 3 ms to 20.5 ms, so that the kills
    // land at different points of a write.
    for (int round = 0; round < 8; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child has no way out of this loop and so never runs the rest of the test; only
            // the parent's kill ends it. It writes b and a in turn, each time over the whole file.
            for (int i = 0;; ++i) {
                ArtCache c(file);
                c.Add(key, side, side, (i % 2 ? a : b).data(), side * 4);
                std::string error;
                c.Write(error);
            }
        }
        ::usleep(3000 + 2500 * round);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Confirms that the child was ended by a signal and did not stop by itself before the
        // kill.
        ASSERT_TRUE(WIFSIGNALED(status));
        ArtCache c(file);
        const ArtCache::ReadResult read = c.Read();
        // None is accepted, because an early kill may come before the first write has put a file
        // in place.
        ASSERT_NE(read, ArtCache::ReadResult::Ignored) << "round " << round << ": a torn file";
        if (read == ArtCache::ReadResult::Read) {
            const ArtPicture p = c.Find(key);
            EXPECT_TRUE(Same(p, side, side, a) || Same(p, side, side, b)) << "round " << round;
        }
    }
}

TEST(ArtChecksumTest, EveryByteAndTheLengthCount) {
    // 77 is 9 * 8 + 5, so the bytes left over after whole groups of eight are tested as well.
    std::vector<unsigned char> bytes(77);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 31);
    const std::uint64_t sum = ArtChecksum(bytes.data(), bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Tries the lowest and the highest bit of each byte.
        for (const unsigned char bit : {0x01, 0x80}) {
            bytes[i] ^= bit;
            EXPECT_NE(ArtChecksum(bytes.data(), bytes.size()), sum) << "byte " << i;
            // The same XOR puts the byte back, so each comparison differs from the first sum by
            // exactly one bit, and the seed check at the end still sees the original bytes.
            bytes[i] ^= bit;
        }
    }
    std::vector<unsigned char> zeros(64, 0);
    // Both inputs are all zeros, so only the length can make the sums differ.
    EXPECT_NE(ArtChecksum(zeros.data(), 63), ArtChecksum(zeros.data(), 64)) << "a zero byte more";
    EXPECT_NE(ArtChecksum(bytes.data(), bytes.size(), 1), sum) << "the seed";
}

} // namespace
} // namespace engine
