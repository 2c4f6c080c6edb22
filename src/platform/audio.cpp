/*
 * Builds clips, keeps the position of each playing voice and mixes the voices into interleaved
 * stereo. A source holds the state of its main clip, while the world's audio system holds the
 * one-shots, the event trace and the list of sources. The public calls of a source first wake the
 * loaded scene if the world has begun, so its play-on-awake clips start before the call takes
 * effect. Each frame Advance mixes from the current positions, sends the result through the
 * limiter to the output, and only then moves the positions on.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/world.h"

namespace engine {

ClipRef MakeClip(std::string name, float seconds) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    // A clip of length 0 ends at the first Advance that moves its voice, even when the source
    // loops.
    c->length = std::max(seconds, 0.f);
    return c;
}

ClipRef MakeClip(std::string name, std::vector<float> samples, int sampleRate, int channels) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    // Rate and channel count are at least 1, so the divisions below are defined.
    c->sampleRate = std::max(sampleRate, 1);
    c->channels = std::max(channels, 1);
    // Values that do not fill a whole frame are not counted: 7 stereo values make 3 frames.
    const std::size_t frames = samples.size() / static_cast<std::size_t>(c->channels);
    c->length = static_cast<float>(static_cast<double>(frames) / c->sampleRate);
    c->samples = std::make_shared<const ClipSamples>(std::move(samples));
    return c;
}

ClipRef MakeDeferredClip(std::string name, std::size_t frames, int sampleRate, int channels,
                         ClipSamples::Render render) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    c->sampleRate = std::max(sampleRate, 1);
    c->channels = std::max(channels, 1);
    c->length = static_cast<float>(static_cast<double>(frames) / c->sampleRate);
    // ClipSamples counts values, not frames: 100 stereo frames ask for 200 values.
    c->samples = std::make_shared<const ClipSamples>(frames * static_cast<std::size_t>(c->channels),
                                                     std::move(render));
    return c;
}

// --- the samples -----------------------------------------------------------------------------------

ClipSamples::ClipSamples(std::vector<float> samples)
    : data_(std::move(samples)), count_(data_.size()), rendered_(count_), ready_(true) {}

// ready_ stays false, so the first Read takes the slow path and calls the render.
ClipSamples::ClipSamples(std::size_t count, Render render) : render_(std::move(render)), count_(count) {}

// The acquire load in ready() pairs with the release store below, so a thread that sees the flag
// set also sees the finished data without taking the slow path.
const std::vector<float>& ClipSamples::Read() const {
    if (ready())
        return data_;
    // If the render throws, call_once does not count the call as done, and the next Read tries
    // again.
    std::call_once(once_, [this] {
        if (render_)
            data_ = render_();
        // Taken before the resize, which hides the difference: a render that gives 90 values for a
        // count of 100 leaves 90 here and 10 zeros at the end of the data. Without a render
        // function all values are zeros.
        rendered_ = data_.size();
        data_.resize(count_, 0.f);
        render_ = nullptr; // what the render held is no longer needed
        ready_.store(true, std::memory_order_release);
    });
    return data_;
}

namespace {

// Adds one voice to an interleaved stereo buffer, reading the clip from `position` seconds on. Mono clips go
// to both sides; from a clip with more channels only the first two are heard.
void AddVoice(float* out, int frames, int outRate, const AudioClip& c, double position, float pitch,
              bool loop, float gain) {
    // Everything that makes a voice silent is tested first: a silent voice never renders a deferred clip.
    if (!c.samples || c.channels <= 0 || c.sampleRate <= 0 || outRate <= 0 || gain <= 0 || pitch <= 0)
        return;
    const std::vector<float>& data = c.samples->Read();
    const std::size_t channels = static_cast<std::size_t>(c.channels);
    const std::size_t clipFrames = data.size() / channels;
    if (clipFrames == 0)
        return;
    const double end = static_cast<double>(clipFrames);
    const std::size_t right = channels > 1 ? 1 : 0;
    // Clip frames to move per output frame: a 22050 Hz clip at pitch 1 in a 44100 Hz output moves
    // by 0.5, so every second output frame falls between two samples.
    const double step = static_cast<double>(pitch) * c.sampleRate / outRate;
    double f = position * c.sampleRate;
    for (int i = 0; i < frames; ++i) {
        if (f >= end) {
            if (!loop)
                return;
            // fmod rather than one subtraction, because a step may be longer than a short clip.
            // With 100 frames, 105.5 becomes 5.5.
            f = std::fmod(f, end);
        }
        const std::size_t i0 = static_cast<std::size_t>(f);
        // The last frame blends into the first when looping, so the seam has no jump; otherwise it
        // blends with itself and holds its value.
        const std::size_t i1 = i0 + 1 < clipFrames ? i0 + 1 : (loop ? 0 : i0);
        const float frac = static_cast<float>(f - static_cast<double>(i0));
        const float* a = &data[i0 * channels];
        const float* b = &data[i1 * channels];
        // Adds to what is there, so the caller must clear the buffer before the first voice.
        out[2 * i] += (a[0] + (b[0] - a[0]) * frac) * gain;
        out[2 * i + 1] += (a[right] + (b[right] - a[right]) * frac) * gain;
        f += step;
    }
}

} // namespace

// --- the source ------------------------------------------------------------------------------------

AudioSystem& AudioSource::system() const {
    return world().audio();
}

// Logs the refusal itself, so callers only have to return. The text in `what` completes the
// sentence.
bool AudioSource::CanSound(const char* what) {
    if (gameObject().activeInHierarchy())
        return true;
    world().log().Warning(std::string("AudioSource: cannot ") + what + " on the inactive object " +
                          gameObject().name);
    return false;
}

void AudioSource::Play() {
    system().WakeIfBegun();
    if (!clip) {
        world().log().Warning("AudioSource: no clip to play on " + gameObject().name);
        return;
    }
    if (!CanSound("play"))
        return;
    // Before the world begins the wake above does nothing. Clearing the flag keeps Begin from
    // starting the clip a second time later.
    play_.awakePending = false;
    play_.playing = true;
    play_.paused = false;
    play_.position = 0;
    system().Record(AudioEvent::Play, *this, clip);
}

void AudioSource::Stop() {
    system().WakeIfBegun();
    // A Stop before the world begins also cancels the pending play on awake.
    play_.awakePending = false;
    Silence(true);
}

void AudioSource::Pause() {
    AudioSystem& audio = system();
    audio.WakeIfBegun();
    // A source with nothing to hold does not become paused. `playing` stays true during a pause,
    // which is how UnPause resumes the main clip where it was.
    if (play_.paused || !(play_.playing || audio.HasOneShots(this)))
        return;
    play_.paused = true;
    audio.Record(AudioEvent::Pause, *this, clip);
}

void AudioSource::UnPause() {
    system().WakeIfBegun();
    if (!play_.paused)
        return;
    play_.paused = false;
    system().Record(AudioEvent::UnPause, *this, clip);
}

void AudioSource::PlayOneShot(ClipRef oneShot, float volumeScale) {
    system().WakeIfBegun();
    if (!oneShot) {
        world().log().Warning("AudioSource: PlayOneShot without a clip on " + gameObject().name);
        return;
    }
    if (!CanSound("play a one-shot"))
        return;
    // Recorded first, because the next call moves the clip out of oneShot.
    system().Record(AudioEvent::OneShot, *this, oneShot);
    system().AddOneShot(this, std::move(oneShot), volumeScale);
}

bool AudioSource::isPlaying() const {
    system().WakeIfBegun();
    // The clip test makes the answer false as soon as the clip is taken away, before Advance has
    // cleared `playing`.
    return play_.playing && !play_.paused && clip != nullptr;
}

bool AudioSource::isPaused() const {
    system().WakeIfBegun();
    return play_.paused;
}

float AudioSource::time() const {
    system().WakeIfBegun();
    return static_cast<float>(play_.position);
}

void AudioSource::OnAttached() {
    system().Register(this);
}

void AudioSource::OnActiveChanged(bool active) {
    if (!active) {
        // Hidden or destroyed: everything it plays stops, as if Stop had been called.
        play_.awakePending = false;
        Silence(true);
        return;
    }
    // The loaded scene plays together once it is woken; later objects play as they are shown.
    if (!world().begun()) {
        play_.awakePending = true;
        return;
    }
    // Scene sources still waiting are started first, so their Play events come before this one.
    system().WakeIfBegun();
    AwakePlay();
}

void AudioSource::OnDetached() {
    // No Stop is recorded here; OnActiveChanged records one when hiding cuts off a sounding
    // source.
    Silence(false);
    system().Unregister(this);
}

// Unlike Play, it passes over a missing clip without a warning. Begin and OnActiveChanged call it
// once the object is known to be active.
void AudioSource::AwakePlay() {
    if (!playOnAwake || !clip)
        return;
    play_.playing = true;
    play_.paused = false;
    play_.position = 0;
    system().Record(AudioEvent::Play, *this, clip);
}

void AudioSource::Silence(bool record) {
    AudioSystem& audio = system();
    // Read before the fields are reset, since afterwards the source would look silent and no Stop
    // would be recorded.
    const bool sounding = play_.playing || play_.paused || audio.HasOneShots(this);
    play_.playing = false;
    play_.paused = false;
    play_.position = 0;
    audio.DropOneShots(this);
    if (record && sounding)
        audio.Record(AudioEvent::Stop, *this, clip);
}

// --- the system ------------------------------------------------------------------------------------

AudioSystem::AudioSystem(World& world) : world_(world) {
    // AddOneShot makes room before it appends, so the list stays within this capacity and does not
    // reallocate.
    oneShots_.reserve(kMaxOneShots);
}

void AudioSystem::SetListenerVolume(float v) {
    listenerVolume_ = Clamp01(v);
}

void AudioSystem::Register(AudioSource* s) {
    sources_.push_back(s);
}

// One-shots hold a plain pointer to their source and Advance and Mix follow it, so they must go
// together with the source.
void AudioSystem::Unregister(AudioSource* s) {
    DropOneShots(s);
    std::erase(sources_, s);
}

void AudioSystem::Begin() {
    if (woken_)
        return;
    woken_ = true;
    for (AudioSource* s : sources_) {
        // Sources that had Play or Stop called before the wake are no longer pending and keep the
        // state that call gave them.
        if (!s->play_.awakePending)
            continue;
        s->play_.awakePending = false;
        if (s->gameObject().activeInHierarchy())
            s->AwakePlay();
    }
}

void AudioSystem::WakeIfBegun() {
    if (!woken_ && world_.begun())
        Begin();
}

void AudioSystem::Record(AudioEvent::Kind kind, const AudioSource& s, const ClipRef& c) {
    // Drops the oldest quarter at once, 1024 events, so that a full trace does not shift all its
    // entries at every new event.
    if (events_.size() >= kMaxEvents)
        events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(kMaxEvents / 4));
    events_.push_back(
        {kind, s.gameObject().name, c ? c->name : std::string(), world_.time().realtimeSinceStartup});
}

const std::vector<AudioEvent>& AudioSystem::events() {
    WakeIfBegun();
    return events_;
}

std::vector<AudioEvent> AudioSystem::TakeEvents() {
    WakeIfBegun();
    std::vector<AudioEvent> out;
    out.swap(events_);
    return out;
}

void AudioSystem::AddOneShot(AudioSource* s, ClipRef c, float scale) {
    // The newest one-shot of the same clip still sounding, and how many there are.
    const OneShot* newest = nullptr;
    std::size_t same = 0;
    // New one-shots are appended, so the last match is the newest. Clips are compared by pointer,
    // not by name, and one-shots from every source count.
    for (const OneShot& v : oneShots_)
        if (v.clip == c) {
            newest = &v;
            ++same;
        }
    float rise = 0;
    // With a pitchRise of 0.1 and a pitchRiseMost of 0.25, quick one-shots stand at 0, 0.1, 0.2
    // and then 0.25.
    if (newest && c->pitchRise > 0)
        rise = std::min(newest->rise + c->pitchRise, std::max(c->pitchRiseMost, 0.f));
    float pitch = 1 + rise;
    if (c->pitchSpread > 0) {
        // A fixed walk around the clip's pitch, never the same twice in a row, that touches no random numbers
        // (the game's draws stay the same with or without sound).
        static constexpr float kCycle[] = {0.f, 0.7f, -0.5f, 1.f, -0.9f, 0.3f, -0.2f, 0.85f, -0.65f};
        // The place in the cycle is shared by all clips with a spread. With a spread of 0.03, the
        // second place gives 1 + 0.03 × 0.7 = 1.021, on top of the rise.
        pitch *= 1 + c->pitchSpread * kCycle[variations_++ % std::size(kCycle)];
    }
    // The limit per clip comes first: cutting one of the same clip already frees a place in the
    // full list. The erase may invalidate `newest`, whose rise has been copied by now.
    if (same >= kMaxVoicesPerClip) {
        auto oldest =
            std::find_if(oneShots_.begin(), oneShots_.end(), [&](const OneShot& v) { return v.clip == c; });
        oneShots_.erase(oldest);
    } else if (oneShots_.size() >= kMaxOneShots) {
        oneShots_.erase(oneShots_.begin());
    }
    oneShots_.push_back({s, std::move(c), 0.0, std::max(scale, 0.f), pitch, rise});
}

std::vector<float> AudioSystem::oneShotPitches() const {
    std::vector<float> out;
    for (const OneShot& v : oneShots_)
        out.push_back(v.pitch);
    return out;
}

void AudioSystem::DropOneShots(const AudioSource* s) {
    std::erase_if(oneShots_, [s](const OneShot& v) { return v.source == s; });
}

bool AudioSystem::HasOneShots(const AudioSource* s) const {
    return std::any_of(oneShots_.begin(), oneShots_.end(), [s](const OneShot& v) { return v.source == s; });
}

void AudioSystem::Advance(float realSeconds) {
    WakeIfBegun();
    // Written as a negation so that NaN is turned away along with zero and negative times.
    if (!(realSeconds > 0))
        return;
    if (output_) {
        // Mix the stretch of time the clocks are about to cover; the fraction of a frame left over is owed to
        // the next call, so the output keeps pace with real time.
        const int rate = output_->sampleRate();
        if (rate > 0) {
            // At 44100 Hz a call of 1/64 s is worth 689.0625 frames: 689 are written and 0.0625
            // stays owed, so every sixteenth such call writes 690.
            framesOwed_ += static_cast<double>(realSeconds) * rate;
            const int frames = static_cast<int>(framesOwed_);
            framesOwed_ -= frames;
            if (frames > 0) {
                const std::size_t need = 2 * static_cast<std::size_t>(frames);
                // The buffer only grows, so frames of similar length reuse it without allocating.
                if (scratch_.size() < need)
                    scratch_.resize(need);
                Mix(scratch_.data(), frames, rate);
                limiter_.Process(scratch_.data(), frames, rate);
                output_->Write(scratch_.data(), frames);
            }
        }
    }
    // Tested after the output step: while paused, the output still receives silence and only the
    // clocks stand still.
    if (paused_)
        return;

    const double dt = realSeconds;
    for (AudioSource* s : sources_) {
        AudioSource::Playback& p = s->play_;
        if (!p.playing || p.paused)
            continue;
        // A clip taken away during playback ends the voice without recording an event.
        if (!s->clip) {
            p.playing = false;
            p.position = 0;
            continue;
        }
        // A negative pitch counts as 0, so a position never runs backwards.
        p.position += dt * std::max(s->pitch, 0.f);
        const double length = s->clip->length;
        if (p.position >= length) {
            // Keeps the overshoot: with a length of 2 s, 2.3 s becomes 0.3 s. A length of 0 must
            // take the other branch, because fmod by 0 gives NaN.
            if (s->loop && length > 0) {
                p.position = std::fmod(p.position, length);
            } else {
                p.playing = false;
                p.position = 0;
            }
        }
    }
    // One-shots run at the source's pitch times their own, and wait while their source is paused.
    for (OneShot& v : oneShots_)
        if (!v.source->play_.paused)
            v.position += dt * std::max(v.source->pitch, 0.f) * v.pitch;
    std::erase_if(oneShots_, [](const OneShot& v) { return v.position >= v.clip->length; });
}

void AudioSystem::Mix(float* out, int frames, int sampleRate) const {
    if (!out || frames <= 0)
        return;
    // AddVoice only adds, so the buffer starts from zero. This comes before the pause test so that
    // a silent mix still overwrites old contents.
    std::memset(out, 0, sizeof(float) * 2 * static_cast<std::size_t>(frames));
    if (paused_ || listenerVolume_ <= 0)
        return;
    for (const AudioSource* s : sources_) {
        const AudioSource::Playback& p = s->play_;
        if (!p.playing || p.paused || s->mute || !s->clip || !s->gameObject().activeInHierarchy())
            continue;
        AddVoice(out, frames, sampleRate, *s->clip, p.position, s->pitch, s->loop,
                 Clamp01(s->volume) * listenerVolume_);
    }
    // No test for a hidden object is needed here, since hiding a source drops its one-shots.
    for (const OneShot& v : oneShots_) {
        const AudioSource* s = v.source;
        if (s->play_.paused || s->mute)
            continue;
        // Passes false for looping, so a one-shot plays once even on a looping source. Its scale
        // has no upper limit and the sum is not clamped here; Advance leaves the peaks to the
        // limiter.
        AddVoice(out, frames, sampleRate, *v.clip, v.position, s->pitch * v.pitch, false,
                 Clamp01(s->volume) * v.scale * listenerVolume_);
    }
}

} // namespace engine
