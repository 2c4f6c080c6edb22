// A headless game: a world with the scene, stepped frame by frame and played through the real input path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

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
};

/// Removes the temporary files (NAME.tmp) a killed write left in the data folder; returns how many. Run
/// before any store is opened, when no write of this program can be under way.
int RemoveStaleTemporaryFiles(const std::filesystem::path& folder, engine::Log* log);

/// One running game. The scene is built when the session is made; the first frame starts it.
class GameSession {
public:
    explicit GameSession(const SessionOptions& options);
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    engine::World& world() { return runner_.world(); }
    const Scene& scene() const { return scene_; }
    const SessionOptions& options() const { return options_; }

    /// Called after every frame the session runs (for checks that watch a whole game).
    void SetFrameObserver(std::function<void(GameSession&)> observer) { observer_ = std::move(observer); }

    /// Runs one frame.
    void Frame();
    /// Runs n frames, stopping early when the game quits.
    void Frames(std::int64_t n);
    /// Runs frames until this many seconds of unscaled time have passed, or the game quits.
    void Seconds(double seconds);
    /// Runs frames until `done` holds (tested before each frame); false after `maxSeconds` of unscaled time,
    /// or when the game quits first.
    bool Until(const std::function<bool()>& done, double maxSeconds);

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

private:
    SessionOptions options_;
    engine::HeadlessRunner runner_;
    Scene scene_;
    std::function<void(GameSession&)> observer_;
    std::uint64_t soundsTaken_ = 0; ///< requests recorded when they were last taken
};

} // namespace Kelvaro::Tovrin::app
