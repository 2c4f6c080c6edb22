#include "app/session.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/ads_local.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/portable_math.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/notification.h"
#include "presentation/audio_manager.h"
#include "presentation/redirector.h"
#include "presentation/ui_manager.h"
#include "shooting/input_manager.h"
#include "shooting/player.h"

namespace Kelvaro::Tovrin::app {

namespace {

engine::RunnerOptions RunnerOptionsOf(const SessionOptions& o) {
    engine::RunnerOptions r;
    r.frameSeconds = o.frameSeconds;
    r.seed = o.seed;
    r.screen = o.screen;
    return r;
}

// How far inside the view an aim point stays, in world units.
constexpr float kViewMargin = 0.05f;
// The aim points are looked for along the ray from this far from the launcher, in steps of this.
constexpr float kAimFirst = 0.3f;
constexpr float kAimStep = 0.05f;
constexpr float kAimLast = 25.f;
// Points looked for between the launcher and the view's edge when the ray leaves the view early.
constexpr int kAimCloseSteps = 20;

// How far the ray from `from` along the unit `direction` runs inside `view` (0 when `from` is outside it).
float RayExit(const engine::Rect& view, engine::Vector2 from, engine::Vector2 direction) {
    if (!view.Contains(from))
        return 0;
    float t = kAimLast;
    if (direction.x > 0)
        t = std::min(t, (view.xMax() - from.x) / direction.x);
    else if (direction.x < 0)
        t = std::min(t, (view.xMin() - from.x) / direction.x);
    if (direction.y > 0)
        t = std::min(t, (view.yMax() - from.y) / direction.y);
    else if (direction.y < 0)
        t = std::min(t, (view.yMin() - from.y) / direction.y);
    return std::max(t, 0.f);
}

// The most frames a click waits for the screen it lands on: a screen change under way, a screen laid out
// in its first frame.
constexpr int kSettleFrames = 8;

// True when every shown behaviour of the object's whole screen (the tree of its top-most parent) has started:
// nothing there will move it before the next frame's pointer is hit-tested.
bool Settled(const engine::GameObject& o) {
    const engine::GameObject* root = &o;
    while (root->parent())
        root = root->parent();
    for (const engine::Behaviour* b : root->GetComponentsInChildren<engine::Behaviour>())
        if (b->isActiveAndEnabled() && !b->started())
            return false;
    return true;
}

} // namespace

int RemoveStaleTemporaryFiles(const std::filesystem::path& folder, engine::Log* log) {
    // Every file of the data folder is written as NAME.tmp and renamed over NAME: a .tmp file found before
    // anything is written is what a kill left of a write that never finished. The file it was to replace is
    // whole; the leftover only takes room.
    std::error_code ec;
    int removed = 0;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& p = it->path();
        std::error_code kind;
        if (p.extension() != ".tmp" || !it->is_regular_file(kind))
            continue;
        std::error_code gone;
        if (std::filesystem::remove(p, gone)) {
            ++removed;
            if (log)
                log->Info("Removed " + p.filename().string() + ", left by a write that did not finish");
        }
    }
    return removed;
}

GameSession::GameSession(const SessionOptions& options)
    : options_(options), runner_(RunnerOptionsOf(options)) {
    // The stores are read before the scene is built, so the scene starts from the saved progress.
    if (!options_.dataFolder.empty()) {
        RemoveStaleTemporaryFiles(options_.dataFolder, &world().log());
        world().OpenStores(options_.dataFolder);
    }
    scene_ = BuildScene(world(), options_.settings);
}

void GameSession::Frame() {
    runner_.Frame();
    if (observer_)
        observer_(*this);
}

void GameSession::Frames(std::int64_t n) {
    for (std::int64_t i = 0; i < n && !quit(); ++i)
        Frame();
}

void GameSession::Seconds(double seconds) {
    const double end = world().time().realtimeSinceStartup + seconds;
    while (world().time().realtimeSinceStartup + 1e-9 < end && !quit())
        Frame();
}

bool GameSession::Until(const std::function<bool()>& done, double maxSeconds) {
    const double end = world().time().realtimeSinceStartup + maxSeconds;
    while (!done()) {
        if (world().time().realtimeSinceStartup + 1e-9 >= end || quit())
            return false;
        Frame();
    }
    return true;
}

bool GameSession::Aiming() const {
    // The launcher listens to the aim input from the start of its turn until a shot is released; it is the
    // only listener of the release. The aim events belong to the class, so this holds for one game at a time.
    return scene_.player && InputManager::OnSwipeEnded.Count() > 0;
}

bool GameSession::GameOverShown() const {
    return scene_.uiManager->gameOver && scene_.uiManager->gameOver->gameObject().activeInHierarchy();
}

