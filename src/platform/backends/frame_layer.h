// Plays a frame's drawing calls onto a renderer, keeping the calls that open every frame alike (the field's
// background, the bricks, the title under its veil) drawn once in a texture of their own.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/backends/floor_frame.h"
#include "platform/backends/pixel_blit.h"

namespace engine {

/// How many of its first `limit` calls `now` can draw from a layer of the calls of `was` by redrawing the
/// calls it changed within their rectangles (put in `damage`), exactly and cheaply; with `bestGain`, the
/// count of those that saves the most drawing.
std::size_t RepairableOpening(const FloorRecording& now, const FloorRecording& was, std::size_t limit,
                              int width, int height, std::vector<SDL_Rect>& damage, bool bestGain);

/// What a FramePlayer did with its layer, frame by frame, since it was made.
struct LayerCounters {
    int built = 0;    ///< frames that drew the layer afresh
    int repaired = 0; ///< frames that redrew a few small parts of it
    int used = 0;     ///< frames that copied it as it was
    int prepared = 0; ///< large stretched pictures prepared at the size they cover (see PrepareStretched)
    int closed = 0;   ///< frames that copied the layer with their closing calls drawn over it
    int crossed = 0;  ///< rectangles of those frames redrawn where a call before the closing ones drew
    int blitted = 0;  ///< pictures copied straight into the target's pixels (see TargetPixels)
};

/// Plays frames on one renderer. With a layer, the longest run of opening calls that a frame shares with the
/// one before it is drawn into a texture of the target's size; the next frames that open with the very same
/// calls copy that texture, opaque, and draw only the calls after it. A few calls of the run that change (a
/// brick's number) are redrawn in place, within their rectangles, when that gives exactly the same pixels.
/// The picture is the same, pixel for pixel, as playing every call. The recordings' textures must live
/// until the next frame is played, unless `texturesFreed` tells that some of them were freed.
/// The calls that close every frame alike (the HUD over the field) are kept too, drawn over a copy of the
/// layer in a second one, in the frames where none of the calls between (the balls in flight) draws on their
/// pixels: the order of calls that touch no pixel in common does not change the picture.
/// On a software renderer, a large picture drawn stretched in two frames in a row (a HUD bar whose art is
/// not of the bar's proportions) is stretched once into a texture of the size it covers, remade when that
/// size changes, and copied from it unscaled: the very pixels the stretched copy gives.
class FramePlayer {
public:
    /// `keepLayer`: whether to keep a layer (worth it where every pixel drawn costs: a software renderer).
    FramePlayer(SDL_Renderer* renderer, bool keepLayer);
    ~FramePlayer();
    FramePlayer(const FramePlayer&) = delete;
    FramePlayer& operator=(const FramePlayer&) = delete;

