#include "platform/backends/sprite_cache.h"

#include "platform/backends/art_cache.h"
#include "svg_rows.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#if defined(__SSE2__) && !defined(__EMSCRIPTEN__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <atomic>
#ifndef __EMSCRIPTEN__
#include <thread>
#endif

namespace engine {

namespace {

// Caches start freeing what has not been used for kIdleFrames frames once they hold this much.
constexpr std::int64_t kSpritePixelBudget = 24'000'000;
constexpr std::size_t kTextEntryBudget = 768;
constexpr std::uint64_t kIdleFrames = 120;
constexpr std::size_t kStreakBudget = 4096;
// Frames in a row a sprite must keep its size before it gets a texture of exactly that size.
constexpr int kSettleFrames = 3;
// The largest texture made for one sprite, in either direction.
constexpr int kMaxTextureSide = 4096;
// Above this many pixels a sprite is rasterised at half its size and stretched once, into a texture of the
// size it covers: only screen-filling art (the field's background) gets there, it is soft by nature, and
// rasterised at full size it alone would hold up the first frame for a fifth of a second. Stretched as it
// is drawn instead, it would cost most of every frame on a software renderer.
constexpr int kHalfRasterArea = 1'000'000;
// An image opaque everywhere but in a rim this many pixels wide is taken as opaque, when it is at least
// kLeastOpaqueSide pixels in both directions (see Inspect).
constexpr int kSoftRim = 4;
constexpr int kLeastOpaqueSide = 256;
// Threads that rasterise the images of a first frame: nanosvg's rasteriser takes most of that frame, and a
// few threads share the larger images well; the game's other threads (sound) and the frame thread need the
// rest of a phone's cores.
constexpr int kRasterThreads = 4;
// Pixels of a band of rows that one thread rasterises: small enough that a screen-sized image is shared by
// the threads, large enough that each band's walk of the image's edges from the top stays a small part of it.
constexpr int kBandPixels = 65'536;
// Whether StretchLinear gives SDL's pixels in this build: SDL stretches with SSE2 on x86-64, whose arithmetic
// it repeats; elsewhere SDL's own is taken (another arithmetic: its plain C, or NEON).
#if defined(__SSE2__) && !defined(__EMSCRIPTEN__)
constexpr bool kOwnStretch = true;
#else
constexpr bool kOwnStretch = false;
#endif
// The largest side StretchLinear takes, as SDL's stretch: its fixed-point positions hold 16 bits.
constexpr int kMaxStretchSide = 65'535;
// Rows of a one-coloured texture filled at a time.
constexpr int kFillRows = 16;
// Side of the built-in shapes, in pixels.
constexpr int kShapeSide = 64;

bool ReadFile(const std::filesystem::path& path, std::vector<unsigned char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty();
}

bool IsDir(const std::filesystem::path& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::is_directory(p, ec);
}

SDL_Texture* ToTexture(SDL_Renderer* renderer, SDL_Surface* surface) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, surface);
    if (t) {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    }
    return t;
}

// Bakes the variant and the tint into a 32-bit ARGB surface: grey levels, mirroring, colour and, when the
// tint's top byte is not 0, the alpha 255 - that byte.
// Rows y0 .. y1 - 1 only, with every part of the baking but the mirroring top to bottom (`upright` false:
// the caller mirrors the whole image).
void BakeRows(SDL_Surface* s, unsigned variant, std::uint32_t tint, int y0, int y1, bool upright) {
    if ((variant == kSpritePlain || (!upright && variant == kSpriteFlipY)) && tint == kWhite)
        return;
    const Uint32 alpha = 255 - (tint >> 24);
    tint &= 0xffffffu;
    SDL_LockSurface(s);
    auto* base = static_cast<unsigned char*>(s->pixels);
    auto row = [&](int y) {
        return reinterpret_cast<Uint32*>(base + static_cast<std::ptrdiff_t>(y) * s->pitch);
    };
    if (variant & kSpriteGrey)
        for (int y = y0; y < y1; ++y) {
            Uint32* p = row(y);
            for (int x = 0; x < s->w; ++x) {
                Uint32 c = p[x];
                Uint32 r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
                Uint32 l = (r * 77 + g * 150 + b * 29) >> 8;
                p[x] = (c & 0xff000000u) | (l << 16) | (l << 8) | l;
            }
        }
    if (tint != kWhite) {
        // Each channel v becomes v * t / 255, looked up (a screen-sized image is tinted on the first frame).
        Uint32 red[256], green[256], blue[256];
        const Uint32 tr = (tint >> 16) & 0xff, tg = (tint >> 8) & 0xff, tb = tint & 0xff;
        for (Uint32 v = 0; v < 256; ++v) {
            red[v] = v * tr / 255 << 16;
            green[v] = v * tg / 255 << 8;
            blue[v] = v * tb / 255;
        }
        for (int y = y0; y < y1; ++y) {
            Uint32* p = row(y);
            for (int x = 0; x < s->w; ++x) {
                Uint32 c = p[x];
                p[x] = (c & 0xff000000u) | red[(c >> 16) & 0xff] | green[(c >> 8) & 0xff] | blue[c & 0xff];
            }
        }
    }
    if (alpha != 255)
        for (int y = y0; y < y1; ++y) {
            Uint32* p = row(y);
            for (int x = 0; x < s->w; ++x)
                p[x] = (((p[x] >> 24) * alpha / 255) << 24) | (p[x] & 0xffffffu);
        }
    if (variant & kSpriteFlipX)
        for (int y = y0; y < y1; ++y)
            std::reverse(row(y), row(y) + s->w);
    if (upright && (variant & kSpriteFlipY))
        for (int y = 0; y < s->h / 2; ++y)
            std::swap_ranges(row(y), row(y) + s->w, row(s->h - 1 - y));
    SDL_UnlockSurface(s);
}

void Bake(SDL_Surface* s, unsigned variant, std::uint32_t tint) {
    BakeRows(s, variant, tint, 0, s->h, true);
}

// A copy of an ARGB surface turned counter-clockwise (as seen on the screen) by `degrees` about its centre,
// into a surface that holds the whole turned image; sampled bilinearly with premultiplied alpha, so the
// transparent rim does not darken the edge.
SDL_Surface* Turned(SDL_Surface* s, float degrees) {
    const float r = degrees * 3.14159265358979f / 180.f, c = std::cos(r), sn = std::sin(r);
    const int ow =
        std::max(1, static_cast<int>(std::ceil(std::fabs(s->w * c) + std::fabs(s->h * sn) - 0.01f)));
    const int oh =
        std::max(1, static_cast<int>(std::ceil(std::fabs(s->w * sn) + std::fabs(s->h * c) - 0.01f)));
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, ow, oh, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out)
        return nullptr;
    SDL_LockSurface(s);
    SDL_LockSurface(out);
    auto pixel = [&](int x, int y) -> Uint32 {
        if (x < 0 || y < 0 || x >= s->w || y >= s->h)
            return 0;
        return reinterpret_cast<const Uint32*>(static_cast<const unsigned char*>(s->pixels) +
                                               static_cast<std::ptrdiff_t>(y) * s->pitch)[x];
    };
    const float icx = s->w * 0.5f, icy = s->h * 0.5f, ocx = ow * 0.5f, ocy = oh * 0.5f;
    for (int y = 0; y < oh; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<unsigned char*>(out->pixels) +
                                              static_cast<std::ptrdiff_t>(y) * out->pitch);
        for (int x = 0; x < ow; ++x) {
            // Screen pixels run y down: a counter-clockwise turn there is the inverse of this mapping.
            const float dx = static_cast<float>(x) + 0.5f - ocx, dy = static_cast<float>(y) + 0.5f - ocy;
            const float sx = dx * c - dy * sn + icx - 0.5f, sy = dx * sn + dy * c + icy - 0.5f;
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            const float fx = sx - static_cast<float>(x0), fy = sy - static_cast<float>(y0);
            float acc[4] = {0, 0, 0, 0}; // premultiplied r, g, b, and a
            const Uint32 q[4] = {pixel(x0, y0), pixel(x0 + 1, y0), pixel(x0, y0 + 1), pixel(x0 + 1, y0 + 1)};
            const float wgt[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            for (int k = 0; k < 4; ++k) {
                const float a = static_cast<float>(q[k] >> 24) * wgt[k];
                acc[0] += static_cast<float>((q[k] >> 16) & 0xff) * a;
                acc[1] += static_cast<float>((q[k] >> 8) & 0xff) * a;
                acc[2] += static_cast<float>(q[k] & 0xff) * a;
                acc[3] += a;
            }
            Uint32 v = 0;
            if (acc[3] > 0.5f) {
                auto channel = [&](float p) {
                    return static_cast<Uint32>(std::clamp(std::lround(p / acc[3]), 0L, 255L));
                };
                v = static_cast<Uint32>(std::clamp(std::lround(acc[3]), 0L, 255L)) << 24 |
                    channel(acc[0]) << 16 | channel(acc[1]) << 8 | channel(acc[2]);
            }
            row[x] = v;
        }
    }
    SDL_UnlockSurface(out);
    SDL_UnlockSurface(s);
    return out;
}

