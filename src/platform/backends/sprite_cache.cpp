#include "platform/backends/sprite_cache.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#ifndef __EMSCRIPTEN__
#include <atomic>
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
void Bake(SDL_Surface* s, unsigned variant, std::uint32_t tint) {
    if (variant == kSpritePlain && tint == kWhite)
        return;
    const Uint32 alpha = 255 - (tint >> 24);
    tint &= 0xffffffu;
    SDL_LockSurface(s);
    auto* base = static_cast<unsigned char*>(s->pixels);
    auto row = [&](int y) {
        return reinterpret_cast<Uint32*>(base + static_cast<std::ptrdiff_t>(y) * s->pitch);
    };
    if (variant & kSpriteGrey)
        for (int y = 0; y < s->h; ++y) {
            Uint32* p = row(y);
            for (int x = 0; x < s->w; ++x) {
                Uint32 c = p[x];
                Uint32 r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
                Uint32 l = (r * 77 + g * 150 + b * 29) >> 8;
                p[x] = (c & 0xff000000u) | (l << 16) | (l << 8) | l;
            }
        }
    if (tint != kWhite) {
        const Uint32 tr = (tint >> 16) & 0xff, tg = (tint >> 8) & 0xff, tb = tint & 0xff;
        for (int y = 0; y < s->h; ++y) {
            Uint32* p = row(y);
            for (int x = 0; x < s->w; ++x) {
                Uint32 c = p[x];
                Uint32 r = ((c >> 16) & 0xff) * tr / 255, g = ((c >> 8) & 0xff) * tg / 255,
                       b = (c & 0xff) * tb / 255;
                p[x] = (c & 0xff000000u) | (r << 16) | (g << 8) | b;
            }
        }
    }
    if (alpha != 255)
        for (int y = 0; y < s->h; ++y) {
            Uint32* p = row(y);
            for (int x = 0; x < s->w; ++x)
                p[x] = (((p[x] >> 24) * alpha / 255) << 24) | (p[x] & 0xffffffu);
        }
    if (variant & kSpriteFlipX)
        for (int y = 0; y < s->h; ++y)
            std::reverse(row(y), row(y) + s->w);
    if (variant & kSpriteFlipY)
        for (int y = 0; y < s->h / 2; ++y)
            std::swap_ranges(row(y), row(y) + s->w, row(s->h - 1 - y));
    SDL_UnlockSurface(s);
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
void Inspect(SDL_Surface* s, CachedTexture& t) {
    SDL_LockSurface(s);
    auto row = [&](int y) {
        return reinterpret_cast<Uint32*>(static_cast<unsigned char*>(s->pixels) +
                                         static_cast<std::ptrdiff_t>(y) * s->pitch);
    };
    const Uint32 first = row(0)[0];
    Uint32 leastAlpha = 0xff, leastInside = 0xff;
    bool flat = true;
    for (int y = 0; y < s->h; ++y) {
        const Uint32* p = row(y);
        const bool rimRow = y < kSoftRim || y >= s->h - kSoftRim;
        for (int x = 0; x < s->w; ++x) {
            const Uint32 a = p[x] >> 24;
            leastAlpha = std::min(leastAlpha, a);
            if (!rimRow && x >= kSoftRim && x < s->w - kSoftRim)
                leastInside = std::min(leastInside, a);
            flat = flat && p[x] == first;
        }
    }
    const bool opaqueInside = s->w >= kLeastOpaqueSide && s->h >= kLeastOpaqueSide && leastInside == 0xff;
    if (opaqueInside && leastAlpha < 0xff)
        for (int y = 0; y < s->h; ++y) {
            Uint32* p = row(y);
            for (int x = 0; x < s->w; ++x)
                p[x] |= 0xff000000u;
        }
    SDL_UnlockSurface(s);
    t.opaque = leastAlpha == 0xff || opaqueInside;
    t.flat = flat;
    t.flatArgb = first;
}

} // namespace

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

// An SVG image rasterised at `w` × `h` pixels into an ARGB8888 surface; null when it cannot be read.
SDL_Surface* RasteriseSvg(const std::vector<unsigned char>& svg, int w, int h) {
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
    if (rw)
        SDL_RWclose(rw);
    if (s && s->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        s = c;
    }
    return s;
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
    auto one = [](RasterJob& job) {
        job.result = job.svg ? RasteriseSvg(*job.svg, job.width, job.height) : nullptr;
    };
#ifdef __EMSCRIPTEN__
    // The browser build has no threads.
    (void)threads;
    for (RasterJob& job : jobs)
        one(job);
#else
    const int n = std::clamp(threads, 1, static_cast<int>(std::max<std::size_t>(jobs.size(), 1)));
    if (n == 1) {
        for (RasterJob& job : jobs)
            one(job);
        return;
    }
    // The largest first, so that the threads finish together.
    std::vector<std::size_t> order(jobs.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return static_cast<std::int64_t>(jobs[a].width) * jobs[a].height >
               static_cast<std::int64_t>(jobs[b].width) * jobs[b].height;
    });
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < order.size(); i = next++)
            one(jobs[order[i]]);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < n; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
