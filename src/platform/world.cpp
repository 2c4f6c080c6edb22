/*
 * Owns the game objects, the services and the running coroutines, and drives them all through
 * Step. One Step runs one or more game frames, each in a fixed order: input, fixed steps, updates,
 * routines, late updates, drawing, end-of-frame routines, clean-up and saving. Callbacks may
 * create, destroy or stop things at any point, so removal is in two stages: Destroy and the
 * routine stops mark, and FreeDestroyed and CompactRoutines take the entries out later. Lists that
 * callbacks can grow are walked by index for the same reason.
 */
#include "platform/world.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/ads_local.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/behaviour.h"
#include "platform/camera.h"
#include "platform/drawn_place.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace engine {

namespace {
// Timed waits end when the clock is within this of their end, so that 15 frames of 1/60 s end a 0.25 s wait.
constexpr double kWaitEpsilon = 1e-6;
} // namespace

// One started coroutine and what it waits for. The slot owns the handle and must destroy it
// exactly once; a dead slot stays in routines_ until CompactRoutines moves it to the spares.
struct World::RoutineSlot {
    std::uint64_t id = 0;
    Behaviour* owner = nullptr;
    Routine::Handle handle;
    WaitKind kind = WaitKind::None;
    double wakeAt = 0;
    std::function<bool()> condition;
    // The frame in which the wait began; ResumeRoutines wants a later one, so a routine cannot go
    // on twice in one frame through ordinary waits.
    std::uint64_t armedFrame = 0;
    std::uint64_t armedEndOfFrame = 0;
    // True while the coroutine's own code is on the stack. Its handle must not be destroyed then,
    // so whoever stops it sets dead and leaves the rest to Resume.
    bool running = false;
    bool dead = false;
};

World::World(std::uint64_t seed)
    : random_(seed), physics_(std::make_unique<Physics2D>(*this)), input_(std::make_unique<Input>()),
      audio_(std::make_unique<AudioSystem>(*this)), ui_(std::make_unique<UISystem>(*this)),
      tweens_(std::make_unique<TweenSystem>(*this)), saveStore_(std::make_unique<SaveStore>("", &log_)),
      prefs_(std::make_unique<PlayerPrefs>("", &log_)) {
    auto local = std::make_unique<LocalAdService>(*this);
    localAds_ = local.get();
    ads_ = std::move(local);
}

void World::SetAdService(std::unique_ptr<AdService> service) {
    if (!service)
        return;
    // Taken before the move empties `service`. The result is null when the new service is of
    // another kind, so localAds_ never points at the replaced one.
    localAds_ = dynamic_cast<LocalAdService*>(service.get());
    ads_ = std::move(service);
}

void World::OpenStores(const std::filesystem::path& folder) {
    dataFolder_ = folder;
    saveStore_ = std::make_unique<SaveStore>(folder / "save.txt", &log_);
    prefs_ = std::make_unique<PlayerPrefs>(folder / "prefs.txt", &log_);
}

void World::OpenStoresInMemory(const std::map<std::string, std::string>& files) {
    dataFolder_.clear();
    // Kept as a copy because StartingFile hands out pointers into this map; they hold until the
    // next call replaces its contents.
    startingFiles_ = files;
    saveStore_ = std::make_unique<SaveStore>("", &log_);
    prefs_ = std::make_unique<PlayerPrefs>("", &log_);
    if (const std::string* text = StartingFile("save.txt"))
        saveStore_->LoadText(*text);
    if (const std::string* text = StartingFile("prefs.txt"))
        prefs_->LoadText(*text);
}

const std::string* World::StartingFile(const std::string& name) const {
    const auto it = startingFiles_.find(name);
    return it == startingFiles_.end() ? nullptr : &it->second;
}

World::~World() {
    // Routines go first, since the locals in their frames may refer to objects. A running one is
    // left alone: destroying a coroutine that is not suspended is undefined behaviour.
    for (auto& r : routines_)
        if (r->handle && !r->running)
            r->handle.destroy();
    routines_.clear();
    // Components unregister from the services as they go; the services outlive the objects.
    for (auto& o : objects_)
        for (auto& c : o->components_)
            c->OnDetached();
    objects_.clear();
}

// --- objects ---------------------------------------------------------------------------------------

