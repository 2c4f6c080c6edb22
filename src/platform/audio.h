// Audio: clips, the sources that play them, the listener volume, the voice clocks and the mixer.
//
// The voice clocks belong to AudioSystem::Advance, which the world calls once per frame with the frame's real
// seconds: the state of every voice is the same with or without a sound device. A device is fed through an
// IAudioOutput: inside Advance, before the clocks move, the voices are mixed for exactly the real time the
// clocks are about to cover, and the output queues those frames (a backend keeps them in a ring buffer that
// its device callback drains on its own thread). Nothing in this file runs off the main thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/limiter.h"

namespace engine {

class World;
class AudioSystem;

/// The samples of a clip: there from the start, or rendered when they are first read. A clip whose samples
/// are made by synthesis keeps its length from the start, so the voice clocks never wait for the samples,
/// and a run that mixes nothing (headless, no recording) never renders them.
class ClipSamples {
public:
    /// Makes the interleaved samples of a deferred clip.
    using Render = std::function<std::vector<float>()>;

    /// Samples that are there already.
    explicit ClipSamples(std::vector<float> samples);
    /// Samples that `render` makes at the first Read: exactly `count` values. A render that gives another
    /// number is cut or padded with silence to `count`, so the clip keeps the length it was made with.
    ClipSamples(std::size_t count, Render render);
    ClipSamples(const ClipSamples&) = delete;
    ClipSamples& operator=(const ClipSamples&) = delete;

    /// The samples, rendered first when they are not there yet. Safe from any thread: the render runs once,
    /// and a Read while another thread renders waits for it.
    const std::vector<float>& Read() const;
    /// True once the samples are there, so that a Read returns at once.
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    /// How many values the samples hold (known before they are rendered).
    std::size_t size() const { return count_; }
    /// How many values the render gave before they were cut or padded to size(): size() for samples made
    /// ready, 0 before the render.
    std::size_t renderedCount() const { return ready() ? rendered_ : 0; }

private:
    mutable std::once_flag once_;
    mutable Render render_;
    mutable std::vector<float> data_;
    std::size_t count_ = 0;
    mutable std::size_t rendered_ = 0;
    mutable std::atomic<bool> ready_{false};
};

/// A sound, shared by every source that plays it. Without samples (headless tests) it only has a length.
struct AudioClip {
    std::string name;       ///< the clip's name, as the event trace reports it
    float length = 0;       ///< seconds
    int sampleRate = 44100; ///< sample frames per second
    int channels = 1;       ///< 1 (mono) or 2 (stereo, interleaved); more: the first two
    /// Interleaved samples in [-1, 1] (perhaps still to be rendered: see ClipSamples), or null.
    std::shared_ptr<const ClipSamples> samples;
    /// One-shots of this clip each play up to this fraction higher or lower than the clip, in a fixed cycle
    /// that draws on no random numbers (0.03: within 3 %), so that a clip heard many times sounds alive.
    float pitchSpread = 0;
    /// A one-shot that starts while another of this clip still sounds plays this fraction higher than that
    /// one, up to `pitchRiseMost`: quick hits rise; one after a pause starts at the clip's own pitch again.
    float pitchRise = 0;
    /// The highest a run of quick one-shots rises, as a fraction of the clip's pitch.
    float pitchRiseMost = 0;
};

/// A shared, read-only clip.
using ClipRef = std::shared_ptr<const AudioClip>;

/// A clip of `seconds` with no samples: it keeps time but is silent in the mix.
ClipRef MakeClip(std::string name, float seconds);
/// A clip from interleaved samples; its length is samples / channels / sampleRate.
ClipRef MakeClip(std::string name, std::vector<float> samples, int sampleRate = 44100, int channels = 1);
/// A clip of `frames` sample frames whose samples `render` makes at their first read (the mix's first read of
/// a voice of it, or a caller's `samples->Read()`); its length is frames / sampleRate from the start, as
/// MakeClip gives for the same samples.
ClipRef MakeDeferredClip(std::string name, std::size_t frames, int sampleRate, int channels,
                         ClipSamples::Render render);

/// Plays clips at its object. The main clip (Play) is what isPlaying and time report; one-shots overlap it
/// and each other and end with their own clip. Hiding or destroying the object stops everything the source
/// plays. With playOnAwake and a clip, the source plays whenever its object becomes active: the loaded
/// scene's sources at World::Begin, later ones as they are shown (a source added to a shown object has no
/// clip yet, so it waits for Play). Play and PlayOneShot on a hidden object, or without a clip, log a warning
/// and do nothing.
class AudioSource : public Cloneable<AudioSource, Component> {
public:
    /// The main clip.
    ClipRef clip;
    /// Loudness from 0 to 1 (values outside are clamped in the mix).
    float volume = 1;
    /// Speed of the clock: 2 plays twice as fast and an octave up; 0 or less holds the voice, silent, where
    /// it is.
    float pitch = 1;
    /// 0 = flat 2D, 1 = placed in the world. The game is 2D: kept for the scene data, unused by the mix.
    float spatialBlend = 0;
    /// The main clip starts over at its end instead of stopping.
    bool loop = false;
    /// Plays the main clip when the object becomes active.
    bool playOnAwake = true;
    /// Silent in the mix; the clocks keep running.
    bool mute = false;

