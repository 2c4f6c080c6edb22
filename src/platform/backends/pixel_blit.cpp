#include "platform/backends/pixel_blit.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__EMSCRIPTEN__)
// Only BlendStepToward uses WebAssembly's vectors (the page already needs them for SDL's own blend).
#include <wasm_simd128.h>
#define TOVRIN_WASM_SIMD 1
#define TOVRIN_SIMD_FUNCTION __attribute__((target("simd128")))
#else
#define TOVRIN_SIMD_FUNCTION
#endif

namespace engine {

namespace {

// The largest side a blit image takes: its runs hold 16-bit positions.
constexpr int kMaxImageSide = 65'535;
// The probe LearnBlits draws: every alpha across, a few rows of colours.
constexpr int kProbeWidth = 256;
constexpr int kProbeHeight = 8;

// Transparent pixels that end a run: fewer are blended with the pixels around them (as no change).
constexpr int kRunGap = 8;

std::uint32_t AlphaOf(std::uint32_t p) {
    return p >> 24;
}

// SDL's MMX blend of one translucent pixel.
[[maybe_unused]] std::uint32_t SumOfParts(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = AlphaOf(s);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t sc = (s >> shift) & 0xff, dc = (d >> shift) & 0xff;
        const std::uint32_t m = shift == 24 ? 255 : a;
        out |= std::min<std::uint32_t>((sc * m >> 8) + (dc * (255 - a) >> 8), 255) << shift;
    }
    return out;
}

// SDL's C blend of one translucent pixel (red and blue side by side in one word).
std::uint32_t StepToward(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = AlphaOf(s);
    const std::uint32_t s1 = s & 0xff00ff;
    std::uint32_t d1 = d & 0xff00ff;
    d1 = (d1 + ((s1 - d1) * a >> 8)) & 0xff00ff;
    const std::uint32_t sg = s & 0xff00;
    std::uint32_t dg = d & 0xff00;
    dg = (dg + ((sg - dg) * a >> 8)) & 0xff00;
    const std::uint32_t da = a + (AlphaOf(d) * (a ^ 0xff) >> 8);
    return d1 | dg | (da << 24);
}

// One pixel of a picture over one of the target by SDL's MMX arithmetic: kept under a transparent pixel,
// replaced by an opaque one.
std::uint32_t OverSumOfParts(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = AlphaOf(s);
    if (a == 0)
        return d;
    if (a == 255)
        return s;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i sp = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(s)), zero);
    const __m128i dp = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(d)), zero);
    const __m128i m = _mm_shufflelo_epi16(sp, 0xff);
    const __m128i ms = _mm_or_si128(m, _mm_set_epi16(0, 0, 0, 0, 0xff, 0, 0, 0));
    const __m128i md = _mm_xor_si128(m, _mm_set1_epi16(0xff));
    const __m128i sum =
        _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(sp, ms), 8), _mm_srli_epi16(_mm_mullo_epi16(dp, md), 8));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
#else
    return SumOfParts(s, d);
#endif
}

// The same by SDL's C arithmetic.
std::uint32_t OverStepToward(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = AlphaOf(s);
    return a == 0 ? d : a == 255 ? s : StepToward(s, d);
}

