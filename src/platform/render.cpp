#include "platform/render.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/camera.h"
#include "platform/object.h"
#include "platform/world.h"

namespace engine {

namespace {

// World text: points of font size per world unit of line height at character size 1.
constexpr float kTextPointsPerUnit = 10;
// A character is this much of the line height wide.
constexpr float kTextCharWidth = 0.5f;
// Particle cycles end, and emissions fall due, within this of their exact time.
constexpr double kCycleEpsilon = 1e-6;

// The renderers of one world. The world's header does not know about drawing, so the lists live here,
// keyed by the world; a world's entry goes when its last renderer is detached.
struct WorldRenderers {
    std::vector<Renderer*> renderers;
    std::vector<ParticleSystem*> particleSystems;
};

std::unordered_map<const World*, WorldRenderers>& Registry() {
    static std::unordered_map<const World*, WorldRenderers> registry;
    return registry;
}

void DropIfEmpty(const World* w) {
    auto& reg = Registry();
    auto it = reg.find(w);
    if (it != reg.end() && it->second.renderers.empty() && it->second.particleSystems.empty())
        reg.erase(it);
}

// The world box of a rectangle given in the object's local space.
Rect WorldBox(const GameObject& o, float x0, float y0, float x1, float y1) {
    const Vector3 local[4] = {{x0, y0, 0}, {x1, y0, 0}, {x0, y1, 0}, {x1, y1, 0}};
    Vector3 corners[4];
    o.TransformPoints(local, corners, 4);
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vector3& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

Rect PointAt(Vector3 p) {
    return {p.x, p.y, 0, 0};
}

// Grows a box given as min/max corners to take a point.
void Grow(Vector2& lo, Vector2& hi, Vector2 p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
}

// Counts code points, not bytes, so that accented labels measure like plain ones.
int CountChars(const std::string& s, std::size_t begin, std::size_t end) {
    int n = 0;
    for (std::size_t i = begin; i < end; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

// --- renderer --------------------------------------------------------------------------------------

bool Renderer::VisibleTo(const Camera& camera) const {
    if (!enabled || !gameObject().activeInHierarchy())
        return false;
    if (!camera.enabled || !camera.gameObject().activeInHierarchy())
        return false;
    if ((camera.cullingMask >> gameObject().layer() & 1u) == 0)
        return false;
    return Bounds().Overlaps(camera.ViewRect());
}

bool Renderer::isVisible() const {
    if (!enabled || !gameObject().activeInHierarchy())
        return false;
    for (const Camera* c : world().cameras())
        if (VisibleTo(*c))
            return true;
    return false;
}

void Renderer::OnAttached() {
    Registry()[&world()].renderers.push_back(this);
}

void Renderer::OnDetached() {
    auto& reg = Registry();
    auto it = reg.find(&world());
    if (it == reg.end())
        return;
    std::erase(it->second.renderers, this);
    DropIfEmpty(&world());
}

const std::vector<Renderer*>& Renderers(const World& world) {
    static const std::vector<Renderer*> none;
    auto& reg = Registry();
    auto it = reg.find(&world);
    return it == reg.end() ? none : it->second.renderers;
}

std::vector<Renderer*> RenderersInDrawOrder(const World& world) {
    std::vector<Renderer*> out;
    for (Renderer* r : Renderers(world))
        if (r->enabled && r->gameObject().activeInHierarchy())
            out.push_back(r);
    std::stable_sort(out.begin(), out.end(), [](const Renderer* a, const Renderer* b) {
        if (a->sortingLayer != b->sortingLayer)
            return a->sortingLayer < b->sortingLayer;
        return a->sortingOrder < b->sortingOrder;
    });
    return out;
}

// --- sprites and text ------------------------------------------------------------------------------

Rect SpriteRenderer::Bounds() const {
    const GameObject& o = gameObject();
    if (!sprite)
        return PointAt(o.position());
    // The pivot sits on the object; the flips mirror the image about it.
    float px = flipX ? 1 - sprite->pivot.x : sprite->pivot.x;
    float py = flipY ? 1 - sprite->pivot.y : sprite->pivot.y;
    float w = sprite->size.x, h = sprite->size.y;
    return WorldBox(o, -px * w, -py * h, (1 - px) * w, (1 - py) * h);
}

float TextMesh::lineHeight() const {
    return characterSize * static_cast<float>(fontSize) / kTextPointsPerUnit;
}

Rect TextMesh::Bounds() const {
    int lines = 1, longest = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            longest = std::max(longest, CountChars(text, start, i));
            if (i < text.size())
                ++lines;
            start = i + 1;
        }
    }
    float lh = lineHeight();
    float w = static_cast<float>(longest) * lh * kTextCharWidth;
    float h = static_cast<float>(lines) * lh;
    // Fraction of the block left of and below the position.
    float fx = 0.5f, fy = 0.5f;
    switch (anchor) {
    case TextAnchor::UpperLeft:
        fx = 0, fy = 1;
        break;
    case TextAnchor::UpperCenter:
        fy = 1;
        break;
    case TextAnchor::UpperRight:
        fx = 1, fy = 1;
        break;
    case TextAnchor::MiddleLeft:
        fx = 0;
        break;
    case TextAnchor::MiddleRight:
        fx = 1;
        break;
    case TextAnchor::LowerLeft:
        fx = 0, fy = 0;
        break;
    case TextAnchor::LowerCenter:
        fy = 0;
        break;
    case TextAnchor::LowerRight:
        fx = 1, fy = 0;
        break;
    case TextAnchor::MiddleCenter:
        break;
    }
    return WorldBox(gameObject(), -fx * w, -fy * h, (1 - fx) * w, (1 - fy) * h);
}

// --- lines -----------------------------------------------------------------------------------------

void LineRenderer::SetPositionCount(int count) {
    points.resize(static_cast<std::size_t>(std::max(count, 0)));
}

void LineRenderer::SetPosition(int index, Vector3 position) {
    if (index >= 0 && index < positionCount())
        points[static_cast<std::size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? points[static_cast<std::size_t>(index)] : Vector3{};
}

Vector3 LineRenderer::WorldPosition(int index) const {
    Vector3 p = GetPosition(index);
    return useWorldSpace ? p : gameObject().TransformPoint(p);
}

Rect LineRenderer::Bounds() const {
    if (points.empty())
        return PointAt(gameObject().position());
    Vector2 lo(WorldPosition(0)), hi = lo;
    for (int i = 1; i < positionCount(); ++i)
        Grow(lo, hi, Vector2(WorldPosition(i)));
    float pad = std::max(startWidth, endWidth) * 0.5f;
    return {lo.x - pad, lo.y - pad, hi.x - lo.x + 2 * pad, hi.y - lo.y + 2 * pad};
}

// --- particles -------------------------------------------------------------------------------------

void ParticleSystem::OnAttached() {
    Renderer::OnAttached();
    Registry()[&world()].particleSystems.push_back(this);
}

void ParticleSystem::OnDetached() {
    auto& reg = Registry();
    if (auto it = reg.find(&world()); it != reg.end())
        std::erase(it->second.particleSystems, this);
    Renderer::OnDetached();
}

void ParticleSystem::OnActiveChanged(bool active) {
    if (active) {
        if (playOnAwake)
            Play();
    } else {
        // A hidden effect is over: showing it again starts afresh.
        Stop();
        Clear();
    }
}

void ParticleSystem::Play() {
    if (playing_ || !gameObject().activeInHierarchy())
        return;
    playing_ = true;
    emitting_ = true;
    burstPending_ = true;
    cycleTime_ = 0;
    emittedInCycle_ = 0;
}

void ParticleSystem::Stop() {
    emitting_ = false;
    burstPending_ = false;
    playing_ = false;
}

void ParticleSystem::Clear() {
    particles_.clear();
}

void ParticleSystem::Emit(std::int64_t count) {
    std::int64_t room =
        static_cast<std::int64_t>(maxParticles) - static_cast<std::int64_t>(particles_.size());
    count = std::min(count, room);
    if (count <= 0)
        return;
    Vector3 origin = gameObject().position();
    Random& rnd = world().random();
    for (std::int64_t i = 0; i < count; ++i) {
        float angle = rnd.Range(0.f, 360.f) * kDeg2Rad;
        Particle p;
        p.position = origin;
        p.velocity = Vector3{std::cos(angle), std::sin(angle), 0} * startSpeed;
        p.lifetime = startLifetime;
        p.size = startSize;
        p.color = startColor;
        particles_.push_back(p);
    }
}

std::int64_t ParticleSystem::EmittedBy(double t) const {
    double n = std::floor(static_cast<double>(std::max(rateOverTime, 0.f)) * t + kCycleEpsilon);
    return static_cast<std::int64_t>(std::clamp(n, 0.0, 1e15));
}

void ParticleSystem::Advance(float deltaTime) {
    if (deltaTime < 0)
        deltaTime = 0;
    // Particles already out age and move first; new ones start this frame at the emitter.
    for (Particle& p : particles_)
        p.age += deltaTime;
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    for (Particle& p : particles_) {
        p.velocity.y -= gravity * deltaTime;
        p.position += p.velocity * deltaTime;
    }

    if (emitting_) {
        // The count due is worked out from the time into the cycle, so that frame times that do not add up
        // exactly to the duration still emit rateOverTime × duration particles a cycle.
        const std::int64_t room = maxParticles;
        const std::int64_t burst = std::max(burstCount, 0);
        std::int64_t count = 0;
        if (burstPending_) {
            burstPending_ = false;
            count += burst;
        }
        double t = cycleTime_ + static_cast<double>(deltaTime);
        double d = static_cast<double>(duration);
        if (loop && d > 0) {
            // Every cycle that ended starts a new one with its own burst. A frame spanning more cycles than
            // can be shown skips the rest.
            while (t + kCycleEpsilon >= d) {
                count += EmittedBy(d) - emittedInCycle_ + burst;
                emittedInCycle_ = 0;
                t = std::max(t - d, 0.0);
                if (count >= room) {
                    t = std::fmod(t, d);
                    break;
                }
            }
        }
        std::int64_t due = EmittedBy(std::min(t, std::max(d, 0.0)));
        if (loop && d <= 0)
            due = EmittedBy(t);
        count += std::max<std::int64_t>(due - emittedInCycle_, 0);
        emittedInCycle_ = std::max(due, emittedInCycle_);
        cycleTime_ = t;
        if (!loop && t + kCycleEpsilon >= d)
            emitting_ = false;
        Emit(count);
    }
    if (!emitting_ && particles_.empty())
        playing_ = false;
}

Rect ParticleSystem::Bounds() const {
    if (particles_.empty())
        return PointAt(gameObject().position());
    float r = particles_.front().size * 0.5f;
    Vector2 lo = Vector2(particles_.front().position) - Vector2{r, r};
    Vector2 hi = Vector2(particles_.front().position) + Vector2{r, r};
    for (const Particle& p : particles_) {
        float pr = p.size * 0.5f;
        Grow(lo, hi, Vector2(p.position) - Vector2{pr, pr});
        Grow(lo, hi, Vector2(p.position) + Vector2{pr, pr});
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void AdvanceParticles(World& world, float deltaTime) {
    auto& reg = Registry();
    auto it = reg.find(&world);
    if (it == reg.end())
        return;
    for (ParticleSystem* ps : it->second.particleSystems)
        if (ps->gameObject().activeInHierarchy())
            ps->Advance(deltaTime);
}

} // namespace engine
