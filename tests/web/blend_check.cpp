// Checks the browser build's per-pixel alpha blend (SDL's, with the vector version of
// scripts/web-libs/sdl2-wasm-simd-blend.patch): a picture with every alpha, blended by SDL_BlitSurface onto
// another, gives the pixels of SDL's scalar blend, at every width (the vector loop's tail included), at
// unaligned rows and in runs of clear, opaque and translucent pixels; and the game's own blitter
// (platform/backends/pixel_blit.h) learns that blend and gives SDL_BlitSurface's pixels with it, for pictures
// landing off every edge, with and without mods. Run under node (web.blend); exits 0 when every pixel
// matches, 1 with the first difference otherwise.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/backends/pixel_blit.h"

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
    // The game's blitter, against SDL_BlitSurface on a 64 x 48 target.
    const engine::BlitAbilities abilities = engine::LearnBlits(SDL_PIXELFORMAT_ARGB8888);
    if (abilities.blend != engine::BlendArithmetic::StepToward || !abilities.modulated || !abilities.copied) {
        std::fprintf(stderr, "blend_check: the game's blitter did not learn SDL's blend (%d, %d, %d)\n",
                     static_cast<int>(abilities.blend), abilities.modulated, abilities.copied);
        return 1;
    }
    long blitted = 0;
    const SDL_Color mods[] = {{255, 255, 255, 255}, {255, 255, 255, 100}, {30, 200, 255, 255}};
    for (int w : {1, 3, 4, 9, 37})
        for (int h : {1, 5, 20}) {
            SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    Row(src, y)[x] = SourcePixel(r, x + y * 3);
            engine::BlitImage image;
            if (!engine::MakeBlitImage(static_cast<const std::uint32_t*>(src->pixels), w, h, src->pitch, image)) {
                std::fprintf(stderr, "blend_check: no blit image of %dx%d\n", w, h);
                return 1;
            }
            for (const SDL_Point at : {SDL_Point{10, 10}, SDL_Point{-w / 2, 3}, SDL_Point{64 - w / 2, 3},
                                       SDL_Point{5, -h / 2}, SDL_Point{5, 48 - h / 2}})
                for (const SDL_Color mod : mods)
                    for (bool blend : {true, false}) {
                        const bool white = mod.r == 255 && mod.g == 255 && mod.b == 255 && mod.a == 255;
                        if (!blend && !white)
                            continue; // left to SDL
                        SDL_Surface* theirs = SDL_CreateRGBSurfaceWithFormat(0, 64, 48, 32, SDL_PIXELFORMAT_ARGB8888);
                        std::vector<std::uint32_t> ours(64 * 48);
                        for (int y = 0; y < 48; ++y)
                            for (int x = 0; x < 64; ++x)
                                Row(theirs, y)[x] = ours[static_cast<std::size_t>(y * 64 + x)] = r.Next();
                        SDL_SetSurfaceBlendMode(src, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
                        SDL_SetSurfaceColorMod(src, mod.r, mod.g, mod.b);
                        SDL_SetSurfaceAlphaMod(src, mod.a);
                        SDL_Rect dst{at.x, at.y, w, h};
                        SDL_BlitSurface(src, nullptr, theirs, &dst);
                        const engine::BlitTarget target{ours.data(), 64, 48, 64 * 4, true};
                        if (!engine::BlitInto(image, target, at.x, at.y, SDL_Rect{0, 0, 64, 48}, blend, mod,
                                              abilities)) {
                            std::fprintf(stderr, "blend_check: the game's blitter refused a %dx%d picture\n", w, h);
                            return 1;
                        }
                        for (int y = 0; y < 48; ++y)
                            for (int x = 0; x < 64; ++x)
                                if (Row(theirs, y)[x] != ours[static_cast<std::size_t>(y * 64 + x)]) {
                                    std::fprintf(stderr,
                                                 "blend_check: the game's blitter, %dx%d at %d,%d: pixel (%d, %d) "
                                                 "%08x, not SDL's %08x\n",
                                                 w, h, at.x, at.y, x, y,
                                                 static_cast<unsigned>(ours[static_cast<std::size_t>(y * 64 + x)]),
                                                 static_cast<unsigned>(Row(theirs, y)[x]));
                                    return 1;
                                }
                        blitted += 64 * 48;
                        SDL_FreeSurface(theirs);
                    }
            SDL_FreeSurface(src);
        }
    std::printf("blend_check: %ld pixels drawn by the game's blitter as SDL draws them\n", blitted);
    return 0;
}