// Draws `n` pixels of `s` over `d` by SDL's MMX arithmetic.
void BlendSumOfParts(const std::uint32_t* s, std::uint32_t* d, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i ff = _mm_set1_epi16(0xff);
    const __m128i ff32 = _mm_set1_epi32(0xff);
    const __m128i alphaLanes = _mm_set_epi16(0xff, 0, 0, 0, 0xff, 0, 0, 0);
    for (; i + 4 <= n; i += 4) {
        const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i a = _mm_srli_epi32(sp, 24);
        const __m128i clear = _mm_cmpeq_epi32(a, zero);
        if (_mm_movemask_epi8(clear) == 0xffff)
            continue;
        const __m128i opaque = _mm_cmpeq_epi32(a, ff32);
        if (_mm_movemask_epi8(opaque) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sp);
            continue;
        }
        const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        auto half = [&](__m128i sh, __m128i dh) {
            const __m128i m = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sh, 0xff), 0xff);
            const __m128i ms = _mm_or_si128(m, alphaLanes);
            const __m128i md = _mm_xor_si128(m, ff);
            return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(sh, ms), 8),
                                 _mm_srli_epi16(_mm_mullo_epi16(dh, md), 8));
        };
        const __m128i lo = half(_mm_unpacklo_epi8(sp, zero), _mm_unpacklo_epi8(dp, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(sp, zero), _mm_unpackhi_epi8(dp, zero));
        __m128i out = _mm_packus_epi16(lo, hi);
        out = _mm_or_si128(_mm_and_si128(opaque, sp), _mm_andnot_si128(opaque, out));
        out = _mm_or_si128(_mm_and_si128(clear, dp), _mm_andnot_si128(clear, out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
#endif
    for (; i < n; ++i)
        d[i] = OverSumOfParts(s[i], d[i]);
}

// Draws `n` pixels of `s` over `d` by SDL's C arithmetic.
TOVRIN_SIMD_FUNCTION void BlendStepToward(const std::uint32_t* s, std::uint32_t* d, int n) {
    int i = 0;
#if defined(TOVRIN_WASM_SIMD)
    const v128_t rb = wasm_i32x4_splat(0xff00ff);
    const v128_t g = wasm_i32x4_splat(0xff00);
    const v128_t ff = wasm_i32x4_splat(0xff);
    const v128_t zero = wasm_i32x4_splat(0);
    for (; i + 4 <= n; i += 4) {
        const v128_t sp = wasm_v128_load(s + i);
        const v128_t a = wasm_u32x4_shr(sp, 24);
        const v128_t clear = wasm_i32x4_eq(a, zero);
        if (wasm_i32x4_all_true(clear))
            continue;
        const v128_t opaque = wasm_i32x4_eq(a, ff);
        if (wasm_i32x4_all_true(opaque)) {
            wasm_v128_store(d + i, sp);
            continue;
        }
        const v128_t dp = wasm_v128_load(d + i);
        v128_t d1 = wasm_v128_and(dp, rb);
        d1 = wasm_v128_and(
            wasm_i32x4_add(d1, wasm_u32x4_shr(wasm_i32x4_mul(wasm_i32x4_sub(wasm_v128_and(sp, rb), d1), a), 8)),
            rb);
        v128_t dg = wasm_v128_and(dp, g);
        dg = wasm_v128_and(
            wasm_i32x4_add(dg, wasm_u32x4_shr(wasm_i32x4_mul(wasm_i32x4_sub(wasm_v128_and(sp, g), dg), a), 8)), g);
        const v128_t da =
            wasm_i32x4_add(a, wasm_u32x4_shr(wasm_i32x4_mul(wasm_u32x4_shr(dp, 24), wasm_v128_xor(a, ff)), 8));
        v128_t out = wasm_v128_or(wasm_v128_or(d1, dg), wasm_i32x4_shl(da, 24));
        out = wasm_v128_bitselect(sp, out, opaque);
        out = wasm_v128_bitselect(dp, out, clear);
        wasm_v128_store(d + i, out);
    }
#endif
    for (; i < n; ++i)
        d[i] = OverStepToward(s[i], d[i]);
}

// SDL's generic blend of one pixel with colour and alpha mods (its blit for any pair of formats).
std::uint32_t Modulated(std::uint32_t s, std::uint32_t d, SDL_Color mod) {
    std::uint32_t sr = (s >> 16) & 0xff, sg = (s >> 8) & 0xff, sb = s & 0xff, sa = AlphaOf(s);
    const std::uint32_t dr = (d >> 16) & 0xff, dg = (d >> 8) & 0xff, db = d & 0xff, da = AlphaOf(d);
    sr = sr * mod.r / 255;
    sg = sg * mod.g / 255;
    sb = sb * mod.b / 255;
    sa = sa * mod.a / 255;
    if (sa < 255) {
        sr = sr * sa / 255;
        sg = sg * sa / 255;
        sb = sb * sa / 255;
    }
    const std::uint32_t keep = 255 - sa;
    return (sa + keep * da / 255) << 24 | (sr + keep * dr / 255) << 16 | (sg + keep * dg / 255) << 8 |
           (sb + keep * db / 255);
}

bool White(SDL_Color c) {
    return c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
}

// A pseudo-random word for the probe's pixels.
std::uint32_t Scramble(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352du;
    v ^= v >> 15;
    v *= 0x846ca68bu;
    v ^= v >> 16;
    return v;
}

// Copies `surface`'s pixels into `out`, row after row.
void Pixels(SDL_Surface* surface, std::vector<std::uint32_t>& out) {
    out.resize(static_cast<std::size_t>(surface->w) * surface->h);
    for (int y = 0; y < surface->h; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * surface->w,
                    static_cast<const unsigned char*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                    static_cast<std::size_t>(surface->w) * 4);
}

// Whether the blitter, doing what `abilities` says, draws the probe `src` onto the pixels of `dst` as SDL's
// own blit does, blended or not, with the mods `mod`.
bool SameAsSdl(SDL_Surface* src, SDL_Surface* dst, bool blend, SDL_Color mod, const BlitAbilities& abilities) {
    BlitImage image;
    if (!MakeBlitImage(static_cast<const std::uint32_t*>(src->pixels), src->w, src->h, src->pitch, image))
        return false;
    std::vector<std::uint32_t> mine, sdl;
    Pixels(dst, mine);
    SDL_Surface* drawn = SDL_CreateRGBSurfaceWithFormat(0, dst->w, dst->h, 32, dst->format->format);
    if (!drawn)
        return false;
    SDL_SetSurfaceBlendMode(dst, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(dst, nullptr, drawn, nullptr);
    SDL_SetSurfaceBlendMode(src, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetSurfaceColorMod(src, mod.r, mod.g, mod.b);
    SDL_SetSurfaceAlphaMod(src, mod.a);
    const bool blitted = SDL_BlitSurface(src, nullptr, drawn, nullptr) == 0;
    Pixels(drawn, sdl);
    SDL_FreeSurface(drawn);
    const BlitTarget target{mine.data(), dst->w, dst->h, dst->w * 4, SDL_ISPIXELFORMAT_ALPHA(dst->format->format)};
    const SDL_Rect whole{0, 0, dst->w, dst->h};
    return blitted && BlitInto(image, target, 0, 0, whole, blend, mod, abilities) && mine == sdl;
}

} // namespace

bool MakeBlitImage(const std::uint32_t* pixels, int width, int height, int pitch, BlitImage& image) {
    image = BlitImage{};
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide || pitch < width * 4)
        return false;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height);
    image.rows.reserve(static_cast<std::size_t>(height) + 1);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const unsigned char*>(pixels) +
                                                                 static_cast<std::ptrdiff_t>(y) * pitch);
        std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * width, row,
                    static_cast<std::size_t>(width) * 4);
        image.rows.push_back(static_cast<std::uint32_t>(image.runs.size()));
        // Runs from a pixel that is not transparent to the last one before a gap of kRunGap transparent
        // pixels: blending a few transparent pixels costs less than starting a run.
        for (int x = 0; x < width;) {
            if (AlphaOf(row[x]) == 0) {
                ++x;
                continue;
            }
            int end = x + 1, gap = 0;
            bool opaque = AlphaOf(row[x]) == 255;
            for (int i = end; i < width && gap < kRunGap; ++i) {
                const std::uint32_t a = AlphaOf(row[i]);
                if (a == 0) {
                    ++gap;
                    continue;
                }
                gap = 0;
                end = i + 1;
                opaque = opaque && a == 255;
            }
            image.runs.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(end), opaque});
            x = end;
        }
    }
    image.rows.push_back(static_cast<std::uint32_t>(image.runs.size()));
    return true;
}

