#include "app/session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "core/utils.h"
#include "game/cell.h"
#include "game/daily.h"
#include "game/game_manager.h"
#include "game/pick_up.h"
#include "platform/data_file.h"
#include "platform/number_text.h"
#include "platform/store.h"
#include "shooting/ball.h"

#include "platform/ads_local.h"
#include "platform/camera.h"
#include "platform/capabilities.h"
#include "platform/log.h"
#include "platform/portable_math.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/audio_manager.h"
#include "presentation/notification.h"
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

namespace {

// The whole text of a file of the data folder, "" when there is none or it cannot be read.
std::string TextOf(const std::filesystem::path& path) {
    std::string text;
    if (engine::DataFile(path, nullptr).Read(text) != engine::DataFile::ReadResult::Read)
        return "";
    return text;
}

// The files a game starts from: the two stores and the game in progress.
std::filesystem::path StoreFile(int i) {
    return i == 0 ? "save.txt" : i == 1 ? "prefs.txt" : GameManager::SAVED_GAME_FILE;
}

} // namespace

int WholeFrameStepper::operator()(engine::World& world, float realSeconds) {
    if (!(frame_ > 0))
        return 0;
    carry_ += std::clamp(static_cast<double>(realSeconds), 0.0, static_cast<double>(kMaxFrameSeconds));
    // A quarter of a frame early counts as the frame: a display's measured frames jitter about its rate,
    // and each should still run one game frame, not none and then two.
    const double slack = frame_ * 0.25;
    const int most = static_cast<int>(std::ceil(kMaxFrameSeconds / frame_));
    int n = 0;
    while (carry_ + slack >= frame_ && n < most) {
        carry_ -= frame_;
        ++n;
    }
    if (n == most)
        carry_ = 0;
    // Only the last of them is drawn: drawing each would make a slow frame slower, and the game would fall
    // behind the clock.
    engine::IFrameRenderer* renderer = world.frameRenderer();
    for (int i = 0; i < n; ++i) {
        world.SetFrameRenderer(i + 1 == n ? renderer : nullptr);
        world.Step(frame_);
    }
    world.SetFrameRenderer(renderer);
    carry_ = std::max(carry_, -slack);
    return n;
}

TempFolder::TempFolder() {
    std::random_device device;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = (ec ? std::filesystem::path("/tmp") : base) /
                ("tovrin-replay-" + std::to_string(stamp) + "-" + std::to_string(device()));
        std::error_code made;
        if (std::filesystem::create_directories(path_, made) && !made)
            return;
    }
    path_.clear();
}

