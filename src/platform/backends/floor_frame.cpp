/*
 * Replays a recorded list of drawing operations, with its copied pictures drawn beforehand at
 * their final size. The FloorFrame constructor renders each Copy operation into a texture of its
 * own, scaling and turn included; Draw then walks the list in order, blits those textures and
 * plays the other operations directly. The two passes share prepared_, whose entries stand in the
 * order of the Copy operations. Draw changes neither the recording nor the prepared textures, so
 * it can be called repeatedly.
 */
#include "platform/backends/floor_frame.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

// True when the copy replaces what lies under wholeDst. The turn tolerance matches the
// constructor's, so such a copy is also drawn at exactly wholeDst, the area ClearAround leaves
// out.
bool WritesOver(const FloorOp& op) {
    return op.kind == FloorOp::Kind::Copy && op.whole && !op.blend && !op.hasSrc &&
           std::fabs(op.degrees) < 1e-3f && op.texture;
}

// Skips the pixels that the next operation overwrites anyway, so they are not filled twice. The
// clip is lifted first, so the copy that follows is not cut inside the gap left for it.
void ClearAround(SDL_Renderer* renderer, const FloorOp& clear, const FloorOp* next, int width, int height) {
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, clear.color.r, clear.color.g, clear.color.b, clear.color.a);
    if (!next || !WritesOver(*next)) {
        SDL_RenderClear(renderer);
        return;
    }
    const SDL_Rect& c = next->wholeDst;
    // Clamped so that a picture partly outside the frame gives no negative strip. A 100x50 picture
    // at 10,20 in a 200x100 frame gives x0=10, x1=110, y0=20, y1=70: strips of 200x20, 200x30,
    // 10x50 and 90x50, without overlap.
    const int x0 = std::clamp(c.x, 0, width), x1 = std::clamp(c.x + c.w, 0, width);
    const int y0 = std::clamp(c.y, 0, height), y1 = std::clamp(c.y + c.h, 0, height);
    // Above, below, left and right of the picture.
    const SDL_Rect strips[4] = {{0, 0, width, y0},
                                {0, y1, width, height - y1},
                                {0, y0, x0, y1 - y0},
                                {x1, y0, width - x1, y1 - y0}};
    // The clear colour's alpha must be written as it is, as SDL_RenderClear does, not blended.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    for (const SDL_Rect& r : strips)
        if (r.w > 0 && r.h > 0)
            SDL_RenderFillRect(renderer, &r);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

void PlayFill(SDL_Renderer* renderer, const FloorOp& fill) {
    SDL_SetRenderDrawBlendMode(renderer, fill.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, fill.color.r, fill.color.g, fill.color.b, fill.color.a);
    SDL_RenderFillRectF(renderer, &fill.dst);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

FloorFrame::FloorFrame(SDL_Renderer* renderer, FloorRecording recording)
    : renderer_(renderer), rec_(std::move(recording)) {
    SDL_GetRendererOutputSize(renderer_, &width_, &height_);
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    SDL_Rect clip{};
    SDL_RenderGetClipRect(renderer_, &clip);
    SDL_RenderSetClipRect(renderer_, nullptr);
    for (const FloorOp& op : rec_.ops) {
        if (op.kind != FloorOp::Kind::Copy)
            continue;
        // The pixels the copy covers: its rectangle, or the box of the turned rectangle.
        const float r = op.degrees * 3.14159265358979f / 180.f;
        const float c = std::fabs(std::cos(r)), s = std::fabs(std::sin(r));
        // A 100x50 rectangle at 0,0 turned by 90 degrees gives a 50x100 box about the same centre
        // 50,25, so its corner is at 25,-25.
        const float bw = op.dst.w * c + op.dst.h * s, bh = op.dst.w * s + op.dst.h * c;
        const float cx = op.dst.x + op.dst.w * 0.5f, cy = op.dst.y + op.dst.h * 0.5f;
        Prepared p;
        p.dst = {static_cast<int>(std::lround(cx - bw * 0.5f)), static_cast<int>(std::lround(cy - bh * 0.5f)),
                 std::max(1, static_cast<int>(std::lround(bw))),
                 std::max(1, static_cast<int>(std::lround(bh)))};
        if (op.whole && std::fabs(op.degrees) < 1e-3f)
            p.dst = op.wholeDst; // where the frame copies it
        // In the picture's own format: an opaque one (no alpha of its own) blends faster.
        Uint32 format = SDL_PIXELFORMAT_ARGB8888;
        SDL_QueryTexture(op.texture, &format, nullptr, nullptr, nullptr);
        p.texture = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, p.dst.w, p.dst.h);
        if (p.texture && SDL_SetRenderTarget(renderer_, p.texture) == 0) {
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
            SDL_RenderClear(renderer_);
            // Tint, alpha and blending stay out of this pass, since they are set on the prepared
            // texture below and would otherwise count twice.
            SDL_SetTextureColorMod(op.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(op.texture, 255);
            SDL_SetTextureBlendMode(op.texture, SDL_BLENDMODE_NONE);
            const SDL_FRect local{op.dst.x - static_cast<float>(p.dst.x),
                                  op.dst.y - static_cast<float>(p.dst.y), op.dst.w, op.dst.h};
            SDL_RenderCopyExF(renderer_, op.texture, op.hasSrc ? &op.src : nullptr, &local, -op.degrees,
                              nullptr, SDL_FLIP_NONE);
            SDL_SetTextureBlendMode(op.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureBlendMode(p.texture, op.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
            SDL_SetTextureColorMod(p.texture, op.color.r, op.color.g, op.color.b);
            SDL_SetTextureAlphaMod(p.texture, op.color.a);
        }
        // Pushed even without a texture: Draw steps through prepared_ once per Copy operation, and
        // a missing entry would shift the later pictures.
        prepared_.push_back(p);
    }
    SDL_SetRenderTarget(renderer_, target);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // SDL reports an empty rectangle when clipping is off, which is restored as null.
    SDL_RenderSetClipRect(renderer_, clip.w > 0 && clip.h > 0 ? &clip : nullptr);
}

FloorFrame::~FloorFrame() {
    for (const Prepared& p : prepared_)
        if (p.texture)
            SDL_DestroyTexture(p.texture);
}

void FloorFrame::Draw() {
    std::size_t next = 0;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    for (std::size_t i = 0; i < rec_.ops.size(); ++i) {
        const FloorOp& op = rec_.ops[i];
        switch (op.kind) {
        case FloorOp::Kind::Clear:
            ClearAround(renderer_, op, i + 1 < rec_.ops.size() ? &rec_.ops[i + 1] : nullptr, width_, height_);
            break;
        case FloorOp::Kind::Copy: {
            const Prepared& p = prepared_[next++];
            if (p.texture)
                SDL_RenderCopy(renderer_, p.texture, nullptr, &p.dst);
            break;
        }
        case FloorOp::Kind::Fill:
            PlayFill(renderer_, op);
            break;
        case FloorOp::Kind::Geometry:
            // The vertex pointer is already moved to the operation's first vertex, so its indices
            // count from there.
            SDL_RenderGeometry(renderer_, op.texture, rec_.vertices.data() + op.firstVertex,
                               static_cast<int>(op.vertexCount), rec_.indices.data() + op.firstIndex,
                               static_cast<int>(op.indexCount));
            break;
        case FloorOp::Kind::Clip:
            SDL_RenderSetClipRect(renderer_, op.clipOn ? &op.clip : nullptr);
            break;
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
}

} // namespace engine
