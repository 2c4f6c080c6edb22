// What the world draws: sprites, world text, lines and particles, as plain state a backend reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"

namespace engine {

class Camera;
class World;

/// An image and how it sits in the world. Loaded once and shared by every renderer that shows it.
struct Sprite {
    std::string name;            ///< the image's name, as the backend looks it up
    Vector2 size{1, 1};          ///< size in world units at scale 1
    Vector2 pivot{0.5f, 0.5f};   ///< the point of the image placed on its object, 0..1 from the lower left
    Vector2 pixelSize{100, 100}; ///< native size in UI units (for Image::SetNativeSize)
};

/// A shared, read-only sprite.
using SpriteRef = std::shared_ptr<const Sprite>;

/// The base of everything drawn in the world. A renderer is drawn when it is enabled and its object is
/// shown, in the order of RenderersInDrawOrder, by every camera whose view it overlaps.
class Renderer : public Component {
public:
    /// A disabled renderer is not drawn.
    bool enabled = true;
    /// Order inside the sorting layer: higher is drawn over lower.
    int sortingOrder = 0;
    /// The sorting layer: higher layers are drawn over lower ones, whatever their order.
    int sortingLayer = 0;
    /// Drawn after the canvases, over the screens (celebration effects), still in draw order among its kind.
    bool overUI = false;

    /// The world rectangle the renderer covers (axis-aligned, rotation and scale included).
    virtual Rect Bounds() const = 0;
    /// True when enabled, its object is shown and `camera` sees it (enabled, shown, its culling mask takes
    /// the object's layer and its view overlaps the bounds).
    bool VisibleTo(const Camera& camera) const;
    /// True when enabled, its object is shown and at least one camera of the world sees it.
    bool isVisible() const;

protected:
    void OnAttached() override;
    void OnDetached() override;
};

/// Every renderer of a world, in the order they were attached (templates included).
const std::vector<Renderer*>& Renderers(const World& world);
/// The renderers of a world that are drawn (enabled, on a shown object), back to front: by sorting layer,
/// then sorting order, then the order they were attached.
std::vector<Renderer*> RenderersInDrawOrder(const World& world);

/// Draws a sprite at its object's position, scaled and rotated with the object.
class SpriteRenderer : public Cloneable<SpriteRenderer, Renderer> {
public:
    /// The image shown; null shows nothing.
    SpriteRef sprite;
    /// Tint multiplied with the image.
    Color color = Color::White();
    /// Mirrors the image left to right.
    bool flipX = false;
    /// Mirrors the image top to bottom.
    bool flipY = false;

    /// The sprite's size times the object's scale, placed by the sprite's pivot; a point without a sprite.
    Rect Bounds() const override;
};

/// Where a text block sits relative to its object's position.
enum class TextAnchor {
    MiddleCenter, ///< centred on the position
    UpperLeft,    ///< the position is the top left corner
    UpperCenter,  ///< the position is the middle of the top edge
    UpperRight,   ///< the position is the top right corner
    MiddleLeft,   ///< the position is the middle of the left edge
    MiddleRight,  ///< the position is the middle of the right edge
    LowerLeft,    ///< the position is the bottom left corner
    LowerCenter,  ///< the position is the middle of the bottom edge
    LowerRight,   ///< the position is the bottom right corner
};

/// Text drawn in the world, such as a brick's count "12" or the launcher's "x5".
/// A line is characterSize × fontSize / 10 world units high at scale 1; a character is half as wide.
class TextMesh : public Cloneable<TextMesh, Renderer> {
public:
    /// The text; '\n' starts a new line.
    std::string text;
    /// Colour of the glyphs.
    Color color = Color::White();
    /// Scales the whole text.
    float characterSize = 1;
    /// Font size in points.
    int fontSize = 32;
    /// Where the text sits relative to the position.
    TextAnchor anchor = TextAnchor::MiddleCenter;

    /// Height of one line in world units at scale 1.
    float lineHeight() const;
    /// Approximate rectangle of the text from its longest line and its number of lines.
    Rect Bounds() const override;
};

/// A polyline of points with a width and a colour that run from its start to its end.
class LineRenderer : public Cloneable<LineRenderer, Renderer> {
public:
    /// The points, in world space or in the object's space (see useWorldSpace).
    std::vector<Vector3> points;
    /// Width at the first point.
    float startWidth = 0.05f;
    /// Width at the last point.
    float endWidth = 0.05f;
    /// Colour at the first point.
    Color startColor = Color::White();
    /// Colour at the last point.
    Color endColor = Color::White();
    /// True: points are world positions; false: they are in the object's local space.
    bool useWorldSpace = true;