// Whether every pixel is opaque, and whether every pixel is the same. Rasterising rounds a picture's size up,
// so a full-screen picture's last row and column come out partly covered (a few pixels once stretched from
// its half-size rasterisation): a large image opaque everywhere but in its outermost kSoftRim pixels is made
// opaque all over, since blending it would cost most of a software frame for a rim that lies off the screen
// or under the HUD.
// What InspectRows found in a band of rows.
struct RowsLook {
    Uint32 leastAlpha = 0xff, leastInside = 0xff;
    bool flat = true;
};

// Rows y0 .. y1 - 1 of an image whose first pixel is `first`.
RowsLook InspectRows(const SDL_Surface* s, int y0, int y1, Uint32 first) {
    RowsLook look;
    // The least alpha of the pixels from x0 up to x1 of a row (a loop the compiler makes wide).
    auto least = [](const Uint32* p, int x0, int x1) {
        Uint32 m = 0xff;
        for (int x = x0; x < x1; ++x)
            m = std::min(m, p[x] >> 24);
        return m;
    };
    const int inside0 = std::min(kSoftRim, s->w), inside1 = std::max(inside0, s->w - kSoftRim);
    for (int y = y0; y < y1; ++y) {
        const auto* p = reinterpret_cast<const Uint32*>(static_cast<const unsigned char*>(s->pixels) +
                                                        static_cast<std::ptrdiff_t>(y) * s->pitch);
        const bool rimRow = y < kSoftRim || y >= s->h - kSoftRim;
        const Uint32 middle = least(p, inside0, inside1);
        if (!rimRow)
            look.leastInside = std::min(look.leastInside, middle);
        look.leastAlpha = std::min({look.leastAlpha, middle, least(p, 0, inside0), least(p, inside1, s->w)});
        for (int x = 0; look.flat && x < s->w; ++x)
            look.flat = p[x] == first;
    }
    return look;
}

// Whether an image of `look` is taken as opaque all over though its rim is not (see Inspect).
bool OpaqueInside(const SDL_Surface* s, const RowsLook& look) {
    return s->w >= kLeastOpaqueSide && s->h >= kLeastOpaqueSide && look.leastInside == 0xff;
}

// Rows y0 .. y1 - 1 made opaque.
void MakeOpaqueRows(SDL_Surface* s, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        auto* p = reinterpret_cast<Uint32*>(static_cast<unsigned char*>(s->pixels) +
                                            static_cast<std::ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x)
            p[x] |= 0xff000000u;
    }
}

// What a texture of the image is, from what its rows showed.
void Describe(const SDL_Surface* s, const RowsLook& look, Uint32 first, CachedTexture& t) {
    t.opaque = look.leastAlpha == 0xff || OpaqueInside(s, look);
    t.flat = look.flat;
    t.flatArgb = first;
}

// Whether every pixel is opaque, and whether every pixel is the same. Rasterising rounds a picture's size up,
// so a full-screen picture's last row and column come out partly covered (a few pixels once stretched from
// its half-size rasterisation): a large image opaque everywhere but in its outermost kSoftRim pixels is made
// opaque all over, since blending it would cost most of a software frame for a rim that lies off the screen
// or under the HUD.
void Inspect(SDL_Surface* s, CachedTexture& t) {
    SDL_LockSurface(s);
    const Uint32 first = *static_cast<const Uint32*>(s->pixels);
    const RowsLook look = InspectRows(s, 0, s->h, first);
    if (OpaqueInside(s, look) && look.leastAlpha < 0xff)
        MakeOpaqueRows(s, 0, s->h);
    SDL_UnlockSurface(s);
    Describe(s, look, first, t);
}

// The fixed-point steps of SDL's bilinear stretch (SDL_SoftStretchLinear) over `dst` pixels of `src`: the
// first pixel's source position, the step, and how many pixels at each end are held at the edge.
struct StretchAxis {
    int start = 0, step = 0, leftPad = 0, rightPad = 0;
};

StretchAxis StretchSteps(int src, int dst) {
    StretchAxis a;
    a.step = static_cast<int>((static_cast<Uint32>(src) << 16) / static_cast<Uint32>(dst));
    // The first pixel's centre, in source coordinates, rounded as SDL rounds it.
    const std::int64_t half = std::int64_t{a.step} * 0x8000;
    a.start = static_cast<int>((half + 0x8000) >> 16) - 0x8000;
    int sum = a.start;
    for (int i = 0; i < dst; ++i, sum += a.step) {
        if (sum < 0)
            ++a.leftPad;
        else if (static_cast<int>(static_cast<Uint32>(sum) >> 16) > src - 2)
            ++a.rightPad;
    }
    return a;
}

