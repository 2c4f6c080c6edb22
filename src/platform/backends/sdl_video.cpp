/*
 * Draws a World by first turning it into a flat list of drawing calls and then playing that list
 * on an SDL renderer. Draw runs Walk, which notes a clear, the renderers under the UI, the
 * canvases and the renderers over it; the Draw helpers work out pixel rectangles, fetch textures
 * from the sprite and text caches, and append to `calls` through Blit, Fill and the Note methods.
 * FramePlayer then plays the list, and only after that are the caches told that the frame is over.
 * Later calls cover earlier ones, so the order of the list is the order of depth.
 */
#include "platform/backends/sdl_video.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/backends/floor_frame.h"
#include "platform/backends/frame_layer.h"
#include "platform/backends/sprite_cache.h"
#include "platform/camera.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace engine {

namespace {

// A pressed button's graphic is darkened to this much of its colour; a disabled one keeps this much alpha.
constexpr float kPressedShade = 0.78f;
constexpr float kDisabledAlpha = 0.5f;
// Translucent tints baked into a software renderer's textures are rounded to this many steps of alpha.
constexpr float kAlphaSteps = 32;
// Below this many pixels across, a thing is not drawn.
constexpr float kMinPixels = 0.25f;

Uint8 Byte(float v) {
    return static_cast<Uint8>(std::lround(Clamp01(v) * 255));
}

SDL_Color ToSdl(Color c) {
    return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
}

Color Shaded(Color c, ButtonState state) {
    switch (state) {
    case ButtonState::Pressed:
        return {c.r * kPressedShade, c.g * kPressedShade, c.b * kPressedShade, c.a};
    case ButtonState::Disabled: {
        // Weighted brightness, so a disabled graphic loses its hue but keeps its apparent
        // lightness.
        float l = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
        return {l, l, l, c.a * kDisabledAlpha};
    }
    case ButtonState::Normal:
        break;
    }
    return c;
}

// A point of SDL's pixel space (y down) turned by the world's counter-clockwise degrees.
SDL_FPoint Turn(float x, float y, float degrees) {
    // With y pointing down, the signs of the sine terms are the reverse of the usual ones: (1, 0)
    // turned by 90 degrees becomes (0, -1), which is up on the screen.
    float r = degrees * kDeg2Rad, c = std::cos(r), s = std::sin(r);
    return {x * c + y * s, -x * s + y * c};
}

// The fraction of a text block left of and below its object's position, for each anchor.
Vector2 AnchorFractions(TextAnchor a) {
    switch (a) {
    case TextAnchor::UpperLeft:
        return {0, 1};
    case TextAnchor::UpperCenter:
        return {0.5f, 1};
    case TextAnchor::UpperRight:
        return {1, 1};
    case TextAnchor::MiddleLeft:
        return {0, 0.5f};
    case TextAnchor::MiddleRight:
        return {1, 0.5f};
    case TextAnchor::LowerLeft:
        return {0, 0};
    case TextAnchor::LowerCenter:
        return {0.5f, 0};
    case TextAnchor::LowerRight:
        return {1, 0};
    case TextAnchor::MiddleCenter:
        break;
    }
    return {0.5f, 0.5f};
}

// What the main camera shows, mapped onto the target's pixels (origin top left, y down).
struct View {
    Rect rect;
    float height = 0;
    float sx = 1, sy = 1; // pixels per world unit

    // With rect.y = -5, sy = 100 and a height of 1000, world y = -5 lands on pixel 1000 (the
    // bottom) and y = 5 on pixel 0 (the top).
    SDL_FPoint ToPixel(Vector3 p) const { return {(p.x - rect.x) * sx, height - (p.y - rect.y) * sy}; }
};

} // namespace

// Holds the caches, the list of calls and the scratch state of one renderer. `counters` is handed
// to both caches while they are constructed, and members are built in the order of their
// declaration, so it has to stay above them.
struct SdlFrameRenderer::Impl {
    SDL_Renderer* r;
    CacheCounters counters;
    SpriteCache sprites;
    TextCache text;
    std::unordered_set<std::string> warned;
    bool bake = false; // tints go into the textures
    int missing = 0;
    bool fontWarned = false;

    World* world = nullptr;
    float width = 0, height = 0;
    View view;
    std::vector<UIDrawItem> items;
    std::vector<std::pair<const Graphic*, ButtonState>> buttonStates;
    // Scratch storage, kept between calls to save allocations. DrawLine and DrawParticles clear
    // `verts` and `indices` before filling them, and NoteGeometry copies them out, so nothing here
    // has to survive the next draw.
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
    std::vector<SDL_FPoint> points;
    std::vector<SDL_FPoint> pieces;
    std::vector<float> lengths;
    // The clip last noted in `calls`, not the state of the SDL renderer. SetClip compares against
    // it to leave out repeats.
    bool clipping = false;
    SDL_Rect clip{};
    FloorRecording calls;                // the frame's drawing calls, played at its end
    FloorRecording* recording = nullptr; // the frame's calls are copied here while set
    std::unique_ptr<FramePlayer> player;
    bool firstFrame = true; // no frame drawn yet