GameObject* World::NewObject(std::string name) {
    objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name))));
    return objects_.back().get();
}

GameObject* World::CreateObject(std::string name, GameObject* parent) {
    GameObject* o = NewObject(std::move(name));
    if (parent) {
        o->parent_ = parent;
        parent->children_.push_back(o);
    }
    // Comes after the link to the parent, so the active state is worked out from the object's
    // final place in the tree.
    o->RefreshActive();
    return o;
}

GameObject* World::CreateTemplate(std::string name) {
    GameObject* o = NewObject(std::move(name));
    // Unlike CreateObject, this does not call RefreshActive. CopyTree leaves the flag out, so a
    // copy made from a template is an ordinary object.
    o->template_ = true;
    return o;
}

// Copies the tree depth first and records each original with its copy in `map`. The result is not
// ready for use: the root has no parent, references inside the components are not yet redirected,
// and OnAttached has not run. Instantiate does those steps.
GameObject* World::CopyTree(const GameObject& src, std::vector<std::pair<const void*, void*>>& map) {
    GameObject* o = NewObject(src.name);
    o->tag = src.tag;
    o->layer_ = src.layer_;
    o->activeSelf_ = src.activeSelf_;
    o->localPosition = src.localPosition;
    o->localRotation = src.localRotation;
    o->localScale = src.localScale;
    map.emplace_back(&src, o);
    for (const auto& c : src.components_) {
        auto copy = c->Clone();
        copy->owner_ = o;
        map.emplace_back(c.get(), copy.get());
        o->components_.push_back(std::move(copy));
    }
    for (const GameObject* ch : src.children_) {
        GameObject* cc = CopyTree(*ch, map);
        // Linked directly, with no change to the local placement, since those values were copied
        // from a child of the matching parent.
        cc->parent_ = o;
        o->children_.push_back(cc);
    }
    return o;
}

namespace {
// Redirects references that point inside the copied tree to the matching copies. Anything not in
// the map, such as an object elsewhere in the world or null, is returned unchanged.
class MapVisitor final : public RefVisitor {
public:
    explicit MapVisitor(const std::unordered_map<const void*, void*>& m) : map_(m) {}
    GameObject* Map(GameObject* o) override {
        auto it = map_.find(o);
        return it == map_.end() ? o : static_cast<GameObject*>(it->second);
    }
    Component* Map(Component* c) override {
        auto it = map_.find(c);
        return it == map_.end() ? c : static_cast<Component*>(it->second);
    }

private:
    const std::unordered_map<const void*, void*>& map_;
};

void ForEachInTree(GameObject* o, const std::function<void(GameObject*)>& f) {
    f(o);
    // The size is read again each turn, so children added by `f` are visited too and a growing
    // list does not break the walk.
    for (std::size_t i = 0; i < o->children().size(); ++i)
        ForEachInTree(o->children()[i], f);
}
} // namespace

// Works in passes over the whole tree: copy, redirect references, attach, place under the parent,
// activate. Each pass relies on the one before being complete for all objects.
GameObject* World::Instantiate(const GameObject& original, GameObject* parent, bool worldPositionStays) {
    std::vector<std::pair<const void*, void*>> pairs;
    // The copy's root takes the original's world placement, whatever the original's parent.
    Vector3 wp = original.position();
    float wr = original.rotation();
    Vector3 ws = original.lossyScale();
    GameObject* root = CopyTree(original, pairs);
    root->localPosition = wp;
    root->localRotation = wr;
    root->localScale = ws;

    // Built once the copy is complete, because a component may refer to an object that comes later
    // in the tree.
    std::unordered_map<const void*, void*> map(pairs.begin(), pairs.end());
    MapVisitor visitor(map);
    ForEachInTree(root, [&](GameObject* o) {
        for (auto& c : o->components_)
            c->VisitRefs(visitor);
    });
    // Separate from the pass above so that no OnAttached runs while some component still points
    // into the original.
    ForEachInTree(root, [&](GameObject* o) {
        for (std::size_t i = 0; i < o->components_.size(); ++i)
            o->components_[i]->OnAttached();
    });
    if (parent) {
        // Take an original at local x 1 under a parent at x 10, and a new parent at x 5, without
        // rotation or scaling. Keeping the world position leaves the copy at world x 11; otherwise
        // it keeps local x 1 and lands at world x 6.
        if (worldPositionStays) {
            root->SetParent(parent, true);
        } else {
            root->parent_ = parent;
            parent->children_.push_back(root);
            root->localPosition = original.localPosition;
            root->localRotation = original.localRotation;
            root->localScale = original.localScale;
        }
    }
    root->RefreshActive();
    return root;
}