engine::Vector2 GameSession::ToScreen(engine::Vector2 worldPoint) const {
    const engine::Vector3 s = scene_.mainCamera->WorldToScreenPoint({worldPoint.x, worldPoint.y, 0});
    return {s.x, s.y};
}

namespace {

bool IsIndex(const std::string& s) {
    return !s.empty() && s.size() <= 6 && s.find_first_not_of("0123456789") == std::string::npos;
}

// The object at a path: a shown object named by the first part, then a child per part, by name or index.
std::string FollowPath(const engine::World& w, const std::string& path, engine::GameObject*& out) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    for (const std::string& part : parts)
        if (part.empty())
            return "the path " + path + " has an empty part";
    engine::GameObject* o = w.Find(parts.front());
    if (!o)
        return "there is no shown object called " + parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        engine::GameObject* next = nullptr;
        if (IsIndex(part)) {
            next = o->GetChild(std::stoi(part));
            if (!next)
                return o->name + " has no child " + part + " (it has " + std::to_string(o->childCount()) +
                       ")";
        } else {
            next = o->FindChild(part);
            if (!next)
                return o->name + " has no child called " + part;
        }
        o = next;
    }
    out = o;
    return "";
}

// True when a screen point of an object is inside the viewport of every scroll view above it.
bool InView(const engine::GameObject& o, engine::Vector2 point) {
    for (const engine::GameObject* p = o.parent(); p; p = p->parent())
        if (const auto* scroll = p->GetComponent<engine::ScrollRect>()) {
            const engine::RectTransform* view =
                scroll->viewport ? scroll->viewport : p->GetComponent<engine::RectTransform>();
            if (view && !view->ScreenRect().Contains(point))
                return false;
        }
    return true;
}

} // namespace

std::string GameSession::DismissAd(double maxSeconds) {
    if (!AdShown())
        return "";
    engine::Button* close = scene_.FindButton("AdCloseButton");
    if (!Until([close] { return close && close->gameObject().activeInHierarchy(); }, maxSeconds))
        return AdShown() ? "the ad could not be closed within " + std::to_string(maxSeconds) + " s" : "";
    return Click("AdCloseButton");
}

bool GameSession::AdShown() {
    const engine::LocalAdService* ads = world().localAds();
    return ads && ads->showing();
}

std::string GameSession::Click(const std::string& buttonPath) {
    // A screen change one frame after its button's release: the click goes to the screen it brings.
    for (int i = 0; i < kSettleFrames && scene_.redirector && scene_.redirector->pending() > 0; ++i) {
        Frame();
        if (quit())
            return "";
    }
    if (scene_.redirector && scene_.redirector->pending() > 0)
        return "a screen change is still under way";
    engine::Button* button = nullptr;
    if (buttonPath.find('/') == std::string::npos) {
        button = scene_.FindButton(buttonPath);
        if (!button)
            return "there is no button called " + buttonPath;
    } else {
        engine::GameObject* o = nullptr;
        if (std::string why = FollowPath(world(), buttonPath, o); !why.empty())
            return why;
        button = o->GetComponent<engine::Button>();
        if (!button)
            return buttonPath + " is not a button";
    }
    if (!button->gameObject().activeInHierarchy())
        return "the button " + buttonPath + " is not shown";
    // A screen shown by the last frame lays itself out in its Start, at the next frame: the button is found
    // where it will stand once that has run, never where it stood before.
    if (!Settled(button->gameObject())) {
        Frame();
        if (quit())
            return "";
        if (!button->gameObject().activeInHierarchy())
            return "the button " + buttonPath + " is not shown";
    }
    const auto* rect = button->gameObject().GetComponent<engine::RectTransform>();
    if (!rect)
        return "the button " + buttonPath + " has no place on the screen";
    const engine::Vector2 centre = rect->ScreenRect().center();
    if (!InView(button->gameObject(), centre))
        return "the button " + buttonPath + " is scrolled out of view";
    // A press lands on what is in front: a button under an ad or a pop-up would not be clicked, and a
    // script that goes on as if it had been is wrong from there on.
    if (world().ui().ButtonAt(centre) != button) {
        if (AdShown())
            return "the button " + buttonPath + " is covered by an ad";
        if (::Notification::Newest(world()))
            return "the button " + buttonPath + " is covered by a pop-up";
    }
    runner_.input().Press(centre);
    Frame();
    if (quit())
        return "";
    runner_.input().Release(centre);
    Frame();
    return "";
}