    /// Plays the main clip from its start (also when it was already playing or paused).
    void Play();
    /// Stops the main clip and every one-shot of this source.
    void Stop();
    /// Holds the main clip and the one-shots where they are (one-shots started while paused wait too).
    void Pause();
    /// Lets what Pause held run on.
    void UnPause();
    /// Plays a clip once over whatever the source plays; `volumeScale` multiplies the source's volume.
    void PlayOneShot(ClipRef oneShot, float volumeScale = 1);

    /// True while the main clip plays: not paused, not stopped and, when not looping, not past its end.
    bool isPlaying() const;
    /// True while Pause holds the source.
    bool isPaused() const;
    /// Position in the main clip in seconds; 0 once it stopped or ended.
    float time() const;

protected:
    void OnAttached() override;
    void OnActiveChanged(bool active) override;
    void OnDetached() override;

private:
    friend class AudioSystem;

    // What the source is doing right now. A copy of a source (a template copy) starts silent.
    struct Playback {
        bool playing = false;      // the main clip runs (or is held by a pause)
        bool paused = false;       // Pause holds the main clip and the one-shots
        bool awakePending = false; // a loaded-scene source waiting for the scene to wake
        double position = 0;       // seconds into the main clip
        Playback() = default;
        Playback(const Playback&) {}
        Playback& operator=(const Playback&) { return *this; }
    };

    AudioSystem& system() const;
    bool CanSound(const char* what);
    void AwakePlay();
    void Silence(bool record);

    Playback play_;
};

/// One thing a source was asked to do, for tests and debugging. Only calls that change something are kept; a
/// clip that runs to its end records nothing, a source silenced by hiding or destroying its object records
/// Stop.
struct AudioEvent {
    /// What happened.
    enum Kind { Play, Stop, Pause, UnPause, OneShot } kind;
    std::string source; ///< the name of the source's object
    std::string clip;   ///< the clip played (for a one-shot, the one-shot's clip)
    double time;        ///< real seconds since the world started
};

/// Where mixed sound goes: a device backend's ring buffer, or a test's capture.
class IAudioOutput {
public:
    virtual ~IAudioOutput() = default;
    /// The output rate in frames per second.
    virtual int sampleRate() const = 0;
    /// Takes `frames` frames of interleaved stereo mixed on the main thread.
    virtual void Write(const float* stereo, int frames) = 0;
};

/// The sources of one world, the listener and the voice clocks.
class AudioSystem {
public:
    /// The most events the trace keeps; older ones are dropped first.
    static constexpr std::size_t kMaxEvents = 4096;
    /// The most one-shots sounding at once; a new one beyond that cuts the oldest.
    static constexpr std::size_t kMaxOneShots = 64;
    /// The most one-shots of the same clip sounding at once, whatever their sources; a new one beyond that
    /// cuts the oldest of that clip. More copies of one short sound add little but loudness.
    static constexpr std::size_t kMaxVoicesPerClip = 4;