GameObject* World::Instantiate(const GameObject& original, Vector3 position, float rotation,
                               GameObject* parent) {
    // The copy is attached and activated inside this call, so code that runs there sees the
    // original's world placement; the requested one is set afterwards. The scale stays that of the
    // original.
    GameObject* o = Instantiate(original, parent, true);
    o->SetPosition(position);
    o->SetRotation(rotation);
    return o;
}

// Takes the whole game object with it, not the component alone.
void World::Destroy(Component* component) {
    if (component)
        Destroy(&component->gameObject());
}

void World::Destroy(GameObject* object) {
    if (!object || object->destroyed_)
        return;
    // Leaving the parent's list first means that a later Destroy of the parent does not reach this
    // object again and queue it twice.
    if (object->parent_) {
        std::erase(object->parent_->children_, object);
        object->parent_ = nullptr;
    }
    DestroyTree(object);
    // Runs after the whole tree is marked destroyed_. The memory stays until FreeDestroyed, so
    // plain pointers to the objects remain usable until then.
    object->RefreshActive();
}

void World::DestroyTree(GameObject* o) {
    o->destroyed_ = true;
    // The life record can outlast the object; clearing it here lets its holders see the object as
    // gone at once, before the memory is freed.
    o->life_->object = nullptr;
    destroyedThisFrame_.push_back(o);
    for (std::size_t i = 0; i < o->children_.size(); ++i)
        DestroyTree(o->children_[i]);
}

// Scans in creation order and returns the first match, skipping inactive objects; the cost grows
// with the number of objects.
GameObject* World::FindWithTag(const std::string& tag) const {
    for (const auto& o : objects_)
        if (o->activeInHierarchy_ && o->tag == tag)
            return o.get();
    return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o->activeInHierarchy_ && o->tag == tag)
            out.push_back(o.get());
    return out;
}

GameObject* World::Find(const std::string& name) const {
    for (const auto& o : objects_)
        if (o->activeInHierarchy_ && o->name == name)
            return o.get();
    return nullptr;
}

// With several usable cameras tagged MainCamera, the one registered first wins. Null when there is
// none, so callers must check.
Camera* World::mainCamera() const {
    for (Camera* c : cameras_)
        if (c->enabled && c->gameObject().activeInHierarchy() && c->gameObject().tag == "MainCamera")
            return c;
    return nullptr;
}

void World::RegisterCamera(Camera* c) {
    cameras_.push_back(c);
}
void World::UnregisterCamera(Camera* c) {
    std::erase(cameras_, c);
}

void World::RegisterDrawnPlace(DrawnPlace* p) {
    drawnPlaces_.push_back(p);
}
void World::UnregisterDrawnPlace(DrawnPlace* p) {
    std::erase(drawnPlaces_, p);
}

float World::fixedStepFraction() const {
    // Written as a negation so that NaN is caught along with zero and negative steps.
    if (!(time_.fixedDeltaTime > 0))
        return 0;
    // With 0.005 s left over and a step of 0.02 s this gives 0.25: the picture lies a quarter of a
    // step on.
    return std::clamp(static_cast<float>(fixedAccumulator_ / time_.fixedDeltaTime), 0.f, 1.f);
}

void World::Draw(IFrameRenderer& r) {
    // Each pose changes its own object's local position only, so the order does not matter. Templates and
    // hidden objects are not drawn and stay as they are.
    const float alpha = fixedStepFraction();
    for (DrawnPlace* p : drawnPlaces_)
        if (p->gameObject().activeInHierarchy())
            p->Pose(alpha);
    // A destructor does the restoring, so the simulated positions come back even when DrawFrame
    // throws. The order is the reverse of posing.
    struct PutBack {
        std::vector<DrawnPlace*>& places;
        ~PutBack() {
            for (auto it = places.rbegin(); it != places.rend(); ++it)
                (*it)->Unpose();
        }
    } putBack{drawnPlaces_};
    r.DrawFrame(*this);
}

