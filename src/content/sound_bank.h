// Every sound the game plays, synthesised by the game: two music loops, the ambience bed and the effects.
//
// Nothing is loaded from disk. Each clip is rendered by a few lines of synthesis (oscillators, envelopes,
// filtered noise and, for the music, a small sequencer), from fixed seeds, so every run hears the same
// samples. A clip knows its length from its recipe without being rendered, and renders when its samples are
// first read: by the mix's first read of a voice of it, or ahead of that on threads of its own
// (RenderAhead). A run that mixes nothing (headless, without a recording) renders nothing.
//
// Everything is rendered mono at 22050 Hz: nothing the game plays needs more than 11 kHz, and half the device
// rate halves the rendering work. The music and the ambience stay at that rate, which also halves the memory
// of the long loops. The effects, short and full of sharp highs, are then doubled to 44100 Hz through an
// interpolation filter, so on a 44.1 kHz device the mixer's linear resampling (which lets faint mirror images
// of high partials through) leaves them alone.
#pragma once

#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace Kelvaro::Tovrin {

/// The game's clips by name. Loops ("MenuMusic", "GameMusic", "Ambience", "Footsteps") join their end to
/// their start without a jump; effects start and end at silence. Every clip peaks below 0.9 and has no DC
/// offset.
class SoundBank {
public:
    /// Frames per second of the music and the ambience.
    static constexpr int kMusicRate = 22050;
    /// Frames per second of the effects.
    static constexpr int kEffectRate = 44100;

    /// Makes every clip with its length, none of them rendered yet (a few microseconds).
    SoundBank();
    /// Waits for the renders RenderAhead started.
    ~SoundBank();
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    /// The bank of the running game, made on first use.
    static const SoundBank& Get();

    /// Where threads can be started, starts rendering every clip on threads of their own, the title's music
    /// first, and returns at once; a clip read before its render is done waits for that render alone. Where
    /// none can be started (the browser), does nothing: each clip then renders at its first read. Only the
    /// first call does anything. Rendering ahead changes no sample: a clip is the same however it renders.
    void RenderAhead() const;
    /// Waits until every render RenderAhead started is done.
    void WaitForRenders() const;

    /// Renders the one clip of that name afresh, or returns null for a name the bank does not know.
    static engine::ClipRef Synthesize(const std::string& name);

    /// The clip of that name (exact, case-sensitive), or null.
    engine::ClipRef Clip(const std::string& name) const;
    /// Every clip's name, in a fixed order: the music and the ambience first, then the effects.
    const std::vector<std::string>& names() const { return names_; }

private:
    std::vector<std::string> names_;
    std::vector<engine::ClipRef> clips_; // parallel to names_
    mutable std::mutex jobsMutex_;
    mutable std::vector<std::future<void>> jobs_; // RenderAhead's renders
};

} // namespace Kelvaro::Tovrin
