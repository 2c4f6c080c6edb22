// The world: every object of the scene, the clocks, the frame loop and the services the game reaches.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/haptics.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/store.h"
#include "platform/time.h"

namespace engine {

class Behaviour;
class Camera;
class DrawnPlace;
class Physics2D;
class Input;
class AudioSystem;
class UISystem;
class TweenSystem;
class AdService;
class LocalAdService;
struct InputFrame;

/// What draws a frame. The world calls it in the draw phase; without one nothing is drawn.
class IFrameRenderer {
public:
    virtual ~IFrameRenderer() = default;
    /// Draws the world as it stands.
    virtual void DrawFrame(World& world) = 0;
};

/// What watches the input and the time step every real frame consumed: a replay's recorder. It sees the
/// input as the game does, after the pointer was kept on the screen.
class IStepRecorder {
public:
    virtual ~IStepRecorder() = default;
    /// Called once a real frame, right after the input was polled, with the frame's real seconds.
    virtual void OnRealFrame(float realSeconds, const InputFrame& input) = 0;
};

/// The screen the game is shown on, in pixels.
struct Screen {
    int width = 1080;  ///< width in pixels
    int height = 1920; ///< height in pixels
};

/// One scene and everything that runs it. Single-threaded and deterministic: the same seed and the same input
/// give the same frames. Objects made before Begin() form the loaded scene: they are woken together at
/// Begin(), in the order they were made; objects made later are woken as they are made.
class World {
public:
    /// A world with this seed for its random numbers.
    explicit World(std::uint64_t seed = 1);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- objects ------------------------------------------------------------------------------------

    /// Makes a shown object, under `parent` when given (keeping local placement zero).
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    /// Makes the root of a template: a tree that never takes part in the scene and is only copied.
    /// Its own flag is shown, so copies are shown; give the copy's flag a value before copying if needed.
    GameObject* CreateTemplate(std::string name);
    /// Copies an object tree as it is now. References inside the tree point into the copy; others stay.
    /// With a parent the copy goes under it, keeping its world placement when worldPositionStays.
    GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr,
                            bool worldPositionStays = true);
    /// Copies a tree and places the copy's root at a world position and rotation.
    GameObject* Instantiate(const GameObject& original, Vector3 position, float rotation,
                            GameObject* parent = nullptr);
    /// Destroys an object and its children: they stop taking part at once and are freed at the end of the
    /// frame.
    void Destroy(GameObject* object);
    /// Destroys the object of a component.
    void Destroy(Component* component);

    /// The first shown object with this tag, in creation order, or null.
    GameObject* FindWithTag(const std::string& tag) const;
    /// Every shown object with this tag, in creation order.
    std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
    /// The first shown object with this name, in creation order, or null.
    GameObject* Find(const std::string& name) const;
    /// Every object not yet destroyed, in creation order (templates included).
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

    // --- the frame ----------------------------------------------------------------------------------

    /// Wakes the loaded scene (Awake and OnEnable of every active behaviour, in creation order).
    /// Step() calls it on the first frame when it has not run.
    void Begin();
    /// True once Begin() has run.
    bool begun() const { return begun_; }
    /// Runs one frame of `realSeconds` of unscaled time.
    void Step(float realSeconds);
    /// The clocks.
    Time& time() { return time_; }
    const Time& time() const { return time_; }

    // --- services -----------------------------------------------------------------------------------

