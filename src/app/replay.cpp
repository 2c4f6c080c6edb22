/*
 * Turns a replay into text and back, and records and plays its frames. The recorder folds frames
 * that repeat the last input into runs; WriteReplay tells each run from the frame before it, in a
 * token that holds what changed, and ReadReplay rebuilds the runs by applying the tokens in order.
 * Both sides carry the same three things from frame to frame: the time step, the previous input
 * and the pointer's last move. These must start and change alike on both sides, or later tokens
 * would be read against the wrong state. ReplayInput then hands the runs out one frame at a time.
 */
#include "app/replay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "content/settings.h"
#include "platform/compressed_text.h"
#include "platform/number_text.h"
#include "platform/time.h"

namespace Kelvaro::Tovrin::app {

namespace {

constexpr const char* kMagic = "tovrin-replay";
// Frame tokens are wrapped onto lines of about this many bytes.
constexpr std::size_t kLineBytes = 100;
// The largest step of a pointer move written in parts of a pixel: beyond it the frame is written whole.
constexpr float kLargestStep = 1e6f;
constexpr std::size_t kKeyCount = static_cast<std::size_t>(engine::Key::Count);
// The latest game frame an ad event may come at: every real frame of the longest replay at the highest speed.
constexpr std::uint64_t kLatestAdFrame =
    static_cast<std::uint64_t>(kMaxReplayFrames) * static_cast<std::uint64_t>(engine::Time::kMaxGameSpeed);

using AdKind = engine::AdHappening::Kind;
// The names of the ad events in the file, in the order of their kinds.
constexpr const char* kAdEventNames[] = {"init",        "loaded", "load-failed", "on-screen", "opening",
                                         "show-failed", "reward", "closed",      "leaving"};

// The message of an ad event as a line can carry it: printable, and not too long.
std::string AdMessageText(const std::string& message) {
    std::string text = message.substr(0, kMaxAdMessageBytes);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
            c = '?';
    return text;
}

// Writes the fields in the order ReadAdEvent expects: `ad FRAME NAME`, then the ad's number, then
// seconds or a message where the kind has one. An empty message leaves a space at the line's end,
// which reads back as an empty message.
std::string AdLine(const engine::AdHappening& h) {
    std::string line = "ad " + std::to_string(h.frame) + " " + kAdEventNames[static_cast<int>(h.kind)];
    if (h.kind == AdKind::Initialized)
        return line;
    line += " " + std::to_string(h.ad);
    if (h.kind == AdKind::OnScreen)
        line += " " + engine::ShortestText(h.length);
    else if (h.kind == AdKind::FailedToLoad || h.kind == AdKind::FailedToShow)
        line += " " + AdMessageText(h.message);
    return line;
}

// Reads the part of an ad line after "ad "; "" or why not.
std::string ReadAdEvent(const std::string& text, engine::AdHappening& h) {
    const std::vector<std::string> words = [&] {
        std::vector<std::string> w;
        std::size_t start = 0;
        // FRAME NAME AD, and the rest of the line (a message may hold spaces).
        for (int i = 0; i < 3 && start <= text.size(); ++i) {
            // At most three cuts are made, so `120 load-failed 3 no fill` gives four words, the
            // last being `no fill`. Without a further space `start` is put one past the end, which
            // stops the loop and tells a missing rest from an empty one.
            const std::size_t at = text.find(' ', start);
            w.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
            start = at == std::string::npos ? text.size() + 1 : at + 1;
        }
        if (start <= text.size())
            w.push_back(text.substr(start));
        return w;
    }();
    const std::string shown = "'ad " + text.substr(0, 60) + "'";
    if (words.size() < 2 || !engine::ParseWhole(words[0], h.frame) || h.frame > kLatestAdFrame)
        return shown + ": an ad event needs its game frame (0 to " + std::to_string(kLatestAdFrame) + ")";
    int kind = -1;
    for (int k = 0; k < static_cast<int>(std::size(kAdEventNames)); ++k)
        if (words[1] == kAdEventNames[k])
            kind = k;
    if (kind < 0)
        return shown + ": '" + words[1].substr(0, 20) + "' is not an ad event";
    h.kind = static_cast<AdKind>(kind);
    if (h.kind == AdKind::Initialized)
        return words.size() == 2 ? "" : shown + ": 'init' takes nothing more";
    if (words.size() < 3 || !engine::ParseWhole(words[2], h.ad) || h.ad < 0 ||
        h.ad >= static_cast<int>(kMaxReplayAdEvents))
        return shown + ": an ad event needs its ad (0 to " + std::to_string(kMaxReplayAdEvents - 1) + ")";
    const bool hasMore = words.size() > 3;
    if (h.kind == AdKind::OnScreen) {
        // Written as a negated range so that NaN, which fails each comparison, is refused too.
        if (!hasMore || !engine::ParseFloat(words[3], h.length) || !(h.length >= 0 && h.length <= kMaxAdSeconds))
            return shown + ": an ad put on the screen needs its seconds (0 to " +
                   engine::ShortestText(kMaxAdSeconds) + ")";
    } else if (h.kind == AdKind::FailedToLoad || h.kind == AdKind::FailedToShow) {
        h.message = hasMore ? words[3] : "";
        if (h.message.size() > kMaxAdMessageBytes)
            return shown + ": an ad's message is at most " + std::to_string(kMaxAdMessageBytes) + " bytes";
    } else if (hasMore) {
        return shown + ": '" + words[1] + "' takes only its ad";
    }
    return "";
}

// The replay writes every field of a frame's input: one added to the input must be added to the format too
// (docs/replay-format.md), or a replay would lose it. The sizes are those of the four flags, the position
// and the two key sets, on 64- and 32-bit platforms.
static_assert(sizeof(engine::InputFrame) == (sizeof(unsigned long) == 8 ? 32 : 20),
              "the input of a frame changed: write its new fields in the replay format");

bool SameInput(const engine::InputFrame& a, const engine::InputFrame& b) {
    return a == b;
}

// The position in parts of a pixel, when it is a whole number of them.
bool InParts(float v, long long& parts) {
    const float scaled = v * kPointerParts;
    // The size limit keeps the value where a float still holds whole numbers exactly, and its
    // negated form turns NaN away. `parts` is left as it was when the answer is false.
    if (!(std::fabs(scaled) < 1e7f) || scaled != std::round(scaled))
        return false;
    parts = static_cast<long long>(scaled);
    return true;
}

std::string Hex(unsigned long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%lx", v);
    return buf;
}

// A drag packed into letters: each frame's move differs from the frame before's by a few whole pixels on each
// axis. In a `p` token by -1, 0 or 1 (9 kinds of frame): a letter carries two frames (81 letters), or one at
// the token's end (9 more). In a `q` token by -4 to 4: a letter a frame (81 letters).
constexpr char kFirstPackedLetter = '!';
constexpr int kPackedPairs = 81;
// A pair is two numbers of 0 to 8, so 9 * 9 letters. Counted from '!', the highest letter is 33 +
// 89 = 122, 'z': each one is printable and none is a space, which would cut the token in two.
constexpr int kPackedLetters = kPackedPairs + 9;
constexpr int kWidestTurn = 4;
constexpr int kTurnLetters = (2 * kWidestTurn + 1) * (2 * kWidestTurn + 1);
// Frames a `p` token carries at most, so that its line stays short.
constexpr std::size_t kMostPackedFrames = 180;

// Pointer positions in parts of a pixel.
struct Parts {
    long long x = 0, y = 0;
};

// How the pointer moved in the last frame, in parts of a pixel: what a `p` frame's move is told from. Zero
// unless that frame and the one before it both held the pointer on the grid.
Parts MoveOf(const engine::InputFrame& f, const engine::InputFrame& before) {
    Parts a, b;
    if (!f.pointerHeld || !before.pointerHeld || !InParts(f.pointerPosition.x, a.x) ||
        !InParts(f.pointerPosition.y, a.y) || !InParts(before.pointerPosition.x, b.x) ||
        !InParts(before.pointerPosition.y, b.y))
        return {};
    return {a.x - b.x, a.y - b.y};
}

// How frame `f`'s move differs from `move`, the one of `previous`, in whole pixels; false when the frame is
// not one for a drag's letters: the pointer held on in both, both on the grid, nothing else new, within
// kWidestTurn pixels.
bool PackedTurn(const engine::InputFrame& f, const engine::InputFrame& previous, Parts move, Parts& turn) {
    // Starts from what would follow with nothing new, puts in the frame's own position and
    // compares: a key, a press or a lost focus in this frame makes the two differ.
    engine::InputFrame same = HeldInput(previous);
    same.pointerPosition = f.pointerPosition;
    if (!f.pointerHeld || !previous.pointerHeld || !SameInput(f, same))
        return false;
    const Parts m = MoveOf(f, previous);
    const long long px = static_cast<long long>(kPointerParts);
    // The letter holds the change of the move, not the move itself. If the pointer moved by (3, 0)
    // pixels in the last frame and moves by (4, -1) now, the turn is (1, -1); at a steady speed it
    // is (0, 0).
    const long long dx = m.x - move.x, dy = m.y - move.y;
    // The reader finds the frame's place from the place before it: both must be on the grid.
    Parts at, from;
    if (!InParts(f.pointerPosition.x, at.x) || !InParts(f.pointerPosition.y, at.y) ||
        !InParts(previous.pointerPosition.x, from.x) || !InParts(previous.pointerPosition.y, from.y) ||
        std::llabs(dx) > kWidestTurn * px || std::llabs(dy) > kWidestTurn * px || dx % px != 0 || dy % px != 0)
        return false;
    turn = {dx / px, dy / px};
    return true;
}

// The tokens of a drag's frames: runs of frames that turn by a pixel at most go two a letter in `p` tokens
// (when the run is long enough to pay for its token), the others one a letter in `q` tokens.
std::vector<std::string> DragTokens(const std::vector<Parts>& turns) {
    // Seven small turns give a `p` token with three letters and a `q` token with the odd frame.
    // Four small turns make two pairs, too few to open a `p` token, so all four go into one `q`.
    std::vector<std::string> tokens;
    auto small = [&](std::size_t k) { return std::llabs(turns[k].x) <= 1 && std::llabs(turns[k].y) <= 1; };
    auto letter = [&](char kind, int value) {
        // The size counts the kind letter too, so a token is closed at 1 + 90 letters: 180 frames
        // in a `p`, 90 in a `q`.
        if (tokens.empty() || tokens.back()[0] != kind || tokens.back().size() > kMostPackedFrames / 2)
            tokens.push_back(std::string(1, kind));
        tokens.back() += static_cast<char>(kFirstPackedLetter + value);
    };
    // Numbers the nine small turns from (-1, -1) as 0 to (1, 1) as 8; ReadReplay undoes it with /
    // 3 and % 3.
    auto nine = [&](std::size_t k) { return static_cast<int>((turns[k].x + 1) * 3 + (turns[k].y + 1)); };
    // A `p` token takes two bytes more than its letters: it pays for itself from three pairs on.
    auto pairsFrom = [&](std::size_t k) {
        // Counting stops at three pairs, since the loop below asks for no more; a long run is not
        // walked to its end each time.
        std::size_t n = 0;
        while (k + 2 * n + 1 < turns.size() && small(k + 2 * n) && small(k + 2 * n + 1) && n < 3)
            ++n;
        return n;
    };
    for (std::size_t k = 0; k < turns.size();) {
        // An open `p` token has already paid for its start, so a single further pair joins it.
        const bool inPairs = !tokens.empty() && tokens.back()[0] == 'p';
        if (small(k) && k + 1 < turns.size() && small(k + 1) && (inPairs || pairsFrom(k) >= 3)) {
            letter('p', nine(k) * 9 + nine(k + 1));
            k += 2;
        } else {
            // Both axes are shifted to 0 to 8: a turn of (2, -1) is 6 * 9 + 3 = 57, the letter
            // 'Z'.
            letter('q', static_cast<int>((turns[k].x + kWidestTurn) * (2 * kWidestTurn + 1) +
                                         (turns[k].y + kWidestTurn)));
            k += 1;
        }
    }
    return tokens;
}

// The frame a press (`+`) or a release (`^`) token makes after `previous`: nothing else new, the pointer
// moved by DX, DY parts of a pixel.
engine::InputFrame PressOrRelease(bool press, const engine::InputFrame& previous, long long x, long long y) {
    // x and y are the new place itself in parts, not the step, and the held keys stay as they
    // were. FrameToken compares a frame with this result before it writes `+` or `^`, and
    // ReadReplay builds the frame with the same function, so a change here changes what both
    // tokens mean.
    engine::InputFrame f = HeldInput(previous);
    f.pointerHeld = press;
    f.pointerPressed = press;
    f.pointerReleased = !press;
    f.pointerPosition = {static_cast<float>(x) / kPointerParts, static_cast<float>(y) / kPointerParts};
    return f;
}

// The token of one frame after `previous` in a file of `version`; "" for a frame with nothing new.
std::string FrameToken(const engine::InputFrame& f, const engine::InputFrame& previous, int version) {
    // The forms are tried from the most special to the most general: nothing new, a press or
    // release, a move of the held pointer, and last the `f` token, which holds the whole input and
    // needs no frame before it.
    if (SameInput(f, HeldInput(previous)))
        return "";
    long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Below version 2 there are no press or release tokens, so such a frame falls through to `f`.
    if (version >= 2 && InParts(previous.pointerPosition.x, x0) && InParts(previous.pointerPosition.y, y0) &&
        InParts(f.pointerPosition.x, x1) && InParts(f.pointerPosition.y, y1) &&
        std::llabs(x1 - x0) < kLargestStep && std::llabs(y1 - y0) < kLargestStep)
        for (bool press : {true, false})
            if (SameInput(f, PressOrRelease(press, previous, x1, y1)))
                return (press ? "+" : "^") + std::to_string(x1 - x0) + "," + std::to_string(y1 - y0);
    // The reader sets the pointer held and takes the rest from the frame before, so anything else
    // that is new, a key or a press of the pointer, rules this token out.
    if (f.pointerHeld && !f.pointerPressed && !f.pointerReleased && !f.focusLost && f.keysPressed.none() &&
        f.keysHeld == previous.keysHeld && InParts(previous.pointerPosition.x, x0) &&
        InParts(previous.pointerPosition.y, y0) && InParts(f.pointerPosition.x, x1) &&
        InParts(f.pointerPosition.y, y1) && std::llabs(x1 - x0) < kLargestStep &&
        std::llabs(y1 - y0) < kLargestStep)
        return "m" + std::to_string(x1 - x0) + "," + std::to_string(y1 - y0);
    // A first press is 1 + 2 = 3 and a plain release is 4; ReadReplay takes the same bits apart.
    const int bits = (f.pointerHeld ? 1 : 0) | (f.pointerPressed ? 2 : 0) | (f.pointerReleased ? 4 : 0) |
                     (f.focusLost ? 8 : 0);
    return "f" + std::to_string(bits) + "," + engine::ShortestText(f.pointerPosition.x) + "," +
           engine::ShortestText(f.pointerPosition.y) + "," + Hex(f.keysHeld.to_ulong()) + "," +
           Hex(f.keysPressed.to_ulong());
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    // A line break at the end adds no empty line, while empty lines in between are kept:
    // "a\n\nb\n" gives a, an empty line and b. A carriage return stays in its line.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> Split(const std::string& s, char by) {
    // Empty parts are kept and there is at least one part, so a caller can check the count: `1,,2`
    // has three.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(by, start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

bool ParseHexBits(const std::string& s, unsigned long& out) {
    // Four digits are 16 bits, so the value cannot overflow. What remains after the shift by
    // kKeyCount below is a bit of a key that does not exist.
    if (s.empty() || s.size() > 4)
        return false;
    unsigned long v = 0;
    for (char c : s) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0)
            return false;
        v = v * 16 + static_cast<unsigned long>(d);
    }
    if (v >> kKeyCount)
        return false;
    out = v;
    return true;
}

bool ParseHex64(const std::string& s, std::uint64_t& out) {
    // Sixteen digits fill the 64 bits exactly, so nothing is lost below. Fewer digits are taken
    // too, though WriteReplay pads to sixteen.
    if (s.empty() || s.size() > 16)
        return false;
    std::uint64_t v = 0;
    for (char c : s) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0)
            return false;
        v = v * 16 + static_cast<std::uint64_t>(d);
    }
    out = v;
    return true;
}

