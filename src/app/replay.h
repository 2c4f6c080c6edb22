// A replay: everything a game needs to be played again exactly (its seed, screen, settings, the stores it
// started from, and every real frame's input and time step), as a small text file. docs/replay-format.md
// gives its grammar.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads_local.h"
#include "platform/input.h"
#include "platform/world.h"

namespace Kelvaro::Tovrin::app {

/// The version of the replay format this build writes. It reads this one and the one before it (which kept no
/// ad events: those replays play with the game's own ad service deciding the ads again).
inline constexpr int kReplayFormatVersion = 2;
/// The oldest version of the format still read.
inline constexpr int kOldestReplayFormatVersion = 1;
/// The version of the game written into every replay. A replay from another version is still played; its
/// verification says whether it came out the same.
inline constexpr const char* kGameVersion = "1.0";
/// The largest replay read, in bytes, both as its file and as its text once inflated: a ten-minute game takes a
/// few kilobytes.
inline constexpr std::size_t kMaxReplayBytes = 1 << 20;
/// The most frames a replay may hold: over 24 hours at 60 frames a second. Verifying that many takes about
/// a minute, so a file cannot keep a check busy for longer.
inline constexpr std::int64_t kMaxReplayFrames = 6'000'000;
/// Pointer positions written as steps from the last one are counted in these parts of a pixel (the window
/// rounds the pointer to them, see engine::Input::SetPointerStep).
inline constexpr float kPointerParts = 8;
/// The window rounds its pointer to whole pixels of the screen: a drag then takes well under a byte a frame
/// (the `p` token of the format), and an aim is still a fifth of a degree at 300 pixels from the launcher.
inline constexpr float kWindowPointerStep = 1;
/// The most ad events a replay may hold: a game makes a few a minute, so this is days of play.
inline constexpr std::size_t kMaxReplayAdEvents = 100'000;
/// The longest message of an ad event, in bytes.
inline constexpr std::size_t kMaxAdMessageBytes = 100;
/// The longest an ad may be said to stay on the screen, in seconds.
inline constexpr float kMaxAdSeconds = 3600;

/// One or more real frames with the same time step: the first with `input`, the others with the pointer and
/// keys held as they were and no new press or release.
struct ReplayRun {
    float seconds = 0;         ///< real seconds of each frame
    engine::InputFrame input;  ///< the input of the first frame
    std::uint32_t count = 1;   ///< frames in the run, at least 1
};

/// How the recorded game ended, as the recording game saw it.
struct ReplayResult {
    int turn = 0;                ///< the turn reached (the score)
    int best = 0;                ///< the best score at the end
    int coinsEarned = 0;         ///< coins at the end less coins when the game began
    std::int64_t frames = 0;     ///< game frames run from the start of the recording
    std::uint64_t checksum = 0;  ///< StateChecksum at the end
    std::int64_t gameStart = 0;  ///< the real frame at which the game (not the title before it) began
};

/// A whole replay.
struct Replay {
    int version = kReplayFormatVersion; ///< the format it was written in
    std::string build = kGameVersion; ///< the game's version that recorded it
    std::uint64_t seed = 1;
    engine::Screen screen;
    float frameSeconds = 1.f / 60.f;  ///< the session's usual frame (for the viewer's pace)
    std::vector<std::pair<std::string, std::string>> settings; ///< tunables that differ from the defaults
    std::string daily;                ///< the day the session took as today (YYYY-MM-DD), for the daily game
    std::string saveText, prefsText, gameText; ///< the stores and the game in progress the game started from
    std::vector<ReplayRun> runs;
    /// What the ad service delivered, by game frame, in the order it happened (none before version 2).
    std::vector<engine::AdHappening> ads;
    std::optional<ReplayResult> result;

    /// Real frames in all.
    std::int64_t RealFrames() const;
};

/// A read replay, or why it could not be read ("line N: reason").
struct ParsedReplay {
    Replay replay;
    std::string error;
};

/// The text of a replay.
std::string WriteReplay(const Replay& replay);
/// Reads a replay's text; every field is checked (numbers, ranges, the screen, settings by name and range).
ParsedReplay ReadReplay(const std::string& text);
/// The bytes of a replay's file (and of a link's replay): its text, gzip-compressed.
std::string PackReplay(const Replay& replay);
/// Reads a replay's file: its text gzip-compressed, as PackReplay writes it, or the text itself (as builds
/// before the compression wrote it, or unpacked by hand). A compressed text is inflated to kMaxReplayBytes at
/// most; a larger or damaged one is refused on line 1 with the reason.
ParsedReplay ReadReplayFile(const std::string& bytes);

/// Records every real frame of a world into runs (a frame without new input merges into the run before it),
/// and every happening of its ad service.
class ReplayRecorder : public engine::IStepRecorder, public engine::IAdRecorder {
public:
    /// Called before each frame is recorded (the session looks for a finished game there).
    std::function<void()> beforeFrame;
    void OnRealFrame(float realSeconds, const engine::InputFrame& input) override;
    void OnAdHappening(const engine::AdHappening& happening) override;
    /// The ad service's happenings so far.
    const std::vector<engine::AdHappening>& ads() const { return ads_; }
    /// The runs so far.
    const std::vector<ReplayRun>& runs() const { return runs_; }
    /// Real frames recorded.
    std::int64_t frames() const { return frames_; }
    /// Stops recording (a recording that grew past kMaxReplayFrames or kMaxReplayAdEvents stops by itself).
    void Stop() { stopped_ = true; }
    bool stopped() const { return stopped_; }

private:
    std::vector<ReplayRun> runs_;
    std::vector<engine::AdHappening> ads_;
    engine::InputFrame last_;
    std::int64_t frames_ = 0;
    bool stopped_ = false;
};

/// An input source that plays a replay's frames in order; past the end, nothing more happens.
class ReplayInput : public engine::IInputSource {
public:
    explicit ReplayInput(const std::vector<ReplayRun>& runs) : runs_(runs) {}
    /// The time step of the next frame, or none at the end.
    std::optional<float> NextSeconds() const;
    /// Real frames played.
    std::int64_t played() const { return played_; }
    void Poll(engine::InputFrame& frame, const engine::InputFrame& previous) override;

private:
    const std::vector<ReplayRun>& runs_;
    std::size_t run_ = 0;
    std::uint32_t inRun_ = 0;
    std::int64_t played_ = 0;
};

/// The same input as `previous` with nothing new: held as it was, no press or release.
engine::InputFrame HeldInput(const engine::InputFrame& previous);

/// True for a calendar date written YYYY-MM-DD, from 1970-01-01 to 9999-12-31.
bool ValidDate(const std::string& date);

/// The bytes of `text` in base64url without padding (the alphabet of a link's fragment).
std::string Base64Url(const std::string& text);

/// FNV-1a, 64 bits.
std::uint64_t Fnv1a(const std::string& text, std::uint64_t hash = 0xcbf29ce484222325ull);

} // namespace Kelvaro::Tovrin::app
