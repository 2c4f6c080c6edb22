// Copies of small pictures done straight into a software renderer's target pixels with the very arithmetic of
// SDL's own software blits, so that a frame of many balls pays neither SDL's work per call nor its blend of
// the pixels a round picture leaves fully transparent.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace engine {

/// A picture's pixels (ARGB8888) kept with, for each row, the runs that hold its pixels that are not fully
/// transparent (a run may hold a few transparent ones, which leave the target as it is); the transparent rest
/// of a round picture is never touched.
struct BlitImage {
    /// Pixels [x0, x1) of a row.
    struct Run {
        std::uint16_t x0 = 0, x1 = 0;
        bool opaque = false; ///< every pixel of the run is opaque: copied as it is
    };
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; ///< width × height, row after row
    std::vector<Run> runs;             ///< every row's runs, row after row, left to right
    std::vector<std::uint32_t> rows;   ///< height + 1 offsets into `runs`: row y's are [rows[y], rows[y + 1])
};

/// Makes `image` from `width` × `height` ARGB8888 pixels whose rows are `pitch` bytes apart. False (`image`
/// left empty) for a size outside 1 to 65,535 pixels a side.
bool MakeBlitImage(const std::uint32_t* pixels, int width, int height, int pitch, BlitImage& image);

/// The arithmetic of a per-pixel alpha blend of a picture onto a 32-bit target of the same colour masks, for
/// a translucent pixel of alpha a (1 to 254); an opaque pixel is copied and a transparent one leaves the
/// target as it is.
enum class BlendArithmetic {
    None,       ///< not known: the blends stay SDL's own
    SumOfParts, ///< each channel (s × a >> 8) + (d × (255 − a) >> 8), alpha's s × 255 (SDL's MMX blit)
    StepToward, ///< each channel d + ((s − d) × a >> 8), alpha a + (d × (255 − a) >> 8) (SDL's C blit)
};

/// What a target of one pixel format takes from the blitter: learnt by drawing a probe through SDL's own
/// blits and comparing, every alpha, colour and mod the probe holds.
struct BlitAbilities {
    BlendArithmetic blend = BlendArithmetic::None; ///< pictures blended without mods
    bool modulated = false; ///< pictures blended with colour or alpha mods (SDL's generic blit)
    bool copied = false;    ///< opaque pictures copied without mods (a straight copy of the pixels)
};

/// Learns how SDL's software blits draw ARGB8888 pictures onto a surface of `targetFormat` (32 bits a pixel;
/// any other format gets nothing).
BlitAbilities LearnBlits(Uint32 targetFormat);

/// A 32-bit target's pixels.
struct BlitTarget {
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0;            ///< bytes from a row to the next
    bool hasAlpha = true;     ///< the format keeps an alpha (ARGB8888; XRGB8888 does not)
};

/// Copies `image` with its top left corner at (`x`, `y`) into `target`, within `clip` (a rectangle of the
/// target), as SDL_BlitSurface does it: blended when `blend` with the arithmetic `how`, the colour and alpha
/// mods `mod` applied when not white and opaque (which then needs `blend`). Does nothing for what `abilities`
/// does not take; true when it drew (or nothing was to be drawn).
bool BlitInto(const BlitImage& image, const BlitTarget& target, int x, int y, const SDL_Rect& clip, bool blend,
              SDL_Color mod, const BlitAbilities& abilities);

} // namespace engine