    Impl(SDL_Renderer* renderer, const std::filesystem::path& assets)
        : r(renderer),
          sprites(renderer, assets.empty() ? std::filesystem::path{} : assets / "sprites", counters),
          text(renderer, DefaultFontFiles(), counters) {
        // A software renderer multiplies colours slowly as it draws: there tints are baked into the textures,
        // and the opening calls that stay the same from frame to frame are kept drawn in a layer.
        SDL_RendererInfo info{};
        // If the renderer cannot be queried it is treated as not being a software one, and nothing
        // is baked.
        bake = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        player = std::make_unique<FramePlayer>(renderer, bake);
    }

    // The colour to bake into a texture for this tint; the tint keeps only what is left to apply. With
    // `alpha`, a translucent tint's alpha is baked too (in kAlphaSteps steps, so that a fade makes only a few
    // textures): a software renderer blends an image with an alpha of its own several times faster than one
    // with an alpha of its own and a texture alpha on top.
    std::uint32_t Baked(Color& tint, bool alpha = false) const {
        if (!bake)
            return kWhite;
        SDL_Color k = ToSdl(tint);
        std::uint32_t out =
            static_cast<std::uint32_t>(k.r) << 16 | static_cast<std::uint32_t>(k.g) << 8 | k.b;
        // The top byte holds the missing alpha, so an opaque tint leaves it at zero. An alpha of
        // 0.5 is step 16 of 32, which is 127.5 and rounds to 128, so 255 - 128 = 127 is stored.
        if (alpha && k.a > 0 && k.a < 255) {
            const auto a = static_cast<std::uint32_t>(
                std::lround(std::round(Clamp01(tint.a) * kAlphaSteps) * 255.f / kAlphaSteps));
            out |= (255u - std::min(a, 255u)) << 24;
            // Colour and alpha are both in the texture now; leaving either in the tint would apply
            // it twice.
            tint = {1, 1, 1, 1};
            return out;
        }
        tint = {1, 1, 1, tint.a};
        return out;
    }

    void Draw(World& w);
    // Walks the scene and notes the frame's drawing calls in `calls`.
    void Walk(World& w);
    // Draws the renderers the camera sees: those under the canvases, or those over them.
    void DrawWorld(const Camera& cam, bool overUI);
    void DrawCanvas(const Canvas& canvas);

    void DrawSprite(const SpriteRenderer& s);
    void DrawTextMesh(const TextMesh& t);
    void DrawLine(const LineRenderer& l);
    void DrawParticles(const ParticleSystem& p);
    void DrawImage(const Image& img, const UIDrawItem& item, ButtonState state);
    void DrawLabel(const Text& t, const UIDrawItem& item, ButtonState state);

    void Blit(const CachedTexture& t, SDL_FRect dst, float degrees, Color c, const SDL_Rect* src = nullptr);
    void Placeholder(const std::string& name, SDL_FRect dst, float degrees, Color c);
    void NoteMissing(const std::string& name);
    void SetClip(const Rect& screenClip);
    void NoteClip(bool on);
    void NoteGeometry(SDL_Texture* texture);
    void Fill(SDL_FRect dst, SDL_Color k);
    ButtonState StateOf(const Graphic* g) const;
    // UI rectangles are measured from the bottom left, so the upper edge, yMax, becomes SDL's y.
    SDL_FRect ToTarget(const Rect& screenRect) const {
        return {screenRect.x, height - screenRect.yMax(), screenRect.width, screenRect.height};
    }
};

// --- the frame -------------------------------------------------------------------------------------

void SdlFrameRenderer::Impl::Draw(World& w) {
    // The helpers reach the log, the UI and the renderers through this pointer, so it has to be
    // set before either walk.
    world = &w;
    width = static_cast<float>(w.screen().width);
    height = static_cast<float>(w.screen().height);
    if (!text.ok() && !fontWarned) {
        fontWarned = true;
        w.log().Warning("No font found (Comfortaa or DejaVu Sans): text is not drawn");
    }

#ifndef __EMSCRIPTEN__
    if (firstFrame) {
        // The first frame makes every picture it shows: the scene is walked once only to note them, so that
        // their images are rasterised together on a few threads, then walked again to draw it. (The browser
        // build has no threads: there each image is rasterised as it is first drawn.)
        sprites.BeginNoting();
        // Whatever this walk puts into `calls` is thrown away, because the second one starts by
        // clearing the list. Missing sprites are not reported here either; that is left to the
        // walk that draws.
        Walk(w);
        sprites.EndNoting();
    }
#endif
    firstFrame = false;
    Walk(w);
    // Copied before the list is played. The copy holds texture pointers, not pixels, so it is of
    // use only while those textures exist.
    if (recording)
        *recording = calls;
    player->Play(calls, w.screen().width, w.screen().height, counters.texturesEvicted);
    // The calls refer to textures by bare pointer, so the caches end their frame only once the
    // list has been played.
    sprites.EndFrame();
    text.EndFrame();
}

