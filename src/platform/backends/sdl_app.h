// What the application calls to show the game: a window, or pictures of frames drawn off screen.
// Nothing here needs SDL's headers.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/math.h"
#include "platform/world.h"

namespace engine {

/// How the window is opened.
struct WindowOptions {
    /// Starts in full screen (F11 toggles it while playing).
    bool fullscreen = false;
    /// Stops after this many frames (0: runs until the window is closed or the game quits).
    int maxFrames = 0;
    /// In a browser, the text the page reads when it asks how the game stands (its test does); a desktop
    /// window never asks.
    std::function<std::string()> pageReport;
    /// Steps the world by a real frame's seconds (null: World::Step). A recorded game steps it in whole
    /// frames of one length, and the replay viewer plays the replay's frames instead.
    std::function<void(World&, float)> step;
};

/// How much work a renderer's texture caches have done since it was made.
struct RenderStats {
    int spritesRasterised = 0; ///< SVG images rasterised
    int texturesCreated = 0;   ///< textures made (sprites, text lines, built-in shapes)
    int texturesEvicted = 0;   ///< textures freed after going unused
    int missingSprites = 0;    ///< sprites whose file was not found (each reported once in the log)
    int layersBuilt = 0;       ///< frames that drew their unchanging opening calls afresh into the layer
    int layersRepaired = 0;    ///< frames that redrew a few small parts of the layer
    int layersCopied = 0;      ///< frames that copied the layer as it was
    int closingsCopied = 0;    ///< frames that copied the layer with their closing calls drawn over it
    int closingsCrossed = 0;   ///< rectangles of those redrawn in order, where calls before the closing drew
    int stretchesPrepared = 0; ///< large stretched pictures prepared once at the size they cover
    int picturesBlitted = 0;   ///< small pictures copied straight into the target's pixels by our blitter
};

/// True when a window can be opened; otherwise `why` says what is missing.
bool DisplayAvailable(std::string& why);

/// Opens the window titled "Tovrin" and plays the world until the window is closed or the game quits:
/// every frame polls the mouse, touch and keys into the world's input, steps the world by the real time
/// elapsed (at most 0.1 s) and shows the game's screen letterboxed in the window. Returns 0 after a normal
/// end, 1 when the window could not be opened (the reason goes to stderr). The world's input source, frame
/// renderer and URL handler (the system's browser) are set while it runs and cleared when it returns.
/// F11 toggles full screen; the keys also reach the game.
int RunWindow(World& world, const WindowOptions& options = {});

/// Draws the world as it stands (without stepping it) off screen, at the world's screen size, and saves the
/// picture as a PNG file. Needs no display. Returns false with `error` set when it could not.
bool RenderScreenshot(World& world, const std::string& pngPath, std::string& error);

/// A frame renderer for runs without a window: each frame is drawn with the software renderer into an
/// image of the world's screen size, which can be saved or read back. Set it with World::SetFrameRenderer.
class OffscreenRenderer : public IFrameRenderer {
public:
    /// Sprites come from the assets folder found as usual (TOVRIN_ASSETS, or beside the executable).
    OffscreenRenderer();
    /// Sprites come from `assetsFolder`/sprites.
    explicit OffscreenRenderer(const std::string& assetsFolder);
    ~OffscreenRenderer() override;
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    /// Draws the world into the image (made anew when the screen size changes).
    void DrawFrame(World& world) override;
    /// True once a frame has been drawn.
    bool hasFrame() const;
    /// Width and height of the image in pixels (0 before the first frame).
    int width() const;
    int height() const;
    /// Saves the last frame as a PNG file; false with `error` set when there is none or writing failed.
    bool SavePng(const std::string& path, std::string& error) const;
    /// The colour of a pixel of the last frame, in screen pixels with the origin at the bottom left
    /// (transparent black outside the image).
    Color PixelAt(int x, int y) const;
    /// The work done by the texture caches so far.
    RenderStats stats() const;
    /// Whether frames keep their unchanging opening calls drawn in a layer (yes unless told otherwise); the
    /// picture is the same either way.
    void KeepLayer(bool keep);
    /// Whether large pictures drawn stretched are copied from textures prepared at the size they cover (yes
    /// unless told otherwise); the picture is the same either way.
    void PrepareStretched(bool prepare);
    /// Whether small pictures are copied straight into the image's pixels by our blitter (yes unless told
    /// otherwise), with SDL's own arithmetic; the picture is the same either way.
    void OwnBlits(bool own);

    /// Draws the world as DrawFrame does and keeps that frame's floor: every picture of it prepared once as
    /// a texture of exactly the pixels it covers, at its angle, for DrawFloor. Pictures it made.
    std::size_t PrepareFloor(World& world);
    /// Draws the prepared floor into the image: the same picture straight through SDL, with no scene walk,
    /// no cache look-up and no scaling or turning (nothing without PrepareFloor).
    void DrawFloor();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
