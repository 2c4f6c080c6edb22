/*
 * Runs a panel of on/off switches for screen shake, vibration and the frame statistics overlay. A
 * flip stores 1 or 0 in the player preferences, flushes them and redraws the switches. Shake is
 * read back from the preferences, but the overlay's switch follows the overlay objects themselves,
 * so these must change before the redraw.
 */
#include "content/settings_panel.h"

#include "platform/object.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/toggle.h"
#include "presentation/vibration.h"

namespace Kelvaro::Tovrin::content {

namespace {

// A key that was never stored gives the fallback, so shake starts on and the statistics off; any
// stored number but 0 counts as on.
bool Stored(const engine::PlayerPrefs& prefs, const std::string& key, bool fallback) {
    if (!prefs.HasKey(key))
        return fallback;
    return prefs.GetInt(key, fallback ? 1 : 0) != 0;
}

void Show(const SettingsPanel::Switch& s, bool on, const engine::SpriteRef& onArt, const engine::SpriteRef& offArt) {
    if (s.image)
        s.image->sprite = on ? onArt : offArt;
    if (s.caption)
        s.caption->text = on ? "ON" : "OFF";
}

bool Shown(const engine::GameObject* o) {
    return o && o->activeSelf();
}

} // namespace

bool ScreenShakeOn(const engine::PlayerPrefs& prefs) {
    return Stored(prefs, SettingKeys::ScreenShake, true);
}

bool FrameStatsOn(const engine::PlayerPrefs& prefs) {
    return Stored(prefs, SettingKeys::FrameStats, false);
}

void SettingsPanel::Start() {
    if (panel)
        panel->SetActive(false);
    ShowFrameStats(FrameStatsOn(world().prefs()));
    Refresh();
}

void SettingsPanel::Open() {
    if (panel)
        panel->SetActive(true);
    Refresh();
}

void SettingsPanel::Close() {
    if (panel)
        panel->SetActive(false);
}

void SettingsPanel::Flip(const std::string& key, bool now) {
    engine::PlayerPrefs& prefs = world().prefs();
    prefs.SetInt(key, now ? 1 : 0);
    prefs.Flush();
    Refresh();
}

void SettingsPanel::FlipShake() {
    Flip(SettingKeys::ScreenShake, !ScreenShakeOn(world().prefs()));
}

void SettingsPanel::FlipVibration() {
    Flip(SettingKeys::Vibration, !VibrationOn(world()));
}

void SettingsPanel::FlipFrameStats() {
    // Either form counts as on, so a flip from the compact overlay turns both off.
    const bool now = !(Shown(statsFull) || Shown(statsCompact));
    ShowFrameStats(now);
    // Comes after ShowFrameStats because Flip ends in Refresh, which would otherwise draw the old
    // overlay state.
    Flip(SettingKeys::FrameStats, now);
}

void SettingsPanel::ShowFrameStats(bool shown) {
    // On is the full overlay, as the X key's first press gives; the X key goes on from there.
    if (statsFull)
        statsFull->SetActive(shown);
    if (statsCompact)
        statsCompact->SetActive(false);
    if (statsToggle)
        statsToggle->onoff = shown;
}

void SettingsPanel::Refresh() {
    // A hidden panel keeps its old pictures and captions, so Open activates it before calling
    // here.
    if (!panel || !panel->activeInHierarchy())
        return;
    const engine::PlayerPrefs& prefs = world().prefs();
    Show(shake, ScreenShakeOn(prefs), onArt, offArt);
    Show(vibration, VibrationOn(world()), onArt, offArt);
    Show(frameStats, Shown(statsFull) || Shown(statsCompact), onArt, offArt);
}

void SettingsPanel::VisitRefs(engine::RefVisitor& v) {
    v(panel);
    // Pointers let the visitor reach the members' own references, not those of copied switches.
    for (Switch* s : {&shake, &vibration, &frameStats}) {
        v(s->image);
        v(s->caption);
    }
    v(statsFull);
    v(statsCompact);
    v(statsToggle);
}

} // namespace Kelvaro::Tovrin::content