void SdlFrameRenderer::Impl::Walk(World& w) {
    // Geometry calls refer to the other two lists by offset, so the three are emptied together.
    calls.ops.clear();
    calls.vertices.clear();
    calls.indices.clear();
    clipping = false;
    const Camera* cam = w.mainCamera();
    SDL_Color bg = ToSdl(cam ? cam->backgroundColor : Color::Black());
    FloorOp clear;
    clear.kind = FloorOp::Kind::Clear;
    // The alpha is forced to opaque, whatever the camera's background colour says. With no main
    // camera the frame is cleared to black.
    clear.color = {bg.r, bg.g, bg.b, 255};
    calls.ops.push_back(clear);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);

    if (cam)
        DrawWorld(*cam, false);
    for (const Canvas* c : w.ui().Canvases())
        DrawCanvas(*c);
    if (cam)
        DrawWorld(*cam, true);

    clipping = false;
}

// Called twice a frame with the same camera. `view` is filled in before any renderer is drawn,
// since the helpers below convert through it.
void SdlFrameRenderer::Impl::DrawWorld(const Camera& cam, bool overUI) {
    view.rect = cam.ViewRect();
    view.height = height;
    // A camera showing 10.8 units across a target of 1080 pixels gives 100 pixels per unit. An
    // empty view falls back to 1 instead of dividing by zero.
    view.sx = view.rect.width > 0 ? width / view.rect.width : 1;
    view.sy = view.rect.height > 0 ? height / view.rect.height : 1;
    for (const Renderer* rd : RenderersInDrawOrder(*world)) {
        if (rd->overUI != overUI || !rd->VisibleTo(cam))
            continue;
        // A renderer of none of these four types is passed over without a warning.
        if (const auto* s = dynamic_cast<const SpriteRenderer*>(rd))
            DrawSprite(*s);
        else if (const auto* t = dynamic_cast<const TextMesh*>(rd))
            DrawTextMesh(*t);
        else if (const auto* l = dynamic_cast<const LineRenderer*>(rd))
            DrawLine(*l);
        else if (const auto* p = dynamic_cast<const ParticleSystem*>(rd))
            DrawParticles(*p);
    }
}

void SdlFrameRenderer::Impl::DrawCanvas(const Canvas& canvas) {
    // A button changes the look of its target graphic, which is drawn as an item of its own, so
    // the states are gathered before any item is drawn.
    buttonStates.clear();
    for (const Button* b : canvas.gameObject().GetComponentsInChildren<Button>())
        if (b->targetGraphic)
            buttonStates.emplace_back(b->targetGraphic, b->state());
    world->ui().CollectDrawItems(canvas, items);
    for (const UIDrawItem& item : items) {
        // This has to come before SetClip, which widens an empty rectangle to one pixel and would
        // let a sliver of a hidden item show.
        if (item.clip.width <= 0 || item.clip.height <= 0)
            continue;
        SetClip(item.clip);
        ButtonState state = StateOf(item.graphic);
        if (const auto* img = dynamic_cast<const Image*>(item.graphic))
            DrawImage(*img, item, state);
        else if (const auto* label = dynamic_cast<const Text*>(item.graphic))
            DrawLabel(*label, item, state);
    }
}

// A linear search. A graphic that no button targets is Normal, and where several buttons target
// the same one, the first found decides.
ButtonState SdlFrameRenderer::Impl::StateOf(const Graphic* g) const {
    for (const auto& [graphic, state] : buttonStates)
        if (graphic == g)
            return state;
    return ButtonState::Normal;
}

void SdlFrameRenderer::Impl::SetClip(const Rect& c) {
    // The edges are rounded, not the size, so two clips that share an edge meet on the same pixel
    // with no gap or overlap.
    int x0 = static_cast<int>(std::lround(c.xMin())), x1 = static_cast<int>(std::lround(c.xMax()));
    int y0 = static_cast<int>(std::lround(height - c.yMax())),
        y1 = static_cast<int>(std::lround(height - c.yMin()));
    bool whole = x0 <= 0 && y0 <= 0 && static_cast<float>(x1) >= width && static_cast<float>(y1) >= height;
    // A clip that covers the whole target is the same as none, so clipping is switched off, and
    // noted only if it was on.
    if (whole) {
        if (clipping)
            NoteClip(false);
        clipping = false;
        return;
    }
    // A thin clip keeps at least one pixel: edges at 10.2 and 10.4 both round to 10, which would
    // otherwise give a width of 0.
    SDL_Rect want{x0, y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1)};
    // Neighbouring items often share a clip; noting it once keeps the list short.
    if (clipping && want.x == clip.x && want.y == clip.y && want.w == clip.w && want.h == clip.h)
        return;
    clip = want;
    clipping = true;
    NoteClip(true);
}

// Takes the rectangle from `clip`, so SetClip stores the new one before calling this. When `on` is
// false the rectangle in the call is merely the last one used.
void SdlFrameRenderer::Impl::NoteClip(bool on) {
    FloorOp op;
    op.kind = FloorOp::Kind::Clip;
    op.clipOn = on;
    op.clip = clip;
    calls.ops.push_back(op);
}