// Rows y0 .. y1 - 1 of SDL_SoftStretchLinear's stretch of the whole of `src` onto the whole of `dst` (both
// ARGB8888, the source at least 2 x 2 pixels): the same integer arithmetic as SDL's SSE2 stretch (the one it
// takes on every x86-64), so the same pixels, for any band of rows.
#if defined(__SSE2__) && !defined(__EMSCRIPTEN__)
void StretchRows(const SDL_Surface* src, SDL_Surface* dst, const StretchAxis& across, const StretchAxis& down,
                 int y0, int y1) {
    constexpr int kPrecision = 7, kOne = 1 << kPrecision;
    auto frac = [](int fp) { return static_cast<int>(static_cast<Uint32>(fp >> (16 - kPrecision)) & (kOne - 1)); };
    // Each channel mixed down between the rows first (kept whole), then across, rounded down once: the
    // pixel at s0 and the one after it, over those at s1 below.
    const __m128i zero = _mm_setzero_si128();
    auto mix = [&](const Uint32* s0, const Uint32* s1, __m128i fh0, __m128i fh1, int fw0) {
        const __m128i fw = _mm_set_epi16(static_cast<short>(fw0), static_cast<short>(kOne - fw0),
                                         static_cast<short>(fw0), static_cast<short>(kOne - fw0),
                                         static_cast<short>(fw0), static_cast<short>(kOne - fw0),
                                         static_cast<short>(fw0), static_cast<short>(kOne - fw0));
        const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s0));
        const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s1));
        __m128i k = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), fh1),
                                  _mm_mullo_epi16(_mm_unpacklo_epi8(bottom, zero), fh0));
        const __m128i l = _mm_unpacklo_epi64(k, k);
        k = _mm_madd_epi16(_mm_unpackhi_epi16(l, k), fw);
        k = _mm_srli_epi32(k, 2 * kPrecision);
        k = _mm_packs_epi32(k, k);
        k = _mm_packus_epi16(k, k);
        return static_cast<Uint32>(_mm_cvtsi128_si32(k));
    };
    const int sw = src->w, sh = src->h, dw = dst->w, dh = dst->h;
    const auto* base = static_cast<const unsigned char*>(src->pixels);
    for (int i = y0; i < y1; ++i) {
        const int sum = down.start + i * down.step;
        const bool inside = !(i < down.leftPad || i > dh - 1 - down.rightPad);
        const int index = inside ? static_cast<int>(static_cast<Uint32>(sum) >> 16) : (i < down.leftPad ? 0 : sh - 1);
        const int fh0 = inside ? frac(sum) : 0;
        const auto* r0 = reinterpret_cast<const Uint32*>(base + static_cast<std::ptrdiff_t>(index) * src->pitch);
        const auto* r1 = reinterpret_cast<const Uint32*>(reinterpret_cast<const unsigned char*>(r0) +
                                                         (inside ? src->pitch : 0));
        auto* out = reinterpret_cast<Uint32*>(static_cast<unsigned char*>(dst->pixels) +
                                              static_cast<std::ptrdiff_t>(i) * dst->pitch);
        const __m128i vh0 = _mm_set1_epi16(static_cast<short>(fh0)), vh1 = _mm_set1_epi16(static_cast<short>(kOne - fh0));
        auto pixel = [&](int x, int fw0) { return mix(r0 + x, r1 + x, vh0, vh1, fw0); };
        int x = 0;
        for (; x < across.leftPad; ++x)
            out[x] = pixel(0, 0);
        int fp = across.start + across.leftPad * across.step;
        for (; x < dw - across.rightPad; ++x, fp += across.step)
            out[x] = pixel(static_cast<int>(static_cast<Uint32>(fp) >> 16), frac(fp));
        for (; x < dw; ++x)
            out[x] = pixel(sw - 2, kOne);
    }
}
#else
// Not taken without SSE2 (kOwnStretch is false): SDL's own stretch is.
void StretchRows(const SDL_Surface*, SDL_Surface*, const StretchAxis&, const StretchAxis&, int, int) {}
#endif

// Runs `work(i)` for every i from 0 up to `count`, each i once, on the calling thread and up to `threads` − 1
// more where the build has threads (on the calling thread alone otherwise).
template <typename Work>
void ShareOnThreads(std::size_t count, int threads, Work work) {
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    };
#ifndef __EMSCRIPTEN__
    std::vector<std::thread> pool;
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(threads, 1)), count);
    for (std::size_t t = 1; t < n; ++t)
        pool.emplace_back(run);
    run();
    for (std::thread& t : pool)
        t.join();
#else
    (void)threads;
    run();
#endif
}

// Runs `work(y0, y1)` over every band of rows of an image `width` × `height`, on up to `threads` threads where
// the build has threads (in one band on this one otherwise).
template <typename Work>
void ForRows(int width, int height, int threads, Work work) {
#ifdef __EMSCRIPTEN__
    (void)width;
    (void)threads;
    work(0, height);
#else
    const int rows = std::max(1, kBandPixels / std::max(width, 1));
    const int bands = (height + rows - 1) / rows;
    ShareOnThreads(static_cast<std::size_t>(std::max(bands, 0)), threads, [&](std::size_t b) {
        const int y0 = static_cast<int>(b) * rows;
        work(y0, std::min(height, y0 + rows));
    });
#endif
}

} // namespace

bool StretchLinear(const SDL_Surface* src, SDL_Surface* dst, int threads) {
    if (!kOwnStretch || !src || !dst || src->format->format != SDL_PIXELFORMAT_ARGB8888 ||
        dst->format->format != SDL_PIXELFORMAT_ARGB8888 || src->w < 2 || src->h < 2 || dst->w < 1 ||
        dst->h < 1 || src->w > kMaxStretchSide || src->h > kMaxStretchSide || dst->w > kMaxStretchSide ||
        dst->h > kMaxStretchSide)
        return false;
    const StretchAxis across = StretchSteps(src->w, dst->w), down = StretchSteps(src->h, dst->h);
    ForRows(dst->w, dst->h, threads, [&](int y0, int y1) { StretchRows(src, dst, across, down, y0, y1); });
    return true;
}

int TurnStep(float degrees) {
    if (!std::isfinite(degrees))
        return 0;
    const float steps = std::fmod(degrees, 360.f) * static_cast<float>(kTurnSteps) / 360.f;
    const long n = std::lround(steps) % kTurnSteps;
    return static_cast<int>(n < 0 ? n + kTurnSteps : n);
}

AssetsLookup DefaultAssetsLookup() {
    AssetsLookup lookup;
    if (const char* env = std::getenv("TOVRIN_ASSETS"); env && *env)
        lookup.override = env;
    if (char* base = SDL_GetBasePath()) {
        lookup.programFolder = base;
        SDL_free(base);
    }
    // The build gives its folders; a build that does not (a hand-made one) finds only what the last
    // candidates of the lookup find.
#ifdef TOVRIN_BUILD_FOLDER
    lookup.buildFolder = TOVRIN_BUILD_FOLDER;
#endif
#ifdef TOVRIN_SOURCE_ASSETS
    lookup.sourceAssets = TOVRIN_SOURCE_ASSETS;
#endif
#ifdef TOVRIN_INSTALLED_ASSETS_FROM_PROGRAM
    lookup.installedAssetsFromProgram = TOVRIN_INSTALLED_ASSETS_FROM_PROGRAM;
#endif
#ifdef TOVRIN_INSTALLED_ASSETS
    lookup.installedAssets = TOVRIN_INSTALLED_ASSETS;
#endif
    return lookup;
}

std::filesystem::path FindAssetsFolder(const AssetsLookup& lookup) {
    if (!lookup.override.empty())
        return lookup.override;
    std::vector<std::filesystem::path> candidates;
    std::error_code ec;
    const bool inBuildTree = !lookup.programFolder.empty() && !lookup.buildFolder.empty() &&
                             std::filesystem::equivalent(lookup.programFolder, lookup.buildFolder, ec);
    if (inBuildTree)
        candidates.push_back(lookup.sourceAssets);
    if (!lookup.programFolder.empty() && !lookup.installedAssetsFromProgram.empty())
        candidates.push_back(lookup.programFolder / lookup.installedAssetsFromProgram);
    candidates.push_back(lookup.installedAssets);
    if (!lookup.programFolder.empty()) {
        candidates.push_back(lookup.programFolder / ".." / "assets");
        candidates.push_back(lookup.programFolder / "assets");
    }
    candidates.emplace_back("assets");
    for (const auto& c : candidates)
        if (IsDir(c))
            return c.lexically_normal();
    return {};
}

std::filesystem::path FindAssetsFolder() {
    return FindAssetsFolder(DefaultAssetsLookup());
}

