// The blitter that copies small pictures straight into a software target, against SDL_BlitSurface itself.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/backends/pixel_blit.h"

using namespace engine;

namespace {

// A 32-bit surface's pixel.
std::uint32_t& At(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(s->pixels) +
                                            static_cast<std::ptrdiff_t>(y) * s->pitch)[x];
}

std::uint32_t Noise(std::uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed ^ (seed >> 13);
}

// The pictures: how a pixel (x, y) of a w × h picture looks.
struct Picture {
    const char* name;
    int w, h;
    std::function<std::uint32_t(int x, int y, std::uint32_t noise)> pixel;
};

// A ball: an opaque disc with a smoothed rim and transparent corners.
std::uint32_t Ball(int x, int y, int w, int h, std::uint32_t noise) {
    const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(w) - 0.5f;
    const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(h) - 0.5f;
    const float edge = (0.5f - std::sqrt(dx * dx + dy * dy)) * static_cast<float>(w);
    const float a = std::clamp(edge + 0.5f, 0.f, 1.f);
    return static_cast<std::uint32_t>(std::lround(a * 255)) << 24 | (noise & 0xffffff);
}

const std::vector<Picture>& Pictures() {
    static const std::vector<Picture> pictures = {
        {"ball 31x31", 31, 31, [](int x, int y, std::uint32_t n) { return Ball(x, y, 31, 31, n); }},
        {"ball 192x192", 192, 192, [](int x, int y, std::uint32_t n) { return Ball(x, y, 192, 192, n); }},
        // A ring: transparent across its middle, longer than a run's gap.
        {"ring 40x40", 40, 40,
         [](int x, int y, std::uint32_t n) {
             const std::uint32_t outer = Ball(x, y, 40, 40, n) >> 24;
             const std::uint32_t inner = x >= 10 && x < 30 && y >= 10 && y < 30 ? 0 : outer;
             return inner << 24 | (n & 0xffffff);
         }},
        {"opaque 17x9", 17, 9, [](int, int, std::uint32_t n) { return 0xff000000u | n; }},
        {"any alpha 23x13", 23, 13, [](int, int, std::uint32_t n) { return n; }},
        // Transparent and translucent pixels apart by fewer than a run's gap, and by more.
        {"gaps 64x3", 64, 3,
         [](int x, int, std::uint32_t n) {
             return (x % 11 < 2 || x % 29 == 0) ? n | 0x01000000u : n & 0x00ffffffu;
         }},
        {"one pixel", 1, 1, [](int, int, std::uint32_t) { return 0x80ff4020u; }},
        {"column 1x20", 1, 20, [](int, int y, std::uint32_t n) { return (static_cast<std::uint32_t>(y) * 13) << 24 | (n & 0xffffff); }},
    };
    return pictures;
}

SDL_Surface* MakePicture(const Picture& p) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, p.w, p.h, 32, SDL_PIXELFORMAT_ARGB8888);
    std::uint32_t seed = static_cast<std::uint32_t>(p.w * 7919 + p.h);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            At(s, x, y) = p.pixel(x, y, Noise(seed));
    return s;
}

// A target of `format` filled with noise (its alphas too).
SDL_Surface* MakeTarget(Uint32 format, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    std::uint32_t seed = 99;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            At(s, x, y) = Noise(seed);
    return s;
}

} // namespace

TEST(PixelBlitTest, LearnsSdlsBlendsForTheTargetsItTakes) {
    // On this machine's SDL (its MMX blit natively, the C blit in the browser) the common targets are taken.
    const BlitAbilities argb = LearnBlits(SDL_PIXELFORMAT_ARGB8888);
    EXPECT_NE(argb.blend, BlendArithmetic::None);
    EXPECT_TRUE(argb.modulated);
    EXPECT_TRUE(argb.copied);
    EXPECT_NE(LearnBlits(SDL_PIXELFORMAT_RGB888).blend, BlendArithmetic::None);
    // Another order of the colours blends otherwise, and a 16-bit or 24-bit target is not ours at all.
    for (Uint32 format : {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_RGB24}) {
        SCOPED_TRACE(SDL_GetPixelFormatName(format));
        const BlitAbilities other = LearnBlits(format);
        EXPECT_EQ(other.blend, BlendArithmetic::None);
        EXPECT_FALSE(other.modulated);
        EXPECT_FALSE(other.copied);
    }
}