// Appends the batch in `verts` and `indices`. The indices are copied unchanged and so count from
// firstVertex: if eight vertices are already in the list, firstVertex is 8 and index 0 means
// vertex 8.
void SdlFrameRenderer::Impl::NoteGeometry(SDL_Texture* texture) {
    FloorOp op;
    op.kind = FloorOp::Kind::Geometry;
    op.texture = texture;
    // The offsets are the sizes of the lists before this batch is added, so they are read ahead of
    // the inserts below.
    op.firstVertex = calls.vertices.size();
    op.vertexCount = verts.size();
    op.firstIndex = calls.indices.size();
    op.indexCount = indices.size();
    calls.vertices.insert(calls.vertices.end(), verts.begin(), verts.end());
    calls.indices.insert(calls.indices.end(), indices.begin(), indices.end());
    calls.ops.push_back(op);
}

void SdlFrameRenderer::Impl::Fill(SDL_FRect dst, SDL_Color k) {
    FloorOp op;
    op.kind = FloorOp::Kind::Fill;
    op.dst = dst;
    op.color = k;
    calls.ops.push_back(op);
}

// --- drawing helpers -------------------------------------------------------------------------------

void SdlFrameRenderer::Impl::Blit(const CachedTexture& t, SDL_FRect dst, float degrees, Color c,
                                  const SDL_Rect* src) {
    // Every image and line of text ends here, so callers need not check for a missing texture, a
    // transparent tint or a tiny size themselves.
    if (!t.texture || c.a <= 0 || dst.w < kMinPixels || dst.h < kMinPixels)
        return;
    SDL_Color k = ToSdl(c);
    const bool turned = std::fabs(degrees) >= 1e-3f;
    // The texture's own alpha is folded into the colour: 128 in the texture and 200 in the tint
    // give 128 * 200 / 255 = 100.
    if (t.flat)
        k.a = static_cast<Uint8>((t.flatArgb >> 24) * k.a / 255);
    FloorOp op;
    op.texture = t.texture;
    // The source rectangle is copied into the call, because `src` may point at a caller's local
    // that is gone when the list is played.
    op.hasSrc = src != nullptr;
    if (src)
        op.src = *src;
    op.dst = dst;
    op.degrees = degrees;
    op.color = k;
    // An opaque image at full alpha is copied, not blended.
    op.blend = !(t.opaque && k.a == 255 && !turned);
    // A texture made for this size is copied pixel for pixel, on whole pixels.
    if (!turned && !src && std::fabs(dst.w - static_cast<float>(t.width)) < 0.75f &&
        std::fabs(dst.h - static_cast<float>(t.height)) < 0.75f) {
        // A slight difference in size is ignored rather than scaled, with the texture centred on
        // the wanted rectangle. For x = 10.3, a width of 99.6 and a texture 100 wide, the left
        // edge is 10.3 - 0.2 = 10.1, so pixel 10.
        op.whole = true;
        op.wholeDst = {static_cast<int>(std::lround(dst.x + (dst.w - static_cast<float>(t.width)) * 0.5f)),
                       static_cast<int>(std::lround(dst.y + (dst.h - static_cast<float>(t.height)) * 0.5f)),
                       t.width, t.height};
    }
    calls.ops.push_back(op);
}

void SdlFrameRenderer::Impl::NoteMissing(const std::string& name) {
    // The order of the tests matters: asking noting() first keeps the name out of `warned` during
    // the noting walk, otherwise the walk that draws would find it there and stay silent.
    if (sprites.noting() || !warned.insert(name).second)
        return;
    // Counts different names, not draws, since a name already warned about returns above.
    ++missing;
    std::string where = sprites.folder().empty()
                            ? std::string("no assets folder was found (set TOVRIN_ASSETS)")
                            : "there is no " + sprites.PathOf(name).string();
    world->log().Warning("Sprite '" + name + "' has no image: " + where + "; drawing a plain shape instead");
}

// Takes the object's full colour, not the tint left over from Baked: the shape has nothing baked
// in for the caller, so the whole colour must be applied here.
void SdlFrameRenderer::Impl::Placeholder(const std::string& name, SDL_FRect dst, float degrees, Color c) {
    if (sprites.noting())
        return; // only noting what the frame shows
    NoteMissing(name);
    if (SDL_Texture* t = sprites.RoundedRect()) {
        // Blit compares the texture's size with the target's, so the real size is read from SDL.
        int w = 0, h = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
        Blit({t, w, h}, dst, degrees, c);
    }
}

// --- the world -------------------------------------------------------------------------------------

