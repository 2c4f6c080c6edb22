// Compressed text: what is packed reads back the same, the same text always packs to the same bytes, and a
// stream that is damaged, cut short, followed by more bytes or inflating past its limit is refused with a
// reason and nothing kept.
#include <gtest/gtest.h>

#include <string>

#include "platform/compressed_text.h"
#include "platform/random.h"

using namespace engine;

namespace {

std::string Noise(std::size_t bytes, std::uint64_t seed) {
    Random random(seed);
    std::string text(bytes, '\0');
    for (char& c : text)
        c = static_cast<char>(random.Range(0, 256));
    return text;
}

TEST(CompressedTextTest, WhatIsPackedReadsBackTheSame) {
    const std::string cases[] = {"", "a", "tovrin-replay 2\nbuild 1.0\n", std::string(200000, 'x'),
                                 Noise(70000, 3)};
    for (const std::string& text : cases) {
        const std::string packed = GzipText(text);
        ASSERT_TRUE(LooksGzipped(packed)) << text.size();
        EXPECT_EQ(packed, GzipText(text)) << "the same text packs to the same bytes";
        std::string back = "left over";
        EXPECT_EQ(GunzipText(packed, text.size(), back), "") << text.size();
        EXPECT_EQ(back, text);
    }
    EXPECT_LT(GzipText(std::string(200000, 'x')).size(), 1000u);
}

TEST(CompressedTextTest, ALimitHoldsAtItsEdge) {
    const std::string text(100000, 'y');
    const std::string packed = GzipText(text);
    std::string out;
    EXPECT_EQ(GunzipText(packed, text.size(), out), "") << "exactly the limit is read";
    EXPECT_EQ(out.size(), text.size());
    out = "left over";
    EXPECT_EQ(GunzipText(packed, text.size() - 1, out), "it inflates to more than 99999 bytes");
    EXPECT_EQ(out, "");
    EXPECT_EQ(GunzipText(GzipText("z"), 0, out), "it inflates to more than 0 bytes");
    EXPECT_EQ(GunzipText(GzipText(""), 0, out), "");
}

TEST(CompressedTextTest, ABombIsRefusedWithoutInflatingIt) {
    // 16 MiB of one letter packs into about 16 KB; with a 1 MiB limit no more than that is ever inflated.
    const std::string packed = GzipText(std::string(16u << 20, 'b'));
    ASSERT_LT(packed.size(), 20000u);
    std::string out;
    EXPECT_EQ(GunzipText(packed, 1u << 20, out), "it inflates to more than 1048576 bytes");
    EXPECT_EQ(out, "");
    EXPECT_EQ(out.capacity() <= (2u << 20), true) << "the text grew to the limit at most";
}

TEST(CompressedTextTest, BadStreamsAreRefusedWithTheirReason) {
    const std::string packed = GzipText("tovrin-replay 2\nbuild 1.0\nseed 1\nscreen 1080x1920\nframes\n");
    std::string flipped = packed;
    flipped[packed.size() - 6] = static_cast<char>(flipped[packed.size() - 6] ^ 0x40); // in the CRC
    std::string body = packed;
    body[12] = static_cast<char>(body[12] ^ 0xff);
    const struct {
        std::string bytes;
        const char* why;
    } cases[] = {
        {packed.substr(0, packed.size() - 1), "the compressed data ends early"},
        {packed.substr(0, 10), "the compressed data ends early"},
        {packed + "x", "bytes follow the compressed data"},
        {packed + packed, "bytes follow the compressed data"},
        {flipped, "the compressed data is damaged"},
        {body, "the compressed data is damaged"},
        {std::string("\x1f\x8b", 2), "the compressed data ends early"},
        {"plain text", "the compressed data is damaged"},
    };
    for (const auto& c : cases) {
        std::string out = "left over";
        EXPECT_EQ(GunzipText(c.bytes, 1000, out), c.why) << c.bytes.size();
        EXPECT_EQ(out, "");
    }
    EXPECT_FALSE(LooksGzipped("tovrin-replay 2\n"));
    EXPECT_FALSE(LooksGzipped("\x1f"));
}

} // namespace