bool Printable(const std::string& s) {
    for (unsigned char c : s)
        if ((c < 0x20 && c != '\t') || c > 0x7e)
            return false;
    return true;
}

} // namespace

bool ValidDate(const std::string& date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-')
        return false;
    int y = 0, m = 0, d = 0;
    if (!engine::ParseWhole(date.substr(0, 4), y) || !engine::ParseWhole(date.substr(5, 2), m) ||
        !engine::ParseWhole(date.substr(8, 2), d))
        return false;
    if (y < 1970 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2024-02-29 passes with 28 + 1 days; 2023-02-29 does not, and neither does 2100-02-29, as 400
    // does not divide that century year.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

engine::InputFrame HeldInput(const engine::InputFrame& previous) {
    // What a frame is when nothing new happens: the pointer's place, the held pointer and the held
    // keys go on, while the marks that belong to one frame are cleared. The writer, the reader,
    // the recorder and the player all build on this, so a new field of the input that lasts a
    // single frame must be cleared here.
    engine::InputFrame f = previous;
    f.pointerPressed = f.pointerReleased = f.focusLost = false;
    f.keysPressed.reset();
    return f;
}

std::string Base64Url(const std::string& text) {
    // The last two characters are '-' and '_' in place of '+' and '/', which have a meaning of
    // their own in a URL.
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    out.reserve((text.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < text.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, text.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? static_cast<unsigned char>(text[i + k]) : 0u);
        // n bytes need n + 1 characters, and no '=' is added to fill the group. For "A" the group
        // is 0x410000: its two top six-bit values are both 16, so the result is "QQ".
        for (std::size_t k = 0; k <= n; ++k)
            out += kAlphabet[(v >> (18 - 6 * k)) & 63];
    }
    return out;
}

std::uint64_t Fnv1a(const std::string& text, std::uint64_t hash) {
    for (unsigned char c : text) {
        // The byte goes in before the multiplication; the other order gives another hash. The
        // product wraps at 64 bits, as unsigned arithmetic does. Passing one text's result in as
        // `hash` for the next continues the sum over both.
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::int64_t Replay::RealFrames() const {
    std::int64_t n = 0;
    for (const ReplayRun& r : runs)
        n += r.count;
    return n;
}

std::string WriteReplay(const Replay& r) {
    std::ostringstream out;
    out << kMagic << " " << r.version << "\n";
    out << "build " << r.build << "\n";
    out << "seed " << r.seed << "\n";
    out << "screen " << r.screen.width << "x" << r.screen.height << "\n";
    out << "frame-dt " << engine::ShortestText(r.frameSeconds) << "\n";
    for (const auto& [name, value] : r.settings)
        out << "set " << name << "=" << value << "\n";
    if (!r.daily.empty())
        out << "daily " << r.daily << "\n";
    // Each text goes out line by line under its key. The reader puts a line break after each line,
    // so a text that did not end in one comes back with it; an empty text writes no line and comes
    // back empty.
    for (const auto& [key, text] : {std::pair{"save", &r.saveText}, {"prefs", &r.prefsText},
                                     {"game", &r.gameText}})
        for (const std::string& line : Lines(*text))
            out << key << " " << line << "\n";
    out << "frames\n";

    std::string line;
    auto put = [&](const std::string& token) {
        // A token is never cut: one longer than the limit gets a line of its own.
        if (!line.empty() && line.size() + 1 + token.size() > kLineBytes) {
            out << line << "\n";
            line.clear();
        }
        line += line.empty() ? token : " " + token;
    };
    std::int64_t idle = 0;
    auto flushIdle = [&] {
        if (idle > 0)
            put(std::to_string(idle));
        idle = 0;
    };
    // A drag's frames wait here until the drag's `p` token is written whole.
    std::vector<Parts> packed;
    auto flushPacked = [&] {
        for (const std::string& token : DragTokens(packed))
            put(token);
        packed.clear();
    };
    auto flushAll = [&] {
        flushPacked();
        flushIdle();
    };
    // The state ReadReplay starts from as well: the header's time step, an empty input and no
    // move.
    float seconds = r.frameSeconds;
    engine::InputFrame previous;
    Parts move;
    for (const ReplayRun& run : r.runs) {
        if (run.seconds != seconds) {
            // The waiting frames still belong to the old time step, so they go out before the `d`
            // token.
            flushAll();
            put("d" + engine::ShortestText(run.seconds));
            seconds = run.seconds;
        }
        const std::string token = FrameToken(run.input, previous, r.version);
        Parts turn;
        if (token.empty()) {
            flushPacked();
            ++idle;
        } else if (r.version >= 2 && PackedTurn(run.input, previous, move, turn)) {
            flushIdle();
            packed.push_back(turn);
        } else {
            flushAll();
            put(token);
        }
        // The run's first frame has been counted, packed or written by now; the others repeat it
        // and are idle. A waiting drag is then written at once, because those idle frames come
        // after it. A run must hold at least one frame for this count to be right.
        idle += run.count - 1;
        if (run.count > 1)
            flushPacked();
        // A repeated frame stands still, so the last move is zero. The reader's `add` must come to
        // the same value, or the next drag letter would be applied to another speed. The old
        // `previous` is needed here, so this comes before it is replaced.
        move = run.count > 1 ? Parts{} : MoveOf(run.input, previous);
        previous = run.input;
    }
    flushAll();
    if (!line.empty())
        out << line << "\n";
    for (const engine::AdHappening& h : r.ads)
        out << AdLine(h) << "\n";
    if (r.result) {
        const ReplayResult& e = *r.result;
        char sum[20];
        std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(e.checksum));
        out << "end turn=" << e.turn << " best=" << e.best << " coins=" << e.coinsEarned
            << " frames=" << e.frames << " checksum=" << sum << " start=" << e.gameStart << "\n";
    }
    return out.str();
}

ParsedReplay ReadReplay(const std::string& text) {
    ParsedReplay parsed;
    Replay& r = parsed.replay;
    if (text.size() > kMaxReplayBytes) {
        parsed.error = "line 1: the file is larger than " + std::to_string(kMaxReplayBytes) + " bytes";
        return parsed;
    }
    const std::vector<std::string> lines = Lines(text);
    std::size_t n = 0; // the line being read, from 1
    // Returns a copy of `parsed` with the error set; the replay in it may be half filled, so a
    // caller has to look at the error first. `n` is read at the moment of the call and must be up
    // to date by then.
    auto fail = [&](const std::string& why) {
        parsed.error = "line " + std::to_string(n) + ": " + why;
        return parsed;
    };
    if (lines.empty()) {
        n = 1;
        return fail("the file is empty, not a replay");
    }
    n = 1;
    {
        const std::string& first = lines[0];
        const std::string magic = std::string(kMagic) + " ";
        if (first.rfind(magic, 0) != 0)
            return fail("not a replay (it should begin with '" + std::string(kMagic) + " " +
                        std::to_string(kReplayFormatVersion) + "')");
        int version = 0;
        if (!engine::ParseWhole(first.substr(magic.size()), version) || version < kOldestReplayFormatVersion ||
            version > kReplayFormatVersion)
            return fail("replay format '" + first.substr(magic.size()).substr(0, 40) +
                        "' is not one this build reads (" + std::to_string(kOldestReplayFormatVersion) + " to " +
                        std::to_string(kReplayFormatVersion) + ")");
        // The version decides further down which forms are known: `+`, `^`, `p`, `q` and the ad
        // lines need 2.
        r.version = version;
    }
    bool seenSeed = false, seenScreen = false, seenFrames = false, seenBuild = false;
    Settings settings;
    std::string save, prefs, game;
    std::size_t i = 1;
    for (; i < lines.size(); ++i) {
        n = i + 1;
        const std::string& line = lines[i];
        if (!Printable(line))
            return fail("a byte that is not printable text");
        if (line == "frames") {
            seenFrames = true;
            ++i;
            break;
        }
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        // Handled before the check for a space, so a bare `save` stands for an empty line of that
        // text.
        if (key == "save" || key == "prefs" || key == "game") {
            (key == "save" ? save : key == "prefs" ? prefs : game) += value + "\n";
            continue;
        }
        if (space == std::string::npos)
            return fail("'" + line.substr(0, 40) + "' is not a replay's line");
        if (key == "build") {
            if (value.empty() || value.size() > 40)
                return fail("the build needs a version of 1 to 40 characters");
            r.build = value;
            seenBuild = true;
        } else if (key == "seed") {
            if (!engine::ParseWhole(value, r.seed))
                return fail("the seed needs a whole number from 0 up, not '" + value.substr(0, 40) + "'");
            seenSeed = true;
        } else if (key == "screen") {
            const std::size_t x = value.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !engine::ParseWhole(value.substr(0, x), w) ||
                !engine::ParseWhole(value.substr(x + 1), h) || w < 1 || h < 1 || w > 16384 || h > 16384)
                return fail("the screen needs WIDTHxHEIGHT in pixels (1 to 16384 each)");
            r.screen = {w, h};
            seenScreen = true;
        } else if (key == "frame-dt") {
            float dt = 0;
            // The negated range refuses NaN. Zero is not allowed here, though a `d` token may have
            // it.
            if (!engine::ParseFloat(value, dt) || !(dt >= 1e-4f && dt <= 0.1f))
                return fail("the frame-dt needs seconds from 0.0001 to 0.1");
            r.frameSeconds = dt;
        } else if (key == "set") {
            // `settings` serves to check the assignment and is then dropped; the replay keeps name
            // and value as text, cut at the first '='.
            if (std::string why = ApplyAssignment(settings, value); !why.empty())
                return fail(why);
            const std::size_t eq = value.find('=');
            r.settings.emplace_back(value.substr(0, eq), value.substr(eq + 1));
        } else if (key == "daily") {
            if (!ValidDate(value))
                return fail("the daily date needs YYYY-MM-DD, not '" + value.substr(0, 40) + "'");
            r.daily = value;
        } else {
            return fail("'" + key.substr(0, 40) + "' is not a replay's line");
        }
    }
    if (!seenFrames)
        return fail("the replay has no 'frames' line");
    // The frame-dt, the settings, the daily date and the three texts may be missing and keep their
    // defaults.
    if (!seenBuild || !seenSeed || !seenScreen)
        return fail("the replay needs its build, seed and screen before 'frames'");
    r.saveText = save;
    r.prefsText = prefs;
    r.gameText = game;

    float seconds = r.frameSeconds;
    engine::InputFrame previous;
    Parts move;
    std::int64_t total = 0;
    // Appends `count` frames that begin with `f`. It gives false, with nothing changed, when the
    // replay would grow past kMaxReplayFrames. Otherwise it moves the shared state on, first
    // `move` and then `previous`, since the move is told from the old `previous`.
    auto add = [&](const engine::InputFrame& f, std::int64_t count) -> bool {
        if (total + count > kMaxReplayFrames)
            return false;
        total += count;
        move = count > 1 ? Parts{} : MoveOf(f, previous);
        // A frame with nothing new lengthens the last run if the time step is the same: a press
        // followed by the token `5` becomes one run of 6, which WriteReplay writes as the press
        // and `5` again.
        if (!r.runs.empty() && r.runs.back().seconds == seconds && SameInput(f, HeldInput(previous)) &&
            r.runs.back().count + count < 0x7fffffffll) {
            r.runs.back().count += static_cast<std::uint32_t>(count);
        } else {
            // Long idle stretches are split so that a count always fits a run.
            bool first = true;
            while (count > 0) {
                const auto part = static_cast<std::uint32_t>(std::min<std::int64_t>(count, 0x7fffffff));
                // The first piece carries `f` itself; later ones get the held input, so a press or
                // a key stroke is not played again at the start of each piece.
                r.runs.push_back({seconds, first ? f : HeldInput(f), part});
                first = false;
                count -= part;
            }
        }
        previous = f;
        return true;
    };
    for (; i < lines.size(); ++i) {
        n = i + 1;
        const std::string& line = lines[i];
        if (line.rfind("ad ", 0) == 0) {
            if (r.version < 2)
                return fail("a version " + std::to_string(r.version) + " replay holds no ad events");
            if (!Printable(line))
                return fail("a byte that is not printable text");
            if (r.ads.size() >= kMaxReplayAdEvents)
                return fail("more than " + std::to_string(kMaxReplayAdEvents) + " ad events");
            engine::AdHappening h;
            if (std::string why = ReadAdEvent(line.substr(3), h); !why.empty())
                return fail(why);
            if (!r.ads.empty() && h.frame < r.ads.back().frame)
                return fail("the ad events go in the order of their frames (" + std::to_string(h.frame) +
                            " after " + std::to_string(r.ads.back().frame) + ")");
            r.ads.push_back(std::move(h));
            continue;
        }
        if (line.rfind("end ", 0) == 0) {
            ReplayResult e;
            bool has[6] = {};
            // The fields may come in any order. The comma operator marks a field as seen even if
            // its value is bad, but `ok` then ends the reading at once. An unknown name leaves
            // `ok` false as well.
            for (const std::string& field : Split(line.substr(4), ' ')) {
                const std::size_t eq = field.find('=');
                const std::string k = field.substr(0, eq);
                const std::string v = eq == std::string::npos ? "" : field.substr(eq + 1);
                bool ok = false;
                if (k == "turn")
                    ok = engine::ParseWhole(v, e.turn) && e.turn >= 0, has[0] = true;
                else if (k == "best")
                    ok = engine::ParseWhole(v, e.best) && e.best >= 0, has[1] = true;
                else if (k == "coins")
                    ok = engine::ParseWhole(v, e.coinsEarned), has[2] = true;
                else if (k == "frames")
                    ok = engine::ParseWhole(v, e.frames) && e.frames >= 0, has[3] = true;
                else if (k == "checksum")
                    ok = ParseHex64(v, e.checksum), has[4] = true;
                else if (k == "start")
                    ok = engine::ParseWhole(v, e.gameStart) && e.gameStart >= 0, has[5] = true;
                if (!ok)
                    return fail("'" + field.substr(0, 40) + "' is not a result's field");
            }
            for (bool h : has)
                if (!h)
                    return fail("the end line needs turn, best, coins, frames, checksum and start");
            r.result = e;
            for (++i; i < lines.size(); ++i)
                if (!lines[i].empty()) {
                    n = i + 1;
                    return fail("nothing may follow the end line");
                }
            break;
        }
        if (!Printable(line))
            return fail("a byte that is not printable text");
        if (!r.ads.empty())
            return fail("the frames come before the ad events");
        for (const std::string& token : Split(line, ' ')) {
            if (token.empty())
                continue;
            const char kind = token[0];
            const std::string rest = token.substr(1);
            if (kind >= '0' && kind <= '9') {
                std::int64_t count = 0;
                if (!engine::ParseWhole(token, count) || count < 1)
                    return fail("'" + token.substr(0, 40) + "' is not a count of frames");
                if (!add(HeldInput(previous), count))
                    return fail("more than " + std::to_string(kMaxReplayFrames) + " frames");
            } else if (kind == 'd') {
                float dt = 0;
                if (!engine::ParseFloat(rest, dt) || !(dt >= 0 && dt <= 0.1f))
                    return fail("'" + token.substr(0, 40) + "': a frame's time step is 0 to 0.1 s");
                // Adds no frame: the step holds for the frames after it, until the next `d`.
                seconds = dt;
            } else if (kind == 'm') {
                const std::vector<std::string> p = Split(rest, ',');
                long long dx = 0, dy = 0, x0 = 0, y0 = 0;
                if (p.size() != 2 || !engine::ParseWhole(p[0], dx) || !engine::ParseWhole(p[1], dy) ||
                    std::llabs(dx) >= kLargestStep || std::llabs(dy) >= kLargestStep)
                    return fail("'" + token.substr(0, 40) + "' is not a pointer move");
                // The step is counted in parts from the last place. After an `f` token with a
                // place between the parts there is no such start, so a move cannot follow it.
                if (!InParts(previous.pointerPosition.x, x0) || !InParts(previous.pointerPosition.y, y0))
                    return fail("'" + token.substr(0, 40) + "' moves a pointer that is not on the grid");
                engine::InputFrame f = HeldInput(previous);
                f.pointerHeld = true;
                f.pointerPosition = {static_cast<float>(x0 + dx) / kPointerParts,
                                     static_cast<float>(y0 + dy) / kPointerParts};
                if (!add(f, 1))
                    return fail("more than " + std::to_string(kMaxReplayFrames) + " frames");
            } else if ((kind == '+' || kind == '^') && r.version >= 2) {
                const std::vector<std::string> p = Split(rest, ',');
                long long dx = 0, dy = 0, x0 = 0, y0 = 0;
                if (p.size() != 2 || !engine::ParseWhole(p[0], dx) || !engine::ParseWhole(p[1], dy) ||
                    std::llabs(dx) >= kLargestStep || std::llabs(dy) >= kLargestStep)
                    return fail("'" + token.substr(0, 40) + "' is not a press or a release");
                if (!InParts(previous.pointerPosition.x, x0) || !InParts(previous.pointerPosition.y, y0) ||
                    std::llabs(x0 + dx) >= kLargestStep || std::llabs(y0 + dy) >= kLargestStep)
                    return fail("'" + token.substr(0, 40) + "' moves a pointer that is not on the grid");
                if (!add(PressOrRelease(kind == '+', previous, x0 + dx, y0 + dy), 1))
                    return fail("more than " + std::to_string(kMaxReplayFrames) + " frames");
            } else if ((kind == 'p' || kind == 'q') && r.version >= 2) {
                if (rest.empty() || rest.size() > kMostPackedFrames / 2 + 1)
                    return fail("'" + token.substr(0, 40) + "' is not a drag (1 to " +
                                std::to_string(kMostPackedFrames / 2 + 1) + " letters)");
                for (std::size_t k = 0; k < rest.size(); ++k) {
                    const int letter = rest[k] - kFirstPackedLetter;
                    const bool pairs = kind == 'p';
                    // A letter of 81 or more stands for one frame, so in a `p` token it may come
                    // last and nowhere else.
                    if (letter < 0 || letter >= (pairs ? kPackedLetters : kTurnLetters) ||
                        (pairs && letter >= kPackedPairs && k + 1 < rest.size()))
                        return fail("'" + token.substr(0, 40) + "': '" + rest.substr(k, 1) +
                                    "' is not a letter of a drag");
                    // Each frame's turn, in pixels on each axis.
                    Parts turns[2];
                    const int frames = pairs && letter < kPackedPairs ? 2 : 1;
                    if (!pairs) {
                        turns[0] = {letter / (2 * kWidestTurn + 1) - kWidestTurn,
                                    letter % (2 * kWidestTurn + 1) - kWidestTurn};
                    } else {
                        // Letter 50 gives 5 and 5, each a turn of (0, 1): 5 / 3 - 1 = 0 and 5 % 3
                        // - 1 = 1. For a single frame, letter 85 gives 85 - 81 = 4, the turn (0,
                        // 0); the second entry is then filled but not read.
                        const int nines[2] = {letter < kPackedPairs ? letter / 9 : letter - kPackedPairs,
                                              letter % 9};
                        for (int j = 0; j < 2; ++j)
                            turns[j] = {nines[j] / 3 - 1, nines[j] % 3 - 1};
                    }
                    for (int j = 0; j < frames; ++j) {
                        Parts at;
                        if (!previous.pointerHeld || !InParts(previous.pointerPosition.x, at.x) ||
                            !InParts(previous.pointerPosition.y, at.y))
                            return fail("'" + token.substr(0, 40) + "' drags a pointer that is not held on the grid");
                        const long long px = static_cast<long long>(kPointerParts);
                        // The old place plus the last move plus the turn. At x = 100 pixels, after
                        // a move of 3, a turn of 1 leads to 104. `add` then updates `previous` and
                        // `move`, now 4, so the next frame, also the second of a pair, goes on
                        // from there.
                        const long long x = at.x + move.x + turns[j].x * px;
                        const long long y = at.y + move.y + turns[j].y * px;
                        if (std::llabs(x) >= kLargestStep || std::llabs(y) >= kLargestStep)
                            return fail("'" + token.substr(0, 40) + "' drags the pointer too far");
                        engine::InputFrame f = HeldInput(previous);
                        f.pointerPosition = {static_cast<float>(x) / kPointerParts,
                                             static_cast<float>(y) / kPointerParts};
                        if (!add(f, 1))
                            return fail("more than " + std::to_string(kMaxReplayFrames) + " frames");
                    }
                }
            } else if (kind == 'f') {
                const std::vector<std::string> p = Split(rest, ',');
                int bits = 0;
                // Starts from an empty input, not from `previous`: the token holds each field
                // itself.
                engine::InputFrame f;
                unsigned long held = 0, pressed = 0;
                if (p.size() != 5 || !engine::ParseWhole(p[0], bits) || bits < 0 || bits > 15 ||
                    !engine::ParseFloat(p[1], f.pointerPosition.x) ||
                    !engine::ParseFloat(p[2], f.pointerPosition.y) || !std::isfinite(f.pointerPosition.x) ||
                    !std::isfinite(f.pointerPosition.y) || !ParseHexBits(p[3], held) ||
                    !ParseHexBits(p[4], pressed))
                    return fail("'" + token.substr(0, 60) + "' is not a frame's input");
                f.pointerHeld = bits & 1;
                f.pointerPressed = bits & 2;
                f.pointerReleased = bits & 4;
                f.focusLost = bits & 8;
                f.keysHeld = held;
                f.keysPressed = pressed;
                if (!add(f, 1))
                    return fail("more than " + std::to_string(kMaxReplayFrames) + " frames");
            } else {
                return fail("'" + token.substr(0, 40) + "' is not a frame");
            }
        }
    }
    return parsed;
}

std::string PackReplay(const Replay& replay) {
    return engine::GzipText(WriteReplay(replay));
}

ParsedReplay ReadReplayFile(const std::string& bytes) {
    if (!engine::LooksGzipped(bytes))
        return ReadReplay(bytes);
    ParsedReplay parsed;
    if (bytes.size() > kMaxReplayBytes) {
        parsed.error = "line 1: the file is larger than " + std::to_string(kMaxReplayBytes) + " bytes";
        return parsed;
    }
    std::string text;
    // The limit is given for the unpacked text too, since a small compressed file can grow to a
    // very large one.
    if (std::string why = engine::GunzipText(bytes, kMaxReplayBytes, text); !why.empty()) {
        parsed.error = "line 1: the compressed replay cannot be read: " + why;
        return parsed;
    }
    return ReadReplay(text);
}

void ReplayRecorder::OnAdHappening(const engine::AdHappening& happening) {
    if (stopped_)
        return;
    if (ads_.size() >= kMaxReplayAdEvents) {
        // Once full, the recorder takes neither events nor frames, so what it holds is the
        // unbroken start of the game and not a recording with events missing in the middle.
        stopped_ = true;
        return;
    }
    ads_.push_back(happening);
    ads_.back().message = AdMessageText(happening.message);
}

void ReplayRecorder::OnRealFrame(float realSeconds, const engine::InputFrame& input) {
    if (beforeFrame)
        beforeFrame();
    if (stopped_)
        return;
    if (frames_ >= kMaxReplayFrames) {
        stopped_ = true;
        return;
    }
    ++frames_;
    // The same test as in ReadReplay's `add`: the same time step and nothing new. `last_` is
    // replaced after it, as the frame has to be compared with the one before it.
    if (!runs_.empty() && runs_.back().seconds == realSeconds && SameInput(input, HeldInput(last_)) &&
        runs_.back().count < 0x7fffffff)
        ++runs_.back().count;
    else
        runs_.push_back({realSeconds, input, 1});
    last_ = input;
}

std::optional<float> ReplayInput::NextSeconds() const {
    // Tells the time step of the frame the next Poll will play and moves nothing, so it has to be
    // asked before that Poll. No value means that the recording is over.
    if (run_ >= runs_.size())
        return std::nullopt;
    return runs_[run_].seconds;
}

void ReplayInput::Poll(engine::InputFrame& frame, const engine::InputFrame& previous) {
    // After the last run the held input goes on without new presses, and played_ no longer grows.
    if (run_ >= runs_.size()) {
        frame = HeldInput(previous);
        return;
    }
    const ReplayRun& run = runs_[run_];
    // A run of 3 that begins with a press plays the press once and then two frames with the
    // pointer held, just as the recorder folded them.
    frame = inRun_ == 0 ? run.input : HeldInput(previous);
    ++played_;
    if (++inRun_ >= run.count) {
        inRun_ = 0;
        ++run_;
    }
}

} // namespace Kelvaro::Tovrin::app
