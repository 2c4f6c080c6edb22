// The synthesis behind every clip of the bank.
//
// Building blocks first (noise, oscillators, envelopes, filters, finishing), then the sequencer and the
// instruments of the two music loops, then the ambience and the effects, each in its own function. Every
// random choice comes from a seeded generator of our own, so the samples are the same on every run.
//
// Loops are rendered on tracks that wrap: a note or tail that runs past the end of the loop sounds under its
// start, and a filter that carries state (echo, low-pass) first runs over the end of the loop, so it enters
// the start in the state the end leaves. The last sample then flows into the first as any sample flows into
// the next.
//
// The recipes share nothing but read-only tables, so the bank renders them on threads of their own, and each
// piece of music renders its two parts (the band, the tune) side by side.
#include "content/sound_bank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <utility>

#include "content/sound_table.h"
#include "platform/jobs.h"
#include "presentation/sound_names.h"

namespace Kelvaro::Tovrin {

namespace {

// Every recipe renders at this rate; the effects are doubled to SoundBank::kEffectRate afterwards.
constexpr int kRate = SoundBank::kMusicRate;
constexpr double kPi = 3.14159265358979323846;

long Frames(double seconds) {
    return std::lround(seconds * kRate);
}

double Seconds(long frames) {
    return static_cast<double>(frames) / kRate;
}

double MidiHz(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

// The per-frame factor of an exponential fall with time constant `tau` seconds.
float DecayFactor(double tau) {
    return static_cast<float>(std::exp(-1.0 / (tau * kRate)));
}

// --- noise and oscillators -------------------------------------------------------------------------

// xorshift32: small, fast and the same everywhere.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : state_(seed != 0 ? seed : 0x9E3779B9u) {}
    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Uniform in [0, 1).
    float Unit() { return static_cast<float>(Next() >> 8) * (1.f / 16777216.f); }
    // Uniform in [-1, 1): white noise.
    float Noise() { return Unit() * 2.f - 1.f; }
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

private:
    std::uint32_t state_;
};

// Oscillator phases are 32-bit fractions of a cycle: they wrap by themselves, and the phase of a harmonic is
// a plain multiple.
using Phase = std::uint32_t;

constexpr double kPhasePerHz = 4294967296.0 / kRate;

// The phase step of one frame at `hz` (below half the rate).
inline Phase Step(float hz) {
    return static_cast<Phase>(hz * static_cast<float>(kPhasePerHz));
}

// A triangle that starts at zero and rises, like a sine.
inline float Tri(Phase p) {
    // A quarter cycle on, the phase's signed distance d from the middle of the cycle; the triangle is
    // 1 - 4|d| with d in cycles.
    const auto d = static_cast<std::int32_t>((p + 0x40000000u) ^ 0x80000000u);
    return 1.f - std::fabs(static_cast<float>(d)) * (1.f / 1073741824.f);
}

// One cycle of a waveform, read with linear interpolation.
class Wavetable {
public:
    static constexpr int kBits = 12;
    template <class Shape> explicit Wavetable(Shape shape) {
        for (std::size_t i = 0; i < table_.size(); ++i)
            table_[i] = shape(static_cast<Phase>(i << (32 - kBits)));
    }
    float operator()(Phase p) const {
        const std::size_t i = p >> (32 - kBits);
        const float f = static_cast<float>(p & kFraction) * (1.f / (kFraction + 1.f));
        const float a = table_[i];
        return a + (table_[i + 1] - a) * f;
    }

private:
    static constexpr Phase kFraction = (Phase{1} << (32 - kBits)) - 1;
    std::array<float, (1 << kBits) + 1> table_{};
};

const Wavetable& Sine() {
    static const Wavetable table([](Phase p) {
        return static_cast<float>(std::sin(2.0 * kPi * static_cast<double>(p) / 4294967296.0));
    });
    return table;
}

// A sine of fixed pitch by the two-term recurrence: a multiply and a subtraction a frame, exact for seconds.
class Partial {
public:
    explicit Partial(double hz, double phase = 0) {
        const double w = 2.0 * kPi * hz / kRate;
        c_ = 2.0 * std::cos(w);
        y1_ = std::sin(phase - w);
        y2_ = std::sin(phase - 2.0 * w);
    }
    float Next() {
        const double y = c_ * y1_ - y2_;
        y2_ = y1_;
        y1_ = y;
        return static_cast<float>(y);
    }

private:
    double c_ = 0, y1_ = 0, y2_ = 0;
};

// --- envelopes and filters -------------------------------------------------------------------------

// A linear attack to 1, an exponential fall toward `sustain` (time constant `decay`) while the gate is open,
// then an exponential release (time constant `release`).
struct EnvShape {
    double attack;
    double decay;
    float sustain;
    double release;
};

class Envelope {
public:
    Envelope(const EnvShape& e, long gate)
        : attack_(std::max(1L, Frames(e.attack))), gate_(gate), sustain_(e.sustain),
          decayK_(DecayFactor(e.decay)), releaseK_(DecayFactor(e.release)) {
        // The note is over once it has fallen 50 dB (5.8 time constants); without sustain that can come
        // before the gate closes. A few milliseconds of fade then take it to zero.
        long end = gate + Frames(5.8 * e.release);
        if (e.sustain <= 0)
            end = std::min(end, attack_ + Frames(5.8 * e.decay));
        length_ = std::max(end, attack_) + kTail;
    }
    // Frames from the start to the end of the release.
    long length() const { return length_; }
    float Next() {
        // Each stage carries one multiply from frame to frame, which keeps a note's inner loop short.
        if (n_ >= gate_) {
            level_ *= releaseK_;
        } else if (n_ < attack_) {
            level_ = static_cast<float>(n_ + 1) / static_cast<float>(attack_);
            above_ = level_ - sustain_;
        } else {
            above_ *= decayK_;
            level_ = sustain_ + above_;
        }
        const long left = length_ - n_;
        ++n_;
        return left < kTail ? level_ * static_cast<float>(left) / static_cast<float>(kTail) : level_;
    }

private:
    static constexpr long kTail = kRate * 3 / 1000;
    long attack_, gate_;
    float sustain_, decayK_, releaseK_;
    long length_ = 0;
    long n_ = 0;
    float level_ = 0;
    float above_ = 0; // level above the sustain while it decays
};

struct OnePole {
    explicit OnePole(double hz) : a(static_cast<float>(1.0 - std::exp(-2.0 * kPi * hz / kRate))) {}
    float Low(float x) { return y += a * (x - y); }
    float High(float x) { return x - Low(x); }
    float a;
    float y = 0;
};

// A state-variable filter (trapezoidal form): stays stable while its cutoff moves.
class Svf {
public:
    Svf(double hz, double q) { Set(hz, q); }
    void Set(double hz, double q) {
        const double g = std::tan(kPi * std::min(hz, 0.45 * kRate) / kRate);
        const double k = 1.0 / q;
        a1_ = static_cast<float>(1.0 / (1.0 + g * (g + k)));
        a2_ = static_cast<float>(g) * a1_;
        a3_ = static_cast<float>(g) * a2_;
    }
    // Filters one frame; `low` and `band` receive the two outputs.
    void Run(float x, float& low, float& band) {
        const float v3 = x - ic2_;
        const float v1 = a1_ * ic1_ + a2_ * v3;
        const float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2.f * v1 - ic1_;
        ic2_ = 2.f * v2 - ic2_;
        low = v2;
        band = v1;
    }
    float Low(float x) {
        float l, b;
        Run(x, l, b);
        return l;
    }
    float Band(float x) {
        float l, b;
        Run(x, l, b);
        return b;
    }

private:
    float a1_ = 0, a2_ = 0, a3_ = 0, ic1_ = 0, ic2_ = 0;
};

// A feedback echo whose repeats darken (each pass through the line averages neighbouring frames): returns the
// dry input plus `wet` times the delayed line.
class Echo {
public:
    Echo(long delay, float feedback, float wet)
        : line_(static_cast<std::size_t>(std::max(1L, delay)), 0.f), feedback_(feedback), wet_(wet) {}
    float operator()(float x) {
        const float out = line_[pos_];
        const float d = 0.5f * (out + last_);
        last_ = out;
        line_[pos_] = x + feedback_ * d;
        pos_ = pos_ + 1 < line_.size() ? pos_ + 1 : 0;
        return x + wet_ * d;
    }

private:
    std::vector<float> line_;
    std::size_t pos_ = 0;
    float feedback_, wet_;
    float last_ = 0;
};

// Runs a stateful filter `f(x, frame)` over a loop, first over its last `warmUp` frames with the output
// thrown away: the filter then starts the loop in the state its end leaves, so the filtered loop joins as
// well as the dry one. `warmUp` must cover the filter's memory (its time constant, or an echo's repeats).
template <class Filter> void FilterLoop(std::vector<float>& s, long warmUp, Filter&& f) {
    const long n = static_cast<long>(s.size());
    for (long i = std::max(0L, n - warmUp); i < n; ++i)
        f(s[static_cast<std::size_t>(i)], i);
    for (long i = 0; i < n; ++i)
        s[static_cast<std::size_t>(i)] = f(s[static_cast<std::size_t>(i)], i);
}

// --- finishing -------------------------------------------------------------------------------------

float Peak(const std::vector<float>& s) {
    // Four running maxima side by side: one would wait on the previous frame's comparison every frame.
    std::array<float, 4> m{};
    std::size_t i = 0;
    for (; i + 4 <= s.size(); i += 4)
        for (std::size_t j = 0; j < 4; ++j)
            m[j] = std::max(m[j], std::fabs(s[i + j]));
    for (; i < s.size(); ++i)
        m[0] = std::max(m[0], std::fabs(s[i]));
    return std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
}

void Normalize(std::vector<float>& s, float peak) {
    const float m = Peak(s);
    if (m <= 0)
        return;
    const float k = peak / m;
    for (float& v : s)
        v *= k;
}

// Raised-cosine fades over the first and the last frames: the clip starts and ends at exactly zero.
void FadeEdges(std::vector<float>& s, double inSeconds, double outSeconds) {
    const long n = static_cast<long>(s.size());
    const long in = std::min(n, std::max(1L, Frames(inSeconds)));
    const long out = std::min(n, std::max(1L, Frames(outSeconds)));
    for (long k = 0; k < in; ++k)
        s[static_cast<std::size_t>(k)] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * k / in));
    for (long k = 0; k < out; ++k)
        s[static_cast<std::size_t>(n - 1 - k)] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * k / out));
}