    /// Plays `frame` onto the renderer's current target of `width` × `height` pixels. `texturesFreed` counts
    /// the textures freed so far: when it moved, textures may have been made again at freed addresses, so
    /// nothing kept from before is trusted.
    void Play(const FloorRecording& frame, int width, int height, int texturesFreed);
    /// Drops the layer (before its renderer goes).
    void Release();
    /// Whether to keep a layer from now on.
    void KeepLayer(bool keep) {
        keep_ = keep;
        if (!keep)
            Release();
    }
    /// Whether large pictures drawn stretched are copied from textures prepared at the size they cover (on a
    /// software renderer, from the start); the picture is the same either way.
    void PrepareStretched(bool prepare) {
        prepare_ = prepare && !gpu_;
        if (!prepare_)
            DropPrepared(true);
    }
    /// What the layer did so far.
    const LayerCounters& counters() const { return counters_; }
    /// The surface a software renderer draws on while it has no target texture (one made on that surface;
    /// null when not known, as for a window). Small pictures copied onto it pixel for pixel, unturned, are
    /// then copied straight into its pixels by a blitter of ours, with SDL's own arithmetic (learnt from SDL
    /// for the surface's format, see LearnBlits), the drawing SDL has queued done first: the same pixels.
    void TargetPixels(SDL_Surface* surface);
    /// Whether small pictures are copied by our blitter where they can be (yes unless told otherwise); the
    /// picture is the same either way.
    void OwnBlits(bool own) { ownBlits_ = own; }

private:
    // The clip in force after a run of calls.
    struct ClipState {
        bool on = false;
        SDL_Rect rect{};
    };
    // Plays calls [from, to) of `f` onto the current target of `width` × `height` pixels, from the clip
    // `clip` on (left as the calls leave it); with `within`, only inside that rectangle.
    void PlayRange(const FloorRecording& f, std::size_t from, std::size_t to, const SDL_Rect* within,
                   ClipState& clip, int width, int height);
    // Sets the renderer's clip to `clip` within `within`; `skip` when nothing is left to draw in.
    void ApplyClip(const ClipState& clip, const SDL_Rect* within, bool& skip);
    // Redraws the layer's calls that `f` changed within their rectangles; false when it cannot be done
    // exactly, or not cheaply.
    bool Repair(const FloorRecording& f, int width, int height);
    // A large picture drawn stretched, and the texture it is prepared in.
    struct Prepared {
        SDL_Texture* source = nullptr;
        bool hasSrc = false;
        SDL_Rect src{};
        int w = 0, h = 0;
        SDL_Texture* texture = nullptr; // none until the picture has been drawn in two frames in a row
        std::uint64_t lastFrame = 0;
    };
    // The texture copy `op`, a stretched copy landing on `at`, can be drawn from unscaled under the clip
    // `clip` within `within`, on a target of `width` × `height` pixels; null to stretch it as it is drawn.
    SDL_Texture* PreparedFor(const FloorOp& op, const SDL_Rect& at, const ClipState& clip,
                             const SDL_Rect* within, int width, int height);
    // How many of the calls closing `f` come drawn in the closing layer (made here if need be), when the
    // calls from `from` up to them can be played after them: where both draw (`crossed_`, a few small
    // rectangles) the layer, those calls and the closing ones are drawn again in order. 0 otherwise.
    std::size_t Closing(const FloorRecording& f, std::size_t from, int width, int height, int texturesFreed);
    // After the layer was redrawn within `damage_`, redraws the closing layer there too; false when that
    // cannot be done exactly (it is then dropped).
    bool RepairClosing(int width, int height);
    // Copies `op` (a copy call) straight into the target surface's pixels under the clip `clip` within
    // `within`; false when it is left to SDL.
    bool OwnCopy(const FloorOp& op, const ClipState& clip, const SDL_Rect* within);
    // Copies a layer onto the whole target, as it is (with the clip off).
    void CopyLayer(SDL_Texture* layer);
    // The pixels of a small texture of the caches, read once; null when it is not one our blitter takes.
    const BlitImage* ImageOf(SDL_Texture* texture);
    // Frees the prepared textures: all of them, or those unused for a while.
    void DropPrepared(bool all);
    // Notes the first `count` calls of `f` as the layer's.
    void KeepLayer(const FloorRecording& f, std::size_t count);
    // On a GPU renderer, sets a large texture's filter for the copy about to be queued: nearest for a copy
    // pixel for pixel, linear otherwise.
    void SampleFor(SDL_Texture* texture, bool pixelForPixel);

    SDL_Renderer* renderer_;
    bool keep_;
    bool gpu_ = false; // the renderer is not SDL's software one
    SDL_Texture* layer_ = nullptr;
    int layerW_ = 0, layerH_ = 0;
    FloorRecording layerCalls_; // the calls drawn into the layer
    bool layerValid_ = false;
    int layerFreed_ = 0;
    ClipState layerClip_;            // the clip after the layer's calls
    SDL_Texture* closing_ = nullptr; // the layer with the closing calls drawn over it
    int closingW_ = 0, closingH_ = 0;
    FloorRecording closingCalls_; // the closing calls drawn in it
    ClipState closingClip_;       // the clip in force where they start
    bool closingValid_ = false;
    int closingFreed_ = 0;
    std::vector<SDL_Rect> closingBoxes_;            // where the closing calls of the frame played draw
    std::vector<std::pair<int, int>> closingBands_; // the rows they draw in, as bands from, to
    std::vector<SDL_Rect> crossed_;                 // where calls before them draw too, redrawn in order
    ClipState closingAt_;                           // the clip where they start in the frame played
    FloorRecording previous_;                       // the frame played last
    int previousFreed_ = -1;
    std::size_t previousOpening_ = 0;      // the calls the last frame shared with the one before it
    std::vector<SDL_Rect> damage_, spare_; // rectangles to redraw
    bool prepare_ = false; // whether large stretched pictures are prepared at the size they cover
    std::vector<Prepared> prepared_;
    std::int64_t preparedPixels_ = 0; // pixels held in prepared textures
    int preparedFreed_ = -1;          // textures freed when the prepared ones were last trusted
    std::uint64_t frame_ = 0;         // frames played
    LayerCounters counters_;
    bool ownBlits_ = true;
    SDL_Surface* targetSurface_ = nullptr; // the renderer's own target, when known
    BlitAbilities abilities_;              // what our blitter does on it
    bool clipDirty_ = false;               // reading a texture's pixels changed the renderer's clip
    std::unordered_map<SDL_Texture*, BlitImage> images_; // small textures' pixels (empty: not taken)
    std::int64_t imagePixels_ = 0;                         // pixels held in them
    int imagesFreed_ = -1;                 // textures freed when they were last trusted
    SDL_Texture* scratch_ = nullptr;       // a target a texture is copied into to read its pixels
};

} // namespace engine