std::vector<std::filesystem::path> DefaultFontFiles() {
    return {"/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf",
            "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
            "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
}

int QuantiseSize(float pixels) {
    if (!(pixels > 1))
        return 1;
    int n = static_cast<int>(std::ceil(std::min(pixels, static_cast<float>(kMaxTextureSide)) - 1e-3f));
    if (n < 32)
        return n;
    // Keep four significant bits: steps of 2 from 32, of 4 from 64, of 8 from 128, and so on.
    int bits = 0;
    while ((n >> bits) > 1)
        ++bits;
    int step = 1 << (bits - 4);
    return (n + step - 1) / step * step;
}

// --- sprites ---------------------------------------------------------------------------------------

namespace {

// The rasterizer of the calling thread (its buffers grow to the largest image it paints), made when first
// asked for and deleted when the thread ends; null when it cannot be made.
SvgRowsRasterizer* ThreadRasterizer() {
    struct Owner {
        SvgRowsRasterizer* r = nullptr;
        ~Owner() { SvgRowsDeleteRasterizer(r); }
    };
    static thread_local Owner owner;
    if (!owner.r)
        owner.r = SvgRowsCreateRasterizer();
    return owner.r;
}

// The size and scale `image` is rasterised at for `width` × `height` pixels, as IMG_LoadSizedSVG_RW gives
// them: the largest that fits, in the image's own proportions; false when that would not fit a texture (a
// file's own size is outside input).
bool RasterisedSize(const SvgRowsImage* image, int width, int height, float& scale, int& w, int& h) {
    if (!image || width < 1 || height < 1)
        return false;
    const float iw = SvgRowsWidth(image), ih = SvgRowsHeight(image);
    scale = std::min(static_cast<float>(width) / iw, static_cast<float>(height) / ih);
    const float fw = std::ceil(iw * scale), fh = std::ceil(ih * scale);
    if (!(fw >= 1 && fw <= kMaxTextureSide && fh >= 1 && fh <= kMaxTextureSide))
        return false;
    w = static_cast<int>(fw);
    h = static_cast<int>(fh);
    return true;
}

bool Large(int w, int h) {
    return static_cast<std::int64_t>(w) * h > kHalfRasterArea;
}

// The size a sprite of proportions `aspect` is rasterised at to be drawn at `width` × `height` pixels, and
// whether that is half its size (to be stretched once to the full size).
void RasterSize(float aspect, int width, int height, SpriteFit fit, bool exact, int& rw, int& rh,
                bool& half) {
    float sx = static_cast<float>(width) / aspect, sy = static_cast<float>(height);
    float s = fit == SpriteFit::Cover ? std::max(sx, sy) : std::min(sx, sy);
    rw = std::clamp(static_cast<int>(std::ceil(s * aspect - 0.01f)), 1, kMaxTextureSide);
    rh = std::clamp(static_cast<int>(std::ceil(s - 0.01f)), 1, kMaxTextureSide);
    // Drawn in its own proportions, an image of the exact size is cut to it: rounding up can add a pixel.
    if (exact && std::abs(rw - width) <= 1 && std::abs(rh - height) <= 1) {
        rw = width;
        rh = height;
    }
    half = Large(rw, rh);
    if (half) {
        rw = (rw + 1) / 2;
        rh = (rh + 1) / 2;
    }
}

// The size of a sprite's first rasterisation, that its proportions are learnt from: a small probe when it
// is drawn tiny or large.
bool ProbeFirst(int width, int height) {
    return width < 32 || height < 32 || Large(width, height);
}

} // namespace

void RasteriseAll(std::vector<RasterJob>& jobs, int threads) {
    // Each job's image on its way: its size and scale as IMG_LoadSizedSVG_RW gives them (the largest that
    // fits the size asked for, in the image's own proportions), its unpremultiplied RGBA rows as nanosvg
    // paints them, and whether a band of it failed.
    struct Plan {
        const SvgRowsImage* image = nullptr;
        float scale = 0;
        int w = 0, h = 0;
        std::unique_ptr<unsigned char[]> rgba;
        SvgRowsPrepared* prepared = nullptr; // its shapes flattened once, for all its bands
        std::atomic<bool> failed{false};
    };
    struct Band {
        std::size_t job = 0;
        int y0 = 0, y1 = 0;
    };
#ifdef __EMSCRIPTEN__
    const int workers = 1; // the browser build has no threads
    (void)threads;
#else
    const int workers = std::max(threads, 1);
#endif
    std::map<const std::vector<unsigned char>*, SvgRowsImage*> parsed; // each file parsed once
    std::vector<Plan> plans(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        RasterJob& job = jobs[i];
        job.result = nullptr;
        const SvgRowsImage* image = job.image;
        if (!image && job.svg && !job.svg->empty()) {
            auto [it, fresh] = parsed.try_emplace(job.svg, nullptr);
            if (fresh)
                it->second = SvgRowsParse(reinterpret_cast<const char*>(job.svg->data()), job.svg->size());
            image = it->second;
        }
        Plan& plan = plans[i];
        float scale = 0;
        if (!RasterisedSize(image, job.width, job.height, scale, plan.w, plan.h))
            continue;
        plan.rgba.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(plan.w) * plan.h * 4]);
        if (plan.rgba) {
            plan.image = image;
            plan.scale = scale;
        }
    }
    // Bands of rows, the largest images' first, so that the threads finish together; one band an image on
    // one thread.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        if (plans[i].image)
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return static_cast<std::int64_t>(plans[a].w) * plans[a].h >
               static_cast<std::int64_t>(plans[b].w) * plans[b].h;
    });
    std::vector<Band> bands;
    for (std::size_t i : order) {
        const int rows = workers > 1 ? std::max(1, kBandPixels / plans[i].w) : plans[i].h;
        for (int y = 0; y < plans[i].h; y += rows)
            bands.push_back({i, y, std::min(y + rows, plans[i].h)});
    }
    // Runs `work(i)` for i from 0 up to `count`, on the workers.
    auto share = [&](std::size_t count, auto work) { ShareOnThreads(count, workers, work); };
    // First each image's shapes flattened and its surface made (that touches all its memory), the largest
    // first; then every band painted (each thread with a rasterizer of its own); then every band defringed
    // (it reads the rows beside it) and turned into the ARGB8888 surface.
    share(order.size(), [&](std::size_t k) {
        Plan& plan = plans[order[k]];
        SvgRowsRasterizer* r = ThreadRasterizer();
        plan.prepared = r ? SvgRowsPrepare(r, plan.image, plan.scale) : nullptr;
        jobs[order[k]].result =
            plan.prepared ? SDL_CreateRGBSurfaceWithFormat(0, plan.w, plan.h, 32, SDL_PIXELFORMAT_ARGB8888)
                          : nullptr;
        plan.failed = !jobs[order[k]].result;
    });
    share(bands.size(), [&](std::size_t b) {
        const Band& band = bands[b];
        Plan& plan = plans[band.job];
        SvgRowsRasterizer* r = ThreadRasterizer();
        if (plan.failed || !r) {
            plan.failed = true;
            return;
        }
        SvgRowsRasterize(r, plan.prepared, plan.rgba.get(), plan.w, plan.h, plan.w * 4, band.y0, band.y1);
    });
    share(bands.size(), [&](std::size_t b) {
        const Band& band = bands[b];
        Plan& plan = plans[band.job];
        if (plan.failed)
            return;
        const int stride = plan.w * 4;
        SvgRowsDefringe(plan.rgba.get(), plan.w, plan.h, stride, band.y0, band.y1);
        SDL_Surface* out = jobs[band.job].result;
        for (int y = band.y0; y < band.y1; ++y) {
            const unsigned char* p = plan.rgba.get() + static_cast<std::ptrdiff_t>(y) * stride;
            auto* q = reinterpret_cast<Uint32*>(static_cast<unsigned char*>(out->pixels) +
                                                static_cast<std::ptrdiff_t>(y) * out->pitch);
            for (int x = 0; x < plan.w; ++x, p += 4)
                q[x] = Uint32{p[3]} << 24 | Uint32{p[0]} << 16 | Uint32{p[1]} << 8 | Uint32{p[2]};
        }
    });
    for (Plan& plan : plans)
        SvgRowsDeletePrepared(plan.prepared);
    for (std::size_t i = 0; i < jobs.size(); ++i)
        if (plans[i].failed && jobs[i].result) {
            SDL_FreeSurface(jobs[i].result);
            jobs[i].result = nullptr;
        }
    for (auto& [svg, image] : parsed)
        SvgRowsDelete(image);
}