    /// The random numbers of this world.
    Random& random() { return random_; }
    /// The log of this world.
    Log& log() { return log_; }
    /// 2D collision queries and trigger contacts.
    Physics2D& physics() { return *physics_; }
    /// Pointer and keyboard state of the current frame.
    Input& input() { return *input_; }
    /// Audio sources, the listener volume and the mixer's clock.
    AudioSystem& audio() { return *audio_; }
    /// Canvases, the UI raycast and the pointer events of UI elements.
    UISystem& ui() { return *ui_; }
    /// Running scale tweens.
    TweenSystem& tweens() { return *tweens_; }
    /// The vibration motor (recorded only unless a backend sets an output).
    Haptics& haptics() { return haptics_; }
    /// The ad service (the game's own local one unless another was set).
    AdService& ads() { return *ads_; }
    /// The local ad service, or null when another service replaced it.
    LocalAdService* localAds() { return localAds_; }
    /// Replaces the ad service (for example by a real ad network on a phone); null keeps the current one.
    void SetAdService(std::unique_ptr<AdService> service);
    /// The typed save store (in memory until OpenStores).
    SaveStore& saveStore() { return *saveStore_; }
    /// The integer preferences store (in memory until OpenStores).
    PlayerPrefs& prefs() { return *prefs_; }
    /// Keeps both stores as files in this folder ("save.txt", "prefs.txt"), reading what is there.
    void OpenStores(const std::filesystem::path& folder);
    /// The player's data folder given to OpenStores; empty while everything lives in memory.
    const std::filesystem::path& dataFolder() const { return dataFolder_; }
    /// Keeps everything in memory (nothing is ever written to a disk), starting from the texts a data folder
    /// would have held, by file name: "save.txt" and "prefs.txt" for the stores (read as OpenStores reads
    /// them), the others for the game's own files (StartingFile). A name left out is a file not there.
    void OpenStoresInMemory(const std::map<std::string, std::string>& files);
    /// The text a world in memory started from for a file of its data folder (OpenStoresInMemory), or null.
    const std::string* StartingFile(const std::string& name) const;

    /// Says that this world is never drawn (a replay's verification, which only wants the game's end): the
    /// work that only serves the picture is skipped, which the behaviours that serve only the picture say
    /// themselves (Behaviour::onlyLooks: their frame callbacks are not called), as do the drawn places (not
    /// brought along between fixed steps). The game plays the same either way.
    void SetNeverDrawn(bool neverDrawn) { neverDrawn_ = neverDrawn; }
    /// False once SetNeverDrawn(true): behaviours may then skip what only changes how the world looks.
    bool drawn() const { return !neverDrawn_; }

    /// The screen size in pixels.
    const Screen& screen() const { return screen_; }
    /// Sets the screen size in pixels.
    void SetScreen(Screen s) { screen_ = s; }
    /// The first enabled camera on a shown object tagged "MainCamera", or null.
    Camera* mainCamera() const;
    /// Every camera component, in creation order.
    const std::vector<Camera*>& cameras() const { return cameras_; }

    /// Sets what draws each frame (null: nothing is drawn).
    void SetFrameRenderer(IFrameRenderer* r) { renderer_ = r; }
    /// Draws the world as the player sees it with `r`: every shown object with a DrawnPlace stands at its
    /// drawn place while `r` draws (between its last two fixed steps), and back where the game keeps it
    /// after. The frame loop draws through here; so does a screenshot.
    void Draw(IFrameRenderer& r);
    /// How far the clock has come from the last fixed step towards the next one, from 0 to 1.
    float fixedStepFraction() const;
    /// What draws each frame, or null.
    IFrameRenderer* frameRenderer() const { return renderer_; }
    /// Sets what is told every real frame's input and time step (null: nothing).
    void SetStepRecorder(IStepRecorder* r) { stepRecorder_ = r; }

    /// Asks the application to quit; the runner ends after this frame.
    void Quit() { quitRequested_ = true; }
    /// True once Quit() has been called.
    bool quitRequested() const { return quitRequested_; }
    /// Opens a URL through the handler set by the backend; without one the URL is logged.
    void OpenURL(const std::string& url);
    /// Sets how URLs are opened.
    void SetUrlHandler(std::function<void(const std::string&)> h) { urlHandler_ = std::move(h); }
    /// Puts a text on the system's clipboard through the handler set by the backend; the world keeps the
    /// last text put there, so a game without a window can be asked what it shared.
    void SetClipboardText(const std::string& text);
    /// The last text put on the clipboard ("" before any).
    const std::string& clipboardText() const { return clipboard_; }
    /// Sets how texts reach the system's clipboard (null: they are only kept).
    void SetClipboardHandler(std::function<void(const std::string&)> h) { clipboardHandler_ = std::move(h); }

    // --- used by components -------------------------------------------------------------------------

