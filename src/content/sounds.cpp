// The sound manager's catalogue, each sound on an audio source of its own, and the clips the game plays
// directly: the game-over jingle and the balls' hit sounds. Every clip comes from the sound bank, synthesised
// for the game when it starts.
#include "content/builder.h"
#include "content/sound_bank.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "presentation/audio_manager.h"

namespace Kelvaro::Tovrin::content {

namespace {

engine::AudioSource* Source(Builder& b, const std::string& name, engine::GameObject* parent,
                            const engine::ClipRef& clip, float volume, bool loop) {
    auto* source = b.Object(name, parent)->AddComponent<engine::AudioSource>();
    source->clip = clip;
    source->volume = volume;
    source->loop = loop;
    // Nothing plays by itself: the sound manager starts the music when the scene starts.
    source->playOnAwake = false;
    return source;
}

} // namespace

void BuildSounds(Builder& b) {
    b.Begin(BuildStep::Sounds, {});
    engine::GameObject* root = b.Object("AudioManager");
    root->tag = "AudioManager";
    auto* audio = root->AddComponent<::AudioManager>();
    const SoundBank& bank = SoundBank::Get();
    for (const SoundSetting& s : b.settings.sounds) {
        engine::ClipRef clip = bank.Clip(s.name);
        ::AudioManager::Sound sound;
        sound.name = s.name;
        sound.clip = clip;
        sound.volume = s.volume;
        sound.pitch = 1;
        sound.spatialBlend = 0;
        sound.loop = s.loop;
        sound.playOnAwake = false;
        sound.source = Source(b, s.name, root, clip, s.volume, s.loop);
        audio->sounds.push_back(sound);
        if (s.name == SoundNames::MenuMusic)
            audio->menuMusicAudioSource = sound.source;
        else if (s.name == SoundNames::GameMusic)
            audio->gameMusicAudioSource = sound.source;
        else if (s.name == SoundNames::Footsteps)
            audio->footstepsAudioSource = sound.source;
        else if (s.name == SoundNames::BatHitBall)
            audio->batHitBallAudioSource = sound.source;
    }
    b.scene.audioManager = audio;

    b.gameOverClip = bank.Clip(SoundNames::GameOver);
    b.gameOverSource = Source(b, "GameOverSound", nullptr, b.gameOverClip, b.settings.gameOverVolume, false);
    b.hitBrickClip = bank.Clip(SoundNames::BallHitBrick);
    b.hitPickableClip = bank.Clip(SoundNames::BallHitPickable);
    b.launchClip = bank.Clip(SoundNames::BallLaunch);
}

} // namespace Kelvaro::Tovrin::content