struct SpriteCache::Source {
    Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    ~Source() { SvgRowsDelete(image); }
    // The file parsed (once, when first needed); null when it cannot be.
    const SvgRowsImage* Parsed() {
        if (!parsed && !svg.empty())
            image = SvgRowsParse(reinterpret_cast<const char*>(svg.data()), svg.size());
        parsed = true;
        return image;
    }
    std::vector<unsigned char> svg;
    SvgRowsImage* image = nullptr;
    bool parsed = false;
    // The file's checksum, the art cache's key (once asked for).
    std::uint64_t Art() {
        if (!hashed)
            art = ArtChecksum(svg.data(), svg.size());
        hashed = true;
        return art;
    }
    std::uint64_t art = 0;
    bool hashed = false;
    float aspect = 0;  // width over height of the image, once known
    bool flat = false; // one colour all over (flatArgb), as its first rasterisation showed
    std::uint32_t flatArgb = 0;
    bool ok = false;
    bool reported = false;
};

SpriteCache::SpriteCache(SDL_Renderer* renderer, std::filesystem::path spritesFolder, CacheCounters& counters)
    : renderer_(renderer), folder_(std::move(spritesFolder)), counters_(counters) {
    SDL_RendererInfo info;
    software_ = renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SpriteCache::~SpriteCache() {
    for (auto& [key, s] : ready_)
        SDL_FreeSurface(s.surface);
    for (auto& [key, e] : entries_)
        SDL_DestroyTexture(e.tex.texture);
    if (roundedRect_)
        SDL_DestroyTexture(roundedRect_);
    if (softDisc_)
        SDL_DestroyTexture(softDisc_);
}

std::filesystem::path SpriteCache::PathOf(const std::string& name) const {
    return folder_ / (name + ".svg");
}

SpriteCache::Source* SpriteCache::Load(const std::string& name) {
    auto it = sources_.find(name);
    if (it != sources_.end())
        return it->second.get();
    auto src = std::make_unique<Source>();
    src->ok = !folder_.empty() && ReadFile(PathOf(name), src->svg);
    return sources_.emplace(name, std::move(src)).first->second.get();
}

bool SpriteCache::Has(const std::string& name) {
    return Load(name)->ok;
}

std::size_t SpriteCache::RecentSlot(const std::string& name, unsigned variant, std::uint32_t tint, int w,
                                    int h, int turn) {
    std::size_t k = name.size() * 131 + (name.empty() ? 0 : static_cast<unsigned char>(name.back()));
    for (const std::uint32_t v : {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                                  static_cast<std::uint32_t>(turn), variant, tint})
        k = k * 31 + v;
    return k % kRecentSlots;
}

std::string SpriteCache::Key(const std::string& name, unsigned variant, SpriteFit fit, std::uint32_t tint,
                             char kind, int w, int h, int turn) {
    std::string key = name;
    key += kind;
    key += std::to_string(variant * 2 + (fit == SpriteFit::Fit ? 1 : 0));
    key += ':';
    key += std::to_string(w);
    key += 'x';
    key += std::to_string(h);
    if (tint != kWhite) {
        key += '*';
        key += std::to_string(tint);
    }
    if (turn != 0) {
        key += '@';
        key += std::to_string(turn);
    }
    return key;
}

CachedTexture SpriteCache::Get(const std::string& name, float width, float height, unsigned variant,
                               SpriteFit fit, std::uint32_t tint, bool* firstMiss, int turn) {
    if (firstMiss)
        *firstMiss = false;
    // A sprite is first rasterised at exactly the size it is drawn, to be copied pixel for pixel. When it
    // keeps changing size (a pulse, a zoom) the new sizes get textures of their quantised size, stretched
    // to fit; a size that then holds for a few frames gets its exact texture again.
    const int ew = std::clamp(static_cast<int>(std::lround(width)), 1, kMaxTextureSide);
    const int eh = std::clamp(static_cast<int>(std::lround(height)), 1, kMaxTextureSide);
    const int qw = QuantiseSize(width), qh = QuantiseSize(height);
    const bool quantised = ew != qw || eh != qh;
    Recent& recent = recent_[RecentSlot(name, variant, tint, ew, eh, turn)];
    if (recent.entry && recent.w == ew && recent.h == eh && recent.turn == turn &&
        recent.variant == variant && recent.fit == fit && recent.tint == tint && recent.name == name) {
        recent.entry->lastUsed = frame_;
        return recent.entry->tex;
    }
    std::string exactKey = Key(name, variant, fit, tint, '=', ew, eh, turn);
    if (auto it = entries_.find(exactKey); it != entries_.end()) {
        it->second.lastUsed = frame_;
        recent = Recent{name, variant, fit, tint, ew, eh, turn, &it->second};
        return it->second.tex;
    }
    if (noting_) {
        // Noted at the size it would be made at; the textures and looks made so far decide as in Get.
        Source* src = Load(name);
        const std::string look = Key(name, variant, fit, tint, '~', 0, 0);
        const bool exact = !quantised || (!looks_.contains(look) && !notedKeys_.contains(look));
        std::string key = exact ? exactKey : Key(name, variant, fit, tint, '#', qw, qh, turn);
        if (src->ok && !entries_.contains(key) && notedKeys_.insert(key).second)
            notes_.push_back({src, exact ? ew : qw, exact ? eh : qh, fit, exact, variant, tint, turn});
        notedKeys_.insert(look);
        return {};
    }
    bool settled = !quantised;
    if (quantised) {
        Streak& st = streaks_[exactKey];
        if (st.last + 1 == frame_)
            ++st.frames;
        else if (st.last != frame_ || st.frames == 0)
            st.frames = 1;
        st.last = frame_;
        settled = st.frames >= kSettleFrames;
    }
    std::string quantisedKey;
    if (!settled) {
        quantisedKey = Key(name, variant, fit, tint, '#', qw, qh, turn);
        if (auto it = entries_.find(quantisedKey); it != entries_.end()) {
            it->second.lastUsed = frame_;
            return it->second.tex;
        }
    }

    Source* src = Load(name);
    if (!src->ok) {
        if (firstMiss && !src->reported)
            *firstMiss = true;
        src->reported = true;
        return {};
    }
    const bool firstLook = looks_.insert(Key(name, variant, fit, tint, '~', 0, 0)).second;
    const bool exact = settled || firstLook;
    CachedTexture tex = Make(*src, exact ? ew : qw, exact ? eh : qh, variant, fit, tint, exact, turn);
    if (!tex.texture) {
        if (!src->ok && firstMiss && !src->reported)
            *firstMiss = true;
        src->reported = src->reported || !src->ok;
        return {};
    }
    if (exact)
        streaks_.erase(exactKey);
    entries_[exact ? exactKey : quantisedKey] = Entry{tex, frame_};
    return tex;
}

CachedTexture SpriteCache::Make(Source& src, int width, int height, unsigned variant, SpriteFit fit,
                                std::uint32_t tint, bool exact, int turn) {
    auto rasterise = [&](int w, int h) -> SDL_Surface* {
        SDL_Surface* s = nullptr;
        bool fromArt = false;
        if (auto it = ready_.find({&src, w, h}); it != ready_.end()) {
            s = it->second.surface; // rasterised ahead, on another thread, or found in the art cache
            fromArt = it->second.fromArt;
            ready_.erase(it);
        } else if ((s = FromArt(src, w, h)) != nullptr) {
            fromArt = true;
        } else {
            std::vector<RasterJob> job{{&src.svg, w, h, nullptr, src.Parsed()}};
            RasteriseAll(job, 1);
            s = job[0].result;
            ToArt(src, w, h, s);
        }
        if (s)
            ++(fromArt ? counters_.fromArtCache : counters_.rasterised);
        return s;
    };

    // The image's proportions are learnt from its first rasterisation (a small probe when it is drawn tiny).
    SDL_Surface* surface = nullptr;
    if (src.aspect <= 0) {
        bool probe = ProbeFirst(width, height);
        SDL_Surface* first = rasterise(probe ? 64 : width, probe ? 64 : height);
        if (!first || first->w <= 0 || first->h <= 0) {
            if (first)
                SDL_FreeSurface(first);
            src.ok = false;
            return {};
        }
        src.aspect = static_cast<float>(first->w) / static_cast<float>(first->h);
        CachedTexture look;
        Inspect(first, look);
        src.flat = look.flat;
        src.flatArgb = look.flatArgb;
        if (!probe)
            surface = first;
        else
            SDL_FreeSurface(first);
    }
    // The size wanted, in the image's own proportions. A large image is stretched once to the very size it
    // is drawn at, whatever its own proportions, so that every frame copies it pixel for pixel.
    int rw = 0, rh = 0;
    bool half = false;
    RasterSize(src.aspect, width, height, fit, exact, rw, rh, half);
    const int fullW = std::clamp(width, 1, kMaxTextureSide), fullH = std::clamp(height, 1, kMaxTextureSide);
    if (surface && (std::abs(surface->w - rw) > 1 || std::abs(surface->h - rh) > 1)) {
        SDL_FreeSurface(surface);
        surface = nullptr;
    }
    CachedTexture tex;
    if (!surface && half && src.flat && turn == 0) {
        // A large image of one colour (a dimming veil) needs no rasterising, nor looking at: its one pixel,
        // with the variant and the tint baked in as into any image, is the colour of every pixel.
        SDL_Surface* dot = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!dot)
            return {};
        SDL_FillRect(dot, nullptr, src.flatArgb);
        Bake(dot, variant, tint);
        tex.flat = true;
        tex.flatArgb = *static_cast<const Uint32*>(dot->pixels);
        tex.opaque = tex.flatArgb >> 24 == 0xff;
        SDL_FreeSurface(dot);
        return Upload(nullptr, tex, fullW, fullH);
    }
    // A large image stretched to its size, baked and mirrored, as the art cache may hold it from a run before:
    // then neither its half-size image nor its stretch is made again.
    const ArtKey stretchedKey{StretchedArt(src, rw, rh, variant, tint, software_), fullW, fullH};
    ArtPicture stretchedArt;
    if (half && turn == 0 && art_)
        stretchedArt = art_->Find(stretchedKey);
    if (stretchedArt.pixels && (stretchedArt.width != fullW || stretchedArt.height != fullH))
        stretchedArt = {};
    if (stretchedArt.pixels && surface) {
        SDL_FreeSurface(surface);
        surface = nullptr;
    }
    if (!surface && !stretchedArt.pixels)
        surface = rasterise(rw, rh);
    if (stretchedArt.pixels && !software_) {
        surface = SurfaceOf(stretchedArt);
        if (!surface)
            return {};
        ++counters_.fromArtCache;
        Inspect(surface, tex);
        return Upload(surface, tex, surface->w, surface->h);
    }
    if (surface && exact && (surface->w > rw || surface->h > rh)) {
        SDL_Surface* cut = SDL_CreateRGBSurfaceWithFormat(0, rw, rh, 32, SDL_PIXELFORMAT_ARGB8888);
        if (cut) {
            SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
            SDL_BlitSurface(surface, nullptr, cut, nullptr);
        }
        SDL_FreeSurface(surface);
        surface = cut;
    }
    if ((surface || stretchedArt.pixels) && half && turn == 0 && software_) {
        // On a software renderer a texture is an image in memory: the stretch is written straight into it,
        // and looked at there, instead of into an image of its own that is then copied.
        SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                           fullW, fullH);
        void* pixels = nullptr;
        int pitch = 0;
        SDL_Surface* view = t && SDL_LockTexture(t, nullptr, &pixels, &pitch) == 0
                                ? SDL_CreateRGBSurfaceWithFormatFrom(pixels, fullW, fullH, 32, pitch,
                                                                     SDL_PIXELFORMAT_ARGB8888)
                                : nullptr;
        // Stretched, baked and looked at in bands of rows on the first frame's threads, with the very
        // arithmetic of SDL_SoftStretchLinear.
        const bool cached = stretchedArt.pixels != nullptr;
        const bool own = !cached && kOwnStretch && surface->w >= 2 && surface->h >= 2;
        static_assert(kMaxTextureSide <= kMaxStretchSide);
        const bool stretched =
            view && (cached || own || SDL_SoftStretchLinear(surface, nullptr, view, nullptr) == 0);
        if (stretched && cached) {
            ForRows(fullW, fullH, kRasterThreads, [&](int y0, int y1) {
                for (int y = y0; y < y1; ++y)
                    std::memcpy(static_cast<unsigned char*>(view->pixels) + static_cast<std::ptrdiff_t>(y) * view->pitch,
                                stretchedArt.pixels + static_cast<std::ptrdiff_t>(y) * fullW,
                                static_cast<std::size_t>(fullW) * 4);
            });
            ++counters_.fromArtCache;
        } else if (stretched) {
            const StretchAxis across = StretchSteps(surface->w, fullW), down = StretchSteps(surface->h, fullH);
            ForRows(fullW, fullH, kRasterThreads, [&](int y0, int y1) {
                if (own)
                    StretchRows(surface, view, across, down, y0, y1);
                BakeRows(view, variant, tint, y0, y1, false);
            });
            if (variant & kSpriteFlipY)
                for (int y = 0; y < fullH / 2; ++y) {
                    auto* top = reinterpret_cast<Uint32*>(static_cast<unsigned char*>(view->pixels) +
                                                          static_cast<std::ptrdiff_t>(y) * view->pitch);
                    auto* bottom = reinterpret_cast<Uint32*>(static_cast<unsigned char*>(view->pixels) +
                                                             static_cast<std::ptrdiff_t>(fullH - 1 - y) * view->pitch);
                    std::swap_ranges(top, top + fullW, bottom);
                }
            if (art_) {
                // The stretched picture is what a start with the cache draws: its half-size image is not kept.
                art_->Add(stretchedKey, fullW, fullH, view->pixels, view->pitch);
                art_->Forget({src.Art(), rw, rh});
            }
        }
        if (stretched) {
            const Uint32 first = *static_cast<const Uint32*>(view->pixels);
            std::mutex lock;
            RowsLook look;
            ForRows(fullW, fullH, kRasterThreads, [&](int y0, int y1) {
                const RowsLook part = InspectRows(view, y0, y1, first);
                const std::lock_guard<std::mutex> hold(lock);
                look.leastAlpha = std::min(look.leastAlpha, part.leastAlpha);
                look.leastInside = std::min(look.leastInside, part.leastInside);
                look.flat = look.flat && part.flat;
            });
            if (OpaqueInside(view, look) && look.leastAlpha < 0xff)
                ForRows(fullW, fullH, kRasterThreads, [&](int y0, int y1) { MakeOpaqueRows(view, y0, y1); });
            Describe(view, look, first, tex);
        }
        if (view)
            SDL_FreeSurface(view);
        if (pixels)
            SDL_UnlockTexture(t);
        if (stretched && !tex.flat) {
            if (surface)
                SDL_FreeSurface(surface);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
            return Keep(t, tex, fullW, fullH);
        }
        if (t)
            SDL_DestroyTexture(t);
        tex = {};
        if (cached) // a texture it could not be copied into: made the usual way
            surface = rasterise(rw, rh);
    }
    const bool stretching = surface && half;
    if (stretching) {
        SDL_Surface* full = SDL_CreateRGBSurfaceWithFormat(0, fullW, fullH, 32, SDL_PIXELFORMAT_ARGB8888);
        if (full && SDL_SoftStretchLinear(surface, nullptr, full, nullptr) != 0) {
            SDL_FreeSurface(full);
            full = nullptr;
        }
        SDL_FreeSurface(surface);
        surface = full;
    }
    if (!surface)
        return {};
    // Mirrored before it is turned, as it is drawn: the flips are about the image's own axes.
    Bake(surface, variant, tint);
    if (stretching && turn == 0 && art_) {
        art_->Add(stretchedKey, surface->w, surface->h, surface->pixels, surface->pitch);
        art_->Forget({src.Art(), rw, rh});
    }
    if (turn != 0) {
        SDL_Surface* turned =
            Turned(surface, static_cast<float>(turn) * 360.f / static_cast<float>(kTurnSteps));
        SDL_FreeSurface(surface);
        surface = turned;
        if (!surface)
            return {};
    }
    Inspect(surface, tex);
    return Upload(surface, tex, surface->w, surface->h);
}