    /// Registers a behaviour for the frame callbacks (done by Behaviour itself).
    void RegisterBehaviour(Behaviour* b);
    /// The bits of Behaviour::quiet_: the frame callbacks a behaviour's class leaves empty.
    enum QuietCallback : std::uint8_t { kQuietFixedUpdate = 1, kQuietUpdate = 2, kQuietLateUpdate = 4 };
    /// Notes that a behaviour's empty callback was called, so that its list is trimmed at the end of the frame
    /// (done by Behaviour itself).
    void CallbackWentQuiet() { trimCallbacks_ = true; }
    /// Queues a behaviour's Start for the next start point.
    void QueueStart(Behaviour* b);
    /// Registers a camera (done by Camera itself).
    void RegisterCamera(Camera* c);
    /// Removes a camera.
    void UnregisterCamera(Camera* c);
    /// Registers a drawn place (done by DrawnPlace itself).
    void RegisterDrawnPlace(DrawnPlace* p);
    /// Removes a drawn place.
    void UnregisterDrawnPlace(DrawnPlace* p);
    /// Starts a routine for a behaviour (see Behaviour::StartCoroutine).
    std::uint64_t StartRoutine(Behaviour* owner, Routine routine);
    /// Ends one routine.
    void StopRoutine(std::uint64_t id);
    /// Ends every routine of a behaviour.
    void StopRoutines(const Behaviour* owner);
    /// Number of routines waiting to be resumed.
    int routineCount() const;

private:
    struct RoutineSlot;

    GameObject* NewObject(std::string name);
    GameObject* CopyTree(const GameObject& src, std::vector<std::pair<const void*, void*>>& map);
    void DestroyTree(GameObject* o);
    void RunStarts();
    void RunFixedStep();
    /// Game frame `gameFrame` (0 first) of a real frame; true when it was the last one (drawn, sound
    /// advanced).
    bool RunGameFrame(float realSeconds, int gameFrame);
    void ResumeRoutines(bool endOfFrame);
    bool Resume(RoutineSlot& slot);
    void Arm(RoutineSlot& slot);
    void CompactRoutines();
    void FreeDestroyed();
    void TrimCallbacks();

    Time time_;
    Random random_;
    Log log_;
    Screen screen_;
    std::unique_ptr<Physics2D> physics_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<UISystem> ui_;
    std::unique_ptr<TweenSystem> tweens_;
    Haptics haptics_;
    // Declared before the objects so that it outlives them: ads hold handlers of the game's behaviours.
    std::unique_ptr<AdService> ads_;
    LocalAdService* localAds_ = nullptr;
    std::unique_ptr<SaveStore> saveStore_;
    std::unique_ptr<PlayerPrefs> prefs_;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> destroyedThisFrame_;
    std::vector<Behaviour*> behaviours_;
    // The behaviours each frame callback reaches, in the order they joined: all of them at first; one whose
    // class leaves that callback empty leaves the list at the end of the frame it was first called (never
    // while a list is walked: frames run inside a callback leave it to the outer frame).
    std::vector<Behaviour*> fixedUpdaters_, updaters_, lateUpdaters_;
    bool trimCallbacks_ = false;
    int frameDepth_ = 0;
    std::vector<Behaviour*> pendingStarts_;
    std::vector<Camera*> cameras_;
    std::vector<DrawnPlace*> drawnPlaces_;
    std::vector<std::unique_ptr<RoutineSlot>> routines_;
    std::vector<std::unique_ptr<RoutineSlot>> spareSlots_;
    std::uint64_t nextRoutineId_ = 0;
    std::uint64_t eofPhase_ = 0;
    double fixedAccumulator_ = 0;
    std::filesystem::path dataFolder_;
    std::map<std::string, std::string> startingFiles_;
    bool begun_ = false;
    bool quitRequested_ = false;
    bool neverDrawn_ = false;
    IFrameRenderer* renderer_ = nullptr;
    IStepRecorder* stepRecorder_ = nullptr;
    std::string clipboard_;
    std::function<void(const std::string&)> clipboardHandler_;
    std::function<void(const std::string&)> urlHandler_;
};

} // namespace engine
