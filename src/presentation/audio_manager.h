// The sound manager: named sounds on the scene's audio sources, and the two mute toggles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "presentation/sound_names.h"

namespace engine {
class AudioSource;
struct AudioClip;
} // namespace engine

namespace Kelvaro::Tovrin {
class UIManager;
}

/// Plays, stops and fires sounds by name. Sound is on while the listener volume is exactly 1; music is on
/// while the menu music's source is not muted.
class AudioManager : public engine::Script<AudioManager> {
public:
    /// One named sound of the catalogue.
    struct Sound {
        std::string name;                              ///< the key callers use (exact, case-sensitive)
        std::shared_ptr<const engine::AudioClip> clip; ///< the sound's clip
        float volume = 1;                              ///< volume of the source; volume scale of a one-shot
        float pitch = 1;                               ///< pitch of the source
        float spatialBlend = 0;                        ///< 0 plain stereo, 1 fully positional
        bool loop = false;                             ///< the source repeats the clip
        bool playOnAwake = false;                      ///< the source's own play-when-enabled flag
        engine::AudioSource* source = nullptr;         ///< the source that plays this sound
    };

    /// Gives the sound and music buttons.
    Kelvaro::Tovrin::UIManager* uiManager = nullptr;
    /// The source of "MenuMusic"; its mute flag is the music toggle.
    engine::AudioSource* menuMusicAudioSource = nullptr;
    /// The source of "GameMusic".
    engine::AudioSource* gameMusicAudioSource = nullptr;
    /// The source of "Footsteps".
    engine::AudioSource* footstepsAudioSource = nullptr;
    /// The source of "BatHitBall".
    engine::AudioSource* batHitBallAudioSource = nullptr;
    /// The catalogue, searched in order.
    std::vector<Sound> sounds;
    /// The most requests `requests` holds. Its reader (a script's dump) takes the new ones a few frames at a
    /// time, so a long game keeps only the latest: once full, the older half is dropped.
    static constexpr std::size_t kRequestsKept = 4096;
    /// Whether requests are recorded at all. Games that nothing reads them in (the window, the autoplay bot)
    /// turn it off.
    bool recordRequests = true;
    /// The latest requests, oldest first, as "Play:NAME", "Stop:NAME" or "PlayOneShot:NAME" (for scripts and
    /// tests); never more than kRequestsKept.
    std::vector<std::string> requests;
    /// Requests recorded since the start, those dropped from `requests` included.
    std::uint64_t requestsRecorded = 0;

    /// Starts the named sound's source.
    void Play(const std::string& name);
    /// Stops the named sound's source.
    void Stop(const std::string& name);
    /// Fires the named sound's clip once on its source.
    void PlayOneShot(const std::string& name);
    /// Toggles all sound.
    void Mute();
    /// Toggles the music.
    void MuteMusic();

    void Awake() override;
    void Start() override;
    void VisitRefs(engine::RefVisitor& v) override;

private:
    Sound* Find(const std::string& name);
    /// Adds "KIND:NAME" to the record when recording is on.
    void Record(const char* kind, const std::string& name);
};