CachedTexture SpriteCache::Upload(SDL_Surface* surface, CachedTexture tex, int width, int height) {
    if (tex.flat) {
        // One colour all over (a dimming overlay): an opaque texture of that colour, drawn with the colour's
        // alpha as the texture's alpha, which a software renderer blends several times faster than an
        // image with an alpha of its own. It is filled a few rows at a time, without an image of its size.
        if (surface)
            SDL_FreeSurface(surface);
        SDL_Texture* t =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, width, height);
        const std::vector<Uint32> rows(static_cast<std::size_t>(width) * kFillRows, tex.flatArgb & 0xffffffu);
        bool filled = t != nullptr;
        for (int y = 0; filled && y < height; y += kFillRows) {
            const SDL_Rect band{0, y, width, std::min(kFillRows, height - y)};
            filled = SDL_UpdateTexture(t, &band, rows.data(), width * 4) == 0;
        }
        if (!filled) {
            if (t)
                SDL_DestroyTexture(t);
            return {};
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        return Keep(t, tex, width, height);
    }
    if (!surface)
        return {};
    SDL_Texture* t = ToTexture(renderer_, surface);
    width = surface->w;
    height = surface->h;
    SDL_FreeSurface(surface);
    return Keep(t, tex, width, height);
}

CachedTexture SpriteCache::Keep(SDL_Texture* texture, CachedTexture tex, int width, int height) {
    if (!texture)
        return {};
    tex.texture = texture;
    tex.width = width;
    tex.height = height;
    ++counters_.texturesCreated;
    pixelsHeld_ += static_cast<std::int64_t>(tex.width) * tex.height;
    return tex;
}

