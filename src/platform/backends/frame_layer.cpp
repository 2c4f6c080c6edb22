#include "platform/backends/frame_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

// A layer is kept only when the calls it holds cover at least this many screens: copying it costs one.
constexpr double kLayerWorthScreens = 1.5;
// A kept layer is drawn afresh, longer, when the calls it could hold cover this many screens more.
constexpr double kLayerGrowthScreens = 0.25;
// The closing calls are kept in a layer of their own only when they cover at least this share of a screen
// (a tenth of a screen: about a third of a millisecond of blending in a software frame); making it costs a
// copy of the screen.
constexpr double kClosingWorthScreens = 0.1;
// A layer is repaired in place in at most this many rectangles, covering at most this share of the screen;
// beyond that it is drawn afresh.
constexpr std::size_t kMaxRepairs = 32;
constexpr double kMaxRepairShare = 0.25;
// A pixel redrawn in place costs about this many pixels drawn once: the clear, the background and what lies
// between, under the call that changed.
constexpr double kRepairCost = 3;
// Pixels added around a call's rectangle for its rounding and its smoothed edges.
constexpr int kBoundsMargin = 2;
// On a GPU renderer, a texture of at least this many pixels copied pixel for pixel is sampled with nearest
// filtering (see SampleFor): a smaller one costs too little to sample to be worth a change of filter.
constexpr int kNearestLeastArea = 128 * 128;
// A picture drawn stretched over at least this many pixels is prepared at the size it covers (see
// PreparedFor). Stretched as it is drawn, a software renderer makes, fills by a linear stretch and frees a
// surface of its size in every frame, which costs about as much again as blending it; below 256 x 256 pixels
// that is a few tens of microseconds a frame, not worth holding its pixels a second time.
constexpr std::int64_t kPreparedLeastArea = 256 * 256;
// Prepared textures hold at most this many pixels (16 MiB; two 1080x1920 screens): beyond that, pictures
// are stretched as they are drawn.
constexpr std::int64_t kPreparedPixelBudget = 4 * 1024 * 1024;
// A prepared texture not drawn from for this many frames is freed (a second at 60 frames a second): a
// picture that changed size has been prepared again by then.
constexpr std::uint64_t kPreparedIdleFrames = 60;
// Pictures of at most this many pixels a side are copied by our blitter (see FramePlayer::OwnCopy): a ball's
// picture, baked turned, is at most 192 pixels a side. A larger picture is one of a few in a frame, where
// SDL's work per call is small beside its pixels, and its pixels would be held a second time.
constexpr int kBlitMostSide = 192;
// The pixels read from textures for our blitter are at most this many (8 MiB); beyond that they are all
// dropped and read again as they are drawn.
constexpr std::int64_t kBlitPixelBudget = 2 * 1024 * 1024;

// A rectangle by its edges (x0, y0 inclusive; x1, y1 exclusive).
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    std::int64_t area() const { return empty() ? 0 : static_cast<std::int64_t>(x1 - x0) * (y1 - y0); }
};