void SdlFrameRenderer::Impl::DrawSprite(const SpriteRenderer& s) {
    if (!s.sprite)
        return;
    const Sprite& sp = *s.sprite;
    const GameObject& o = s.gameObject();
    const Vector3 scale = o.lossyScale();
    // The pivot sits on the object and the flips mirror the image about it, as in the bounds.
    float px = s.flipX ? 1 - sp.pivot.x : sp.pivot.x;
    // With the pivot at the bottom (0) and flipY set, py is 1 and the centre lies half a height
    // below the object instead of above it.
    float py = s.flipY ? 1 - sp.pivot.y : sp.pivot.y;
    Vector3 centre = o.TransformPoint({(0.5f - px) * sp.size.x, (0.5f - py) * sp.size.y, 0});
    // The size is taken without its sign; a negative scale shows up as a flip in the variant
    // below.
    float w = std::fabs(sp.size.x * scale.x) * view.sx;
    float h = std::fabs(sp.size.y * scale.y) * view.sy;
    if (w < kMinPixels || h < kMinPixels)
        return;
    SDL_FPoint c = view.ToPixel(centre);
    SDL_FRect dst{c.x - w * 0.5f, c.y - h * 0.5f, w, h};
    unsigned variant = kSpritePlain;
    // A flip and a negative scale cancel each other out, so the image is mirrored only when
    // exactly one of them applies.
    if (s.flipX != (scale.x < 0))
        variant |= kSpriteFlipX;
    if (s.flipY != (scale.y < 0))
        variant |= kSpriteFlipY;
    float degrees = o.rotation();
    Color tint = s.color;
    std::uint32_t baked = Baked(tint, true);
    if (std::fabs(degrees) >= 1e-3f && w <= static_cast<float>(kMaxTurnedSide) &&
        h <= static_cast<float>(kMaxTurnedSide)) {
        // A small turned sprite (a ball) is copied from its image baked at the nearest of a few angles.
        const int turn = TurnStep(degrees);
        CachedTexture t = sprites.Get(sp.name, w, h, variant, SpriteFit::Cover, baked, nullptr, turn);
        if (t.texture) {
            // The angle of the chosen step, not the sprite's exact rotation, because the box has
            // to fit the picture that was baked.
            const float a = static_cast<float>(turn) * 2 * kPi / static_cast<float>(kTurnSteps);
            const float cs = std::fabs(std::cos(a)), sn = std::fabs(std::sin(a));
            // The upright box around the turned picture: 40 by 20 at 30 degrees needs about 44.6
            // by 37.3.
            float bw = w * cs + h * sn, bh = w * sn + h * cs;
            // Rounding can leave the texture a pixel off this box. Taking the texture's own size
            // lets Blit copy it pixel for pixel instead of scaling it.
            if (std::fabs(bw - static_cast<float>(t.width)) < 1.5f &&
                std::fabs(bh - static_cast<float>(t.height)) < 1.5f) {
                bw = static_cast<float>(t.width);
                bh = static_cast<float>(t.height);
            }
            // The turn is already in the picture, so it is drawn upright; passing `degrees` would
            // turn it twice.
            Blit(t, {c.x - bw * 0.5f, c.y - bh * 0.5f, bw, bh}, 0, tint);
            return;
        }
    }
    // Larger or upright sprites, and turned ones whose baked picture was not available, use the
    // upright image and leave the turning to the draw.
    CachedTexture t = sprites.Get(sp.name, w, h, variant, SpriteFit::Cover, baked);
    if (t.texture)
        Blit(t, dst, degrees, tint);
    else
        Placeholder(sp.name, dst, degrees, s.color);
}

void SdlFrameRenderer::Impl::DrawTextMesh(const TextMesh& tm) {
    if (tm.text.empty() || !text.ok() || tm.color.a <= 0)
        return;
    const GameObject& o = tm.gameObject();
    const Vector3 scale = o.lossyScale();
    float sy = std::fabs(scale.y), sx = std::fabs(scale.x);
    float line = tm.lineHeight() * sy * view.sy; // pixels per line
    if (line < 1 || sy <= 0)
        return;
    // Text is rasterised at size q and `k` makes up the difference: if a line of 50 pixels gets q
    // = 48, k is 50 / 48, about 1.04. This lets nearby sizes share textures.
    int q = QuantiseSize(line);
    float k = line / static_cast<float>(q);
    // The horizontal factor also carries any difference between the x and y scales of the object
    // and of the view.
    float kx = k * (sx / sy) * (view.sx / view.sy);
    const std::vector<std::string>& lines = text.Lines(tm.text, q, 0);
    Color tint = tm.color;
    // Alpha is left in the tint, so fading text keeps using the same textures.
    std::uint32_t baked = Baked(tint);

    float blockW = 0;
    // The widest line has to be known before any line is placed, hence a pass of its own. Widths
    // come from the advance, not from the size of the texture.
    for (const std::string& l : lines)
        blockW = std::max(blockW, static_cast<float>(text.Line(l, q, baked).advance) * kx);
    float blockH = static_cast<float>(lines.size()) * line;
    Vector2 f = AnchorFractions(tm.anchor);
    // UpperLeft gives (0, 0), so the block hangs right and down from the anchor; LowerCenter gives
    // (-blockW / 2, -blockH), so it stands centred above it.
    float left = -f.x * blockW, top = -(1 - f.y) * blockH; // relative to the anchor, y down
    SDL_FPoint anchor = view.ToPixel(o.position());
    float degrees = o.rotation();

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TextLine& tl = text.Line(lines[i], q, baked);
        if (!tl.tex.texture)
            continue;
        float w = static_cast<float>(tl.tex.width) * kx, h = static_cast<float>(tl.tex.height) * k;
        float adv = static_cast<float>(tl.advance) * kx;
        // In a block 100 wide, a line of 60 moves by 0, 20 or 40 for a left, centre or right
        // anchor.
        float x = left + (blockW - adv) * f.x; // lines line up on the anchor's side
        float y = top + static_cast<float>(i) * line + (line - h) * 0.5f;
        // The line's centre is turned about the anchor and the rectangle then about its own
        // centre, which together turn the whole block as one piece.
        SDL_FPoint mid = Turn(x + w * 0.5f, y + h * 0.5f, degrees);
        SDL_FRect dst{anchor.x + mid.x - w * 0.5f, anchor.y + mid.y - h * 0.5f, w, h};
        Blit(tl.tex, dst, degrees, tint);
    }
}

