// Textures for the SDL renderer: SVG sprites rasterised at the size they are drawn, and rendered text lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SvgRowsImage;

namespace engine {

class ArtCache;
struct ArtPicture;

/// The places the assets folder may be, as this build knows them.
struct AssetsLookup {
    /// A folder the player named ($TOVRIN_ASSETS): taken as it is when not empty.
    std::filesystem::path override;
    /// The folder of the running program.
    std::filesystem::path programFolder;
    /// The build tree the program was built in, and the source tree's assets that a program run from there
    /// draws with.
    std::filesystem::path buildFolder;
    std::filesystem::path sourceAssets;
    /// The installed assets as seen from the installed program's folder ("../share/tovrin"), so that an
    /// installed tree can be moved or installed under another prefix; then the same at the configured prefix.
    std::filesystem::path installedAssetsFromProgram;
    std::filesystem::path installedAssets;
};

/// The lookup of this build: $TOVRIN_ASSETS, the program's folder, and the folders the build was configured
/// with.
AssetsLookup DefaultAssetsLookup();

/// The assets folder: the override when set; the source tree's assets for a program that runs from its build
/// tree; the installed assets beside an installed program, then at the configured prefix; and last
/// "../assets" or "assets" beside the program, or "assets" in the current directory. The first of these that
/// exists; empty when none does.
std::filesystem::path FindAssetsFolder(const AssetsLookup& lookup);
/// FindAssetsFolder(DefaultAssetsLookup()).
std::filesystem::path FindAssetsFolder();

/// The font files tried in order: Comfortaa Bold, then DejaVu Sans (bold, then regular).
std::vector<std::filesystem::path> DefaultFontFiles();

/// The pixel size a texture is made at for something drawn `pixels` wide (or high). Sizes below 32 are kept
/// exactly; above that they are rounded up in steps of at most 1/16 of the size, so an object that pulses in
/// size reuses a handful of textures instead of making a new one every frame. Never smaller than asked for.
int QuantiseSize(float pixels);

/// Ways of baking a sprite's texture.
enum SpriteVariant : unsigned {
    kSpritePlain = 0, ///< as drawn
    kSpriteGrey = 1,  ///< colours turned to their grey level (a disabled button)
    kSpriteFlipX = 2, ///< mirrored left to right
    kSpriteFlipY = 4, ///< mirrored top to bottom
};

/// How a sprite's texture must cover the size asked for.
enum class SpriteFit {
    Cover, ///< at least the size in both directions, the image's own proportions kept (it is then stretched)
    Fit,   ///< inside the size, its proportions kept (for images drawn in nine slices)
};

/// An opaque colour as 0xRRGGBB, for colours baked into textures.
inline constexpr std::uint32_t kWhite = 0xffffff;

/// A texture and its size in pixels. A null texture means there is nothing to draw.
struct CachedTexture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    /// Every pixel fully opaque: copied without blending when drawn at full alpha.
    bool opaque = false;
    /// Every pixel the same colour (`flatArgb`, 0xAARRGGBB): the texture is then opaque, of that colour, and
    /// is drawn with the colour's alpha.
    bool flat = false;
    std::uint32_t flatArgb = 0;
};

/// Steps of a full turn that small turned sprites are baked at (5.625 degrees each): a ball drawn at any
/// angle is copied from one of these instead of being rotated pixel by pixel every frame.
inline constexpr int kTurnSteps = 64;
/// The largest side, in pixels, of a sprite drawn turned from a baked angle; larger ones are rotated as
/// they are drawn.
inline constexpr int kMaxTurnedSide = 192;

/// The baked step nearest to a turn of `degrees` (counter-clockwise), in 0 .. kTurnSteps - 1.
int TurnStep(float degrees);

/// How much work the caches have done since they were made.
struct CacheCounters {
    int rasterised = 0;      ///< SVG images rasterised
    int texturesCreated = 0; ///< textures made, of sprites, text and the built-in shapes
    int texturesEvicted = 0; ///< textures freed because they had not been used for a while
    int fromArtCache = 0;    ///< SVG images taken rasterised from the art cache instead
};

/// An SVG image to rasterise at a size, and what that gave.
struct RasterJob {
    const std::vector<unsigned char>* svg = nullptr; ///< the file's bytes (not owned)
    int width = 0;
    int height = 0;
    SDL_Surface* result = nullptr; ///< an ARGB8888 surface, then the caller's; null when unreadable
    const SvgRowsImage* image = nullptr; ///< the file already parsed (not owned), or null: `svg` is parsed
};

/// Rasterises every job's image at the largest size that fits the job's in the image's own proportions, as
/// SDL2_image's IMG_LoadSizedSVG_RW does, pixel for pixel: a large image in bands of rows on up to `threads`
/// threads where the build has threads (on this one only with 1, or in a browser).
void RasteriseAll(std::vector<RasterJob>& jobs, int threads);