Box BoxOf(const SDL_Rect& r) {
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

SDL_Rect RectOf(const Box& b) {
    return {b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
}

Box Meet(const Box& a, const Box& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

Box Join(const Box& a, const Box& b) {
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool Inside(const Box& inner, const Box& outer) {
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

int Down(float v) {
    return static_cast<int>(std::floor(std::clamp(v, -1e8f, 1e8f)));
}

int Up(float v) {
    return static_cast<int>(std::ceil(std::clamp(v, -1e8f, 1e8f)));
}

bool Turned(const FloorOp& op) {
    return std::fabs(op.degrees) >= 1e-3f;
}

// A rectangle that holds every pixel the call may touch (before its clip).
Box Bounds(const FloorOp& op, const FloorRecording& rec, int width, int height) {
    switch (op.kind) {
    case FloorOp::Kind::Clear:
        return {0, 0, width, height};
    case FloorOp::Kind::Clip:
        return {};
    case FloorOp::Kind::Copy:
        if (op.whole && !Turned(op))
            return BoxOf(op.wholeDst);
        if (Turned(op)) {
            const float cx = op.dst.x + op.dst.w * 0.5f, cy = op.dst.y + op.dst.h * 0.5f;
            const float half = std::hypot(op.dst.w, op.dst.h) * 0.5f;
            return {Down(cx - half) - kBoundsMargin, Down(cy - half) - kBoundsMargin,
                    Up(cx + half) + kBoundsMargin, Up(cy + half) + kBoundsMargin};
        }
        [[fallthrough]];
    case FloorOp::Kind::Fill:
        return {Down(op.dst.x) - kBoundsMargin, Down(op.dst.y) - kBoundsMargin,
                Up(op.dst.x + op.dst.w) + kBoundsMargin, Up(op.dst.y + op.dst.h) + kBoundsMargin};
    case FloorOp::Kind::Geometry: {
        if (op.vertexCount == 0)
            return {};
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (std::size_t i = 0; i < op.vertexCount; ++i) {
            const SDL_FPoint p = rec.vertices[op.firstVertex + i].position;
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        return {Down(x0) - kBoundsMargin, Down(y0) - kBoundsMargin, Up(x1) + kBoundsMargin,
                Up(y1) + kBoundsMargin};
    }
    }
    return {0, 0, width, height};
}

// Calls whose pixels inside a clip are the same however the clip cuts them, on a target of `width` ×
// `height` pixels: fills, pictures copied pixel for pixel, and pictures stretched over a rectangle that runs
// off the target (which a software renderer stretches whole into a surface of their own before cutting; see
// FramePlayer::PreparedFor). A stretched or turned copy that lies on the target samples its picture from
// where the clip starts it.
bool ClipExact(const FloorOp& op, int width, int height) {
    if (op.kind == FloorOp::Kind::Clear || op.kind == FloorOp::Kind::Fill)
        return true;
    if (op.kind != FloorOp::Kind::Copy || Turned(op))
        return false;
    if (op.whole)
        return true;
    // Where a software renderer lands it (as PlayRange does).
    const Box at{static_cast<int>(op.dst.x), static_cast<int>(op.dst.y),
                 static_cast<int>(op.dst.x) + static_cast<int>(op.dst.w),
                 static_cast<int>(op.dst.y) + static_cast<int>(op.dst.h)};
    return !Inside(at, {0, 0, width, height});
}

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

bool SameFRect(const SDL_FRect& a, const SDL_FRect& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameColor(const SDL_Color& a, const SDL_Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Whether two calls draw the same.
bool Same(const FloorOp& a, const FloorRecording& ra, const FloorOp& b, const FloorRecording& rb) {
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case FloorOp::Kind::Clear:
        return SameColor(a.color, b.color);
    case FloorOp::Kind::Clip:
        return a.clipOn == b.clipOn && (!a.clipOn || SameRect(a.clip, b.clip));
    case FloorOp::Kind::Fill:
        return SameFRect(a.dst, b.dst) && SameColor(a.color, b.color) && a.blend == b.blend;
    case FloorOp::Kind::Copy:
        return a.texture == b.texture && a.hasSrc == b.hasSrc && (!a.hasSrc || SameRect(a.src, b.src)) &&
               a.whole == b.whole && (a.whole ? SameRect(a.wholeDst, b.wholeDst) : SameFRect(a.dst, b.dst)) &&
               std::memcmp(&a.degrees, &b.degrees, sizeof a.degrees) == 0 && SameColor(a.color, b.color) &&
               a.blend == b.blend;
    case FloorOp::Kind::Geometry:
        return a.texture == b.texture && a.vertexCount == b.vertexCount && a.indexCount == b.indexCount &&
               std::memcmp(ra.vertices.data() + a.firstVertex, rb.vertices.data() + b.firstVertex,
                           a.vertexCount * sizeof(SDL_Vertex)) == 0 &&
               std::memcmp(ra.indices.data() + a.firstIndex, rb.indices.data() + b.firstIndex,
                           a.indexCount * sizeof(int)) == 0;
    }
    return false;
}

// Pixels calls [from, to) cover, each counted once per call.
double Covered(const FloorRecording& f, std::size_t from, std::size_t to, int width, int height) {
    const Box screen{0, 0, width, height};
    double pixels = 0;
    for (std::size_t i = from; i < to; ++i) {
        const FloorOp& op = f.ops[i];
        if (op.kind == FloorOp::Kind::Copy || op.kind == FloorOp::Kind::Fill ||
            op.kind == FloorOp::Kind::Clear)
            pixels += static_cast<double>(Meet(Bounds(op, f, width, height), screen).area());
    }
    return pixels;
}

// Whether every call among calls [from, to) of `f` that a rectangle of `damage` cuts gives the same pixels
// inside it as when drawn whole, the calls starting under the clip `clip` when `clipOn`.
bool CutExactly(const FloorRecording& f, std::size_t from, std::size_t to, bool clipOn, SDL_Rect clip,
                const std::vector<SDL_Rect>& damage, int width, int height) {
    for (std::size_t i = from; i < to; ++i) {
        const FloorOp& op = f.ops[i];
        if (op.kind == FloorOp::Kind::Clip) {
            clipOn = op.clipOn;
            clip = op.clip;
            continue;
        }
        if (ClipExact(op, width, height))
            continue;
        Box b = Bounds(op, f, width, height);
        if (clipOn)
            b = Meet(b, BoxOf(clip));
        if (b.empty())
            continue;
        for (const SDL_Rect& d : damage) {
            const Box db = BoxOf(d);
            if (!Meet(b, db).empty() && !Inside(b, db))
                return false;
        }
    }
    return true;
}

// Copies `rect` of a layer (or the whole of it, when null) onto the renderer's target as it is, opaque.
void CopyAsItIs(SDL_Renderer* renderer, SDL_Texture* layer, const SDL_Rect* rect) {
    SDL_SetTextureBlendMode(layer, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(layer, 255, 255, 255);
    SDL_SetTextureAlphaMod(layer, 255);
    SDL_RenderCopy(renderer, layer, rect, rect);
}

} // namespace

// How many of its first `limit` calls `now` can draw by redrawing those of `was` that it changed, within
// their rectangles (kept in `damage`), exactly and cheaply. With `bestGain`, the count that saves the most
// drawing: a call that changes in every frame (a ball in flight) costs more redrawn in place than drawn. A
// layer that does not start from a clear is only shared as it is (its rectangles could not be drawn afresh).
std::size_t RepairableOpening(const FloorRecording& now, const FloorRecording& was, std::size_t limit,
                              int width, int height, std::vector<SDL_Rect>& damage, bool bestGain) {
    damage.clear();
    const std::size_t n = std::min({limit, now.ops.size(), was.ops.size()});
    const bool fromClear = n > 0 && now.ops[0].kind == FloorOp::Kind::Clear;
    const Box screen{0, 0, width, height};
    const double most = kMaxRepairShare * static_cast<double>(width) * height;
    std::int64_t area = 0;
    double gain = 0, bestGainSoFar = 0;
    std::size_t best = 0, bestDamage = 0;
    std::size_t i = 0;
    for (; i < n; ++i) {
        const FloorOp& a = now.ops[i];
        const FloorOp& b = was.ops[i];
        const Box drawn = Meet(Bounds(a, now, width, height), screen);
        if (Same(a, now, b, was)) {
            if (a.kind != FloorOp::Kind::Clip && a.kind != FloorOp::Kind::Geometry)
                gain += static_cast<double>(drawn.area());
        } else {
            if (!fromClear || a.kind != b.kind || a.kind == FloorOp::Kind::Clear ||
                a.kind == FloorOp::Kind::Clip || damage.size() >= kMaxRepairs)
                break;
            const Box d = Join(drawn, Meet(Bounds(b, was, width, height), screen));
            if (!d.empty()) {
                if (static_cast<double>(area + d.area()) > most)
                    break;
                area += d.area();
                damage.push_back(RectOf(d));
                gain -= kRepairCost * static_cast<double>(d.area());
            }
        }
        if (gain >= bestGainSoFar) {
            bestGainSoFar = gain;
            best = i + 1;
            bestDamage = damage.size();
        }
    }
    if (bestGain) {
        i = best;
        damage.resize(bestDamage);
    }
    if (!CutExactly(now, 0, i, false, {}, damage, width, height)) {
        damage.clear();
        i = 0;
        while (i < n && Same(now.ops[i], now, was.ops[i], was))
            ++i;
    }
    return i;
}

FramePlayer::FramePlayer(SDL_Renderer* renderer, bool keepLayer) : renderer_(renderer), keep_(keepLayer) {
    SDL_RendererInfo info{};
    gpu_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0;
    prepare_ = !gpu_;
}

// A GPU samples a texture copied pixel for pixel at its texels' centres, where linear filtering gives each
// texel as it is: nearest filtering then draws the very same pixels for less (a CPU rasteriser, as a browser
// without a GPU runs WebGL on, pays for every sample). Stretched or turned, the texture is filtered linearly.
// SDL sets a texture's filter at once, not in the order of the queued drawing: the drawing queued so far is
// done first whenever a texture changes filter, which a texture drawn the same way from frame to frame never
// does. A software renderer copies pixel for pixel without sampling, so it is left as it is.
void FramePlayer::SampleFor(SDL_Texture* texture, bool pixelForPixel) {
    if (!gpu_)
        return;
    int w = 0, h = 0;
    SDL_ScaleMode now = SDL_ScaleModeLinear;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0 || w * h < kNearestLeastArea ||
        SDL_GetTextureScaleMode(texture, &now) != 0)
        return;
    const SDL_ScaleMode want = pixelForPixel ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
    if (now == want)
        return;
    SDL_RenderFlush(renderer_);
    SDL_SetTextureScaleMode(texture, want);
}

FramePlayer::~FramePlayer() {
    Release();
}

void FramePlayer::DropPrepared(bool all) {
    std::erase_if(prepared_, [&](const Prepared& p) {
        if (!all && p.lastFrame + kPreparedIdleFrames >= frame_)
            return false;
        if (p.texture) {
            SDL_DestroyTexture(p.texture);
            preparedPixels_ -= static_cast<std::int64_t>(p.w) * p.h;
        }
        return true;
    });
}

// A software renderer copies a picture stretched by making a surface of the size it lands on, stretching
// the picture into it linearly with no blending, and copying that surface as the copy's blend and colours
// ask (SDL's own steps; only a picture that lies wholly on the target is stretched straight onto it, which
// gives the same pixels, unless a clip cuts it). So the first stretch is done once, into a texture of the
// size the picture lands on, and each frame copies that texture unscaled: the very same pixels. A picture
// is prepared when it was drawn at that size in the frame before too, so that one whose size changes in
// every frame (a zoom) does not make a texture a frame; a clip that cuts it leaves it stretched as drawn.
SDL_Texture* FramePlayer::PreparedFor(const FloorOp& op, const SDL_Rect& at, const ClipState& clip,
                                      const SDL_Rect* within, int width, int height) {
    if (static_cast<std::int64_t>(at.w) * at.h < kPreparedLeastArea)
        return nullptr;
    Uint32 format = 0;
    int tw = 0, th = 0;
    if (SDL_QueryTexture(op.texture, &format, nullptr, &tw, &th) != 0)
        return nullptr;
    const SDL_Rect from = op.hasSrc ? op.src : SDL_Rect{0, 0, tw, th};
    if (from.w == at.w && from.h == at.h)
        return nullptr; // copied as it is
    const Box lands = BoxOf(at);
    if (Inside(lands, {0, 0, width, height})) {
        Box cut{0, 0, width, height};
        if (clip.on)
            cut = Meet(cut, BoxOf(clip.rect));
        if (within)
            cut = Meet(cut, BoxOf(*within));
        if (!Inside(lands, cut))
            return nullptr;
    }
    auto it = std::find_if(prepared_.begin(), prepared_.end(), [&](const Prepared& p) {
        return p.source == op.texture && p.hasSrc == op.hasSrc && (!p.hasSrc || SameRect(p.src, op.src)) &&
               p.w == at.w && p.h == at.h;
    });
    if (it == prepared_.end()) {
        Prepared p;
        p.source = op.texture;
        p.hasSrc = op.hasSrc;
        p.src = op.src;
        p.w = at.w;
        p.h = at.h;
        p.lastFrame = frame_;
        prepared_.push_back(p);
        return nullptr;
    }
    const bool seenBefore = it->lastFrame + 1 >= frame_;
    it->lastFrame = frame_;
    if (it->texture || !seenBefore)
        return it->texture;
    const std::int64_t pixels = static_cast<std::int64_t>(at.w) * at.h;
    if (preparedPixels_ + pixels > kPreparedPixelBudget)
        return nullptr;
    SDL_Texture* made = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, at.w, at.h);
    if (!made)
        return nullptr;
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    const SDL_Rect whole{0, 0, at.w, at.h};
    SDL_SetTextureBlendMode(op.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(op.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(op.texture, 255);
    const bool drawn = SDL_SetRenderTarget(renderer_, made) == 0 &&
                       SDL_RenderCopy(renderer_, op.texture, op.hasSrc ? &op.src : nullptr, &whole) == 0;
    SDL_SetRenderTarget(renderer_, target);
    if (!drawn) {
        SDL_DestroyTexture(made);
        return nullptr;
    }
    it->texture = made;
    preparedPixels_ += pixels;
    ++counters_.prepared;
    return made;
}

void FramePlayer::TargetPixels(SDL_Surface* surface) {
    if (surface == targetSurface_)
        return;
    targetSurface_ = surface;
    abilities_ = surface && !gpu_ && !SDL_MUSTLOCK(surface) ? LearnBlits(surface->format->format) : BlitAbilities{};
}

const BlitImage* FramePlayer::ImageOf(SDL_Texture* texture) {
    if (auto it = images_.find(texture); it != images_.end())
        return it->second.width > 0 ? &it->second : nullptr;
    BlitImage& image = images_[texture]; // empty until read: not taken
    Uint32 format = 0;
    int access = 0, w = 0, h = 0;
    if (SDL_QueryTexture(texture, &format, &access, &w, &h) != 0 || format != SDL_PIXELFORMAT_ARGB8888 ||
        w < 1 || h < 1 || w > kBlitMostSide || h > kBlitMostSide)
        return nullptr;
    if (imagePixels_ + static_cast<std::int64_t>(w) * h > kBlitPixelBudget) {
        images_.clear();
        imagePixels_ = 0;
        return ImageOf(texture);
    }
    if (!scratch_)
        scratch_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kBlitMostSide,
                                     kBlitMostSide);
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    if (!scratch_ || SDL_SetRenderTarget(renderer_, scratch_) != 0)
        return nullptr;
    clipDirty_ = true;
    // Copied as it is (no blending, no mods: SDL's plain copy between surfaces of one format), then read.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    const SDL_Rect at{0, 0, w, h};
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_RenderSetClipRect(renderer_, nullptr);
    const bool read = SDL_RenderCopy(renderer_, texture, nullptr, &at) == 0 &&
                      SDL_RenderReadPixels(renderer_, &at, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) == 0;
    SDL_SetRenderTarget(renderer_, target);
    if (!read || !MakeBlitImage(pixels.data(), w, h, w * 4, image))
        return nullptr;
    imagePixels_ += static_cast<std::int64_t>(w) * h;
    return &image;
}

// A copy pixel for pixel of a small picture onto the target surface, done as SDL_BlitSurface does it: the
// picture's rectangle cut by the clip and the target, each pixel blended (or copied) with SDL's arithmetic.
bool FramePlayer::OwnCopy(const FloorOp& op, const ClipState& clip, const SDL_Rect* within) {
    if (!ownBlits_ || !targetSurface_ || !op.whole || Turned(op) || op.hasSrc || !op.texture ||
        op.wholeDst.w > kBlitMostSide || op.wholeDst.h > kBlitMostSide ||
        abilities_.blend == BlendArithmetic::None || SDL_GetRenderTarget(renderer_) != nullptr)
        return false;
    const BlitImage* image = ImageOf(op.texture);
    if (!image || image->width != op.wholeDst.w || image->height != op.wholeDst.h)
        return false;
    // The clip as SDL takes it: an empty clip is none; cut by `within`, an empty cut draws nothing.
    const Box surface{0, 0, targetSurface_->w, targetSurface_->h};
    Box cut = surface;
    if (within)
        cut = Meet(surface, Meet(clip.on ? BoxOf(clip.rect) : surface, BoxOf(*within)));
    else if (clip.on && clip.rect.w > 0 && clip.rect.h > 0)
        cut = Meet(surface, BoxOf(clip.rect));
    if (cut.empty()) {
        ++counters_.blitted;
        return true;
    }
    SDL_RenderFlush(renderer_); // what SDL has queued lands first
    const BlitTarget target{static_cast<std::uint32_t*>(targetSurface_->pixels), targetSurface_->w,
                            targetSurface_->h, targetSurface_->pitch,
                            SDL_ISPIXELFORMAT_ALPHA(targetSurface_->format->format)};
    if (!BlitInto(*image, target, op.wholeDst.x, op.wholeDst.y, RectOf(cut), op.blend, op.color, abilities_))
        return false;
    ++counters_.blitted;
    return true;
}

// SDL copies a screen-sized texture with stores that pass the cache by, so each small picture drawn over it
// then waits on the memory for every row it touches. Onto a target surface of the layer's own format the
// layer is read into the target's pixels instead (SDL's plain copy of the rows: the same pixels), which
// leaves them in the cache.
void FramePlayer::CopyLayer(SDL_Texture* layer) {
    int w = 0, h = 0;
    if (ownBlits_ && targetSurface_ && abilities_.blend != BlendArithmetic::None &&
        targetSurface_->format->format == SDL_PIXELFORMAT_ARGB8888 && SDL_GetRenderTarget(renderer_) == nullptr &&
        SDL_QueryTexture(layer, nullptr, nullptr, &w, &h) == 0 && w == targetSurface_->w && h == targetSurface_->h &&
        SDL_SetRenderTarget(renderer_, layer) == 0) {
        const SDL_Rect whole{0, 0, w, h};
        const bool read = SDL_RenderReadPixels(renderer_, &whole, SDL_PIXELFORMAT_ARGB8888, targetSurface_->pixels,
                                               targetSurface_->pitch) == 0;
        SDL_SetRenderTarget(renderer_, nullptr);
        if (read)
            return;
    }
    CopyAsItIs(renderer_, layer, nullptr);
}

void FramePlayer::Release() {
    images_.clear();
    imagePixels_ = 0;
    if (scratch_)
        SDL_DestroyTexture(scratch_);
    scratch_ = nullptr;
    DropPrepared(true);
    if (layer_)
        SDL_DestroyTexture(layer_);
    layer_ = nullptr;
    layerW_ = layerH_ = 0;
    layerValid_ = false;
    if (closing_)
        SDL_DestroyTexture(closing_);
    closing_ = nullptr;
    closingW_ = closingH_ = 0;
    closingValid_ = false;
    previousFreed_ = -1;
    previousOpening_ = 0;
}

void FramePlayer::ApplyClip(const ClipState& clip, const SDL_Rect* within, bool& skip) {
    skip = false;
    if (!within) {
        SDL_RenderSetClipRect(renderer_, clip.on ? &clip.rect : nullptr);
        return;
    }
    const Box b = clip.on ? Meet(BoxOf(clip.rect), BoxOf(*within)) : BoxOf(*within);
    if (b.empty()) {
        skip = true; // SDL takes an empty clip for none
        return;
    }
    const SDL_Rect r = RectOf(b);
    SDL_RenderSetClipRect(renderer_, &r);
}

void FramePlayer::PlayRange(const FloorRecording& f, std::size_t from, std::size_t to, const SDL_Rect* within,
                            ClipState& clip, int width, int height) {
    bool skip = false;
    ApplyClip(clip, within, skip);
    for (std::size_t i = from; i < to; ++i) {
        const FloorOp& op = f.ops[i];
        if (op.kind == FloorOp::Kind::Clip) {
            clip.on = op.clipOn;
            clip.rect = op.clip;
            ApplyClip(clip, within, skip);
            continue;
        }
        if (skip)
            continue;
        if (within && op.kind != FloorOp::Kind::Clear &&
            Meet(Bounds(op, f, width, height), BoxOf(*within)).empty())
            continue;
        switch (op.kind) {
        case FloorOp::Kind::Clear:
            SDL_SetRenderDrawColor(renderer_, op.color.r, op.color.g, op.color.b, op.color.a);
            if (within) {
                // A clear paints the whole target whatever the clip: here, the whole of `within`.
                SDL_RenderSetClipRect(renderer_, within);
                SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
                SDL_RenderFillRect(renderer_, within);
                SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
                ApplyClip(clip, within, skip);
            } else {
                ClearAround(renderer_, op, i + 1 < to ? &f.ops[i + 1] : nullptr, width, height);
                ApplyClip(clip, within, skip);
            }
            break;
        case FloorOp::Kind::Fill:
            PlayFill(renderer_, op);
            break;
        case FloorOp::Kind::Copy:
            if (const bool own = OwnCopy(op, clip, within); own || clipDirty_) {
                if (clipDirty_)
                    ApplyClip(clip, within, skip); // reading a texture's pixels moved the renderer's clip
                clipDirty_ = false;
                if (own)
                    break;
            }
            SDL_SetTextureColorMod(op.texture, op.color.r, op.color.g, op.color.b);
            SDL_SetTextureAlphaMod(op.texture, op.color.a);
            SDL_SetTextureBlendMode(op.texture, op.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
            SampleFor(op.texture, op.whole && !Turned(op));
            if (!Turned(op) && !op.whole && prepare_) {
                // Where a software renderer lands the copy: its rectangle's corner and size cut to whole
                // pixels.
                const SDL_Rect at{static_cast<int>(op.dst.x), static_cast<int>(op.dst.y),
                                  static_cast<int>(op.dst.w), static_cast<int>(op.dst.h)};
                if (SDL_Texture* ready = PreparedFor(op, at, clip, within, width, height)) {
                    // Making it changed the target and its clip, and the picture's blend and colours.
                    ApplyClip(clip, within, skip);
                    SDL_SetTextureColorMod(ready, op.color.r, op.color.g, op.color.b);
                    SDL_SetTextureAlphaMod(ready, op.color.a);
                    SDL_SetTextureBlendMode(ready, op.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
                    SDL_RenderCopy(renderer_, ready, nullptr, &at);
                    break;
                }
                ApplyClip(clip, within, skip);
                SDL_SetTextureColorMod(op.texture, op.color.r, op.color.g, op.color.b);
                SDL_SetTextureAlphaMod(op.texture, op.color.a);
                SDL_SetTextureBlendMode(op.texture, op.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
            }
            if (Turned(op))
                // SDL turns clockwise on the screen; the world turns counter-clockwise.
                SDL_RenderCopyExF(renderer_, op.texture, op.hasSrc ? &op.src : nullptr, &op.dst, -op.degrees,
                                  nullptr, SDL_FLIP_NONE);
            else if (op.whole)
                SDL_RenderCopy(renderer_, op.texture, nullptr, &op.wholeDst);
            else
                SDL_RenderCopyF(renderer_, op.texture, op.hasSrc ? &op.src : nullptr, &op.dst);
            break;
        case FloorOp::Kind::Geometry:
            if (op.texture) {
                SDL_SetTextureColorMod(op.texture, 255, 255, 255);
                SDL_SetTextureAlphaMod(op.texture, 255);
                SDL_SetTextureBlendMode(op.texture, SDL_BLENDMODE_BLEND);
            }
            SDL_RenderGeometry(renderer_, op.texture, f.vertices.data() + op.firstVertex,
                               static_cast<int>(op.vertexCount), f.indices.data() + op.firstIndex,
                               static_cast<int>(op.indexCount));
            break;
        case FloorOp::Kind::Clip:
            break;
        }
    }
}

void FramePlayer::KeepLayer(const FloorRecording& f, std::size_t count) {
    layerCalls_.ops.assign(f.ops.begin(), f.ops.begin() + static_cast<std::ptrdiff_t>(count));
    layerCalls_.vertices = f.vertices;
    layerCalls_.indices = f.indices;
}

bool FramePlayer::Repair(const FloorRecording& f, int width, int height) {
    const std::size_t count = layerCalls_.ops.size();
    if (RepairableOpening(f, layerCalls_, count, width, height, damage_, false) < count)
        return false;
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    if (SDL_SetRenderTarget(renderer_, layer_) != 0)
        return false;
    for (const SDL_Rect& d : damage_) {
        ClipState c;
        PlayRange(f, 0, count, &d, c, width, height);
    }
    if (closingValid_ && !RepairClosing(width, height))
        closingValid_ = false;
    SDL_SetRenderTarget(renderer_, target);
    KeepLayer(f, count);
    ++counters_.repaired;
    return true;
}

// Each rectangle redrawn in the layer is copied into the closing layer and the closing calls are drawn
// again within it: exact when every closing call it cuts gives the same pixels cut.
bool FramePlayer::RepairClosing(int width, int height) {
    const std::size_t count = closingCalls_.ops.size();
    if (!CutExactly(closingCalls_, 0, count, closingClip_.on, closingClip_.rect, damage_, width, height) ||
        SDL_SetRenderTarget(renderer_, closing_) != 0)
        return false;
    for (const SDL_Rect& d : damage_) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        CopyAsItIs(renderer_, layer_, &d);
        ClipState c = closingClip_;
        PlayRange(closingCalls_, 0, count, &d, c, width, height);
    }
    return true;
}

// The closing calls are those the frame ends with as the one before did (a frame that changes them every
// frame gains nothing), or as the closing layer holds them. They come with the layer when no call between
// the layer's and them draws where they draw (by the calls' bounds, under their clips): each pixel then
// sees its calls in the very order the frame gives.
std::size_t FramePlayer::Closing(const FloorRecording& f, std::size_t from, int width, int height,
                                 int texturesFreed) {
    const std::size_t n = f.ops.size();
    std::size_t count = 0;
    if (closingValid_ && closingFreed_ == texturesFreed && closingW_ == width && closingH_ == height &&
        closingCalls_.ops.size() <= n - from) {
        count = closingCalls_.ops.size();
        for (std::size_t i = 0; i < count && closingValid_; ++i)
            closingValid_ = Same(f.ops[n - count + i], f, closingCalls_.ops[i], closingCalls_);
    } else {
        closingValid_ = false;
    }
    if (!closingValid_) {
        if (previousFreed_ != texturesFreed)
            return 0;
        const std::size_t m = previous_.ops.size();
        count = 0;
        while (count < n - from && count < m && f.ops[n - 1 - count].kind != FloorOp::Kind::Clear &&
               Same(f.ops[n - 1 - count], f, previous_.ops[m - 1 - count], previous_))
            ++count;
        if (count == 0 || Covered(f, n - count, n, width, height) <
                              kClosingWorthScreens * static_cast<double>(width) * height)
            return 0;
    }
    // The clip where the closing calls start.
    ClipState at = layerClip_;
    for (std::size_t i = from; i < n - count; ++i)
        if (f.ops[i].kind == FloorOp::Kind::Clip) {
            at.on = f.ops[i].clipOn;
            at.rect = f.ops[i].clip;
        }
    if (closingValid_ && (at.on != closingClip_.on || (at.on && !SameRect(at.rect, closingClip_.rect))))
        closingValid_ = false;
    // Where the closing calls draw, and whether any call between draws there too.
    const Box screen{0, 0, width, height};
    ClipState c;
    // Where call `i` draws under the clip `c`, which a clip call changes (drawing nothing).
    auto drawn = [&](std::size_t i) {
        const FloorOp& op = f.ops[i];
        if (op.kind == FloorOp::Kind::Clip) {
            c.on = op.clipOn;
            c.rect = op.clip;
            return Box{};
        }
        const Box b = Meet(Bounds(op, f, width, height), screen);
        return c.on ? Meet(b, BoxOf(c.rect)) : b;
    };
    closingBoxes_.clear();
    c = at;
    for (std::size_t i = n - count; i < n; ++i)
        if (const Box b = drawn(i); !b.empty())
            closingBoxes_.push_back(RectOf(b));
    // The rows they draw in, as a few bands (the HUD's top and bottom), to pass over at once the calls
    // between that lie wholly outside them (the balls on the field).
    closingBands_.clear();
    for (const SDL_Rect& r : closingBoxes_)
        closingBands_.push_back({r.y, r.y + r.h});
    std::sort(closingBands_.begin(), closingBands_.end());
    std::size_t bands = 0;
    for (const std::pair<int, int>& band : closingBands_)
        if (bands > 0 && band.first <= closingBands_[bands - 1].second)
            closingBands_[bands - 1].second = std::max(closingBands_[bands - 1].second, band.second);
        else
            closingBands_[bands++] = band;
    closingBands_.resize(bands);
    // Where both draw, by closing call: drawn again there after the calls between, from the layer up.
    crossed_.assign(closingBoxes_.size(), SDL_Rect{});
    c = layerClip_;
    for (std::size_t i = from; i < n - count; ++i) {
        const Box b = drawn(i);
        if (b.empty() || std::none_of(closingBands_.begin(), closingBands_.end(), [&](const auto& band) {
                return b.y0 < band.second && band.first < b.y1;
            }))
            continue;
        for (std::size_t j = 0; j < closingBoxes_.size(); ++j) {
            const Box both = Meet(b, BoxOf(closingBoxes_[j]));
            if (!both.empty())
                crossed_[j] = RectOf(Join(BoxOf(crossed_[j]), both));
        }
    }
    std::erase_if(crossed_, [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; });
    std::int64_t crossedArea = 0;
    for (const SDL_Rect& r : crossed_)
        crossedArea += static_cast<std::int64_t>(r.w) * r.h;
    if (crossed_.size() > kMaxRepairs ||
        static_cast<double>(crossedArea) > kMaxRepairShare * static_cast<double>(width) * height ||
        !CutExactly(f, from, n - count, layerClip_.on, layerClip_.rect, crossed_, width, height) ||
        !CutExactly(f, n - count, n, at.on, at.rect, crossed_, width, height))
        return 0;
    closingAt_ = at;
    if (closingValid_)
        return count;
    if (closing_ && (closingW_ != width || closingH_ != height)) {
        SDL_DestroyTexture(closing_);
        closing_ = nullptr;
    }
    if (!closing_) {
        closing_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
        closingW_ = width;
        closingH_ = height;
    }
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    if (!closing_ || SDL_SetRenderTarget(renderer_, closing_) != 0)
        return 0;
    SDL_RenderSetClipRect(renderer_, nullptr);
    CopyAsItIs(renderer_, layer_, nullptr);
    c = at;
    PlayRange(f, n - count, n, nullptr, c, width, height);
    SDL_SetRenderTarget(renderer_, target);
    closingCalls_.ops.assign(f.ops.end() - static_cast<std::ptrdiff_t>(count), f.ops.end());
    closingCalls_.vertices = f.vertices;
    closingCalls_.indices = f.indices;
    closingClip_ = at;
    closingFreed_ = texturesFreed;
    closingValid_ = true;
    return count;
}

void FramePlayer::Play(const FloorRecording& f, int width, int height, int texturesFreed) {
    ++frame_;
    if (preparedFreed_ != texturesFreed) {
        DropPrepared(true); // a texture made since may sit at a freed one's address
        preparedFreed_ = texturesFreed;
    }
    if (imagesFreed_ != texturesFreed) {
        images_.clear();
        imagePixels_ = 0;
        imagesFreed_ = texturesFreed;
    }
    const std::size_t n = f.ops.size();
    ClipState clip;
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    const std::size_t kept = layerCalls_.ops.size();
    // The calls this frame can share with the last one in a layer, its changes redrawn in place.
    // A frame that repeats the last one tells nothing of what moves: the shorter of the last two counts.
    std::size_t opening = 0;
    if (keep_ && previousFreed_ == texturesFreed)
        opening = RepairableOpening(f, previous_, n, width, height, spare_, true);
    const std::size_t steady = std::min(opening, previousOpening_);
    previousOpening_ = opening;
    opening = steady;
    const double screen = static_cast<double>(width) * height;
    bool useLayer = keep_ && layerValid_ && layer_ && layerFreed_ == texturesFreed && layerW_ == width &&
                    layerH_ == height && n >= kept;
    // A kept layer that falls well short of those calls is drawn afresh.
    if (useLayer && opening > kept &&
        Covered(f, kept, opening, width, height) >= kLayerGrowthScreens * screen)
        useLayer = false;
    if (useLayer) {
        std::size_t i = 0;
        while (i < kept && Same(f.ops[i], f, layerCalls_.ops[i], layerCalls_))
            ++i;
        useLayer = i == kept;
        if (useLayer)
            ++counters_.used;
        else
            useLayer = Repair(f, width, height);
    }
    std::size_t from = 0;
    if (useLayer) {
        from = kept;
    } else {
        layerValid_ = false;
        closingValid_ = false;
        if (opening > 0 && Covered(f, 0, opening, width, height) >= kLayerWorthScreens * screen) {
            if (layer_ && (layerW_ != width || layerH_ != height)) {
                SDL_DestroyTexture(layer_);
                layer_ = nullptr;
            }
            if (!layer_) {
                layer_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                           width, height);
                layerW_ = width;
                layerH_ = height;
            }
            if (layer_ && SDL_SetRenderTarget(renderer_, layer_) == 0) {
                ClipState c;
                PlayRange(f, 0, opening, nullptr, c, width, height);
                SDL_SetRenderTarget(renderer_, target);
                KeepLayer(f, opening);
                layerClip_ = c;
                layerFreed_ = texturesFreed;
                layerValid_ = true;
                useLayer = true;
                from = opening;
                ++counters_.built;
            }
        }
    }
    std::size_t closing = 0;
    if (useLayer) {
        closing = Closing(f, from, width, height, texturesFreed);
        counters_.closed += closing > 0 ? 1 : 0;
        SDL_RenderSetClipRect(renderer_, nullptr);
        CopyLayer(closing > 0 ? closing_ : layer_);
        clip = layerClip_;
    }
    PlayRange(f, from, n - closing, nullptr, clip, width, height);
    if (closing > 0)
        for (const SDL_Rect& d : crossed_) {
            // Where a call between and a closing one both draw: the layer, then both in their order.
            SDL_RenderSetClipRect(renderer_, nullptr);
            CopyAsItIs(renderer_, layer_, &d);
            ClipState c = layerClip_;
            PlayRange(f, from, n - closing, &d, c, width, height);
            c = closingAt_;
            PlayRange(f, n - closing, n, &d, c, width, height);
            ++counters_.crossed;
        }
    SDL_RenderSetClipRect(renderer_, nullptr);
    previous_.ops = f.ops;
    previous_.vertices = f.vertices;
    previous_.indices = f.indices;
    previousFreed_ = texturesFreed;
    DropPrepared(false);
}

} // namespace engine