void World::SetClipboardText(const std::string& text) {
    clipboard_ = text;
    if (clipboardHandler_)
        clipboardHandler_(text);
}

void World::OpenURL(const std::string& url) {
    if (urlHandler_)
        urlHandler_(url);
    else
        log_.Info("OpenURL: " + url);
}

// --- behaviours ------------------------------------------------------------------------------------

void World::RegisterBehaviour(Behaviour* b) {
    // Enters every callback list at first. TrimCallbacks later removes it from those whose
    // callback proved empty, while behaviours_ keeps it.
    behaviours_.push_back(b);
    fixedUpdaters_.push_back(b);
    updaters_.push_back(b);
    lateUpdaters_.push_back(b);
}

// The update loops walk these lists by index, so erasing during a walk would shift entries and
// skip some. Trimming therefore waits for the end of the outermost frame. The quiet bits are
// separate: a behaviour with just kQuietUpdate leaves updaters_ and stays in the other two lists.
void World::TrimCallbacks() {
    if (!trimCallbacks_ || frameDepth_ > 1)
        return; // a frame run inside a callback: the outer frame trims
    trimCallbacks_ = false;
    auto trim = [](std::vector<Behaviour*>& list, std::uint8_t quiet) {
        std::erase_if(list, [quiet](const Behaviour* b) { return (b->quiet_ & quiet) != 0; });
    };
    trim(fixedUpdaters_, kQuietFixedUpdate);
    trim(updaters_, kQuietUpdate);
    trim(lateUpdaters_, kQuietLateUpdate);
}

void World::QueueStart(Behaviour* b) {
    pendingStarts_.push_back(b);
}

void World::Begin() {
    if (begun_)
        return;
    // Set before the loop so that a Step made from inside an Activate does not begin the world
    // again.
    begun_ = true;
    for (std::size_t i = 0; i < behaviours_.size(); ++i) {
        Behaviour* b = behaviours_[i];
        if (b->gameObject().activeInHierarchy())
            b->Activate();
    }
    audio_->Begin();
}

void World::RunStarts() {
    // A Start may make objects whose behaviours queue their own Start: run until the queue is empty.
    while (!pendingStarts_.empty()) {
        std::vector<Behaviour*> batch;
        // Swapping leaves an empty queue for new entries, so a Start that calls QueueStart does
        // not disturb the loop over this batch.
        batch.swap(pendingStarts_);
        for (Behaviour* b : batch)
            if (!b->started_ && b->isActiveAndEnabled()) {
                // Set before the call, so a behaviour queued twice starts once. One that is
                // inactive now leaves the queue unstarted and needs another QueueStart.
                b->started_ = true;
                b->Start();
            }
    }
}

void World::RunFixedStep() {
    RunStarts();
    time_.inFixedStep = true;
    // Code called during the step reads deltaTime and must find the fixed length there; the
    // frame's own value is put back at the end.
    float frameDelta = time_.deltaTime;
    time_.deltaTime = time_.fixedDeltaTime;
    // The drawn places only serve the picture: a world never drawn leaves them.
    for (std::size_t i = 0; !neverDrawn_ && i < drawnPlaces_.size(); ++i)
        drawnPlaces_[i]->BeforeFixedStep();
    for (std::size_t i = 0; i < fixedUpdaters_.size(); ++i) {
        Behaviour* b = fixedUpdaters_[i];
        // Skipped are behaviours not yet started, those whose callback is known to be empty, those
        // that serve looks alone in a world never drawn, and inactive ones.
        if (b->started_ && !(b->quiet_ & kQuietFixedUpdate) && !(neverDrawn_ && b->onlyLooks_) && b->isActiveAndEnabled())
            b->FixedUpdate();
    }
    // Follows the FixedUpdate calls so that what they changed takes effect in this same step.
    physics_->Step();
    for (std::size_t i = 0; !neverDrawn_ && i < drawnPlaces_.size(); ++i)
        drawnPlaces_[i]->AfterFixedStep();
    time_.deltaTime = frameDelta;
    time_.inFixedStep = false;
}

// --- routines --------------------------------------------------------------------------------------