#endif
}

struct SpriteCache::Source {
    std::vector<unsigned char> svg;
    float aspect = 0;  // width over height of the image, once known
    bool flat = false; // one colour all over (flatArgb), as its first rasterisation showed
    std::uint32_t flatArgb = 0;
    bool ok = false;
    bool reported = false;
};

SpriteCache::SpriteCache(SDL_Renderer* renderer, std::filesystem::path spritesFolder, CacheCounters& counters)
    : renderer_(renderer), folder_(std::move(spritesFolder)), counters_(counters) {}

SpriteCache::~SpriteCache() {
    for (auto& [key, s] : ready_)
        SDL_FreeSurface(s);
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
            notes_.push_back({src, exact ? ew : qw, exact ? eh : qh, fit, exact});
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
        if (auto it = ready_.find({&src, w, h}); it != ready_.end()) {
            s = it->second; // rasterised ahead, on another thread
            ready_.erase(it);
        } else {
            s = RasteriseSvg(src.svg, w, h);
        }
        if (s)
            ++counters_.rasterised;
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
    if (!surface && half && src.flat) {
        // A large image of one colour (a dimming veil) needs no rasterising at all.
        surface = SDL_CreateRGBSurfaceWithFormat(0, fullW, fullH, 32, SDL_PIXELFORMAT_ARGB8888);
        if (surface)
            SDL_FillRect(surface, nullptr, src.flatArgb);
        half = false;
        rw = fullW;
        rh = fullH;
    }
    if (!surface)
        surface = rasterise(rw, rh);
    if (surface && exact && (surface->w > rw || surface->h > rh)) {
        SDL_Surface* cut = SDL_CreateRGBSurfaceWithFormat(0, rw, rh, 32, SDL_PIXELFORMAT_ARGB8888);
        if (cut) {
            SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
            SDL_BlitSurface(surface, nullptr, cut, nullptr);
        }
        SDL_FreeSurface(surface);
        surface = cut;
    }
    if (surface && half) {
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
    if (turn != 0) {
        SDL_Surface* turned =
            Turned(surface, static_cast<float>(turn) * 360.f / static_cast<float>(kTurnSteps));
        SDL_FreeSurface(surface);
        surface = turned;
        if (!surface)
            return {};
    }
    CachedTexture tex;
    Inspect(surface, tex);
    if (tex.flat) {
        // One colour all over (a dimming overlay): an opaque texture of that colour, drawn with the colour's
        // alpha as the texture's alpha, which a software renderer blends several times faster than an
        // image with an alpha of its own.
        SDL_Surface* plain =
            SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
        if (plain) {
            SDL_FillRect(plain, nullptr, tex.flatArgb & 0xffffffu);
            SDL_FreeSurface(surface);
            surface = plain;
        }
    }
    tex.texture = ToTexture(renderer_, surface);
    tex.width = surface->w;
    tex.height = surface->h;
    SDL_FreeSurface(surface);
    if (!tex.texture)
        return {};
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

void SpriteCache::BeginNoting() {
    noting_ = true;
    notes_.clear();
    notedKeys_.clear();
}

// The images are rasterised in two rounds, as Make would ask for them: first the probe each new sprite's
// proportions are learnt from, then each noted size in those proportions (unless the probe is that very
// image, or the image is of one colour and large, which needs no rasterising).
void SpriteCache::EndNoting() {
    noting_ = false;
    std::vector<RasterJob> jobs;
    std::vector<std::tuple<const Source*, int, int>> keys;
    auto add = [&](const Source* src, int w, int h) {
        const std::tuple<const Source*, int, int> key{src, w, h};
        if (ready_.contains(key) || std::find(keys.begin(), keys.end(), key) != keys.end())
            return;
        keys.push_back(key);
        jobs.push_back({&src->svg, w, h, nullptr});
    };
    auto keep = [&] {
        RasteriseAll(jobs, kRasterThreads);
        for (std::size_t i = 0; i < jobs.size(); ++i)
            if (jobs[i].result)
                ready_[keys[i]] = jobs[i].result;
        jobs.clear();
        keys.clear();
    };
    // The first note of each new sprite learns its proportions.
    std::map<const Source*, const Note*> first;
    for (const Note& n : notes_)
        if (n.src->aspect <= 0 && first.emplace(n.src, &n).second) {
            const bool probe = ProbeFirst(n.width, n.height);
            add(n.src, probe ? 64 : n.width, probe ? 64 : n.height);
        }
    keep();
    std::map<const Source*, std::pair<float, bool>> learnt; // proportions, and one colour all over
    for (const auto& [src, n] : first) {
        const bool probe = ProbeFirst(n->width, n->height);
        auto it = ready_.find({src, probe ? 64 : n->width, probe ? 64 : n->height});
        if (it == ready_.end() || it->second->w <= 0 || it->second->h <= 0)
            continue;
        CachedTexture look;
        Inspect(it->second, look);
        learnt[src] = {static_cast<float>(it->second->w) / static_cast<float>(it->second->h), look.flat};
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
        SDL_FreeSurface(s);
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