// An effect: a DC blocker (so thumps leave no offset), fades at both ends, then the level.
std::vector<float> FinishEffect(std::vector<float> s, float peak, double fadeIn = 0.001,
                                double fadeOut = 0.01) {
    float x1 = 0, y1 = 0;
    for (float& v : s) {
        const float y = v - x1 + 0.995f * y1;
        x1 = v;
        y1 = y;
        v = y;
    }
    FadeEdges(s, fadeIn, fadeOut);
    Normalize(s, peak);
    return s;
}

// A loop: the mean taken out (which keeps the join), then the level.
std::vector<float> FinishLoop(std::vector<float> s, float peak) {
    std::array<double, 4> part{};
    for (std::size_t i = 0; i < s.size(); ++i)
        part[i % 4] += s[i];
    const double sum = (part[0] + part[1]) + (part[2] + part[3]);
    const float mean = static_cast<float>(sum / static_cast<double>(std::max<std::size_t>(1, s.size())));
    for (float& v : s)
        v -= mean;
    Normalize(s, peak);
    return s;
}

// A buffer that instruments add into. A looping track wraps what runs past either end to the other side.
class Track {
public:
    Track(long frames, bool loop) : s_(static_cast<std::size_t>(frames), 0.f), loop_(loop) {}
    void Add(long i, float v) {
        const long n = size();
        if (i < 0 || i >= n) {
            if (!loop_)
                return;
            i %= n;
            if (i < 0)
                i += n;
        }
        s_[static_cast<std::size_t>(i)] += v;
    }
    // Adds a rendered sound from frame `start` on, times `amp`.
    void Lay(long start, const std::vector<float>& sound, float amp) {
        const long n = size();
        long at = start;
        std::size_t from = 0;
        if (loop_)
            at = ((at % n) + n) % n;
        else if (at < 0)
            from = static_cast<std::size_t>(-at), at = 0;
        // In stretches that stop at the end of the track, each of which is a plain loop.
        while (from < sound.size() && at < n) {
            const std::size_t count = std::min(sound.size() - from, static_cast<std::size_t>(n - at));
            float* out = &s_[static_cast<std::size_t>(at)];
            const float* in = &sound[from];
            for (std::size_t i = 0; i < count; ++i)
                out[i] += in[i] * amp;
            from += count;
            at = loop_ ? 0 : n;
        }
    }
    // Adds another track of the same length.
    void Add(const Track& other) { Lay(0, other.samples(), 1.f); }
    long size() const { return static_cast<long>(s_.size()); }
    std::vector<float>& samples() { return s_; }
    const std::vector<float>& samples() const { return s_; }

private:
    std::vector<float> s_;
    bool loop_;
};

// A decaying sine partial from `at` seconds: `attack` seconds of linear rise, then time constant `tau`.
void AddTone(Track& t, double at, double hz, float amp, double tau, double attack = 0.001) {
    if (hz >= 0.45 * kRate)
        return;
    const Wavetable& sine = Sine();
    const Phase step = Step(static_cast<float>(hz));
    const long start = Frames(at);
    const long rise = std::max(1L, Frames(attack));
    // Down 46 dB after 5.3 time constants; the last 3 ms fade the rest out.
    const long fade = Frames(0.003);
    const long len = rise + Frames(tau * 5.3) + fade;
    const float k = DecayFactor(tau);
    float level = amp;
    Phase phase = 0;
    for (long i = 0; i < len; ++i) {
        float g = level;
        if (i < rise)
            g *= static_cast<float>(i) / static_cast<float>(rise);
        else
            level *= k;
        if (len - i < fade)
            g *= static_cast<float>(len - i) / static_cast<float>(fade);
        t.Add(start + i, sine(phase) * g);
        phase += step;
    }
}

// --- the sequencer ---------------------------------------------------------------------------------

// A note of a melody, in beats from the start of the tune.
struct Note {
    double beat;
    double beats;
    int midi;
};