std::uint64_t World::StartRoutine(Behaviour* owner, Routine routine) {
    // A result of 0 means that nothing is left running: the routine was empty, its object was
    // inactive, or it ended before its first wait.
    if (!routine)
        return 0;
    if (!owner->gameObject().activeInHierarchy()) {
        log_.Warning("Coroutine couldn't be started because the game object '" + owner->gameObject().name +
                     "' is inactive!");
        return 0;
    }
    // Slots of ended routines are reused, so starting routines allocates nothing once the game is warm.
    std::unique_ptr<RoutineSlot> slot;
    if (spareSlots_.empty()) {
        slot = std::make_unique<RoutineSlot>();
    } else {
        slot = std::move(spareSlots_.back());
        spareSlots_.pop_back();
    }
    // Slots are reused but ids are not, so an id kept from an ended routine cannot stop a newer
    // one in the same slot.
    slot->id = ++nextRoutineId_;
    slot->owner = owner;
    slot->handle = routine.Release();
    // The routine may start others, which can reallocate routines_. The slot itself lives on the
    // heap, so this pointer stays good.
    RoutineSlot* s = slot.get();
    routines_.push_back(std::move(slot));
    std::uint64_t id = s->id;
    // Runs the routine up to its first wait right here, before the caller goes on.
    return Resume(*s) ? id : 0;
}

// Lets the coroutine run to its next wait, then arms that wait. Returns false when it has ended,
// with the frame already destroyed and the slot marked dead.
bool World::Resume(RoutineSlot& s) {
    s.running = true;
    s.kind = WaitKind::None;
    s.condition = nullptr;
    s.handle.resume();
    s.running = false;
    auto& promise = s.handle.promise();
    if (promise.error) {
        // Copied out because the promise lives in the coroutine frame, which the next line
        // destroys. The slot is left consistent before the exception goes on to the caller.
        auto error = promise.error;
        s.handle.destroy();
        s.handle = {};
        s.dead = true;
        std::rethrow_exception(error);
    }
    // `dead` is already set here when the routine was stopped during its own run; the stop left
    // the handle for this place to destroy.
    if (s.dead || s.handle.done()) {
        s.handle.destroy();
        s.handle = {};
        s.dead = true;
        return false;
    }
    Arm(s);
    return true;
}

void World::Arm(RoutineSlot& s) {
    WaitRequest& w = s.handle.promise().wait;
    // A suspension that asked for nothing particular is treated as a wait for the next frame.
    s.kind = w.kind == WaitKind::None ? WaitKind::NextFrame : w.kind;
    s.condition = std::move(w.condition);
    s.armedFrame = time_.frameCount;
    // Remembers the latest end-of-frame pass, so that the wait can be met by a later pass and not
    // by the one in progress.
    s.armedEndOfFrame = eofPhase_;
    if (s.kind == WaitKind::GameSeconds)
        s.wakeAt = time_.time + w.seconds;
    else if (s.kind == WaitKind::RealSeconds)
        s.wakeAt = time_.realtimeSinceStartup + w.seconds;
    // Cleared so that the next suspension does not inherit this request.
    w = WaitRequest{};
}

// Called twice a game frame: with false for ordinary waits after the updates, and with true for
// routines waiting for the end of the frame. Each pass handles its own kinds and leaves the others
// waiting.
void World::ResumeRoutines(bool endOfFrame) {
    if (endOfFrame)
        ++eofPhase_;
    // Fixed before the loop, so routines started during this pass are left for a later one.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineSlot& s = *routines_[i];
        if (s.dead || s.running)
            continue;
        bool due = false;
        if (endOfFrame) {
            // If the counter has just gone from 7 to 8, a routine armed at 7 is due. When it waits
            // for the end of the frame again it is armed at 8 and stays until the pass numbered 9.
            due = s.kind == WaitKind::EndOfFrame && s.armedEndOfFrame < eofPhase_;
        } else if (s.armedFrame < time_.frameCount) {
            switch (s.kind) {
            case WaitKind::NextFrame:
                due = true;
                break;
            case WaitKind::GameSeconds:
                due = time_.time + kWaitEpsilon >= s.wakeAt;
                break;
            case WaitKind::RealSeconds:
                due = time_.realtimeSinceStartup + kWaitEpsilon >= s.wakeAt;
                break;
            case WaitKind::Until:
                // An Until wait without a condition counts as met. The condition is called once a
                // pass, and not in the frame that armed it.
                due = !s.condition || s.condition();
                break;
            default:
                break;
            }
        }
        // The condition may have stopped this routine.
        if (due && !s.dead)
            Resume(s);
    }
    CompactRoutines();
}

