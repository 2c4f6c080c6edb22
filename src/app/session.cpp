#include "app/session.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/camera.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/audio_manager.h"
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

} // namespace

GameSession::GameSession(const SessionOptions& options)
    : options_(options), runner_(RunnerOptionsOf(options)) {
    // The stores are read before the scene is built, so the scene starts from the saved progress.
    if (!options_.dataFolder.empty())
        world().OpenStores(options_.dataFolder);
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

std::string GameSession::Click(const std::string& buttonName) {
    engine::Button* button = scene_.FindButton(buttonName);
    if (!button)
        return "there is no button called " + buttonName;
    if (!button->gameObject().activeInHierarchy())
        return "the button " + buttonName + " is not shown";
    const auto* rect = button->gameObject().GetComponent<engine::RectTransform>();
    if (!rect)
        return "the button " + buttonName + " has no place on the screen";
    const engine::Vector2 centre = rect->ScreenRect().center();
    runner_.input().Press(centre);
    Frame();
    if (quit())
        return "";
    runner_.input().Release(centre);
    Frame();
    return "";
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
    const engine::Vector2 direction{std::sin(r), std::cos(r)};
    engine::Rect view = camera->ViewRect();
    view = {view.x + kViewMargin, view.y + kViewMargin, view.width - 2 * kViewMargin,
            view.height - 2 * kViewMargin};

    // Every point of the ray inside the view and off the UI; the ray leaves the view once and for all.
    std::vector<engine::Vector2> points;
    for (float t = kAimFirst; t <= kAimLast; t += kAimStep) {
        const engine::Vector2 p = launcher + direction * t;
        if (!view.Contains(p))
            break;
        if (!world().ui().IsPointerOverUI(ToScreen(p)))
            points.push_back(p);
    }
    // Near a side of a narrow view (a tall phone's, with the launcher landed by a wall) the ray may leave the
    // view before the first of those points: the points are then taken closer in, up to where it leaves.
    if (points.empty()) {
        const float exit = RayExit(view, launcher, direction);
        for (int i = 1; i <= kAimCloseSteps; ++i) {
            const engine::Vector2 p = launcher + direction * (exit * static_cast<float>(i) / kAimCloseSteps);
            if (view.Contains(p) && !world().ui().IsPointerOverUI(ToScreen(p)))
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
    const std::vector<std::string>& all = scene_.audioManager->requests;
    std::vector<std::string> out(
        all.begin() + static_cast<std::ptrdiff_t>(std::min(soundsTaken_, all.size())), all.end());
    soundsTaken_ = all.size();
    return out;
}

} // namespace Kelvaro::Tovrin::app
