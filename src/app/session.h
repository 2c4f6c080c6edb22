// A headless game: a world with the scene, stepped frame by frame and played through the real input path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/replay.h"
#include "content/scene.h"
#include "content/settings.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/runner.h"

namespace engine {
class Log;
} // namespace engine

namespace Kelvaro::Tovrin::app {

/// The shortest and longest frame a headless game plays, in seconds. A shorter frame would need millions of
/// frames for a second of play (at 1e-30 s time stands still); a longer one would drop fixed steps, so that
/// play ran slower than the clock the waits count by.
inline constexpr float kMinFrameSeconds = 1e-4f;
inline constexpr float kMaxFrameSeconds = 0.1f;

/// How a headless game is set up.
struct SessionOptions {
    std::uint64_t seed = 1;           ///< seed of the world's random numbers
    engine::Screen screen;            ///< the screen the layout sees (1080 x 1920)
    float frameSeconds = 1.f / 60.f;  ///< real seconds of every frame
    std::filesystem::path dataFolder; ///< where the save and preferences files live; empty: in memory only
    Settings settings;                ///< the values the scene gives the game
    std::string today;                ///< today in UTC (YYYY-MM-DD) for the daily game; "": the clock's
    bool record = true;               ///< records the session as a replay (saved at every game over)
    /// Plays this replay instead of taking input (null: a game played by its input). The caller gives the
    /// replay's seed, screen, frame and settings, and a data folder holding the stores it started from
    /// (WriteReplayStores), or no folder: the stores and the game in progress then start from the replay's
    /// texts in memory, and nothing is written to a disk (a verification).
    const Replay* replay = nullptr;
};

/// Steps a world in whole frames of one length however long the real frames are: the real time left over
/// is carried to the next frame, and a slow frame runs at most kMaxFrameSeconds of them (the rest is
/// dropped, as the window drops it). A game recorded in a window so holds a single time step, and its
/// replay takes a few bytes for a frame without input. A display faster than the frame shows some frames
/// twice.
class WholeFrameStepper {
public:
    explicit WholeFrameStepper(float frameSeconds) : frame_(frameSeconds) {}
    /// Runs the whole frames that fit in the real time so far; returns how many.
    int operator()(engine::World& world, float realSeconds);

private:
    float frame_;
    double carry_ = 0;
};

/// Today's date in UTC, YYYY-MM-DD, from the system's clock.
std::string TodayUtc();

/// How many finished games' replays the data folder keeps besides the best one.
inline constexpr int kReplaysKept = 10;
/// The folder of the data folder where replays are kept.
inline constexpr const char* kReplayFolder = "replays";
/// The ending of a kept replay's file name: its text, gzip-compressed ("game-12.txt.gz", "best.txt.gz").
/// Builds before the compression kept plain ".txt" files: those are still counted, read and removed in turn.
inline constexpr const char* kReplayFileEnding = ".txt.gz";

/// A folder of its own, removed with everything in it when this goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// Writes the stores a replay started from into `folder`; "" or why it could not.
std::string WriteReplayStores(const Replay& replay, const std::filesystem::path& folder);
/// The session options that play `replay` from the stores in `folder` (empty: from its texts, in memory).
SessionOptions ReplaySessionOptions(const Replay& replay, const std::filesystem::path& folder);

/// Removes the temporary files (NAME.tmp) a killed write left in the data folder; returns how many. Run
/// before any store is opened, when no write of this program can be under way.
int RemoveStaleTemporaryFiles(const std::filesystem::path& folder, engine::Log* log);

/// One running game. The scene is built when the session is made; the first frame starts it.
class GameSession {
public:
    explicit GameSession(const SessionOptions& options);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    engine::World& world() { return runner_.world(); }
    const Scene& scene() const { return scene_; }
    const SessionOptions& options() const { return options_; }

    /// Called after every frame the session runs (for checks that watch a whole game).
    void SetFrameObserver(std::function<void(GameSession&)> observer) { observer_ = std::move(observer); }

    /// Runs one frame (while a replay plays: its next frame, and after its end frames of the usual length
    /// without input).
    void Frame();
    /// Runs n frames, stopping early when the game quits.
    void Frames(std::int64_t n);
    /// Runs frames until this many seconds of unscaled time have passed, or the game quits.
    void Seconds(double seconds);
    /// Runs frames until `done` holds (tested before each frame); false after `maxSeconds` of unscaled time,
    /// or when the game quits first.
    bool Until(const std::function<bool()>& done, double maxSeconds);

    /// True while a replay's frames cannot move time on: it is paused or has ended.
    bool StandsStill() const { return playback_ && (replayPaused_ || !playback_->NextSeconds()); }
    /// True once the game asked to quit.
    bool quit() { return world().quitRequested(); }
    /// True while the launcher waits for an aim: it has taken the turn and not fired yet.
    bool Aiming() const;
    /// True while the game-over screen shows.
    bool GameOverShown() const;
    /// True while an ad is on screen.
    bool AdShown();
    /// Closes the ad on screen once it may be closed, waiting at most `maxSeconds`; "" or why it could not.
    /// Without an ad it does nothing.
    std::string DismissAd(double maxSeconds);