/// Stretches the whole of `src` onto the whole of `dst` (both ARGB8888, the source at least 2 x 2 pixels,
/// no side above 65,535) with SDL_SoftStretchLinear's bilinear filter, the same pixels, in bands of rows on up
/// to `threads` threads where the build has threads; false (nothing drawn) for surfaces it does not take.
bool StretchLinear(const SDL_Surface* src, SDL_Surface* dst, int threads);

/// The SVG sprites of one renderer. A sprite's file is read once. Its image is rasterised at the exact size
/// it is first drawn at, so that it is copied pixel for pixel; sizes it then passes through get textures of
/// their quantised size, and a size that holds for a few frames its exact one. Textures are kept, per
/// variant and tint, until they go unused for a while.
class SpriteCache {
public:
    SpriteCache(SDL_Renderer* renderer, std::filesystem::path spritesFolder, CacheCounters& counters);
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    /// The texture of sprite `name` for drawing at `width` × `height` pixels, with its colours multiplied by
    /// `tint` (0xRRGGBB; white keeps them; a top byte n > 0 also multiplies its alpha by (255 - n) / 255), or
    /// a null texture when the sprite's file is missing or cannot be read. `firstMiss` is set when this call
    /// found it missing for the first time. With `turn` > 0 the image is baked turned counter-clockwise by
    /// `turn` steps of a full turn (kTurnSteps) about its centre, into a texture large enough for the whole
    /// turned image.
    CachedTexture Get(const std::string& name, float width, float height, unsigned variant, SpriteFit fit,
                      std::uint32_t tint = kWhite, bool* firstMiss = nullptr, int turn = 0);
    /// True when the sprite has a readable file.
    bool Has(const std::string& name);
    /// The file a sprite is read from.
    std::filesystem::path PathOf(const std::string& name) const;
    /// The folder sprites are read from (empty when no assets folder was found).
    const std::filesystem::path& folder() const { return folder_; }
    /// A white rounded rectangle, drawn for a sprite whose image is missing.
    SDL_Texture* RoundedRect();
    /// A white disc fading out towards its rim, drawn for particles without a `particle` sprite.
    SDL_Texture* SoftDisc();
    /// Ends a frame: textures not used for a while are freed once the cache holds many pixels.
    void EndFrame();
    /// Pixels held in textures.
    std::int64_t pixelsHeld() const { return pixelsHeld_; }
    /// Starts noting the sprites asked for instead of making them: Get gives no texture until EndNoting.
    void BeginNoting();
    /// Rasterises the images the sprites noted since BeginNoting will need, on a few threads, ready for the
    /// Get calls that make them this frame (the same pixels as rasterised one by one).
    void EndNoting();
    /// True between BeginNoting and EndNoting.
    bool noting() const { return noting_; }
    /// Images are looked up in `art` before they are rasterised, and every image rasterised is added to it;
    /// null: none (not owned; it must outlive its use here).
    void UseArtCache(ArtCache* art) { art_ = art; }

private:
    struct Source;
    struct Entry {
        CachedTexture tex;
        std::uint64_t lastUsed = 0;
    };
    // How many frames in a row one exact size has been asked for.
    struct Streak {
        std::uint64_t last = 0;
        int frames = 0;
    };
    static std::string Key(const std::string& name, unsigned variant, SpriteFit fit, std::uint32_t tint,
                           char kind, int w, int h, int turn = 0);
    // A texture found at its exact size, kept by what it was asked for so that the next ask finds it
    // without making its key (a frame asks for the same ball a thousand times).
    struct Recent {
        std::string name;
        unsigned variant = 0;
        SpriteFit fit = SpriteFit::Cover;
        std::uint32_t tint = 0;
        int w = 0, h = 0, turn = 0;
        Entry* entry = nullptr; // none: the slot is empty
    };
    // Slots of recent_: a few hundred, for the sprites, sizes and angles of a frame.
    static constexpr std::size_t kRecentSlots = 256;
    static std::size_t RecentSlot(const std::string& name, unsigned variant, std::uint32_t tint, int w, int h,
                                  int turn);
    Source* Load(const std::string& name);
    CachedTexture Make(Source& src, int width, int height, unsigned variant, SpriteFit fit,
                       std::uint32_t tint, bool exact, int turn);
    // The texture of a finished image (`surface`, freed here), as `tex` describes it; an image of one colour
    // needs no surface: its texture of `width` × `height` is made of that colour.
    CachedTexture Upload(SDL_Surface* surface, CachedTexture tex, int width, int height);
    // `tex` with its texture (null: nothing) of `width` × `height`, counted as made and held.
    CachedTexture Keep(SDL_Texture* texture, CachedTexture tex, int width, int height);
    SDL_Texture* MakeShape(bool disc);
    // The image of `src` rasterised for `w` × `h` as the art cache holds it, as a new ARGB8888 surface; null
    // when the cache has none.
    SDL_Surface* FromArt(Source& src, int w, int h);
    // A new ARGB8888 surface of a picture of the art cache.
    static SDL_Surface* SurfaceOf(const ArtPicture& picture);
    // The art cache's key of the large image of `src` rasterised at `rw` × `rh`, stretched to the size it is
    // drawn at, its variant and tint baked in (by the software renderer's way or the other).
    static std::uint64_t StretchedArt(Source& src, int rw, int rh, unsigned variant, std::uint32_t tint,
                                      bool software);
    // Keeps the image of `src` rasterised for `w` × `h` in the art cache.
    void ToArt(Source& src, int w, int h, const SDL_Surface* image);
    // A sprite asked for while noting, at the size it would be made at.
    struct Note {
        Source* src = nullptr;
        int width = 0, height = 0;
        SpriteFit fit = SpriteFit::Cover;
        bool exact = false;
        unsigned variant = 0;
        std::uint32_t tint = kWhite;
        int turn = 0;
    };