TEST(PixelBlitTest, GivesSdlsPixelsForEveryPictureAndPlaceModClipAndTarget) {
    constexpr int kW = 120, kH = 90;
    struct Mod {
        const char* name;
        SDL_Color color;
    };
    const Mod mods[] = {{"no mods", {255, 255, 255, 255}},
                        {"alpha 128", {255, 255, 255, 128}},
                        {"colour", {200, 100, 37, 255}},
                        {"colour and alpha 1", {13, 250, 128, 1}}};
    // Clips: none, one cutting the middle, an empty one (SDL draws nothing then).
    const SDL_Rect clips[] = {{0, 0, kW, kH}, {25, 20, 50, 41}, {60, 40, 0, 0}};
    for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
        const BlitAbilities abilities = LearnBlits(format);
        for (const Picture& p : Pictures()) {
            SDL_Surface* picture = MakePicture(p);
            BlitImage image;
            ASSERT_TRUE(MakeBlitImage(static_cast<const std::uint32_t*>(picture->pixels), p.w, p.h,
                                      picture->pitch, image));
            // Inside, partly off each side and each corner, and wholly off.
            const SDL_Point places[] = {{30, 20},           {-p.w / 2, 20},      {kW - p.w / 2, 20},
                                        {30, -p.h / 2},     {30, kH - p.h / 2},  {-p.w / 3, -p.h / 3},
                                        {kW - 2, kH - 1},   {-p.w - 1, 10},      {kW, kH},
                                        {-100000, 0},       {40, 100000}};
            for (const SDL_Point& at : places)
                for (const SDL_Rect& clip : clips)
                    for (const Mod& mod : mods)
                        for (bool blend : {true, false}) {
                            SCOPED_TRACE(std::string(SDL_GetPixelFormatName(format)) + ", " + p.name + " at " +
                                         std::to_string(at.x) + "," + std::to_string(at.y) + ", clip " +
                                         std::to_string(clip.x) + "," + std::to_string(clip.y) + " " +
                                         std::to_string(clip.w) + "x" + std::to_string(clip.h) + ", " + mod.name +
                                         (blend ? ", blended" : ", copied"));
                            SDL_Surface* theirs = MakeTarget(format, kW, kH);
                            SDL_Surface* ours = MakeTarget(format, kW, kH);
                            SDL_SetSurfaceBlendMode(picture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
                            SDL_SetSurfaceColorMod(picture, mod.color.r, mod.color.g, mod.color.b);
                            SDL_SetSurfaceAlphaMod(picture, mod.color.a);
                            SDL_SetClipRect(theirs, &clip);
                            SDL_Rect dst{at.x, at.y, p.w, p.h};
                            ASSERT_EQ(SDL_BlitSurface(picture, nullptr, theirs, &dst), 0) << SDL_GetError();
                            const BlitTarget target{static_cast<std::uint32_t*>(ours->pixels), kW, kH, ours->pitch,
                                                    SDL_ISPIXELFORMAT_ALPHA(format) == SDL_TRUE};
                            const bool white = mod.color.r == 255 && mod.color.g == 255 && mod.color.b == 255 &&
                                               mod.color.a == 255;
                            const bool drew = BlitInto(image, target, at.x, at.y, clip, blend, mod.color, abilities);
                            // What it takes: blends without mods, blends with mods where SDL's generic blit
                            // was learnt, copies without mods where SDL's copy is a plain one.
                            const bool takes = blend ? (white || abilities.modulated) : (white && abilities.copied);
                            ASSERT_EQ(drew, takes);
                            for (int y = 0; drew && y < kH; ++y) {
                                ASSERT_EQ(std::memcmp(&At(theirs, 0, y), &At(ours, 0, y), kW * 4), 0)
                                    << "row " << y;
                            }
                            SDL_FreeSurface(theirs);
                            SDL_FreeSurface(ours);
                        }
            SDL_FreeSurface(picture);
        }
    }
}

TEST(PixelBlitTest, RunsSkipOnlyTransparentPixels) {
    // A row of 20: transparent, 3 translucent, 10 transparent (a gap that ends a run), opaque, 3 transparent
    // (too few to end one), translucent.
    std::vector<std::uint32_t> row(20, 0);
    row[1] = row[2] = row[3] = 0x40ffffffu;
    row[14] = 0xff123456u;
    row[18] = 0x10abcdefu;
    BlitImage image;
    ASSERT_TRUE(MakeBlitImage(row.data(), 20, 1, 80, image));
    ASSERT_EQ(image.rows.size(), 2u);
    ASSERT_EQ(image.runs.size(), 2u);
    EXPECT_EQ(image.runs[0].x0, 1);
    EXPECT_EQ(image.runs[0].x1, 4);
    EXPECT_FALSE(image.runs[0].opaque);
    EXPECT_EQ(image.runs[1].x0, 14);
    EXPECT_EQ(image.runs[1].x1, 19);
    EXPECT_FALSE(image.runs[1].opaque);
    // An opaque row is one opaque run; a transparent one has none.
    std::vector<std::uint32_t> two(10, 0xff000000u);
    std::fill(two.begin() + 5, two.end(), 0u);
    ASSERT_TRUE(MakeBlitImage(two.data(), 5, 2, 20, image));
    ASSERT_EQ(image.runs.size(), 1u);
    EXPECT_TRUE(image.runs[0].opaque);
    EXPECT_EQ(image.runs[0].x1, 5);
    EXPECT_EQ(image.rows[1], 1u);
    EXPECT_EQ(image.rows[2], 1u) << "the second row starts a pitch on: transparent";
    // Sizes it does not take.
    EXPECT_FALSE(MakeBlitImage(row.data(), 0, 1, 80, image));
    EXPECT_FALSE(MakeBlitImage(row.data(), 20, -1, 80, image));
    EXPECT_FALSE(MakeBlitImage(row.data(), 20, 1, 40, image)) << "a pitch shorter than a row";
    EXPECT_EQ(image.width, 0);
}