void SdlFrameRenderer::Impl::DrawLine(const LineRenderer& lr) {
    const int n = lr.positionCount();
    if (n < 2)
        return;
    points.clear();
    for (int i = 0; i < n; ++i) {
        SDL_FPoint p = view.ToPixel(lr.WorldPosition(i));
        // Repeated points have no direction: keep one of them.
        if (!points.empty() && std::fabs(p.x - points.back().x) < 0.01f &&
            std::fabs(p.y - points.back().y) < 0.01f)
            continue;
        points.push_back(p);
    }
    // A line whose points all fall on one pixel position has no direction and is not drawn.
    if (points.size() < 2)
        return;
    // Widths are in world units. One averaged scale is used for both directions, so the thickness
    // does not depend on the line's slope.
    const float pixelsPerUnit = (view.sx + view.sy) * 0.5f;
    // A triangle is filled by scanning its bounding box, which for a long slanted segment is mostly empty:
    // long segments are cut into pieces a few widths long.
    const float piece = std::max(16.f, 3 * std::max(lr.startWidth, lr.endWidth) * pixelsPerUnit);
    pieces.clear();
    pieces.push_back(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        SDL_FPoint a = points[i - 1], b = points[i];
        // A segment of 100 pixels with a piece length of 30 gets 3 cuts, so 4 parts of 25; a
        // segment shorter than one piece gets none.
        int cuts = static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) / piece);
        for (int k = 1; k <= cuts; ++k) {
            float t = static_cast<float>(k) / static_cast<float>(cuts + 1);
            pieces.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
        pieces.push_back(b);
    }
    points.swap(pieces);
    const std::size_t m = points.size();
    // Width and colour follow the distance along the line rather than the number of the point, so
    // unevenly spaced points and the extra cuts do not distort them.
    lengths.assign(m, 0);
    for (std::size_t i = 1; i < m; ++i)
        lengths[i] =
            lengths[i - 1] + std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    const float total = lengths.back();

    // The division needs two distinct points. Repeats were dropped above and the cuts lie well
    // apart, so neighbouring points have a length between them.
    auto dir = [&](std::size_t a, std::size_t b) {
        float dx = points[b].x - points[a].x, dy = points[b].y - points[a].y;
        float len = std::hypot(dx, dy);
        return SDL_FPoint{dx / len, dy / len};
    };
    verts.clear();
    indices.clear();
    for (std::size_t i = 0; i < m; ++i) {
        float t = total > 0 ? lengths[i] / total : 0;
        float half = Lerp(lr.startWidth, lr.endWidth, t) * pixelsPerUnit * 0.5f;
        SDL_Color col = ToSdl(Lerp(lr.startColor, lr.endColor, t));
        // An end point has a single segment, which serves as both its incoming and its outgoing
        // direction.
        SDL_FPoint in = i > 0 ? dir(i - 1, i) : dir(i, i + 1);
        SDL_FPoint out = i + 1 < m ? dir(i, i + 1) : in;
        SDL_FPoint tan{in.x + out.x, in.y + out.y};
        float tl = std::hypot(tan.x, tan.y);
        // When the line doubles straight back the two directions sum to zero, so the outgoing one
        // is used instead of dividing by that length.
        tan = tl > 1e-4f ? SDL_FPoint{tan.x / tl, tan.y / tl} : out;
        // Mitred corners, limited so that sharp turns do not spike.
        SDL_FPoint normal{-tan.y, tan.x};
        float cosHalf = std::fabs(normal.x * -in.y + normal.y * in.x);
        // The corner is widened to keep the strip's thickness: a right angle gives 1 / 0.707,
        // about 1.41 times `half`. The floor of 0.5 limits it to twice `half`.
        float miter = half / std::max(cosHalf, 0.5f);
        SDL_FPoint p = points[i];
        // Each point adds two vertices, one on each side. Their texture coordinates are zero
        // because the batch is noted without a texture.
        verts.push_back({{p.x + normal.x * miter, p.y + normal.y * miter}, col, {0, 0}});
        verts.push_back({{p.x - normal.x * miter, p.y - normal.y * miter}, col, {0, 0}});
        if (i + 1 < m) {
            // Point i owns vertices 2i and 2i + 1, so the quad to the next point uses b to b + 3
            // as two triangles. The last point starts no quad.
            int b = static_cast<int>(2 * i);
            indices.insert(indices.end(), {b, b + 1, b + 2, b + 1, b + 3, b + 2});
        }
    }
    NoteGeometry(nullptr);
}