    /// Presses and releases the pointer on the centre of a shown button, one frame each. The button is named
    /// by its object's name, or by a path from a shown named object through its children, where a number
    /// picks a child by its index ("contentBalls/2/BuyButton"). A button scrolled out of its view is not
    /// shown. Returns "" or why it could not.
    std::string Click(const std::string& buttonPath);
    /// The pointer goes down at screen pixel `from` (origin at the top left), moves in a straight line to
    /// `to` over `seconds` of real time, one move a frame, and goes up. Returns "" or why it could not.
    std::string DragPixels(engine::Vector2 from, engine::Vector2 to, double seconds);
    /// A key goes down and up in one frame.
    void TapKey(engine::Key key);
    /// One frame in which the window loses the focus.
    void LoseFocus();
    /// The pointer goes down, is held, or goes up at a world point, for one frame.
    void Press(engine::Vector2 worldPoint);
    void Move(engine::Vector2 worldPoint);
    void Release(engine::Vector2 worldPoint);
    /// Aims at `degrees` from straight up (negative to the left) and releases, over three frames: press, drag
    /// and release on the ray from the launcher, inside the view and off the UI. Returns "" or why it could
    /// not.
    std::string Shoot(float degrees);

    /// The screen pixel of a world point, through the main camera.
    engine::Vector2 ToScreen(engine::Vector2 worldPoint) const;

    /// Sound requests not yet handed out, as "Play:NAME", "Stop:NAME" or "PlayOneShot:NAME".
    std::vector<std::string> TakeSoundRequests();

    // --- replays ---------------------------------------------------------------------------------------

    /// The recording of this session so far (runs and the set-up, no result); empty runs when not recording.
    Replay Recording() const;
    /// True while this session records itself.
    bool recording() const { return options_.record && !recorder_.stopped(); }
    /// Real frames recorded so far.
    std::int64_t recordedFrames() const { return recorder_.frames(); }
    /// The replay being played, or null.
    const Replay* playing() const { return options_.replay; }
    /// Real frames of the replay played so far.
    std::int64_t replayedFrames() const { return playback_ ? playback_->played() : 0; }
    /// True once every frame of the replay being played has run.
    bool replayEnded() const { return playback_ && !playback_->NextSeconds(); }
    /// The viewer's speed: replay frames a frame of the viewer runs (1, 2, 4 or 8; the last one drawn).
    int replaySpeed() const { return replaySpeed_; }
    /// True while the viewer is paused: a frame then runs nothing.
    bool replayPaused() const { return replayPaused_; }
    /// Pauses or goes on.
    void ToggleReplayPause();
    /// The next speed: x1, x2, x4, x8, then x1 again.
    void NextReplaySpeed();
    /// The share of the replay played, 0 to 1.
    double replayProgress() const;
    /// The window's step while a replay plays: the viewer's own clicks on its pause and speed buttons (read
    /// from the window's input, never handed to the game), then the replay's frames.
    void ViewerStep(engine::World& world);
    /// The result of the game as it stands now (turn, best, coins earned, frames, checksum).
    ReplayResult ResultNow() const;
    /// The replay of the last finished game of this session and where it was saved ("" in memory).
    const std::optional<Replay>& lastFinished() const { return lastFinished_; }
    const std::filesystem::path& lastSavedReplay() const { return lastSaved_; }
    /// Replays kept in the data folder, newest first (the best one not among them).
    std::vector<std::filesystem::path> KeptReplays() const;

private:
    void BeforeRecordedFrame(bool inside);
    void TrackGame(std::int64_t framesDone);
    void ShowViewer();
    void SaveFinished(const Replay& replay);

    SessionOptions options_;
    engine::HeadlessRunner runner_;
    Scene scene_;
    std::function<void(GameSession&)> observer_;
    std::uint64_t soundsTaken_ = 0; ///< requests recorded when they were last taken
    // The recording: what the session started from, the frames, and where the game in it stands.
    Replay start_;
    ReplayRecorder recorder_;
    bool inGame_ = false;
    bool finishedGame_ = false;
    std::int64_t gameStart_ = 0;
    int coinsAtStart_ = 0;
    std::optional<Replay> lastFinished_;
    std::filesystem::path lastSaved_;
    std::unique_ptr<ReplayInput> playback_;
    std::int64_t replayFrames_ = 0; // the replay's real frames, counted once (the viewer asks every frame)
    int replaySpeed_ = 1;
    bool replayPaused_ = false;
    engine::InputFrame viewerInput_;
};

} // namespace Kelvaro::Tovrin::app