// Reads a note name ("C5", "F#4", "Bb3"; the octave is optional for chord roots) at `p`, moving `p` past it.
// Returns the MIDI number, or the pitch class alone when no octave follows.
int ReadPitch(std::string_view text, std::size_t& p) {
    static constexpr int kClass[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (p >= text.size() || text[p] < 'A' || text[p] > 'G')
        throw std::logic_error("sound bank: bad note in \"" + std::string(text) + "\"");
    int pc = kClass[text[p] - 'A'];
    ++p;
    if (p < text.size() && text[p] == '#')
        ++pc, ++p;
    else if (p < text.size() && text[p] == 'b')
        --pc, ++p;
    if (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        const int octave = text[p] - '0';
        ++p;
        return (octave + 1) * 12 + pc;
    }
    return ((pc % 12) + 12) % 12;
}

// A melody written as "A4/1.5 C5/.5 r/2 | ...": a note or a rest ("r") over a length in beats; bars are
// separated by '|' and must each hold `beatsPerBar` beats (a slip in the writing would shift the rest of the
// tune, so it is caught here).
std::vector<Note> ParseMelody(std::string_view text, double beatsPerBar) {
    std::vector<Note> notes;
    double beat = 0, barStart = 0;
    std::size_t p = 0;
    auto checkBar = [&] {
        if (std::fabs(beat - barStart - beatsPerBar) > 1e-9)
            throw std::logic_error("sound bank: a bar of \"" + std::string(text) + "\" does not add up");
        barStart = beat;
    };
    while (p < text.size()) {
        const char c = text[p];
        if (c == ' ') {
            ++p;
            continue;
        }
        if (c == '|') {
            checkBar();
            ++p;
            continue;
        }
        int midi = -1;
        if (c == 'r')
            ++p;
        else
            midi = ReadPitch(text, p);
        if (p >= text.size() || text[p] != '/')
            throw std::logic_error("sound bank: a note without a length in \"" + std::string(text) + "\"");
        ++p;
        const std::string number(text.substr(p, text.find_first_of(" |", p) - p));
        p += number.size();
        const double beats = std::strtod(number.c_str(), nullptr);
        if (!(beats > 0))
            throw std::logic_error("sound bank: a bad length in \"" + std::string(text) + "\"");
        if (midi >= 0)
            notes.push_back({beat, beats, midi});
        beat += beats;
    }
    checkBar();
    return notes;
}

// A chord by name: a root ("F", "Bb", "C#") and a quality ("", "m", "7", "m7", "maj7", "sus4", "7sus4").
struct Chord {
    int root; // pitch class
    std::vector<int> intervals;
};

Chord ParseChord(std::string_view name) {
    std::size_t p = 0;
    const int root = ReadPitch(name, p);
    const std::string_view q = name.substr(p);
    if (q.empty())
        return {root, {0, 4, 7}};
    if (q == "m")
        return {root, {0, 3, 7}};
    if (q == "7")
        return {root, {0, 4, 7, 10}};
    if (q == "m7")
        return {root, {0, 3, 7, 10}};
    if (q == "maj7")
        return {root, {0, 4, 7, 11}};
    if (q == "sus4")
        return {root, {0, 5, 7}};
    if (q == "7sus4")
        return {root, {0, 5, 7, 10}};
    throw std::logic_error("sound bank: unknown chord " + std::string(name));
}

// The MIDI number of pitch class `pc` in the octave from `lowest` up.
int InOctave(int pc, int lowest) {
    return lowest + (((pc - lowest) % 12) + 12) % 12;
}

// Close voicing: every chord tone in the octave from `lowest` up, sorted, so neighbouring chords move little.
std::vector<int> Voicing(const Chord& c, int lowest) {
    std::vector<int> v;
    for (int i : c.intervals)
        v.push_back(InOctave(c.root + i, lowest));
    std::sort(v.begin(), v.end());
    return v;
}

struct Tempo {
    long beat; // frames per beat
    long At(double beats) const { return std::lround(beats * static_cast<double>(beat)); }
};

// --- instruments -----------------------------------------------------------------------------------

// A chord bed: two slightly detuned triangles per note (up to four notes) under one envelope and a low-pass.
std::vector<float> RenderPad(const std::vector<int>& notes, const EnvShape& env, long gate, double cutoff,
                             Rng& rng) {
    // A fixed bank of eight oscillators (unused ones stand still at phase 0, where the triangle is silent)
    // keeps the inner loop simple enough for the compiler to run the oscillators side by side.
    constexpr std::size_t kOscs = 8;
    std::array<Phase, kOscs> phase{}, step{};
    std::size_t used = 0;
    for (int midi : notes)
        for (double cents : {-7.0, 6.0})
            if (used < kOscs) {
                phase[used] = rng.Next();
                step[used] = Step(static_cast<float>(MidiHz(midi + cents / 100.0)));
                ++used;
            }
    Envelope e(env, gate);
    OnePole lp(cutoff);
    std::vector<float> out(static_cast<std::size_t>(e.length()));
    for (float& v : out) {
        float sum = 0;
        for (std::size_t i = 0; i < kOscs; ++i) {
            sum += Tri(phase[i]);
            phase[i] += step[i];
        }
        v = lp.Low(sum) * e.Next();
    }
    return out;
}

// A melodic voice: a sine and a triangle blended, two soft harmonics, and a vibrato that comes in late.
struct Timbre {
    EnvShape env;
    float tri;     // 0 = pure sine, 1 = pure triangle
    float h2, h3;  // levels of the second and third harmonics
    float vibrato; // depth as a fraction of the pitch
    double vibratoDelay;
};

// A triangle from its first five odd harmonics: no partial of a tune note (up to D6) passes half the rate, so
// none folds back as a stray tone, and the top is a little rounder than the sharp corners of Tri.
float SoftTri(Phase p) {
    const Wavetable& sine = Sine();
    float v = 0;
    for (Phase k = 1; k <= 9; k += 2)
        v += ((k / 2) % 2 == 0 ? 1.f : -1.f) * sine(k * p) / static_cast<float>(k * k);
    return v * static_cast<float>(8.0 / (kPi * kPi));
}

// A timbre with its waveform drawn once into a table, so a note costs one lookup a frame.
struct Instrument {
    explicit Instrument(const Timbre& t)
        : timbre(t), wave([&t](Phase p) {
              const Wavetable& sine = Sine();
              return (1.f - t.tri) * sine(p) + t.tri * SoftTri(p) + t.h2 * sine(2 * p) + t.h3 * sine(3 * p);
          }) {}
    Timbre timbre;
    Wavetable wave;
};

// One note at full level: `gate` frames held, then its release.
std::vector<float> RenderVoice(const Instrument& in, double hz, long gate) {
    const Wavetable& sine = Sine();
    const Timbre& tb = in.timbre;
    Envelope e(tb.env, gate);
    std::vector<float> out(static_cast<std::size_t>(e.length()));
    const Phase plain = static_cast<Phase>(hz * kPhasePerHz);
    // The vibrato moves the pitch every 16 frames (0.7 ms), which is smooth at 5 Hz.
    constexpr long kBlock = 16;
    const Phase vibStep = Step(5.2f) * kBlock;
    const long vibStart = Frames(tb.vibratoDelay);
    const float vibRamp = 1.f / static_cast<float>(Frames(0.25));
    Phase phase = 0, vib = 0, step = plain;
    for (long k = 0; k < e.length(); ++k) {
        out[static_cast<std::size_t>(k)] = in.wave(phase) * e.Next();
        if (tb.vibrato > 0 && k > vibStart && k % kBlock == 0) {
            const float depth = std::min(1.f, static_cast<float>(k - vibStart) * vibRamp) * tb.vibrato;
            step = static_cast<Phase>(static_cast<float>(plain) * (1.f + depth * sine(vib)));
            vib += vibStep;
        }
        phase += step;
    }
    return out;
}

// The music repeats its notes (the bass most of all, and every chord comes back): each distinct note or chord
// is rendered once and laid as often as it is played.
class NoteCache {
public:
    const std::vector<float>& Voice(const Instrument& in, int midi, long gate) {
        auto [it, fresh] = voices_.try_emplace({&in, midi, gate});
        if (fresh)
            it->second = RenderVoice(in, MidiHz(midi), gate);
        return it->second;
    }
    // The envelope must be the same for every pad of one cache.
    const std::vector<float>& Pad(const std::vector<int>& notes, const EnvShape& env, long gate, int cutoff,
                                  Rng& rng) {
        auto [it, fresh] = pads_.try_emplace({notes, gate, cutoff});
        if (fresh)
            it->second = RenderPad(notes, env, gate, cutoff, rng);
        return it->second;
    }

private:
    std::map<std::tuple<const Instrument*, int, long>, std::vector<float>> voices_;
    std::map<std::tuple<std::vector<int>, long, int>, std::vector<float>> pads_;
};

// A soft kick: a sine falling from about 120 Hz to 45 Hz. The same every time, so rendered once per song.
std::vector<float> RenderKick() {
    const Wavetable& sine = Sine();
    std::vector<float> out(static_cast<std::size_t>(Frames(0.6)));
    const long rise = Frames(0.002);
    const float pitchK = DecayFactor(0.03), ampK = DecayFactor(0.1);
    float sweep = 75, level = 1;
    Phase phase = 0;
    for (std::size_t k = 0; k < out.size(); ++k) {
        const long i = static_cast<long>(k);
        out[k] = sine(phase) * (i < rise ? level * static_cast<float>(i) / static_cast<float>(rise) : level);
        phase += Step(45.f + sweep);
        sweep *= pitchK;
        level *= ampK;
    }
    return out;
}

// Noise through a filter under an attack and an exponential fall: hats, shakers, brushes.
void NoiseHit(Track& t, long start, float amp, double attack, double tau, double highPass, Rng& rng) {
    OnePole lp(highPass);
    const long rise = std::max(1L, Frames(attack));
    const long len = rise + Frames(tau * 6.9);
    const float k = DecayFactor(tau);
    float level = amp;
    for (long i = 0; i < len; ++i) {
        float g = level;
        if (i < rise)
            g *= static_cast<float>(i) / static_cast<float>(rise);
        else
            level *= k;
        t.Add(start + i, lp.High(rng.Noise()) * g);
    }
}

// A soft snare: band-passed noise over a short low tone.
void Snare(Track& t, long start, float amp, Rng& rng) {
    Svf bp(1700, 0.7);
    Partial body(185);
    const long len = Frames(0.45);
    const long rise = Frames(0.002);
    const float noiseK = DecayFactor(0.075), bodyK = DecayFactor(0.035);
    float noise = amp, tone = amp * 0.6f;
    for (long i = 0; i < len; ++i) {
        const float rampIn = i < rise ? static_cast<float>(i) / static_cast<float>(rise) : 1.f;
        t.Add(start + i, (bp.Band(rng.Noise()) * 2.f * noise + body.Next() * tone) * rampIn);
        noise *= noiseK;
        tone *= bodyK;
    }
}

// Frames of a small timing slip, as a player's hand would leave.
long Slip(Rng& rng, double seconds) {
    return Frames(rng.Range(-1.f, 1.f) * seconds);
}

// One part of a piece: its own track, random stream and rendered notes, so parts can render side by side.
struct Part {
    Part(long frames, std::uint32_t seed) : track(frames, true), rng(seed) {}

    // A note `beat` beats after frame `at`, held for `beats` less `gap` seconds, up to `slip` seconds early
    // or late and up to `spread` softer.
    void Play(const Tempo& tempo, long at, double beat, double beats, int midi, float amp,
              const Instrument& in, double slip, double gap, float spread) {
        track.Lay(at + tempo.At(beat) + Slip(rng, slip), cache.Voice(in, midi, tempo.At(beats) - Frames(gap)),
                  amp * rng.Range(1.f - spread, 1.f));
    }

    Track track;
    Rng rng;
    NoteCache cache;
};

// Renders two parts side by side (one after the other where no thread can be started) and mixes them.
template <class First, class Second> Track Together(First first, Second second) {
    std::future<Track> later = engine::StartJob(second);
    Track mix = first();
    mix.Add(later.get());
    return mix;
}

// How a piece's tune plays its melody, and the echo the whole tune goes through.
struct TuneVoice {
    const Instrument& instrument;
    float amp;          // of each note, before the spread
    double slip, gap;   // seconds: the notes' looseness and the silence before the next one
    float spread;       // each note is up to this much quieter, at random
    float echoFeedback; // of the echo three quarters of a beat behind
    float echoWet;
};

// The shape both music pieces share: the band (pads, bass, drums) beside the tune, whose part `arpeggio`
// fills before the melody is laid over it in `voice`; the tune goes through its echo, wrapped over the loop's
// join, and the mix becomes the loop.
template <class Band, class Arpeggio>
std::vector<float> MusicLoop(const Tempo& tempo, long total, Band band, std::uint32_t tuneSeed,
                             Arpeggio arpeggio, std::string_view melody, const TuneVoice& voice) {
    auto tune = [&] {
        Part p(total, tuneSeed);
        arpeggio(p);
        for (const Note& n : ParseMelody(melody, 4))
            p.Play(tempo, 0, n.beat, n.beats, n.midi, voice.amp, voice.instrument, voice.slip, voice.gap,
                   voice.spread);
        Echo echo(tempo.At(0.75), voice.echoFeedback, voice.echoWet);
        FilterLoop(p.track.samples(), tempo.At(7.5), [&echo](float x, long) { return echo(x); });
        return std::move(p.track);
    };
    Track mix = Together(band, tune);
    return FinishLoop(std::move(mix.samples()), 0.6f);
}

// --- the music -------------------------------------------------------------------------------------

// The title's music: 76 bpm in F major, sixteen bars of four phrases (A, A', B, A''), a flute-like tune over
// a slow pad, a walking bass that only moves on the downbeats, a shaker and, from the second phrase on, a
// heartbeat kick; a harp-like arpeggio joins in the second half. The last bar is a suspended C that leads
// back into the first.
constexpr int kMenuBars = 16;
Tempo MenuTempo() {
    return Tempo{Frames(60.0 / 76)};
}
long MenuMusicFrames() {
    return kMenuBars * 4 * MenuTempo().beat;
}
std::vector<float> MenuMusic() {
    constexpr int kBars = kMenuBars;
    const Tempo tempo = MenuTempo();
    const long bar = 4 * tempo.beat;
    const long total = MenuMusicFrames();

    static constexpr const char* kChords[kBars] = {
        "Fmaj7",  "Am7", "Bbmaj7", "C7sus4", "Fmaj7",  "Dm7", "Gm7", "C",
        "Bbmaj7", "Am7", "Gm7",    "Dm7",    "Bbmaj7", "Am7", "Gm7", "C7sus4",
    };
    static constexpr std::string_view kTune =
        "A4/1.5 C5/.5 E5/2 | E5/1 D5/1 C5/2 | D5/1.5 C5/.5 A4/2 | G4/1 A4/1 G4/2 |"
        "A4/1.5 C5/.5 E5/1 F5/1 | E5/1 D5/1 A4/2 | Bb4/1 D5/1 F5/1 D5/1 | C5/3 r/1 |"
        "F5/1.5 D5/.5 F5/1 A5/1 | G5/2 E5/2 | F5/1 D5/1 Bb4/1 D5/1 | C5/1 A4/1 D5/2 |"
        "D5/1.5 C5/.5 D5/1 F5/1 | E5/2 C5/1 A4/1 | Bb4/1 A4/1 G4/2 | G4/2 F4/1 G4/1";

    const EnvShape padEnv{0.7, 10.0, 1.f, 0.45};
    const Instrument flute({{0.06, 0.6, 0.8f, 0.16}, 0.1f, 0.22f, 0.06f, 0.005f, 0.3});
    const Instrument bassTone({{0.008, 0.5, 0.45f, 0.09}, 0.25f, 0.3f, 0.08f, 0, 0});
    const Instrument harp({{0.003, 0.22, 0.f, 0.12}, 0.f, 0.15f, 0.f, 0, 0});

    // The pads, the bass and the drums.
    auto band = [&] {
        Part p(total, 0x4D454E55u);
        const std::vector<float> kick = RenderKick();
        for (int b = 0; b < kBars; ++b) {
            const long at = b * bar;
            const Chord chord = ParseChord(kChords[b]);
            p.track.Lay(at, p.cache.Pad(Voicing(chord, 53), padEnv, bar, 1500, p.rng), 0.045f);

            const int root = InOctave(chord.root, 41);
            auto bass = [&](double beat, double beats, int midi, float amp) {
                p.Play(tempo, at, beat, beats, midi, amp, bassTone, 0.004, 0.03, 0.12f);
            };
            if (b >= 8 && b < 12) {
                bass(0, 1.5, root, 0.32f);
                bass(1.5, 0.5, root + 12, 0.22f);
                bass(2, 2, root + 7, 0.27f);
            } else {
                bass(0, 2.5, root, 0.32f);
                bass(3, 1, root + 7, 0.26f);
            }

            for (int i = 0; i < 4; ++i)
                NoiseHit(p.track, at + tempo.At(i + 0.5) + Slip(p.rng, 0.005), p.rng.Range(0.05f, 0.07f),
                         0.012, 0.035, 4000, p.rng);
            if (b >= 4)
                p.track.Lay(at, kick, 0.45f);
            if (b >= 8)
                p.track.Lay(at + tempo.At(2.5), kick, 0.3f);
        }
        return std::move(p.track);
    };

    // The arpeggio under the tune.
    auto arpeggio = [&](Part& p) {
        for (int b = 8; b < kBars; ++b) {
            // Up and down the chord an octave above the pad, quieter on the off-beats.
            const std::vector<int> v = Voicing(ParseChord(kChords[b]), 65);
            const int n = static_cast<int>(v.size());
            static constexpr int kShape[8] = {0, 1, 2, 3, 4, 3, 2, 1};
            for (int i = 0; i < 8; ++i) {
                const int idx = kShape[i];
                const int midi = v[static_cast<std::size_t>(idx % n)] + 12 * (idx / n);
                p.Play(tempo, b * bar, 0.5 * i, 0.5, midi, i % 2 == 0 ? 0.22f : 0.15f, harp, 0.004, 0.03,
                       0.12f);
            }
        }
    };
    return MusicLoop(tempo, total, band, 0x54554E45u, arpeggio, kTune,
                     {flute, 0.5f, 0.006, 0.04, 0.15f, 0.35f, 0.35f});
}

// The game's music: 120 bpm in A minor, twenty-four bars of six phrases. A bouncing tune over eighth-note
// bass, a four-on-the-floor soft kick with a brushed snare on two and four and ticking hats; the third and
// fourth phrases lift to F and G with a sixteenth-note arpeggio, the fifth breaks down to half notes and the
// sixth builds back up and ends on G, which falls into the A minor of the first bar.
constexpr int kGameBars = 24;
Tempo GameTempo() {
    return Tempo{Frames(0.5)};
}
long GameMusicFrames() {
    return kGameBars * 4 * GameTempo().beat;
}
std::vector<float> GameMusic() {
    constexpr int kBars = kGameBars;
    const Tempo tempo = GameTempo();
    const long bar = 4 * tempo.beat;
    const long total = GameMusicFrames();

    static constexpr const char* kChords[kBars] = {
        "Am", "F", "C", "G", "Am", "F",  "C", "E", "F", "G", "Em", "Am",
        "F",  "G", "C", "E", "Dm", "Am", "F", "G", "F", "G", "Am", "G",
    };
    static constexpr std::string_view kTune =
        "r/.5 E5/.5 A5/.5 E5/.5 C5/1 B4/.5 C5/.5 | A4/1 C5/.5 F5/.5 E5/1 C5/1 |"
        "E5/.5 G5/.5 E5/.5 C5/.5 D5/1 E5/1 | D5/1.5 B4/.5 G4/2 |"
        "r/.5 E5/.5 A5/.5 E5/.5 C5/1 B4/.5 C5/.5 | A4/1 C5/.5 F5/.5 A5/1 G5/.5 F5/.5 |"
        "E5/.5 G5/.5 C6/.5 G5/.5 E5/1 C5/1 | B4/1 G#4/1 B4/1 E5/1 |"
        "A5/1.5 G5/.5 F5/1 C5/1 | D5/1.5 E5/.5 G5/2 | G5/1 F5/.5 E5/.5 B4/1 E5/1 | C5/.5 B4/.5 A4/1 r/2 |"
        "A5/1.5 G5/.5 F5/1 A5/1 | B5/1.5 A5/.5 G5/1 D5/1 | E5/.5 G5/.5 C6/1 B5/.5 G5/.5 E5/1 |"
        "G#5/1 E5/1 B4/1 G#4/1 |"
        "F5/2 A5/2 | E5/3 r/1 | C5/2 F5/2 | D5/2 B4/2 |"
        "C5/.5 F5/.5 A5/.5 F5/.5 C6/1 A5/1 | B5/.5 G5/.5 D5/.5 G5/.5 B5/1 D6/1 | C6/1 B5/.5 A5/.5 E5/1 C5/1 |"
        "D5/1 B4/1 G4/.5 A4/.5 B4/.5 D5/.5";

    const EnvShape padEnv{0.12, 10.0, 1.f, 0.3};
    const Instrument lead({{0.006, 0.22, 0.55f, 0.08}, 0.55f, 0.12f, 0.f, 0.004f, 0.18});
    const Instrument bassTone({{0.004, 0.18, 0.4f, 0.05}, 0.35f, 0.3f, 0.1f, 0, 0});
    const Instrument pluck({{0.002, 0.09, 0.f, 0.06}, 0.f, 0.2f, 0.f, 0, 0});
    auto breakdown = [](int b) { return b / 4 == 4; };

    // The pads, the bass and the drums.
    auto band = [&] {
        Part p(total, 0x47414D45u);
        const std::vector<float> kick = RenderKick();
        for (int b = 0; b < kBars; ++b) {
            const long at = b * bar;
            const int phrase = b / 4;
            const Chord chord = ParseChord(kChords[b]);
            p.track.Lay(at, p.cache.Pad(Voicing(chord, 52), padEnv, bar, 1800, p.rng),
                        breakdown(b) ? 0.045f : 0.035f);

            const int root = InOctave(chord.root, 40);
            auto bass = [&](double beat, double beats, int midi, float amp) {
                p.Play(tempo, at, beat, beats, midi, amp, bassTone, 0.003, 0.02, 0.12f);
            };
            if (breakdown(b)) {
                bass(0, 2, root, 0.3f);
                bass(2, 2, root + 7, 0.24f);
            } else {
                // Eighths on the root with an octave pop on the "and" of two and four; the last eighth of a
                // phrase walks to the fifth.
                for (int i = 0; i < 8; ++i) {
                    int midi = (i == 3 || i == 7) ? root + 12 : root;
                    if (i == 7 && b % 4 == 3)
                        midi = root + 7;
                    bass(0.5 * i, 0.5, midi, i % 2 == 0 ? 0.3f : 0.22f);
                }
            }

            for (int beat = 0; beat < 4; ++beat) {
                if (breakdown(b) ? beat == 0 : (phrase > 0 || beat % 2 == 0))
                    p.track.Lay(at + tempo.At(beat), kick, 0.5f);
                if (!breakdown(b) && phrase > 0 && beat % 2 == 1)
                    Snare(p.track, at + tempo.At(beat) + Slip(p.rng, 0.003), 0.22f, p.rng);
                NoiseHit(p.track, at + tempo.At(beat + 0.5) + Slip(p.rng, 0.002),
                         breakdown(b) ? 0.04f : 0.07f, 0.001, 0.02, 5000, p.rng);
                if (phrase == 3 || phrase == 5)
                    for (double sixteenth : {0.25, 0.75})
                        NoiseHit(p.track, at + tempo.At(beat + sixteenth), 0.03f, 0.001, 0.012, 6000, p.rng);
            }
            if (b == kBars - 1)
                for (double beat : {3.25, 3.5, 3.75})
                    Snare(p.track, at + tempo.At(beat), 0.12f + 0.05f * static_cast<float>(beat - 3), p.rng);
        }
        return std::move(p.track);
    };

    // The arpeggio under the tune, in the lifted phrases and the breakdown.
    auto arpeggio = [&](Part& p) {
        for (int b = 0; b < kBars; ++b) {
            const int phrase = b / 4;
            if (phrase != 2 && phrase != 3 && phrase != 5 && !breakdown(b))
                continue;
            const std::vector<int> v = Voicing(ParseChord(kChords[b]), 64);
            const int n = static_cast<int>(v.size());
            const int steps = breakdown(b) ? 8 : 16;
            const double len = 4.0 / steps;
            for (int i = 0; i < steps; ++i) {
                const int idx = (i * 2 + i / 4) % (n + 1);
                const int midi = v[static_cast<std::size_t>(idx % n)] + 12 * (idx / n);
                p.Play(tempo, b * bar, len * i, len, midi, i % 4 == 0 ? 0.16f : 0.1f, pluck, 0.003, 0.02,
                       0.12f);
            }
        }
    };
    return MusicLoop(tempo, total, band, 0x4C454144u, arpeggio, kTune,
                     {lead, 0.42f, 0.004, 0.03, 0.15f, 0.25f, 0.22f});
}

// A bed under the menus and the game: wind from two bands of filtered noise, swelling and turning with slow
// cycles that fit the loop a whole number of times, and a few distant chimes whose rings wrap over the join.
long AmbienceFrames() {
    return Frames(16);
}
std::vector<float> Ambience() {
    const long n = AmbienceFrames();
    Rng rng(0x414D4249u);
    std::vector<float> noise(static_cast<std::size_t>(n));
    for (float& v : noise)
        v = rng.Noise();

    auto cycle = [n](long i, double times, double offset) {
        return std::sin(2.0 * kPi * times * static_cast<double>(i) / static_cast<double>(n) + offset);
    };

    // Both bands move their filters and levels every 32 frames; the steps are far too small to hear.
    // Low rumble: a gently moving low-pass.
    std::vector<float> low = noise;
    {
        Svf f(300, 0.7);
        float gain = 0;
        FilterLoop(low, Frames(0.5), [&](float x, long i) {
            if (i % 32 == 0) {
                f.Set(320 + 140 * cycle(i, 1, 0) + 60 * cycle(i, 3, 1.3), 0.7);
                gain = static_cast<float>(0.7 + 0.2 * cycle(i, 2, 0.4) + 0.1 * cycle(i, 5, 2.1));
            }
            return f.Low(x) * gain;
        });
    }
    // Whistle: a narrow band that slides with the gusts.
    std::vector<float> high = noise;
    {
        Svf f(900, 3.5);
        float gain = 0;
        FilterLoop(high, Frames(0.5), [&](float x, long i) {
            if (i % 32 == 0) {
                f.Set(950 + 380 * cycle(i, 1, 0.8) + 140 * cycle(i, 4, 0.2), 3.5);
                const double gust = std::max(0.0, cycle(i, 2, 2.0));
                gain = static_cast<float>(0.12 + 0.5 * gust * gust);
            }
            return f.Band(x) * gain;
        });
    }

    Track chimes(n, true);
    static constexpr double kAt[6] = {1.3, 4.2, 6.1, 9.5, 12.3, 14.9};
    static constexpr int kPitch[6] = {84, 88, 91, 86, 93, 88}; // C6 E6 G6 D6 A6 E6
    static constexpr double kRatio[4] = {1.0, 2.76, 5.40, 8.93};
    static constexpr float kLevel[4] = {1.f, 0.45f, 0.22f, 0.1f};
    static constexpr double kTau[4] = {1.2, 0.6, 0.3, 0.15};
    for (int c = 0; c < 6; ++c) {
        const float amp = rng.Range(0.6f, 1.f);
        for (int p = 0; p < 4; ++p)
            AddTone(chimes, kAt[c], MidiHz(kPitch[c]) * kRatio[p], amp * kLevel[p], kTau[p], 0.004);
    }

    std::vector<float> out(static_cast<std::size_t>(n));
    const std::vector<float>& ring = chimes.samples();
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = low[i] * 1.2f + high[i] * 1.6f + ring[i] * 0.12f;
    return FinishLoop(std::move(out), 0.35f);
}

// --- the effects -----------------------------------------------------------------------------------

// A soft pop: a sine that drops fast from 1.1 kHz, with a breath of noise on the attack.
long ButtonClickFrames() {
    return Frames(0.07);
}
std::vector<float> ButtonClick() {
    const Wavetable& sine = Sine();
    Track t(ButtonClickFrames(), false);
    Rng rng(0xC11Cu);
    OnePole soft(4000);
    Phase phase = 0;
    for (long k = 0; k < t.size(); ++k) {
        const double s = Seconds(k);
        const float hz = static_cast<float>(420 + 700 * std::exp(-s / 0.006));
        const float body = sine(phase) * static_cast<float>(std::exp(-s / 0.012));
        const float air = soft.Low(rng.Noise()) * static_cast<float>(0.5 * std::exp(-s / 0.0015));
        t.Add(k, body + air);
        phase += Step(hz);
    }
    return FinishEffect(std::move(t.samples()), 0.6f, 0.0008, 0.01);
}

// A rising blip: a sine gliding up an octave and a half, with its octave faintly above.
long PopUpFrames() {
    return Frames(0.22);
}
std::vector<float> PopUp() {
    const Wavetable& sine = Sine();
    Track t(PopUpFrames(), false);
    Phase phase = 0;
    for (long k = 0; k < t.size(); ++k) {
        const double s = Seconds(k);
        const float hz = static_cast<float>(480 * std::pow(1320.0 / 480.0, std::min(1.0, s / 0.13)));
        double g = std::min(1.0, s / 0.006);
        if (s > 0.12)
            g *= std::exp(-(s - 0.12) / 0.03);
        t.Add(k, static_cast<float>(g) * (0.8f * sine(phase) + 0.2f * sine(2 * phase)));
        phase += Step(hz);
    }
    return FinishEffect(std::move(t.samples()), 0.6f, 0.001, 0.015);
}

// A brick breaking: coarse, held and quantised noise through a band-pass (the crunch), a falling thump, and
// a few high glints scattered over the first fifth of a second.
long CellDestroyedFrames() {
    return Frames(0.32);
}
std::vector<float> CellDestroyed() {
    const Wavetable& sine = Sine();
    Track t(CellDestroyedFrames(), false);
    Rng rng(0xCE11u);
    Svf band(2600, 0.9);
    float held = 0;
    Phase phase = 0;
    for (long k = 0; k < t.size(); ++k) {
        const double s = Seconds(k);
        if (k % 3 == 0)
            held = rng.Noise();
        const float grit = std::round(band.Band(held) * 7.f) / 7.f;
        const double env = std::min(1.0, s / 0.001) * std::exp(-s / 0.055);
        const float hz = static_cast<float>(70 + 110 * std::exp(-s / 0.04));
        const float thump = sine(phase) * static_cast<float>(std::exp(-s / 0.06));
        t.Add(k, static_cast<float>(env) * grit * 0.9f + thump * 0.5f);
        phase += Step(hz);
    }
    for (int i = 0; i < 7; ++i)
        AddTone(t, rng.Range(0.015f, 0.2f), rng.Range(3000.f, 6500.f), rng.Range(0.12f, 0.25f),
                rng.Range(0.025f, 0.045f));
    return FinishEffect(std::move(t.samples()), 0.75f, 0.001, 0.02);
}

// A rocket and its burst: noise swept up through a band-pass, a low bang, then crackles thinning out.
long FireworksFrames() {
    return Frames(1.15);
}
std::vector<float> Fireworks() {
    Track t(FireworksFrames(), false);
    Rng rng(0xF1AEu);
    const double bang = 0.38;
    {
        Svf sweep(400, 1.5);
        OnePole dull(900);
        Partial boom(62);
        for (long k = 0; k < t.size(); ++k) {
            const double s = Seconds(k);
            float v = 0;
            if (s < bang) {
                if (k % 16 == 0)
                    sweep.Set(400 * std::pow(8.0, s / bang), 1.5);
                const double rise = s / bang;
                double g = rise * rise;
                if (s > bang - 0.012)
                    g *= (bang - s) / 0.012;
                v += static_cast<float>(g * 0.8) * sweep.Band(rng.Noise());
            }
            const float burst = dull.Low(rng.Noise());
            const float tone = boom.Next();
            if (s >= bang) {
                const double d = s - bang;
                const double attack = std::min(1.0, d / 0.002);
                v += static_cast<float>(attack * std::exp(-d / 0.09)) * burst * 2.2f;
                v += static_cast<float>(attack * std::exp(-d / 0.12)) * tone * 0.6f;
            }
            t.Add(k, v);
        }
    }
    for (int i = 0; i < 80; ++i) {
        const double u = rng.Unit();
        const double at = bang + 0.04 + 0.68 * std::pow(u, 1.6);
        const float amp = rng.Range(0.25f, 0.9f) * static_cast<float>(1.0 - (at - bang) / 0.8);
        NoiseHit(t, Frames(at), amp, 0.0003, rng.Range(0.0008f, 0.002f), 2500, rng);
    }
    return FinishEffect(std::move(t.samples()), 0.8f, 0.002, 0.04);
}

// Two soft steps in half a second, a left and a lighter right: a heel thud with a scuff, then the toe.
long FootstepsFrames() {
    return Frames(0.5);
}
std::vector<float> Footsteps() {
    Track t(FootstepsFrames(), true);
    Rng rng(0xF007u);
    const Wavetable& sine = Sine();
    auto step = [&](double at, float weight) {
        const long start = Frames(at);
        const long len = Frames(0.12);
        OnePole heel(900), toe(1500);
        Phase phase = 0;
        for (long k = 0; k < len; ++k) {
            const double s = Seconds(k);
            const double rise = std::min(1.0, s / 0.003);
            const float hz = static_cast<float>(70 + 30 * std::exp(-s / 0.02));
            float v = sine(phase) * static_cast<float>(rise * std::exp(-s / 0.025)) * 0.8f;
            v += heel.Low(rng.Noise()) * static_cast<float>(rise * std::exp(-s / 0.02)) * 1.4f;
            if (s > 0.03) {
                const double d = s - 0.03;
                v += toe.Low(rng.Noise()) *
                     static_cast<float>(std::min(1.0, d / 0.003) * std::exp(-d / 0.015));
            }
            t.Add(start + k, v * weight);
            phase += Step(hz);
        }
    };
    step(0.02, 1.f);
    step(0.27, 0.8f);
    return FinishEffect(std::move(t.samples()), 0.6f, 0.001, 0.01);
}

// The hero's swing as a volley starts: a magic zap that falls from 2 kHz with a fast warble, over a soft
// whoosh of filtered noise. Heard once a volley; each ball's own knock is BallLaunch.
long BatHitBallFrames() {
    return Frames(0.3);
}
std::vector<float> BatHitBall() {
    const Wavetable& sine = Sine();
    Track t(BatHitBallFrames(), false);
    Rng rng(0xBA7u);
    OnePole whoosh(1800);
    for (long k = 0; k < Frames(0.12); ++k) {
        const double s = Seconds(k);
        const float g = static_cast<float>(std::min(1.0, s / 0.03) * std::exp(-s / 0.035) * 0.25);
        t.Add(k, whoosh.Low(rng.Noise()) * g);
    }
    Phase phase = 0, warble = 0;
    const long zapStart = Frames(0.01);
    for (long k = zapStart; k < t.size(); ++k) {
        const double s = Seconds(k - zapStart);
        const float hz = static_cast<float>(250 + 1750 * std::exp(-s / 0.06)) * (1.f + 0.04f * sine(warble));
        const float g = static_cast<float>(std::min(1.0, s / 0.005) * std::exp(-s / 0.09) * 0.35);
        t.Add(k, g * (0.5f * sine(phase) + 0.5f * Tri(phase)));
        phase += Step(hz);
        warble += Step(28.f);
    }
    return FinishEffect(std::move(t.samples()), 0.6f, 0.0005, 0.02);
}

// The end of a game: D5, A4, F4 falling to a low D that rings over a soft D minor chord and wavers as it
// goes.
long GameOverFrames() {
    return Frames(1.6);
}
std::vector<float> GameOver() {
    Track t(GameOverFrames(), false);
    const Instrument bell({{0.008, 0.35, 0.25f, 0.15}, 0.35f, 0.2f, 0.05f, 0.f, 0});
    const Instrument last({{0.012, 0.45, 0.f, 0.2}, 0.3f, 0.2f, 0.05f, 0.006f, 0.25});
    const Instrument chord({{0.08, 0.6, 0.f, 0.3}, 0.5f, 0.f, 0.f, 0.f, 0});
    t.Lay(0, RenderVoice(bell, MidiHz(74), Frames(0.2)), 0.5f);
    t.Lay(Frames(0.2), RenderVoice(bell, MidiHz(69), Frames(0.2)), 0.5f);
    t.Lay(Frames(0.4), RenderVoice(bell, MidiHz(65), Frames(0.22)), 0.5f);
    t.Lay(Frames(0.62), RenderVoice(last, MidiHz(62), Frames(0.9)), 0.65f);
    t.Lay(Frames(0.62), RenderVoice(chord, MidiHz(50), Frames(0.9)), 0.25f);
    t.Lay(Frames(0.64), RenderVoice(chord, MidiHz(57), Frames(0.9)), 0.15f);
    t.Lay(Frames(0.66), RenderVoice(chord, MidiHz(65), Frames(0.9)), 0.12f);
    return FinishEffect(std::move(t.samples()), 0.7f, 0.002, 0.15);
}

// Something struck: a click of low-passed noise, then damped partials, all from the first frame.
struct Mode {
    double hz;
    float amp;
    double tau; // seconds to fall to 1/e
};
struct Strike {
    std::uint32_t seed;  // of the click's noise
    double clickHz;      // the click's low-pass
    double clickSeconds; // how long the click lasts
    float clickAmp;      // its loudness
    double clickTau;     // and how fast it falls
    std::array<Mode, 3> partials;
    double attack; // of every partial
    float peak;    // the finished clip's peak
};
std::vector<float> RenderStrike(long frames, const Strike& k) {
    Track t(frames, false);
    Rng rng(k.seed);
    OnePole click(k.clickHz);
    for (long i = 0; i < Frames(k.clickSeconds); ++i)
        t.Add(i,
              click.Low(rng.Noise()) * static_cast<float>(k.clickAmp * std::exp(-Seconds(i) / k.clickTau)));
    for (const Mode& p : k.partials)
        AddTone(t, 0, p.hz, p.amp, p.tau, k.attack);
    return FinishEffect(std::move(t.samples()), k.peak, 0.001, 0.01);
}

// A ball on a brick: a short bright tick at E6 with two harmonics and a click.
long BallHitBrickFrames() {
    return Frames(0.08);
}
std::vector<float> BallHitBrick() {
    const double e6 = MidiHz(88);
    return RenderStrike(BallHitBrickFrames(),
                        Strike{0xB41Cu,
                               5000,
                               0.004,
                               0.4f,
                               0.0008,
                               {{{e6, 0.6f, 0.016}, {2 * e6, 0.2f, 0.009}, {3 * e6, 0.08f, 0.005}}},
                               0.0007,
                               0.6f});
}

// A ball leaving the launcher: a short wooden knock, three damped modes over a click, done well within the
// quarter second between two balls.
long BallLaunchFrames() {
    return Frames(0.12);
}
std::vector<float> BallLaunch() {
    return RenderStrike(BallLaunchFrames(),
                        Strike{0x1A0Cu,
                               3000,
                               0.02,
                               0.9f,
                               0.003,
                               {{{330, 0.55f, 0.035}, {820, 0.35f, 0.02}, {1390, 0.2f, 0.012}}},
                               0.0005,
                               0.5f});
}

// A ball through a pick-up: a ding at A6, an answering E7, and a sprinkle of glints.
long BallHitPickableFrames() {
    return Frames(0.22);
}
std::vector<float> BallHitPickable() {
    Track t(BallHitPickableFrames(), false);
    Rng rng(0xD1A6u);
    AddTone(t, 0, MidiHz(93), 0.5f, 0.07);
    AddTone(t, 0, 2 * MidiHz(93), 0.15f, 0.04);
    AddTone(t, 0, 3 * MidiHz(93), 0.06f, 0.025);
    AddTone(t, 0.045, MidiHz(100), 0.35f, 0.06);
    AddTone(t, 0.045, 2 * MidiHz(100), 0.08f, 0.03);
    for (int i = 0; i < 5; ++i)
        AddTone(t, rng.Range(0.005f, 0.12f), rng.Range(4000.f, 8500.f), rng.Range(0.05f, 0.12f), 0.015);
    return FinishEffect(std::move(t.samples()), 0.7f, 0.001, 0.015);
}

// Twice the rate, through a half-band interpolator (a Blackman-windowed sinc, 32 taps on the new frames): the
// old frames stay as they are and the new ones fall halfway between. The result holds nothing above the old
// Nyquist frequency, so the mixer can play it at the device rate without folding any image back in. A loop is
// read round its end, so it still joins.
std::vector<float> DoubleRate(const std::vector<float>& s, bool loop) {
    constexpr int kTaps = 16; // on each side of the new frame
    static const std::array<float, kTaps> taps = [] {
        std::array<float, kTaps> c{};
        double sum = 0;
        for (int k = 0; k < kTaps; ++k) {
            const double t = k + 0.5;
            const double window =
                0.42 + 0.5 * std::cos(kPi * t / kTaps) + 0.08 * std::cos(2 * kPi * t / kTaps);
            c[static_cast<std::size_t>(k)] = static_cast<float>((k % 2 == 0 ? 1 : -1) / (kPi * t) * window);
            sum += 2 * c[static_cast<std::size_t>(k)];
        }
        for (float& v : c)
            v = static_cast<float>(v / sum);
        return c;
    }();
    const long n = static_cast<long>(s.size());
    auto at = [&](long i) {
        if (i >= 0 && i < n)
            return s[static_cast<std::size_t>(i)];
        return loop && n > 0 ? s[static_cast<std::size_t>(((i % n) + n) % n)] : 0.f;
    };
    std::vector<float> out(2 * s.size());
    for (long i = 0; i < n; ++i) {
        float between = 0;
        for (int k = 0; k < kTaps; ++k)
            between += taps[static_cast<std::size_t>(k)] * (at(i - k) + at(i + 1 + k));
        out[static_cast<std::size_t>(2 * i)] = s[static_cast<std::size_t>(i)];
        out[static_cast<std::size_t>(2 * i + 1)] = between;
    }
    return out;
}

// What a clip is made of: the music and the ambience stay at their own rate and are loops from the start;
// an effect is doubled to the effect rate, and the doubling runs round the end of an effect that is a loop.
enum class ClipShape {
    Music,      // seamless, at the music rate
    Effect,     // starts and ends at silence, at the effect rate
    LoopEffect, // seamless, at the effect rate
};

// How the one-shots of a clip vary their pitch (fractions of the clip's pitch; see engine::AudioClip).
struct PitchVariation {
    float spread = 0; // each one-shot up to this much higher or lower
    float rise = 0;   // each quick one-shot this much higher than the one still sounding
    float most = 0;   // a quick run rises no further
};

// One sound of the game. `onManager`: the sound manager plays it from a source of its own; the others are
// played by their own users (the game manager's jingle, the balls' hits, the launcher's knocks).
struct Recipe {
    const char* name;
    std::vector<float> (*render)();
    long (*frames)(); // how many frames `render` gives, known without rendering
    ClipShape shape;
    bool onManager;
    bool loop;    // the source repeats the clip
    float volume; // of its source
    PitchVariation pitch{};
};

// Every sound of the game, one row each. A brick's hits wander a little in pitch and climb half a semitone
// a hit while they come quickly (up to three semitones), so a volley rattles rather than drones; the knocks
// of a brick breaking and of a pick-up wander too.
// clang-format off
constexpr Recipe kRecipes[] = {
    {SoundNames::MenuMusic, MenuMusic, MenuMusicFrames, ClipShape::Music, true, true, 0.6f},
    {SoundNames::Ambience, Ambience, AmbienceFrames, ClipShape::Music, true, true, 0.4f},
    {SoundNames::GameMusic, GameMusic, GameMusicFrames, ClipShape::Music, true, true, 0.6f},
    {SoundNames::ButtonClick, ButtonClick, ButtonClickFrames, ClipShape::Effect, true, false, 1},
    {SoundNames::PopUp, PopUp, PopUpFrames, ClipShape::Effect, true, false, 1},
    {SoundNames::CellDestroyed, CellDestroyed, CellDestroyedFrames, ClipShape::Effect, true, false, 0.8f, {0.05f}},
    {SoundNames::Fireworks, Fireworks, FireworksFrames, ClipShape::Effect, true, false, 0.9f},
    {SoundNames::Footsteps, Footsteps, FootstepsFrames, ClipShape::LoopEffect, true, true, 0.7f},
    {SoundNames::BatHitBall, BatHitBall, BatHitBallFrames, ClipShape::Effect, true, false, 0.8f},
    {SoundNames::GameOver, GameOver, GameOverFrames, ClipShape::Effect, false, false, 1},
    {SoundNames::BallHitBrick, BallHitBrick, BallHitBrickFrames, ClipShape::Effect, false, false, 1, {0.04f, 0.03f, 0.19f}},
    {SoundNames::BallHitPickable, BallHitPickable, BallHitPickableFrames, ClipShape::Effect, false, false, 1, {0.03f}},
    {SoundNames::BallLaunch, BallLaunch, BallLaunchFrames, ClipShape::Effect, false, false, 1, {0.03f}},
};
// clang-format on

std::vector<float> Render(const Recipe& r) {
    return r.shape == ClipShape::Music ? r.render()
                                       : DoubleRate(r.render(), r.shape == ClipShape::LoopEffect);
}

// A clip of the recipe with its length and pitch variation, its samples rendered at their first read.
engine::ClipRef MakeClip(const Recipe& r) {
    const bool music = r.shape == ClipShape::Music;
    const auto frames = static_cast<std::size_t>(music ? r.frames() : 2 * r.frames());
    auto clip = std::make_shared<engine::AudioClip>(
        *engine::MakeDeferredClip(r.name, frames, music ? SoundBank::kMusicRate : SoundBank::kEffectRate, 1,
                                  [&r] { return Render(r); }));
    clip->pitchSpread = r.pitch.spread;
    clip->pitchRise = r.pitch.rise;
    clip->pitchRiseMost = r.pitch.most;
    return clip;
}

} // namespace