// All particles of a system share one texture and go into one geometry call, with the colour and
// size of each carried by its vertices.
void SdlFrameRenderer::Impl::DrawParticles(const ParticleSystem& ps) {
    const std::vector<Particle>& particles = ps.particles();
    if (particles.empty())
        return;
    // The shared picture is requested at the size of the largest particle, so none has to be
    // enlarged from a smaller image.
    float largest = 0;
    for (const Particle& p : particles)
        largest = std::max(largest, p.size * std::max(view.sx, view.sy));
    SDL_Texture* tex = nullptr;
    if (sprites.Has("particle"))
        tex = sprites.Get("particle", largest, largest, kSpritePlain, SpriteFit::Cover).texture;
    // In the noting walk a missing texture may just not be made yet, so the soft disc is not used
    // as a substitute then.
    if (!tex && sprites.noting())
        return;
    if (!tex)
        tex = sprites.SoftDisc();
    if (!tex)
        return;
    verts.clear();
    indices.clear();
    for (const Particle& p : particles) {
        float hw = p.size * view.sx * 0.5f, hh = p.size * view.sy * 0.5f;
        if (hw < kMinPixels || hh < kMinPixels || p.color.a <= 0)
            continue;
        SDL_FPoint c = view.ToPixel(p.position);
        SDL_Color col = ToSdl(p.color);
        // Counted from `verts` rather than from the particle's number, because skipped particles
        // add no vertices.
        int b = static_cast<int>(verts.size());
        verts.push_back({{c.x - hw, c.y - hh}, col, {0, 0}});
        verts.push_back({{c.x + hw, c.y - hh}, col, {1, 0}});
        verts.push_back({{c.x + hw, c.y + hh}, col, {1, 1}});
        verts.push_back({{c.x - hw, c.y + hh}, col, {0, 1}});
        indices.insert(indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    // If every particle was too small or transparent, no empty batch is noted.
    if (!verts.empty())
        NoteGeometry(tex);
}

// --- the UI ----------------------------------------------------------------------------------------

void SdlFrameRenderer::Impl::DrawImage(const Image& img, const UIDrawItem& item, ButtonState state) {
    Color c = Shaded(img.color, state);
    if (c.a <= 0)
        return;
    SDL_FRect dst = ToTarget(item.screenRect);
    // Only a Filled image looks at fillAmount; any other type is drawn whole. The fill grows from
    // the left edge.
    float fill = img.type == ImageType::Filled ? Clamp01(img.fillAmount) : 1.f;
    if (fill <= 0 || dst.w < kMinPixels || dst.h < kMinPixels)
        return;
    if (!img.sprite) {
        Fill({dst.x, dst.y, dst.w * fill, dst.h}, ToSdl(c));
        return;
    }
    const std::string& name = img.sprite->name;
    // The tint multiplies, so a grey one alone cannot take the colours out of a picture; a
    // disabled image needs the grey variant as well.
    unsigned variant = state == ButtonState::Disabled ? kSpriteGrey : kSpritePlain;
    Color tint = c;
    std::uint32_t baked = Baked(tint, true);

    if (img.type == ImageType::Sliced) {
        // The image at its own proportions inside the rectangle; its corners (a quarter of its shorter side)
        // are kept as they are, its edges and middle stretched.
        CachedTexture t = sprites.Get(name, dst.w, dst.h, variant, SpriteFit::Fit, baked);
        if (!t.texture) {
            Placeholder(name, dst, 0, c);
            return;
        }
        // For a texture of 200 by 80 the corners are 20 pixels. In a target 30 wide bx is limited
        // to 15, so the left and right corners meet but never overlap.
        int b = std::min(t.width, t.height) / 4;
        float bx = std::min(static_cast<float>(b), dst.w * 0.5f),
              by = std::min(static_cast<float>(b), dst.h * 0.5f);
        // Four cut positions on each axis, in the texture here and in the target below, bound the
        // three columns and rows of the grid.
        const int sxs[4] = {0, b, t.width - b, t.width};
        const int sys[4] = {0, b, t.height - b, t.height};
        const float dxs[4] = {dst.x, dst.x + bx, dst.x + dst.w - bx, dst.x + dst.w};
        const float dys[4] = {dst.y, dst.y + by, dst.y + dst.h - by, dst.y + dst.h};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                SDL_Rect src{sxs[i], sys[j], sxs[i + 1] - sxs[i], sys[j + 1] - sys[j]};
                SDL_FRect d{dxs[i], dys[j], dxs[i + 1] - dxs[i], dys[j + 1] - dys[j]};
                // A texture less than 4 pixels on its shorter side has b = 0, which leaves the
                // corner and edge cells empty; only the middle is drawn then.
                if (src.w > 0 && src.h > 0)
                    Blit(t, d, 0, tint, &src);
            }
        return;
    }

    // Requested at the full size even for a partial fill, so a moving bar keeps using one texture
    // instead of needing a new one for each width.
    CachedTexture t = sprites.Get(name, dst.w, dst.h, variant, SpriteFit::Cover, baked);
    if (!t.texture) {
        Placeholder(name, {dst.x, dst.y, dst.w * fill, dst.h}, 0, c);
        return;
    }
    if (fill < 1) {
        // Source and target are cut by the same fraction, so the picture is uncovered rather than
        // squeezed: 200 pixels at a fill of 0.25 show the first 50. At least one column is kept.
        SDL_Rect src{0, 0, std::max(1, static_cast<int>(std::lround(static_cast<float>(t.width) * fill))),
                     t.height};
        Blit(t, {dst.x, dst.y, dst.w * fill, dst.h}, 0, tint, &src);
        return;
    }
    Blit(t, dst, 0, tint);
}

void SdlFrameRenderer::Impl::DrawLabel(const Text& label, const UIDrawItem& item, ButtonState state) {
    Color c = Shaded(label.color, state);
    if (label.text.empty() || !text.ok() || c.a <= 0)
        return;
    float sy = std::fabs(item.scale.y), sx = std::fabs(item.scale.x);
    float px = static_cast<float>(label.fontSize) * sy;
    if (px < 1 || sy <= 0)
        return;
    // As in DrawTextMesh, the text is made at size q and scaled by the remainder, but here the
    // size comes from the font size and not from a line height.
    int q = QuantiseSize(px);
    float k = px / static_cast<float>(q);
    float kx = k * sx / sy;
    SDL_FRect rect = ToTarget(item.screenRect);
    // The wrapping width is measured in pixels of the unscaled texture: a rectangle 300 wide with
    // kx = 1.5 leaves room for 200.
    int maxWidth = rect.w > 0 && kx > 0 ? static_cast<int>(rect.w / kx) : 0;
    // The width is kept at 1 or more, because 0 is what DrawTextMesh passes for text that has no
    // rectangle to wrap in.
    const std::vector<std::string>& lines = text.Lines(label.text, q, std::max(maxWidth, 1));
    float skip = static_cast<float>(text.LineSkip(q)) * k;
    // The block is centred vertically, so text taller than its rectangle sticks out equally above
    // and below.
    float top = rect.y + (rect.h - static_cast<float>(lines.size()) * skip) * 0.5f;
    Color tint = c;
    std::uint32_t baked = Baked(tint);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TextLine& tl = text.Line(lines[i], q, baked);
        if (!tl.tex.texture)
            continue;
        float w = static_cast<float>(tl.tex.width) * kx, h = static_cast<float>(tl.tex.height) * k;
        float x = rect.x;
        if (label.align == TextAlign::Center)
            x += (rect.w - w) * 0.5f;
        else if (label.align == TextAlign::Right)
            x += rect.w - w;
        // Each line's texture is centred in its own slot of height `skip`, whatever the height of
        // the texture.
        float y = top + static_cast<float>(i) * skip + (skip - h) * 0.5f;
        Blit(tl.tex, {x, y, w, h}, 0, tint);
    }
}