    explicit AudioSystem(World& world);
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// Plays the loaded scene's play-on-awake sources, in creation order. The first audio call after
    /// World::Begin does it when nothing called it before; later calls do nothing.
    void Begin();
    /// Called by the world once per frame: advances every playing voice by real seconds × its pitch, whatever
    /// the time scale. Non-looping clips stop at their end, looping ones wrap, one-shots end with their clip.
    /// With an output set, the voices are first mixed for those seconds, passed through the limiter and
    /// written to it.
    void Advance(float realSeconds);
    /// Overwrites `out` (`frames` frames of interleaved stereo at `sampleRate`) with the sum of every audible
    /// voice, read ahead from the voices' positions: clip samples (linear interpolation, resampled by pitch
    /// and the rate ratio) × source volume × one-shot scale × listener volume. Changes no state of the voices
    /// and allocates nothing, but the first read of an audible voice of a deferred clip renders the clip's
    /// samples (or waits for the thread rendering them). Silence while paused.
    void Mix(float* out, int frames, int sampleRate) const;

    /// The global volume, from 0 to 1.
    float listenerVolume() const { return listenerVolume_; }
    /// Sets the global volume (clamped to 0..1).
    void SetListenerVolume(float v);
    /// True while every voice is held (the sources still report what they play).
    bool paused() const { return paused_; }
    /// Holds or releases every voice.
    void SetPaused(bool p) { paused_ = p; }

    /// Sets where Advance writes the mix (null: nowhere). The output must outlive the system or be unset.
    void SetOutput(IAudioOutput* output) { output_ = output; }
    /// Where Advance writes the mix (null: nowhere).
    IAudioOutput* output() const { return output_; }

    /// Every source attached to an object, in creation order (hidden ones and templates included).
    const std::vector<AudioSource*>& sources() const { return sources_; }
    /// Number of one-shots sounding now.
    int oneShotCount() const { return static_cast<int>(oneShots_.size()); }
    /// The pitches of the one-shots sounding now, oldest first (their clip's variation times nothing else:
    /// the source's own pitch is not in it).
    std::vector<float> oneShotPitches() const;
    /// The limiter between the mix and the output.
    const Limiter& limiter() const { return limiter_; }
    /// What the sources were asked to play, oldest first.
    const std::vector<AudioEvent>& events();
    /// The events since the previous call; the trace is emptied.
    std::vector<AudioEvent> TakeEvents();

private:
    friend class AudioSource;

    struct OneShot {
        AudioSource* source = nullptr;
        ClipRef clip;
        double position = 0;
        float scale = 1;
        float pitch = 1; // the clip's variation for this one-shot
        float rise = 0;  // how far up a run of quick one-shots of the clip it stands
    };

    void Register(AudioSource* s);
    void Unregister(AudioSource* s);
    void WakeIfBegun();
    void Record(AudioEvent::Kind kind, const AudioSource& s, const ClipRef& c);
    void AddOneShot(AudioSource* s, ClipRef c, float scale);
    void DropOneShots(const AudioSource* s);
    bool HasOneShots(const AudioSource* s) const;

    World& world_;
    std::vector<AudioSource*> sources_;
    std::vector<OneShot> oneShots_;
    std::vector<AudioEvent> events_;
    std::vector<float> scratch_;
    IAudioOutput* output_ = nullptr;
    Limiter limiter_;
    unsigned variations_ = 0; // one-shots whose pitch varied so far: the place in the cycle
    double framesOwed_ = 0;
    float listenerVolume_ = 1;
    bool paused_ = false;
    bool woken_ = false;
};

} // namespace engine