    SDL_Renderer* renderer_;
    bool software_ = false; // a software renderer, whose textures are images in memory
    std::filesystem::path folder_;
    CacheCounters& counters_;
    std::unordered_map<std::string, std::unique_ptr<Source>> sources_;
    std::unordered_map<std::string, Entry> entries_;
    std::vector<Recent> recent_ = std::vector<Recent>(kRecentSlots); // emptied when entries go
    std::unordered_map<std::string, Streak> streaks_;
    std::unordered_set<std::string> looks_; // sprite, variant and tint combinations rasterised so far
    SDL_Texture* roundedRect_ = nullptr;
    SDL_Texture* softDisc_ = nullptr;
    std::uint64_t frame_ = 0;
    std::int64_t pixelsHeld_ = 0;
    bool noting_ = false;
    std::vector<Note> notes_;
    std::unordered_set<std::string> notedKeys_; // textures and looks noted
    // Images rasterised ahead by EndNoting (or taken from the art cache), by source and size, until Make
    // takes them or the frame ends.
    struct Ready {
        SDL_Surface* surface = nullptr;
        bool fromArt = false;
    };
    std::map<std::tuple<const Source*, int, int>, Ready> ready_;
    ArtCache* art_ = nullptr;
};

/// A line of text rendered at one font size and in one colour.
struct TextLine {
    CachedTexture tex; ///< null for an empty line
    int advance = 0;   ///< its width in font pixels
};

/// Text of one renderer in one font: lines rendered at quantised pixel sizes, kept until unused for a while.
class TextCache {
public:
    TextCache(SDL_Renderer* renderer, const std::vector<std::filesystem::path>& fontFiles,
              CacheCounters& counters);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    /// True when a font file could be opened.
    bool ok() const { return !fontData_.empty(); }
    /// The file the font came from (empty when none).
    const std::filesystem::path& fontFile() const { return fontFile_; }
    /// One line of text at a font size in pixels (the em size, as produced by QuantiseSize), in a colour
    /// (0xRRGGBB).
    const TextLine& Line(const std::string& text, int fontPx, std::uint32_t rgb = kWhite);
    /// The text broken into lines at '\n' and, when `maxWidth` > 0, between words so that each line is at
    /// most that many font pixels wide (a single word longer than that stays whole).
    const std::vector<std::string>& Lines(const std::string& text, int fontPx, int maxWidth);
    /// Distance between the baselines of two lines, in font pixels.
    int LineSkip(int fontPx);
    /// Height of a rendered line, in font pixels.
    int Height(int fontPx);
    /// Ends a frame: lines and layouts not used for a while are freed once there are many.
    void EndFrame();

private:
    struct Font;
    struct LineEntry {
        TextLine line;
        std::uint64_t lastUsed = 0;
    };
    struct LayoutEntry {
        std::vector<std::string> lines;
        std::uint64_t lastUsed = 0;
    };
    Font* FontAt(int fontPx);
    int Measure(Font& font, const std::string& text);

    SDL_Renderer* renderer_;
    CacheCounters& counters_;
    std::vector<unsigned char> fontData_;
    std::filesystem::path fontFile_;
    std::unordered_map<int, std::unique_ptr<Font>> fonts_;
    std::unordered_map<std::string, LineEntry> lines_;
    std::unordered_map<std::string, LayoutEntry> layouts_;
    std::string key_;
    std::uint64_t frame_ = 0;
    bool ttfStarted_ = false;
};

} // namespace engine