// --- the public face -------------------------------------------------------------------------------

SdlFrameRenderer::SdlFrameRenderer(SDL_Renderer* renderer, std::filesystem::path assetsFolder)
    : impl_(std::make_unique<Impl>(renderer, assetsFolder.empty() ? FindAssetsFolder() : assetsFolder)) {}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header does
// not have.
SdlFrameRenderer::~SdlFrameRenderer() = default;

void SdlFrameRenderer::DrawFrame(World& world) {
    impl_->Draw(world);
}

void SdlFrameRenderer::DrawFrameRecorded(World& world, FloorRecording& into) {
    // Emptied first, so that nothing from an earlier recording remains in it.
    into = {};
    impl_->recording = &into;
    impl_->Draw(world);
    // `into` belongs to the caller. Dropping the pointer keeps later DrawFrame calls from writing
    // to an object that may be gone.
    impl_->recording = nullptr;
}

void SdlFrameRenderer::KeepLayer(bool keep) {
    // A layer is kept only with a software renderer; with any other the request is passed on as
    // false.
    impl_->player->KeepLayer(keep && impl_->bake);
}

void SdlFrameRenderer::PrepareStretched(bool prepare) {
    impl_->player->PrepareStretched(prepare);
}

void SdlFrameRenderer::TargetSurface(SDL_Surface* surface) {
    impl_->player->TargetPixels(surface);
}

void SdlFrameRenderer::OwnBlits(bool own) {
    impl_->player->OwnBlits(own);
}

// Gathers a snapshot from three places: the counters shared by the caches, the player's own
// counters and the number of different missing sprites. Reading it resets nothing.
RenderStats SdlFrameRenderer::stats() const {
    RenderStats s;
    s.spritesRasterised = impl_->counters.rasterised;
    s.texturesCreated = impl_->counters.texturesCreated;
    s.texturesEvicted = impl_->counters.texturesEvicted;
    s.missingSprites = impl_->missing;
    s.layersBuilt = impl_->player->counters().built;
    s.layersRepaired = impl_->player->counters().repaired;
    s.layersCopied = impl_->player->counters().used;
    s.closingsCopied = impl_->player->counters().closed;
    s.closingsCrossed = impl_->player->counters().crossed;
    s.stretchesPrepared = impl_->player->counters().prepared;
    s.picturesBlitted = impl_->player->counters().blitted;
    return s;
}

} // namespace engine