SDL_Texture* SpriteCache::MakeShape(bool disc) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kShapeSide, kShapeSide, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s)
        return nullptr;
    SDL_LockSurface(s);
    const float half = kShapeSide * 0.5f;
    const float radius = kShapeSide * 0.25f; // corner radius of the rectangle
    for (int y = 0; y < kShapeSide; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<unsigned char*>(s->pixels) +
                                              static_cast<std::ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < kShapeSide; ++x) {
            float px = static_cast<float>(x) + 0.5f - half, py = static_cast<float>(y) + 0.5f - half;
            float a;
            if (disc) {
                float d = std::sqrt(px * px + py * py) / half;
                float t = std::clamp(1 - d, 0.f, 1.f);
                a = t * t * (3 - 2 * t);
            } else {
                // Signed distance to a rounded rectangle filling the square; one pixel of smoothing.
                float qx = std::fabs(px) - (half - radius), qy = std::fabs(py) - (half - radius);
                float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
                float dist = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - radius;
                a = std::clamp(0.5f - dist, 0.f, 1.f);
            }
            Uint32 alpha = static_cast<Uint32>(std::lround(a * 255));
            row[x] = (alpha << 24) | 0xffffffu;
        }
    }
    SDL_UnlockSurface(s);
    SDL_Texture* t = ToTexture(renderer_, s);
    SDL_FreeSurface(s);
    if (t)
        ++counters_.texturesCreated;
    return t;
}

SDL_Texture* SpriteCache::RoundedRect() {
    if (!roundedRect_)
        roundedRect_ = MakeShape(false);
    return roundedRect_;
}

SDL_Texture* SpriteCache::SoftDisc() {
    if (!softDisc_)
        softDisc_ = MakeShape(true);
    return softDisc_;
}

SDL_Surface* SpriteCache::SurfaceOf(const ArtPicture& picture) {
    // Its pixels copied into memory the surface owns, without the clearing a new surface's memory gets.
    const std::size_t bytes = static_cast<std::size_t>(picture.width) * picture.height * 4;
    void* pixels = SDL_malloc(bytes);
    if (!pixels)
        return nullptr;
    std::memcpy(pixels, picture.pixels, bytes);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, picture.width, picture.height, 32,
                                                        picture.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        SDL_free(pixels);
        return nullptr;
    }
    s->flags &= ~static_cast<Uint32>(SDL_PREALLOC); // freed with the surface
    return s;
}

std::uint64_t SpriteCache::StretchedArt(Source& src, int rw, int rh, unsigned variant, std::uint32_t tint,
                                        bool software) {
    const std::uint64_t what[] = {src.Art(), 0x5354524554434845ull, static_cast<std::uint64_t>(rw),
                                  static_cast<std::uint64_t>(rh), variant, tint, software ? 1u : 0u};
    return ArtChecksum(what, sizeof what);
}

SDL_Surface* SpriteCache::FromArt(Source& src, int w, int h) {
    if (!art_)
        return nullptr;
    const ArtPicture found = art_->Find({src.Art(), w, h});
    return found.pixels ? SurfaceOf(found) : nullptr;
}

void SpriteCache::ToArt(Source& src, int w, int h, const SDL_Surface* image) {
    if (art_ && image && image->format->format == SDL_PIXELFORMAT_ARGB8888)
        art_->Add({src.Art(), w, h}, image->w, image->h, image->pixels, image->pitch);
}

void SpriteCache::BeginNoting() {
    noting_ = true;
    notes_.clear();
    notedKeys_.clear();
}

// The images are rasterised as Make will ask for them, in two rounds: first the small probes that new
// sprites drawn tiny or large learn their proportions (and whether they are of one colour) from, then every
// noted size in those proportions (unless it is the first rasterisation itself, or an image of one colour and
// large, which needs no rasterising). A new sprite drawn at an ordinary size learns its proportions from its
// first rasterisation at that size, whose size its parsed file gives beforehand: it is rasterised with the
// second round.
void SpriteCache::EndNoting() {
    noting_ = false;
    std::vector<RasterJob> jobs;
    std::vector<std::tuple<const Source*, int, int>> keys;
    std::vector<Source*> sources;
    auto add = [&](Source* src, int w, int h) {
        const std::tuple<const Source*, int, int> key{src, w, h};
        if (ready_.contains(key) || std::find(keys.begin(), keys.end(), key) != keys.end())
            return;
        // An image the art cache holds needs no rasterising.
        if (SDL_Surface* s = FromArt(*src, w, h)) {
            ready_[key] = {s, true};
            return;
        }
        keys.push_back(key);
        sources.push_back(src);
        jobs.push_back({&src->svg, w, h, nullptr, src->Parsed()});
    };
    auto keep = [&] {
        RasteriseAll(jobs, kRasterThreads);
        for (std::size_t i = 0; i < jobs.size(); ++i)
            if (jobs[i].result) {
                ready_[keys[i]] = {jobs[i].result, false};
                ToArt(*sources[i], jobs[i].width, jobs[i].height, jobs[i].result);
            }
        jobs.clear();
        keys.clear();
        sources.clear();
    };
    std::map<const Source*, const Note*> first; // the first note of each new sprite
    for (const Note& n : notes_)
        if (n.src->aspect <= 0 && first.emplace(n.src, &n).second && ProbeFirst(n.width, n.height))
            add(n.src, 64, 64);
    keep();
    std::map<const Source*, std::pair<float, bool>> learnt; // proportions, and one colour all over
    for (const auto& [src, n] : first) {
        if (ProbeFirst(n->width, n->height)) {
            auto it = ready_.find({src, 64, 64});
            SDL_Surface* probe = it == ready_.end() ? nullptr : it->second.surface;
            if (!probe || probe->w <= 0 || probe->h <= 0)
                continue;
            CachedTexture look;
            Inspect(probe, look);
            learnt[src] = {static_cast<float>(probe->w) / static_cast<float>(probe->h), look.flat};
        } else {
            float scale = 0;
            int w = 0, h = 0;
            if (!RasterisedSize(n->src->Parsed(), n->width, n->height, scale, w, h))
                continue;
            add(n->src, n->width, n->height);
            // Taken as not of one colour: a large note of it is rasterised all the same (and goes unused if
            // the first rasterisation shows one colour), which only costs time.
            learnt[src] = {static_cast<float>(w) / static_cast<float>(h), false};
        }
    }
    for (const Note& n : notes_) {
        float aspect = n.src->aspect;
        bool flat = n.src->flat;
        const Note* firstNote = nullptr;
        if (aspect <= 0) {
            auto it = learnt.find(n.src);
            if (it == learnt.end())
                continue;
            aspect = it->second.first;
            flat = it->second.second;
            firstNote = first[n.src];
        }
        int rw = 0, rh = 0;
        bool half = false;
        RasterSize(aspect, n.width, n.height, n.fit, n.exact, rw, rh, half);
        if (half && flat)
            continue;
        // A large image the art cache holds stretched to its size needs no image at half its size.
        if (half && n.turn == 0 && art_ &&
            art_->Has({StretchedArt(*n.src, rw, rh, n.variant, n.tint, software_),
                       std::clamp(n.width, 1, kMaxTextureSide), std::clamp(n.height, 1, kMaxTextureSide)}))
            continue;
        if (firstNote == &n && !ProbeFirst(n.width, n.height)) {
            // Make keeps its first rasterisation when it is within a pixel of the size wanted.
            if (std::abs(n.width - rw) <= 1 && std::abs(n.height - rh) <= 1)
                continue;
        }
        add(n.src, rw, rh);
    }
    keep();
    notes_.clear();
    notedKeys_.clear();
}

