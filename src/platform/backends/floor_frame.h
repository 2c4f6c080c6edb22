// A frame's drawing calls as the frame renderer made them, and their floor: the same picture drawn again
// straight through SDL, every picture from a texture prepared once at the size and angle it is drawn at.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <vector>

namespace engine {

/// One drawing call of a recorded frame.
struct FloorOp {
    enum class Kind { Clear, Copy, Fill, Geometry, Clip } kind = Kind::Copy;
    SDL_Texture* texture = nullptr; ///< the cache's texture (Copy, Geometry; null: untextured geometry)
    SDL_Rect src{};                 ///< the part of the texture copied, when `hasSrc`
    bool hasSrc = false;
    SDL_FRect dst{};                     ///< where it lands, in target pixels
    bool whole = false;                  ///< Copy: made for its size, copied pixel for pixel to `wholeDst`
    SDL_Rect wholeDst{};
    float degrees = 0;                   ///< the world's counter-clockwise turn of the copy
    SDL_Color color{255, 255, 255, 255}; ///< the colour and alpha mods, or the fill's or clear's colour
    bool blend = true; ///< copied or filled with alpha blending (false: opaque, written as it is)
    std::size_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0; ///< Geometry
    SDL_Rect clip{}; ///< Clip: the clip rectangle, when `clipOn`
    bool clipOn = false;
};

/// The drawing calls of one frame, in order.
struct FloorRecording {
    std::vector<FloorOp> ops;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

/// Whether a call writes a picture pixel for pixel over the whole of `wholeDst`, unblended, unturned: nothing
/// drawn there before it shows through.
bool WritesOver(const FloorOp& op);

/// Plays a Clear call. When the call after it copies an opaque picture pixel for pixel (`next`, may be null),
/// only the part of the `width` × `height` target outside that picture is painted: the copy covers the rest.
/// Leaves the clip off.
void ClearAround(SDL_Renderer* renderer, const FloorOp& clear, const FloorOp* next, int width, int height);

/// Plays a Fill call (blended or not, as it says); leaves the renderer blending.
void PlayFill(SDL_Renderer* renderer, const FloorOp& fill);

/// The floor of a recorded frame on one renderer: every copy is made once into a texture of exactly the
/// pixels it covers (turned, tinted by its mods at draw time), so drawing it is one whole-pixel copy per
/// picture, the fills and the geometry as they were. The recording's textures must outlive it.
class FloorFrame {
public:
    FloorFrame(SDL_Renderer* renderer, FloorRecording recording);
    ~FloorFrame();
    FloorFrame(const FloorFrame&) = delete;
    FloorFrame& operator=(const FloorFrame&) = delete;

    /// Draws the frame onto the renderer's current target.
    void Draw();
    /// Pictures copied per frame.
    std::size_t copies() const { return prepared_.size(); }

private:
    struct Prepared {
        SDL_Texture* texture = nullptr;
        SDL_Rect dst{};
    };
    SDL_Renderer* renderer_;
    int width_ = 0, height_ = 0; // of the target
    FloorRecording rec_;
    std::vector<Prepared> prepared_; // one per Copy, in order
};

} // namespace engine
