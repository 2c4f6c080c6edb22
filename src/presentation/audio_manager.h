// The sound manager: named sounds on the scene's audio sources, and the two mute toggles.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/behaviour.h"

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
    /// Every request made, in order, as "Play:NAME", "Stop:NAME" or "PlayOneShot:NAME" (for scripts and
    /// tests).
    std::vector<std::string> requests;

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
};