void SpriteCache::EndFrame() {
    ++frame_;
    // Images rasterised ahead that no Get took this frame.
    for (auto& [key, s] : ready_)
        SDL_FreeSurface(s.surface);
    ready_.clear();
    if (streaks_.size() > kStreakBudget)
        std::erase_if(streaks_, [&](const auto& kv) { return kv.second.last + 2 < frame_; });
    if (pixelsHeld_ <= kSpritePixelBudget)
        return;
    for (Recent& r : recent_)
        r.entry = nullptr; // entries may go
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.lastUsed + kIdleFrames < frame_) {
            pixelsHeld_ -= static_cast<std::int64_t>(it->second.tex.width) * it->second.tex.height;
            SDL_DestroyTexture(it->second.tex.texture);
            ++counters_.texturesEvicted;
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

// --- text ------------------------------------------------------------------------------------------

struct TextCache::Font {
    TTF_Font* font = nullptr;
    int lineSkip = 0;
    int height = 0;
    ~Font() {
        if (font)
            TTF_CloseFont(font);
    }
};

TextCache::TextCache(SDL_Renderer* renderer, const std::vector<std::filesystem::path>& fontFiles,
                     CacheCounters& counters)
    : renderer_(renderer), counters_(counters) {
    if (TTF_Init() != 0)
        return;
    ttfStarted_ = true;
    for (const auto& f : fontFiles)
        if (ReadFile(f, fontData_)) {
            fontFile_ = f;
            break;
        }
}

TextCache::~TextCache() {
    for (auto& [key, e] : lines_)
        if (e.line.tex.texture)
            SDL_DestroyTexture(e.line.tex.texture);
    fonts_.clear();
    if (ttfStarted_)
        TTF_Quit();
}

TextCache::Font* TextCache::FontAt(int fontPx) {
    fontPx = std::clamp(fontPx, 1, kMaxTextureSide);
    auto it = fonts_.find(fontPx);
    if (it != fonts_.end())
        return it->second.get();
    auto f = std::make_unique<Font>();
    if (!fontData_.empty()) {
        SDL_RWops* rw = SDL_RWFromConstMem(fontData_.data(), static_cast<int>(fontData_.size()));
        f->font = rw ? TTF_OpenFontRW(rw, 1, fontPx) : nullptr;
        if (f->font) {
            f->lineSkip = TTF_FontLineSkip(f->font);
            f->height = TTF_FontHeight(f->font);
        }
    }
    return fonts_.emplace(fontPx, std::move(f)).first->second.get();
}

int TextCache::Measure(Font& font, const std::string& text) {
    int w = 0, h = 0;
    if (!font.font || text.empty() || TTF_SizeUTF8(font.font, text.c_str(), &w, &h) != 0)
        return 0;
    return w;
}

int TextCache::LineSkip(int fontPx) {
    return FontAt(fontPx)->lineSkip;
}

int TextCache::Height(int fontPx) {
    return FontAt(fontPx)->height;
}

const TextLine& TextCache::Line(const std::string& text, int fontPx, std::uint32_t rgb) {
    key_ = std::to_string(fontPx);
    key_ += ' ';
    key_ += std::to_string(rgb);
    key_ += '\n';
    key_ += text;
    if (auto it = lines_.find(key_); it != lines_.end()) {
        it->second.lastUsed = frame_;
        return it->second.line;
    }
    LineEntry e;
    e.lastUsed = frame_;
    Font* font = FontAt(fontPx);
    if (font->font && !text.empty()) {
        e.line.advance = Measure(*font, text);
        if (SDL_Surface* s = TTF_RenderUTF8_Blended(font->font, text.c_str(),
                                                    SDL_Color{static_cast<Uint8>((rgb >> 16) & 0xff),
                                                              static_cast<Uint8>((rgb >> 8) & 0xff),
                                                              static_cast<Uint8>(rgb & 0xff), 255})) {
            e.line.tex = {ToTexture(renderer_, s), s->w, s->h};
            SDL_FreeSurface(s);
            if (e.line.tex.texture)
                ++counters_.texturesCreated;
        }
    }
    return lines_.emplace(key_, e).first->second.line;
}

const std::vector<std::string>& TextCache::Lines(const std::string& text, int fontPx, int maxWidth) {
    key_ = std::to_string(fontPx);
    key_ += ' ';
    key_ += std::to_string(maxWidth);
    key_ += '\n';
    key_ += text;
    if (auto it = layouts_.find(key_); it != layouts_.end()) {
        it->second.lastUsed = frame_;
        return it->second.lines;
    }
    std::string key = key_;
    LayoutEntry e;
    e.lastUsed = frame_;
    Font* font = FontAt(fontPx);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string paragraph = text.substr(start, end - start);
        if (maxWidth <= 0 || Measure(*font, paragraph) <= maxWidth) {
            e.lines.push_back(std::move(paragraph));
        } else {
            // Greedy wrapping between words.
            std::string line;
            std::size_t p = 0;
            while (p < paragraph.size()) {
                std::size_t q = paragraph.find(' ', p);
                if (q == std::string::npos)
                    q = paragraph.size();
                std::string word = paragraph.substr(p, q - p);
                std::string candidate = line.empty() ? word : line + ' ' + word;
                if (!line.empty() && Measure(*font, candidate) > maxWidth) {
                    e.lines.push_back(std::move(line));
                    line = std::move(word);
                } else {
                    line = std::move(candidate);
                }
                p = q + 1;
            }
            e.lines.push_back(std::move(line));
        }
        start = end + 1;
    }
    return layouts_.emplace(std::move(key), std::move(e)).first->second.lines;
}

void TextCache::EndFrame() {
    ++frame_;
    if (lines_.size() > kTextEntryBudget)
        for (auto it = lines_.begin(); it != lines_.end();) {
            if (it->second.lastUsed + kIdleFrames < frame_) {
                if (it->second.line.tex.texture) {
                    SDL_DestroyTexture(it->second.line.tex.texture);
                    ++counters_.texturesEvicted;
                }
                it = lines_.erase(it);
            } else {
                ++it;
            }
        }
    if (layouts_.size() > kTextEntryBudget)
        std::erase_if(layouts_, [&](const auto& kv) { return kv.second.lastUsed + kIdleFrames < frame_; });
}

} // namespace engine