bool BlitInto(const BlitImage& image, const BlitTarget& target, int x, int y, const SDL_Rect& clip, bool blend,
              SDL_Color mod, const BlitAbilities& abilities) {
    const bool white = White(mod);
    if (blend ? (white ? abilities.blend == BlendArithmetic::None : !abilities.modulated)
              : (!white || !abilities.copied))
        return false;
    if (!target.pixels || image.width <= 0 || image.height <= 0)
        return false;
    // Where the picture lands, within the clip and the target (in 64 bits: a position may be far off).
    const auto lo = [](std::int64_t a, std::int64_t b, std::int64_t c) { return std::max({a, b, c}); };
    const auto hi = [](std::int64_t a, std::int64_t b, std::int64_t c) { return std::min({a, b, c}); };
    const std::int64_t x0 = lo(x, clip.x, 0), y0 = lo(y, clip.y, 0);
    const std::int64_t x1 = hi(static_cast<std::int64_t>(x) + image.width, static_cast<std::int64_t>(clip.x) + clip.w,
                               target.width);
    const std::int64_t y1 = hi(static_cast<std::int64_t>(y) + image.height,
                               static_cast<std::int64_t>(clip.y) + clip.h, target.height);
    if (x0 >= x1 || y0 >= y1)
        return true;
#if defined(__SSE2__)
    // The target's rows are far apart and seldom in the cache (a layer was just copied over them, past the
    // cache): asking for all of them first lets their loads overlap instead of waiting row after row.
    for (std::int64_t row = y0; row < y1; ++row) {
        const char* line = reinterpret_cast<const char*>(target.pixels) + row * target.pitch;
        _mm_prefetch(line + x0 * 4, _MM_HINT_T0);
        _mm_prefetch(line + (x1 - 1) * 4, _MM_HINT_T0);
    }
#endif
    for (std::int64_t row = y0; row < y1; ++row) {
        const std::int64_t sy = row - y;
        const std::uint32_t* src = image.pixels.data() + sy * image.width;
        auto* dst = reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(target.pixels) +
                                                     row * target.pitch);
        if (!blend) {
            std::memcpy(dst + x0, src + (x0 - x), static_cast<std::size_t>(x1 - x0) * 4);
            continue;
        }
        for (std::uint32_t r = image.rows[static_cast<std::size_t>(sy)]; r < image.rows[static_cast<std::size_t>(sy) + 1];
             ++r) {
            const BlitImage::Run& run = image.runs[r];
            const std::int64_t a = std::max<std::int64_t>(run.x0 + static_cast<std::int64_t>(x), x0);
            const std::int64_t b = std::min<std::int64_t>(run.x1 + static_cast<std::int64_t>(x), x1);
            if (a >= b)
                continue;
            const std::uint32_t* s = src + (a - x);
            std::uint32_t* d = dst + a;
            const int n = static_cast<int>(b - a);
            if (!white)
                for (int i = 0; i < n; ++i)
                    d[i] = Modulated(s[i], d[i], mod);
            else if (run.opaque)
                std::memcpy(d, s, static_cast<std::size_t>(n) * 4);
            else if (abilities.blend == BlendArithmetic::SumOfParts)
                BlendSumOfParts(s, d, n);
            else
                BlendStepToward(s, d, n);
        }
    }
    return true;
}

