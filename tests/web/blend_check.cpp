// Checks the browser build's per-pixel alpha blend (SDL's, with the vector version of
// scripts/web-libs/sdl2-wasm-simd-blend.patch): a picture with every alpha, blended by SDL_BlitSurface onto
// another, gives the pixels of SDL's scalar blend, at every width (the vector loop's tail included), at
// unaligned rows and in runs of clear, opaque and translucent pixels. Run under node (web.blend); exits 0
// when every pixel matches, 1 with the first difference otherwise.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// SDL's scalar blend of one ARGB pixel over another (SDL_blit_A.c's BlitRGBtoRGBPixelAlpha).
std::uint32_t ScalarBlend(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t alpha = s >> 24;
    if (alpha == 0)
        return d;
    if (alpha == 255)
        return s;
    std::uint32_t dalpha = d >> 24;
    const std::uint32_t s1 = s & 0xff00ff;
    std::uint32_t d1 = d & 0xff00ff;
    d1 = (d1 + ((s1 - d1) * alpha >> 8)) & 0xff00ff;
    const std::uint32_t sg = s & 0xff00;
    std::uint32_t dg = d & 0xff00;
    dg = (dg + ((sg - dg) * alpha >> 8)) & 0xff00;
    dalpha = alpha + (dalpha * (alpha ^ 0xff) >> 8);
    return d1 | dg | (dalpha << 24);
}

// A small deterministic generator (xorshift32).
struct Random {
    std::uint32_t state = 0x9e3779b9u;
    std::uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// A source pixel: runs of clear, opaque and translucent ones (so whole groups of four are each), and every
// alpha value among the translucent.
std::uint32_t SourcePixel(Random& r, int x) {
    const std::uint32_t rgb = r.Next() & 0xffffff;
    switch ((x / 5) % 4) {
    case 0:
        return rgb; // clear
    case 1:
        return 0xff000000u | rgb; // opaque
    default:
        return (r.Next() & 0xff000000u) | rgb;
    }
}

// Row `y` of a 32-bit surface.
std::uint32_t* Row(SDL_Surface* s, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
}

} // namespace

int main() {
    Random r;
    long checked = 0;
    // Widths 1 to 21 cover every tail of the four-pixel loop; 1080 is the screen's.
    std::vector<int> widths;
    for (int w = 1; w <= 21; ++w)
        widths.push_back(w);
    widths.push_back(1080);
    for (int w : widths)
        for (int offset = 0; offset < 3; ++offset) {
            const int h = 7;
            // The destination is wider than the source and the blit lands `offset` pixels in, so the rows of
            // either are not aligned alike.
            SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
            SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w + 5, h, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!src || !dst) {
                std::fprintf(stderr, "blend_check: %s\n", SDL_GetError());
                return 1;
            }
            for (int y = 0; y < h; ++y) {
                std::uint32_t* s = Row(src, y);
                std::uint32_t* d = Row(dst, y);
                for (int x = 0; x < w; ++x)
                    s[x] = SourcePixel(r, x + y * 3);
                for (int x = 0; x < w + 5; ++x)
                    d[x] = r.Next();
            }
            std::vector<std::uint32_t> expected(static_cast<std::size_t>((w + 5) * h));
            for (int y = 0; y < h; ++y) {
                std::uint32_t* s = Row(src, y);
                std::uint32_t* d = Row(dst, y);
                for (int x = 0; x < w + 5; ++x) {
                    const bool covered = x >= offset && x < offset + w;
                    expected[static_cast<std::size_t>(y * (w + 5) + x)] =
                        covered ? ScalarBlend(s[x - offset], d[x]) : d[x];
                }
            }
            SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
            SDL_Rect at{offset, 0, w, h};
            if (SDL_BlitSurface(src, nullptr, dst, &at) != 0) {
                std::fprintf(stderr, "blend_check: %s\n", SDL_GetError());
                return 1;
            }
            for (int y = 0; y < h; ++y) {
                std::uint32_t* d = Row(dst, y);
                for (int x = 0; x < w + 5; ++x) {
                    const std::uint32_t want = expected[static_cast<std::size_t>(y * (w + 5) + x)];
                    if (d[x] != want) {
                        std::fprintf(stderr,
                                     "blend_check: width %d, offset %d, pixel (%d, %d): %08x, not %08x\n", w,
                                     offset, x, y, static_cast<unsigned>(d[x]), static_cast<unsigned>(want));
                        return 1;
                    }
                    ++checked;
                }
            }
            SDL_FreeSurface(src);
            SDL_FreeSurface(dst);
        }
    std::printf("blend_check: %ld pixels blended as SDL's scalar blend does\n", checked);
    return 0;
}