SoundBank::SoundBank() {
    // Nothing is rendered here: each clip knows its length from its recipe and renders at its first read.
    for (const Recipe& r : kRecipes) {
        names_.emplace_back(r.name);
        clips_.push_back(MakeClip(r));
    }
}

SoundBank::~SoundBank() {
    WaitForRenders();
}

const SoundBank& SoundBank::Get() {
    static const SoundBank bank;
    return bank;
}

void SoundBank::RenderAhead() const {
    if (!engine::ThreadsAvailable())
        return;
    const std::lock_guard<std::mutex> lock(jobsMutex_);
    if (!jobs_.empty())
        return;
    // The recipes share nothing, so they render side by side, in the table's order (the title's music
    // first): a clip that is played before its thread is done waits for that thread alone.
    for (const engine::ClipRef& clip : clips_)
        jobs_.push_back(engine::StartJob([clip] { clip->samples->Read(); }));
}

void SoundBank::WaitForRenders() const {
    const std::lock_guard<std::mutex> lock(jobsMutex_);
    for (std::future<void>& job : jobs_)
        if (job.valid())
            job.wait();
}

engine::ClipRef SoundBank::Synthesize(const std::string& name) {
    for (const Recipe& r : kRecipes)
        if (name == r.name) {
            engine::ClipRef clip = MakeClip(r);
            clip->samples->Read();
            return clip;
        }
    return nullptr;
}

engine::ClipRef SoundBank::Clip(const std::string& name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name)
            return clips_[i];
    return nullptr;
}

std::vector<std::string> SoundTableNames() {
    std::vector<std::string> names;
    for (const Recipe& r : kRecipes)
        names.emplace_back(r.name);
    return names;
}

std::vector<SoundSetting> SoundCatalogue() {
    std::vector<SoundSetting> sounds;
    for (const Recipe& r : kRecipes)
        if (r.onManager)
            sounds.push_back({r.name, r.volume, r.loop});
    return sounds;
}

float SoundVolume(const std::string& name) {
    for (const Recipe& r : kRecipes)
        if (name == r.name)
            return r.volume;
    return 1;
}

} // namespace Kelvaro::Tovrin