BlitAbilities LearnBlits(Uint32 targetFormat) {
    BlitAbilities learnt;
    if (SDL_ISPIXELFORMAT_FOURCC(targetFormat) || SDL_BYTESPERPIXEL(targetFormat) != 4 ||
        SDL_BITSPERPIXEL(targetFormat) < 24)
        return learnt;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kProbeWidth, kProbeHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kProbeWidth, kProbeHeight, 32, targetFormat);
    if (src && dst) {
        // Every alpha across each row (reversed in every other row), under colours of every kind, onto a
        // target of every kind.
        for (int y = 0; y < kProbeHeight; ++y) {
            auto* s = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(src->pixels) + y * src->pitch);
            auto* d = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(dst->pixels) + y * dst->pitch);
            for (int x = 0; x < kProbeWidth; ++x) {
                const std::uint32_t a = static_cast<std::uint32_t>(y % 2 ? 255 - x : x);
                s[x] = a << 24 | (Scramble(static_cast<std::uint32_t>(y * kProbeWidth + x)) & 0xffffff);
                d[x] = Scramble(static_cast<std::uint32_t>(0x10000 + y * kProbeWidth + x));
            }
        }
        const SDL_Color white{255, 255, 255, 255};
        for (BlendArithmetic how : {BlendArithmetic::SumOfParts, BlendArithmetic::StepToward}) {
            BlitAbilities a;
            a.blend = how;
            if (SameAsSdl(src, dst, true, white, a)) {
                learnt.blend = how;
                break;
            }
        }
        BlitAbilities m;
        m.modulated = true;
        learnt.modulated = true;
        for (SDL_Color mod : {SDL_Color{255, 255, 255, 128}, SDL_Color{200, 100, 37, 255},
                              SDL_Color{13, 250, 128, 77}, SDL_Color{0, 0, 0, 1}})
            learnt.modulated = learnt.modulated && SameAsSdl(src, dst, true, mod, m);
        BlitAbilities c;
        c.copied = true;
        learnt.copied = SameAsSdl(src, dst, false, white, c);
    }
    if (src)
        SDL_FreeSurface(src);
    if (dst)
        SDL_FreeSurface(dst);
    return learnt;
}

} // namespace engine