TempFolder::~TempFolder() {
    if (path_.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string WriteReplayStores(const Replay& replay, const std::filesystem::path& folder) {
    if (folder.empty())
        return "no folder for the replay's stores";
    const std::string* texts[] = {&replay.saveText, &replay.prefsText, &replay.gameText};
    for (int i = 0; i < 3; ++i) {
        if (texts[i]->empty())
            continue;
        std::string error;
        if (!engine::WriteAtomically(folder / StoreFile(i), *texts[i], error))
            return error;
    }
    return "";
}

SessionOptions ReplaySessionOptions(const Replay& replay, const std::filesystem::path& folder) {
    SessionOptions o;
    o.seed = replay.seed;
    o.screen = replay.screen;
    o.frameSeconds = replay.frameSeconds;
    for (const auto& [name, value] : replay.settings)
        SetSetting(o.settings, name, value);
    o.dataFolder = folder;
    o.record = false;
    o.replay = &replay;
    return o;
}

std::string TodayUtc() {
    const auto now = std::chrono::system_clock::now();
    const auto days = std::chrono::floor<std::chrono::days>(now).time_since_epoch().count();
    return DateOfDay(static_cast<int>(days));
}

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
    if (options_.replay) {
        options_.record = false;
        options_.today = options_.replay->daily;
    } else if (options_.today.empty()) {
        options_.today = TodayUtc();
    }
    options_.settings.today = options_.today;
    options_.settings.replayControls = options_.replay != nullptr;
    if (options_.record) {
        start_.seed = options_.seed;
        start_.screen = options_.screen;
        start_.frameSeconds = options_.frameSeconds;
        start_.daily = options_.today;
        const Settings defaults;
        for (const std::string& name : TunableSettingNames())
            if (std::string v = SettingText(options_.settings, name); v != SettingText(defaults, name))
                start_.settings.emplace_back(name, v);
        // What the game starts from is read before it can change: a replay starts from the same stores.
        if (!options_.dataFolder.empty()) {
            start_.saveText = TextOf(options_.dataFolder / StoreFile(0));
            start_.prefsText = TextOf(options_.dataFolder / StoreFile(1));
            start_.gameText = TextOf(options_.dataFolder / StoreFile(2));
        }
    }
    // The stores are read before the scene is built, so the scene starts from the saved progress.
    if (!options_.dataFolder.empty()) {
        RemoveStaleTemporaryFiles(options_.dataFolder, &world().log());
        // The replays are written the same way, in a folder of their own.
        RemoveStaleTemporaryFiles(options_.dataFolder / kReplayFolder, &world().log());
        world().OpenStores(options_.dataFolder);
    } else if (options_.replay) {
        // A replay without a folder plays from its stores in memory: nothing of it reaches a disk.
        std::map<std::string, std::string> files;
        const std::string* texts[] = {&options_.replay->saveText, &options_.replay->prefsText,
                                      &options_.replay->gameText};
        for (int i = 0; i < 3; ++i)
            if (!texts[i]->empty()) // as WriteReplayStores leaves an empty one out
                files[StoreFile(i)] = *texts[i];
        world().OpenStoresInMemory(files);
    }
    scene_ = BuildScene(world(), options_.settings);
    // The share button hands on the daily game's replay: in a browser a link to the page that opens it,
    // elsewhere the path of its file, saved at its game over.
    scene_.gameManager->shareReplay = [this] {
        const std::string page = engine::PageAddress();
        if (!page.empty() && lastFinished_)
            return page + "#replay=" + Base64Url(PackReplay(*lastFinished_));
        return lastSaved_.string();
    };
    if (options_.record) {
        recorder_.beforeFrame = [this] { BeforeRecordedFrame(true); };
        world().SetStepRecorder(&recorder_);
        if (engine::LocalAdService* ads = world().localAds())
            ads->SetRecorder(&recorder_);
    }
    if (options_.replay) {
        playback_ = std::make_unique<ReplayInput>(options_.replay->runs);
        replayFrames_ = options_.replay->RealFrames();
        world().input().SetSource(playback_.get());
        // The ads come from the file, whatever the service would decide now (older replays kept none: the
        // service decides them again).
        if (engine::LocalAdService* ads = world().localAds(); ads && options_.replay->version >= 2)
            ads->PlayBack(options_.replay->ads);
    }
}

GameSession::~GameSession() {
    world().SetStepRecorder(nullptr);
    if (engine::LocalAdService* ads = world().localAds())
        ads->SetRecorder(nullptr);
    if (playback_)
        world().input().SetSource(nullptr);
}

void GameSession::Frame() {
    if (playback_) {
        // A frame of the viewer: as many of the replay's frames as its speed, the last one drawn; nothing
        // while paused or once the replay has ended (the game stands as it ended).
        engine::IFrameRenderer* renderer = world().frameRenderer();
        const int n = replayPaused_ ? 0 : replaySpeed_;
        for (int i = 0; i < n && playback_->NextSeconds(); ++i) {
            const float seconds = *playback_->NextSeconds();
            world().SetFrameRenderer(
                i + 1 == n || playback_->played() + 1 >= replayFrames_ ? renderer : nullptr);
            world().Step(seconds);
            TrackGame(playback_->played());
        }
        world().SetFrameRenderer(renderer);
        ShowViewer();
    } else {
        runner_.Frame();
        if (options_.record)
            BeforeRecordedFrame(false);
    }
    if (observer_)
        observer_(*this);
}

void GameSession::ToggleReplayPause() {
    replayPaused_ = !replayPaused_;
    ShowViewer();
}

void GameSession::NextReplaySpeed() {
    replaySpeed_ = replaySpeed_ >= 8 ? 1 : replaySpeed_ * 2;
    ShowViewer();
}

double GameSession::replayProgress() const {
    if (!options_.replay)
        return 0;
    const std::int64_t total = replayFrames_;
    return total > 0 ? static_cast<double>(replayedFrames()) / static_cast<double>(total) : 1.0;
}

void GameSession::ShowViewer() {
    if (scene_.replayProgress)
        scene_.replayProgress->sizeDelta.x = static_cast<float>(replayProgress()) * scene_.replayBarWidth;
    if (scene_.replayPauseCaption)
        scene_.replayPauseCaption->text = replayPaused_ || replayEnded() ? ">" : "II";
    if (scene_.replaySpeedCaption)
        scene_.replaySpeedCaption->text = "x" + std::to_string(replaySpeed_);
}

void GameSession::ViewerStep(engine::World& w) {
    // The window's input is the viewer's alone: the game plays the replay's.
    engine::IInputSource* window = w.input().source();
    if (window) {
        const engine::InputFrame previous = viewerInput_;
        window->Poll(viewerInput_, previous);
        if (viewerInput_.pointerPressed)
            for (const auto& [name, act] : {std::pair{"ReplayPauseButton", &GameSession::ToggleReplayPause},
                                            {"ReplaySpeedButton", &GameSession::NextReplaySpeed}}) {
                const engine::Button* button = scene_.FindButton(name);
                const auto* rect =
                    button ? button->gameObject().GetComponent<engine::RectTransform>() : nullptr;
                if (rect && rect->ScreenRect().Contains(viewerInput_.pointerPosition))
                    (this->*act)();
            }
        if (viewerInput_.keysPressed.test(static_cast<std::size_t>(engine::Key::Space)))
            ToggleReplayPause();
    }
    w.input().SetSource(playback_.get());
    const bool still = replayPaused_ || replayEnded();
    Frame();
    w.input().SetSource(window);
    // Paused, nothing ran: the bar is drawn anyway, so a press shows at once.
    if (still)
        if (engine::IFrameRenderer* renderer = w.frameRenderer())
            w.Draw(*renderer);
}

void GameSession::TrackGame(std::int64_t framesDone) {
    const UIManager& ui = *scene_.uiManager;
    const bool over = GameOverShown();
    const bool title = ui.titlecard && ui.titlecard->gameObject().activeInHierarchy();
    const bool hud = ui.hud && ui.hud->gameObject().activeInHierarchy();
    if (title) {
        // Back on the title without a game over: that game was left, not finished.
        inGame_ = false;
        return;
    }
    if (!inGame_ && hud && !over) {
        inGame_ = true;
        gameStart_ = framesDone;
        coinsAtStart_ = world().saveStore().LoadInt(Utils::COINS, 0);
        return;
    }
    if (inGame_ && over) {
        inGame_ = false;
        finishedGame_ = true;
    }
}

void GameSession::BeforeRecordedFrame(bool inside) {
    // Called after a headless frame, and at the start of every real frame (`inside`: the state then is the
    // one the last frame left, and the frame count has already moved on by one).
    TrackGame(recorder_.frames());
    if (!finishedGame_)
        return;
    finishedGame_ = false;
    // A recording that stopped at its longest holds only the start of the game: it would never verify.
    if (recorder_.stopped())
        return;
    Replay replay = Recording();
    ReplayResult result = ResultNow();
    if (inside)
        --result.frames;
    replay.result = result;
    SaveFinished(replay);
    lastFinished_ = std::move(replay);
}

ReplayResult GameSession::ResultNow() const {
    const engine::World& w = const_cast<GameSession*>(this)->world();
    const GameManager& gm = *scene_.gameManager;
    ReplayResult e;
    e.turn = gm.nTurn;
    const engine::SaveStore& save = const_cast<engine::World&>(w).saveStore();
    e.best = save.LoadInt(Utils::BEST_SCORE, 0);
    e.coinsEarned = save.LoadInt(Utils::COINS, 0) - coinsAtStart_;
    e.frames = static_cast<std::int64_t>(w.time().frameCount);
    e.gameStart = gameStart_;
    // The state the game stands in, without the clocks: the scores, the launcher, every ball, the grid and
    // the screens. Floats are written exactly, so the smallest difference shows.
    std::string state;
    auto num = [&state](float v) { state += engine::ShortestText(v) + ","; };
    state += std::to_string(gm.nTurn) + "," + std::to_string(gm.ballToAddCount) + "," +
             std::to_string(e.best) + "," + std::to_string(e.coinsEarned) + ";";
    const engine::Vector3 lp = scene_.player->gameObject().position();
    num(lp.x);
    num(lp.y);
    for (const Ball* ball : scene_.player->balls) {
        const engine::Vector3 p = ball->gameObject().position();
        state += ball->gameObject().activeInHierarchy() ? "b" : "-";
        num(p.x);
        num(p.y);
    }
    state += ";";
    for (engine::GameObject* o : gm.cells) {
        if (!o || o->destroyed())
            continue;
        const Cell* cell = o->GetComponent<Cell>();
        state += cell ? "c" + std::to_string(cell->_count) : o->GetComponent<AddBall>() ? "a" : "o";
        const engine::Vector3 p = o->position();
        num(p.x);
        num(p.y);
    }
    const UIManager& ui = *scene_.uiManager;
    for (const engine::RectTransform* screen : {ui.titlecard, ui.hud, ui.pause, ui.gameOver})
        state += screen && screen->gameObject().activeInHierarchy() ? "1" : "0";
    e.checksum = Fnv1a(state);
    return e;
}

Replay GameSession::Recording() const {
    Replay r = start_;
    r.runs = recorder_.runs();
    r.ads = recorder_.ads();
    return r;
}

namespace {
// The N of a kept replay's name "game-N.txt.gz" (or "game-N.txt", from builds before the compression).
bool GameNumber(const std::string& name, long long& n) {
    for (const std::string& ending : {std::string(kReplayFileEnding), std::string(".txt")})
        if (name.size() > 5 + ending.size() && name.ends_with(ending))
            return engine::ParseWhole(name.substr(5, name.size() - 5 - ending.size()), n);
    return false;
}
} // namespace

std::vector<std::filesystem::path> GameSession::KeptReplays() const {
    std::vector<std::pair<long long, std::filesystem::path>> found;
    std::error_code ec;
    const std::filesystem::path folder = options_.dataFolder / kReplayFolder;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        long long n = 0;
        if (name.rfind("game-", 0) == 0 && GameNumber(name, n))
            found.emplace_back(n, it->path());
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::filesystem::path> paths;
    for (auto& f : found)
        paths.push_back(f.second);
    return paths;
}

void GameSession::SaveFinished(const Replay& replay) {
    lastSaved_.clear();
    if (options_.dataFolder.empty())
        return;
    const std::filesystem::path folder = options_.dataFolder / kReplayFolder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::vector<std::filesystem::path> kept = KeptReplays();
    long long next = 1;
    if (!kept.empty()) {
        GameNumber(kept.front().filename().string(), next);
        ++next;
    }
    const std::string text = PackReplay(replay);
    const std::filesystem::path path = folder / ("game-" + std::to_string(next) + kReplayFileEnding);
    if (!engine::DataFile(path, &world().log()).Write(text))
        return;
    lastSaved_ = path;
    // The oldest go once the new one is on disk, so a kill between leaves one too many, never one too few.
    kept.insert(kept.begin(), path);
    for (std::size_t i = kReplaysKept; i < kept.size(); ++i)
        std::filesystem::remove(kept[i], ec);
    // The best game ever: replaced by a game that reached a higher turn.
    // (One from a build before the compression, best.txt, still counts until a better game replaces it.)
    const std::filesystem::path best = folder / (std::string("best") + kReplayFileEnding);
    const std::filesystem::path oldBest = folder / "best.txt";
    std::string old;
    int bestTurn = -1;
    for (const std::filesystem::path& file : {best, oldBest})
        if (bestTurn < 0 && engine::DataFile(file, nullptr).Read(old) == engine::DataFile::ReadResult::Read) {
            ParsedReplay parsed = ReadReplayFile(old);
            if (parsed.error.empty() && parsed.replay.result)
                bestTurn = parsed.replay.result->turn;
        }
    if (replay.result && replay.result->turn > bestTurn && engine::DataFile(best, &world().log()).Write(text))
        std::filesystem::remove(oldBest, ec);
}

void GameSession::Frames(std::int64_t n) {
    for (std::int64_t i = 0; i < n && !quit(); ++i)
        Frame();
}

void GameSession::Seconds(double seconds) {
    const double end = world().time().realtimeSinceStartup + seconds;
    while (world().time().realtimeSinceStartup + 1e-9 < end && !quit() && !StandsStill())
        Frame();
}

bool GameSession::Until(const std::function<bool()>& done, double maxSeconds) {
    const double end = world().time().realtimeSinceStartup + maxSeconds;
    while (!done()) {
        if (world().time().realtimeSinceStartup + 1e-9 >= end || quit() || StandsStill())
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
    if (playback_) {
        // The viewer's buttons are its own; the game takes only the replay's input.
        if (buttonPath == "ReplayPauseButton")
            ToggleReplayPause();
        else if (buttonPath == "ReplaySpeedButton")
            NextReplaySpeed();
        else
            return "a replay plays its own input: only ReplayPauseButton and ReplaySpeedButton can be "
                   "clicked";
        Frame();
        return "";
    }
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
