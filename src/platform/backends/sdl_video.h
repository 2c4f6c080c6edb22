// Draws a world with an SDL renderer: the main camera's view of the world, then every canvas over it.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/backends/sdl_app.h"
#include "platform/world.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace engine {
struct FloorRecording;
}

namespace engine {

/// Draws a world onto an SDL renderer's current target, which must be the size of the world's screen.
/// Textures are made as sprites and text first appear and kept, so a steady frame makes none.
class SdlFrameRenderer : public IFrameRenderer {
public:
    /// Draws with `renderer` (not owned); sprites come from `assetsFolder`/sprites, or from the folder
    /// FindAssetsFolder() gives when it is empty.
    explicit SdlFrameRenderer(SDL_Renderer* renderer, std::filesystem::path assetsFolder = {});
    ~SdlFrameRenderer() override;
    SdlFrameRenderer(const SdlFrameRenderer&) = delete;
    SdlFrameRenderer& operator=(const SdlFrameRenderer&) = delete;

    void DrawFrame(World& world) override;
    /// Draws as DrawFrame does and notes every drawing call it makes in `into` (its textures stay owned by
    /// this renderer's caches).
    void DrawFrameRecorded(World& world, FloorRecording& into);
    /// The work done by the texture caches so far.
    RenderStats stats() const;
    /// Whether frames keep their unchanging opening calls drawn in a layer (on a software renderer, from the
    /// start); without, every call is drawn in every frame. The picture is the same either way.
    void KeepLayer(bool keep);
    /// Whether large pictures drawn stretched are copied from textures prepared at the size they cover (on a
    /// software renderer, from the start). The picture is the same either way.
    void PrepareStretched(bool prepare);
    /// The surface the renderer draws on while it has no target texture (a software renderer made on that
    /// surface), or null (the default) when it is not known: small pictures drawn there are copied straight
    /// into its pixels by our blitter, with SDL's own arithmetic. The surface must outlive this renderer.
    void TargetSurface(SDL_Surface* surface);
    /// Whether our blitter copies small pictures where it can (yes unless told otherwise); the picture is the
    /// same either way.
    void OwnBlits(bool own);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