// Closes the gaps in place and keeps the order: live, dead, live becomes two live slots with keep
// at 2. A slot that is dead but still running stays, because Resume holds a reference to it.
void World::CompactRoutines() {
    std::size_t keep = 0;
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        std::unique_ptr<RoutineSlot>& s = routines_[i];
        if (s->dead && !s->running) {
            *s = RoutineSlot{};
            // Cleared first, so a spare slot holds no old condition, owner or id.
            spareSlots_.push_back(std::move(s));
        } else {
            routines_[keep++] = std::move(s);
        }
    }
    routines_.resize(keep);
}

void World::StopRoutine(std::uint64_t id) {
    for (auto& s : routines_)
        if (s->id == id && !s->dead) {
            // Marks the slot and leaves it in the list, since ResumeRoutines may be in the middle
            // of walking it. A routine that stops itself is destroyed by Resume once it next
            // suspends.
            s->dead = true;
            if (!s->running && s->handle) {
                s->handle.destroy();
                s->handle = {};
            }
            return;
        }
}

void World::StopRoutines(const Behaviour* owner) {
    for (auto& s : routines_)
        if (s->owner == owner && !s->dead) {
            s->dead = true;
            if (!s->running && s->handle) {
                s->handle.destroy();
                s->handle = {};
            }
        }
}

// Dead slots still waiting for CompactRoutines are not counted.
int World::routineCount() const {
    int n = 0;
    for (const auto& s : routines_)
        n += s->dead ? 0 : 1;
    return n;
}

// --- the frame -------------------------------------------------------------------------------------

void World::Step(float realSeconds) {
    Begin();
    if (realSeconds < 0)
        realSeconds = 0;
    // A hurried game runs several whole game frames in this real frame; the last one is drawn and carries
    // the real time to the sound. The speed is read again in each, so a speed dropped during a game frame
    // (the turn ended, the game was paused) ends the real frame right there.
    ++frameDepth_;
    // Lowers the depth on every way out, including an exception from a routine; a depth left too
    // high would keep TrimCallbacks from ever trimming.
    struct Depth {
        int& depth;
        ~Depth() { --depth; }
    } depth{frameDepth_};
    // At a steady speed of 3 the frames 0, 1 and 2 run, and the third call returns true.
    for (int gameFrame = 0;; ++gameFrame)
        if (RunGameFrame(realSeconds, gameFrame))
            break;
}