    /// Number of points.
    int positionCount() const { return static_cast<int>(points.size()); }
    /// Sets the number of points (negative counts as 0); new points are at the origin. Shrinking or growing
    /// back within the count used before does not allocate.
    void SetPositionCount(int count);
    /// Sets point `index`; an index out of range does nothing.
    void SetPosition(int index, Vector3 position);
    /// Point `index`, or the origin when out of range.
    Vector3 GetPosition(int index) const;
    /// Point `index` in world space.
    Vector3 WorldPosition(int index) const;
    /// The box around every point, widened by half the larger width; a point at the object without points.
    Rect Bounds() const override;
};

/// One live particle of a particle system, in world space.
struct Particle {
    Vector3 position;   ///< world position
    Vector3 velocity;   ///< world units per second
    float age = 0;      ///< seconds since it was emitted
    float lifetime = 1; ///< seconds it lives
    float size = 0.1f;  ///< diameter in world units
    Color color;        ///< colour
};

/// A simple emitter: a burst when it starts, then a steady rate over its duration, in random directions.
/// Particles live in world space, fly at the start speed, fall with `gravity` and die after their lifetime.
/// The simulation runs on game time in AdvanceParticles and draws its directions from the world's random
/// numbers, so a run is the same for the same seed.
class ParticleSystem : public Cloneable<ParticleSystem, Renderer> {
public:
    /// Seconds of one cycle of emission.
    float duration = 1;
    /// Starts a new cycle (with a new burst) at the end of each one, until stopped.
    bool loop = false;
    /// Seconds each particle lives.
    float startLifetime = 1;
    /// Speed of a new particle in world units per second.
    float startSpeed = 2;
    /// Diameter of a new particle in world units.
    float startSize = 0.1f;
    /// Colour of a new particle.
    Color startColor = Color::White();
    /// Particles emitted per second of a cycle.
    float rateOverTime = 10;
    /// Particles emitted at the start of each cycle.
    int burstCount = 0;
    /// Downward acceleration in world units per second squared.
    float gravity = 0;
    /// Plays when its object is shown (also when a copy of it is made).
    bool playOnAwake = false;
    /// At most this many particles live at once; emission beyond it is dropped.
    int maxParticles = 1000;

    /// Starts a cycle when not playing; its burst comes out at the next advance, from where the emitter
    /// is then. Does nothing while already playing or while its object is hidden.
    void Play();
    /// Stops emitting; the particles already out live on until their lifetime ends.
    void Stop();
    /// Removes every live particle.
    void Clear();
    /// True from Play until it is stopped, or until a cycle that does not loop has ended and its last
    /// particle has died.
    bool isPlaying() const { return playing_; }
    /// True while it still emits.
    bool isEmitting() const { return emitting_; }
    /// Number of live particles.
    int particleCount() const { return static_cast<int>(particles_.size()); }
    /// The live particles, oldest first.
    const std::vector<Particle>& particles() const { return particles_; }
    /// Seconds into the current cycle.
    float cycleTime() const { return static_cast<float>(cycleTime_); }

    /// Ages, moves and emits particles for `deltaTime` seconds (AdvanceParticles does it every frame).
    void Advance(float deltaTime);
    /// The box around every live particle; a point at the emitter without particles.
    Rect Bounds() const override;

protected:
    void OnAttached() override;
    void OnActiveChanged(bool active) override;
    void OnDetached() override;

private:
    void Emit(std::int64_t count);
    std::int64_t EmittedBy(double cycleSeconds) const;

    std::vector<Particle> particles_;
    double cycleTime_ = 0;
    std::int64_t emittedInCycle_ = 0;
    bool playing_ = false;
    bool emitting_ = false;
    bool burstPending_ = false;
};

/// Advances every particle system on a shown object by `deltaTime` seconds of game time. The frame loop
/// calls it once a frame in the draw phase, before the frame is drawn.
void AdvanceParticles(World& world, float deltaTime);

} // namespace engine