std::string GameSession::DragPixels(engine::Vector2 from, engine::Vector2 to, double seconds) {
    const engine::Screen& screen = world().screen();
    const auto w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    for (engine::Vector2 p : {from, to})
        if (!(p.x >= 0 && p.x <= w && p.y >= 0 && p.y <= h))
            return "the point (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") is off the " +
                   std::to_string(screen.width) + "x" + std::to_string(screen.height) + " screen";
    // Screen pixels with the origin at the top left, as in a screenshot; the input's origin is the bottom
    // left.
    auto flip = [h](engine::Vector2 p) { return engine::Vector2{p.x, h - p.y}; };
    const double frame = options_.frameSeconds > 0 ? options_.frameSeconds : 1.0 / 60.0;
    // One move a frame; a drag is at most as long as the longest `frames` a script may ask for.
    const auto moves = std::max<std::int64_t>(1, std::llround(std::clamp(seconds / frame, 0.0, 1e9)));
    runner_.input().Press(flip(from));
    Frame();
    for (std::int64_t i = 1; i <= moves && !quit(); ++i) {
        const float t = static_cast<float>(static_cast<double>(i) / static_cast<double>(moves));
        runner_.input().Move(flip(engine::Lerp(from, to, t)));
        Frame();
    }
    if (quit())
        return "";
    runner_.input().Release(flip(to));
    Frame();
    return "";
}

void GameSession::TapKey(engine::Key key) {
    engine::InputFrame f;
    f.keysPressed.set(static_cast<std::size_t>(key));
    runner_.input().Push(f);
    Frame();
}

void GameSession::LoseFocus() {
    runner_.input().LoseFocus();
    Frame();
}

void GameSession::Press(engine::Vector2 worldPoint) {
    runner_.input().Press(ToScreen(worldPoint));
    Frame();
}

void GameSession::Move(engine::Vector2 worldPoint) {
    runner_.input().Move(ToScreen(worldPoint));
    Frame();
}

void GameSession::Release(engine::Vector2 worldPoint) {
    runner_.input().Release(ToScreen(worldPoint));
    Frame();
}

std::string GameSession::Shoot(float degrees) {
    const engine::Camera* camera = world().mainCamera();
    if (!camera)
        return "there is no main camera";
    const engine::Vector3 l = scene_.player->gameObject().position();
    const engine::Vector2 launcher{l.x, l.y};
    const float r = degrees * engine::kDeg2Rad;
    // The same aim on every platform, whatever its C library's sin and cos round to.
    const engine::Vector2 direction{static_cast<float>(engine::PortableSin(r)),
                                    static_cast<float>(engine::PortableCos(r))};
    engine::Rect view = camera->ViewRect();
    view = {view.x + kViewMargin, view.y + kViewMargin, view.width - 2 * kViewMargin,
            view.height - 2 * kViewMargin};

    // The UI's pointer areas, gathered once for the whole search: nothing changes between its points.
    std::vector<engine::UISystem::PointerArea> areas;
    world().ui().CollectPointerAreas(areas);
    auto overUI = [&](engine::Vector2 p) {
        const engine::Vector2 s = ToScreen(p);
        for (const auto& a : areas)
            if (a.Contains(s))
                return true;
        return false;
    };
    // Every point of the ray inside the view and off the UI; the ray leaves the view once and for all.
    std::vector<engine::Vector2> points;
    for (float t = kAimFirst; t <= kAimLast; t += kAimStep) {
        const engine::Vector2 p = launcher + direction * t;
        if (!view.Contains(p))
            break;
        if (!overUI(p))
            points.push_back(p);
    }
    // Near a side of a narrow view (a tall phone's, with the launcher landed by a wall) the ray may leave the
    // view before the first of those points: the points are then taken closer in, up to where it leaves.
    if (points.empty()) {
        const float exit = RayExit(view, launcher, direction);
        for (int i = 1; i <= kAimCloseSteps; ++i) {
            const engine::Vector2 p = launcher + direction * (exit * static_cast<float>(i) / kAimCloseSteps);
            if (view.Contains(p) && !overUI(p))
                points.push_back(p);
        }
    }
    if (points.empty())
        return "no point of the play field lies on that aim";
    Press(points.front());
    if (quit())
        return "";
    Move(points[points.size() / 2]);
    if (quit())
        return "";
    Release(points.back());
    return "";
}

std::vector<std::string> GameSession::TakeSoundRequests() {
    // Only the requests still kept can be handed out: a reader that waits for more than the record keeps
    // gets the latest of them.
    const ::AudioManager& am = *scene_.audioManager;
    const std::uint64_t fresh = am.requestsRecorded - std::min(soundsTaken_, am.requestsRecorded);
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(fresh, am.requests.size()));
    soundsTaken_ = am.requestsRecorded;
    return {am.requests.end() - static_cast<std::ptrdiff_t>(n), am.requests.end()};
}

} // namespace Kelvaro::Tovrin::app