// Runs one game frame and returns true when it was the last of this real frame. At speed 3 and
// timeScale 1, a real frame of 1/60 s adds 3/60 s of game time but 1/60 s of real time, which the
// first game frame takes.
bool World::RunGameFrame(float realSeconds, int gameFrame) {
    const bool firstOfRealFrame = gameFrame == 0;
    ++time_.frameCount;
    time_.unscaledDeltaTime = firstOfRealFrame ? realSeconds : 0;
    time_.deltaTime = realSeconds * time_.timeScale;
    time_.time += time_.deltaTime;
    if (firstOfRealFrame)
        time_.realtimeSinceStartup += realSeconds;

    // 1. Input: polled once a real frame; the game frames after the first hold it without new edges.
    if (firstOfRealFrame) {
        input_->BeginFrame({static_cast<float>(screen_.width), static_cast<float>(screen_.height)});
        if (stepRecorder_)
            stepRecorder_->OnRealFrame(realSeconds, input_->frame());
    } else
        input_->HoldFrame();

    // 2. Fixed steps due, each followed by its trigger contacts.
    fixedAccumulator_ += time_.deltaTime;
    int steps = 0;
    // With steps of 0.02 s and 0.05 s gathered, two steps run and 0.01 s is carried to the next
    // frame. The epsilon lets a step run when rounding leaves the sum a hair short. A
    // fixedDeltaTime of zero or less runs no steps.
    while (fixedAccumulator_ + kWaitEpsilon >= time_.fixedDeltaTime && time_.fixedDeltaTime > 0) {
        if (steps == time_.maxFixedStepsPerFrame) {
            // A slow frame drops the game time it could not simulate instead of spiralling.
            fixedAccumulator_ = 0;
            break;
        }
        RunFixedStep();
        fixedAccumulator_ -= time_.fixedDeltaTime;
        ++steps;
    }
    // A step let through by the epsilon can leave a tiny negative remainder.
    if (fixedAccumulator_ < 0)
        fixedAccumulator_ = 0;

    // 3. Per-frame updates: UI pointer events, every behaviour's Update, then the tweens.
    RunStarts();
    ui_->ProcessPointer();
    // By index, as an Update may create behaviours and so grow the list. Destroyed ones stay in it
    // until FreeDestroyed, so their pointers can still be read here.
    for (std::size_t i = 0; i < updaters_.size(); ++i) {
        Behaviour* b = updaters_[i];
        if (b->started_ && !(b->quiet_ & kQuietUpdate) && !(neverDrawn_ && b->onlyLooks_) && b->isActiveAndEnabled())
            b->Update();
    }
    tweens_->Update(time_.deltaTime);
    AdvanceAnimators(*this, time_.deltaTime);

    // 4. Routines whose wait ended, then the ad events that are due (by real time).
    ResumeRoutines(false);
    ads_->Update(realSeconds);

    // 5. After-update callbacks.
    for (std::size_t i = 0; i < lateUpdaters_.size(); ++i) {
        Behaviour* b = lateUpdaters_[i];
        if (b->started_ && !(b->quiet_ & kQuietLateUpdate) && !(neverDrawn_ && b->onlyLooks_) && b->isActiveAndEnabled())
            b->LateUpdate();
    }

    // 6. Particles advance by game time and sound by real time; then the frame is drawn. Only the last game
    // frame of a real frame is drawn and hands the real time to the sound.
    AdvanceParticles(*this, time_.deltaTime);
    // Read after the updates, so a change made in this frame counts at once: dropping from 3 to 1
    // during the first game frame makes it the last.
    const int speed = std::clamp(time_.gameSpeed, 1, Time::kMaxGameSpeed);
    const bool last = gameFrame + 1 >= speed;
    if (last) {
        audio_->Advance(realSeconds);
        if (renderer_)
            Draw(*renderer_);
    }

    // 7. End-of-frame routines.
    ResumeRoutines(true);

    // 8. Objects destroyed during the frame go, and the behaviours found to leave a callback empty leave its
    // list.
    FreeDestroyed();
    // Comes after FreeDestroyed, so the trimming does not look at behaviours whose objects are
    // gone.
    TrimCallbacks();

    // 9. The saves of the frame reach the disk together, in one safe write, before the frame ends; files
    // waiting for earlier writes to reach the disk go once those have.
    saveStore_->Commit();
    TidyAfterDiskSyncs();
    return last;
}

// Calls the farewell callbacks, clears the pointers to the destroyed behaviours from the lists,
// then frees the objects. That order matters, because the list filters read each behaviour's game
// object.
void World::FreeDestroyed() {
    if (destroyedThisFrame_.empty())
        return;
    // OnDestroy may destroy more objects: take batches until none is left.
    while (!destroyedThisFrame_.empty()) {
        std::vector<GameObject*> batch;
        batch.swap(destroyedThisFrame_);
        // All OnDestroy calls of the batch come before any OnDetached, so an OnDestroy can still
        // use the attached components of other objects in its batch. A behaviour that never awoke
        // gets no OnDestroy.
        for (GameObject* o : batch)
            for (std::size_t i = 0; i < o->components_.size(); ++i)
                if (auto* b = dynamic_cast<Behaviour*>(o->components_[i].get()); b && b->awoken_)
                    b->OnDestroy();
        for (GameObject* o : batch)
            for (auto& c : o->components_)
                c->OnDetached();
    }
    auto gone = [](Behaviour* b) { return b->gameObject().destroyed(); };
    std::erase_if(behaviours_, gone);
    std::erase_if(fixedUpdaters_, gone);
    std::erase_if(updaters_, gone);
    std::erase_if(lateUpdaters_, gone);
    std::erase_if(pendingStarts_, gone);
    // Slots of routines that ended during the destruction become spares before the objects are
    // freed.
    CompactRoutines();
    // Frees the memory, so it must stay last: from here on plain pointers to these objects dangle.
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; });
}

} // namespace engine
