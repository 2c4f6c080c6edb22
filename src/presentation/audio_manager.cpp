// The sound manager: every named sound of the game plays on the audio source the scene gave it.
#include "presentation/audio_manager.h"

#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/world.h"
#include "presentation/ui_manager.h"

namespace {

// Plays a state on the animator of a toggle button; a button without one shows nothing.
void PlayButtonState(engine::GameObject* button, const std::string& state) {
    if (!button)
        return;
    if (auto* animator = button->GetComponent<engine::Animator>())
        animator->Play(state);
}

} // namespace

void AudioManager::Awake() {
    // Each entry brings its own source. When two entries share one, the later entry's settings stay on it.
    for (Sound& s : sounds) {
        if (!s.source)
            continue;
        s.source->clip = s.clip;
        s.source->volume = s.volume;
        s.source->pitch = s.pitch;
        s.source->spatialBlend = s.spatialBlend;
        s.source->loop = s.loop;
        s.source->playOnAwake = s.playOnAwake;
    }
}

void AudioManager::Start() {
    Play(SoundNames::MenuMusic);
    Play(SoundNames::Ambience);
}

AudioManager::Sound* AudioManager::Find(const std::string& name) {
    for (Sound& s : sounds)
        if (s.name == name)
            return &s;
    world().log().Warning("Sound: " + name + " not found");
    return nullptr;
}

void AudioManager::Record(const char* kind, const std::string& name) {
    if (!recordRequests)
        return;
    if (requests.size() >= kRequestsKept)
        requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(kRequestsKept / 2));
    requests.push_back(std::string(kind) + ":" + name);
    ++requestsRecorded;
}

void AudioManager::Play(const std::string& name) {
    Record("Play", name);
    Sound* s = Find(name);
    if (s && s->source)
        s->source->Play();
}

void AudioManager::Stop(const std::string& name) {
    Record("Stop", name);
    Sound* s = Find(name);
    if (s && s->source)
        s->source->Stop();
}

void AudioManager::PlayOneShot(const std::string& name) {
    Record("PlayOneShot", name);
    Sound* s = Find(name);
    // The entry's volume is the one-shot's scale; the mix multiplies it by the source's own volume.
    if (s && s->source)
        s->source->PlayOneShot(s->clip, s->volume);
}

void AudioManager::Mute() {
    engine::AudioSystem& audio = world().audio();
    engine::GameObject* button = uiManager ? uiManager->soundButton : nullptr;
    // Sound counts as on only at full listener volume; any other volume is taken as off.
    if (audio.listenerVolume() == 1.0f) {
        PlayButtonState(button, "Sound_TurnOff");
        audio.SetListenerVolume(0);
    } else {
        PlayButtonState(button, "Sound_TurnOn");
        audio.SetListenerVolume(1);
    }
}

void AudioManager::MuteMusic() {
    if (!menuMusicAudioSource)
        return;
    engine::GameObject* button = uiManager ? uiManager->musicButton : nullptr;
    // Muting leaves both music sources playing, silent, so the music goes on where it is when unmuted.
    const bool mute = !menuMusicAudioSource->mute;
    PlayButtonState(button, mute ? "Music_TurnOff" : "Music_TurnOn");
    menuMusicAudioSource->mute = mute;
    if (gameMusicAudioSource)
        gameMusicAudioSource->mute = mute;
}

void AudioManager::VisitRefs(engine::RefVisitor& v) {
    v(uiManager);
    v(menuMusicAudioSource);
    v(gameMusicAudioSource);
    v(footstepsAudioSource);
    v(batHitBallAudioSource);
    for (Sound& s : sounds)
        v(s.source);
}
