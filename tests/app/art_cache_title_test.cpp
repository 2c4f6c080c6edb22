// The title's first frame drawn from the art cache a first start wrote is the very picture rasterised from
// the art, at every screen shape the game takes; a damaged cache draws the same picture and is made again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/session.h"
#include "core/layout_constants.h"
#include "platform/backends/art_cache.h"
#include "platform/backends/sdl_app.h"

namespace Kelvaro::Tovrin::app {
namespace {

int DifferingPixels(const engine::OffscreenRenderer& one, const engine::OffscreenRenderer& other) {
    if (one.width() != other.width() || one.height() != other.height())
        return -1;
    int n = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x) {
            const engine::Color a = one.PixelAt(x, y), b = other.PixelAt(x, y);
            n += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a ? 1 : 0;
        }
    return n;
}

class ArtCacheTitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("tovrin-art-title-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        file = engine::ArtCacheFile(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A renderer's first frame of the title, with the art cache or without; a second frame when `twice`
    // (after which the cache is written).
    static void Draw(GameSession& s, engine::OffscreenRenderer& r, const std::filesystem::path& cache,
                     bool twice = false) {
        r.UseArtCache(cache);
        r.DrawFrame(s.world());
        if (twice)
            r.DrawFrame(s.world());
    }

    std::filesystem::path folder, file;
};

TEST_F(ArtCacheTitleTest, TheFirstFrameFromTheCacheIsThePictureRasterised) {
    // The phone's shape and a browser's at pixel ratio 3, the widest and tallest the layout takes, and a small
    // screen whose background is rasterised at its full size.
    const engine::Screen screens[] = {{1080, 1920},
                                      {1170, 2532},
                                      {1080, static_cast<int>(1080 * FieldLayout::kWidestScreenRatio)},
                                      {1080, static_cast<int>(1080 * FieldLayout::kTallestScreenRatio)},
                                      {360, 640}};
    for (const engine::Screen screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        std::filesystem::remove_all(folder);
        SessionOptions options;
        options.screen = screen;
        GameSession session(options);
        session.Frames(2);
        engine::OffscreenRenderer plain;
        Draw(session, plain, {});
        {
            engine::OffscreenRenderer cold;
            Draw(session, cold, file, true);
            EXPECT_EQ(cold.stats().spritesFromArtCache, 0);
            EXPECT_GT(cold.stats().spritesRasterised, 0);
        }
        ASSERT_TRUE(std::filesystem::exists(file)) << "the first start writes the cache";
        engine::OffscreenRenderer warm;
        Draw(session, warm, file);
        EXPECT_EQ(warm.stats().spritesRasterised, 0) << "every image of the title comes from the cache";
        EXPECT_GT(warm.stats().spritesFromArtCache, 0);
        EXPECT_EQ(DifferingPixels(plain, warm), 0);
    }
}

TEST_F(ArtCacheTitleTest, ADamagedCacheDrawsTheSamePictureAndIsMadeAgain) {
    GameSession session{SessionOptions{}};
    session.Frames(2);
    engine::OffscreenRenderer plain;
    Draw(session, plain, {});
    {
        engine::OffscreenRenderer cold;
        Draw(session, cold, file, true);
    }
    const auto size = std::filesystem::file_size(file);
    // A pixel changed in the middle of the file (its checksum no longer matches), then the file cut short.
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(static_cast<std::streamoff>(size / 2));
        const char byte = static_cast<char>(f.get() ^ 0x40);
        f.seekp(static_cast<std::streamoff>(size / 2));
        f.put(byte);
    }
    for (const char* damage : {"a changed pixel", "cut short"}) {
        SCOPED_TRACE(damage);
        if (std::string(damage) == "cut short")
            std::filesystem::resize_file(file, size / 3);
        {
            engine::OffscreenRenderer damaged;
            Draw(session, damaged, file, true);
            EXPECT_EQ(damaged.stats().spritesFromArtCache, 0) << "nothing is taken from a damaged file";
            EXPECT_EQ(DifferingPixels(plain, damaged), 0);
        }
        engine::ArtCache check(file);
        EXPECT_EQ(check.Read(), engine::ArtCache::ReadResult::Read) << "written anew after the frame";
        engine::OffscreenRenderer warm;
        Draw(session, warm, file);
        EXPECT_EQ(warm.stats().spritesRasterised, 0);
        EXPECT_EQ(DifferingPixels(plain, warm), 0);
    }
}

} // namespace
} // namespace Kelvaro::Tovrin::app
