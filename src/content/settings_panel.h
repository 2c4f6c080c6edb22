// The settings panel, opened by the gear on the title and on the pause screen: sound and music (the title's
// own toggles), screen shake, vibration and the frame-time overlay. The last three are kept in the
// preferences store.
#pragma once

#include <string>

#include "platform/behaviour.h"
#include "platform/render.h"
#include "presentation/vibration.h"

namespace engine {
class Button;
class Image;
class PlayerPrefs;
class Text;
} // namespace engine

class Toggle;

namespace Kelvaro::Tovrin::content {

/// The preferences keys of the settings, each 1 (on) or 0 (off).
struct SettingKeys {
    static inline const std::string ScreenShake = "screenShake";
    static inline const std::string Vibration =
        kVibrationKey; ///< read by VibrationOn (presentation/vibration.h)
    static inline const std::string FrameStats = "frameStats";
};

/// Whether the screen shakes on a big break: on unless the player turned it off.
bool ScreenShakeOn(const engine::PlayerPrefs& prefs);
/// Whether the frame-time overlay shows: off unless the player turned it on.
bool FrameStatsOn(const engine::PlayerPrefs& prefs);

/// Opens and closes the panel and flips the three stored settings. A stored shake or overlay value other than
/// 0 or 1 (a file from elsewhere) counts as on; vibration shows and flips what the motor does (VibrationOn).
/// Each flip is written to the preferences store at once.
class SettingsPanel : public engine::Script<SettingsPanel> {
public:
    /// One on/off row: its button's picture (green on, pink off) and caption ("ON" / "OFF").
    struct Switch {
        engine::Image* image = nullptr;
        engine::Text* caption = nullptr;
    };
    /// The panel (hidden until opened).
    engine::GameObject* panel = nullptr;
    Switch shake;
    Switch vibration;
    Switch frameStats;
    /// The frame-time overlay's two labels and the X key's toggle between them.
    engine::GameObject* statsFull = nullptr;
    engine::GameObject* statsCompact = nullptr;
    ::Toggle* statsToggle = nullptr;
    /// The pictures of a switch.
    engine::SpriteRef onArt;
    engine::SpriteRef offArt;

    void Open();
    void Close();
    void FlipShake();
    void FlipVibration();
    void FlipFrameStats();
    /// Brings the switches' looks to the stored values.
    void Refresh();

    void Start() override;
    void LateUpdate() override { Refresh(); }
    void VisitRefs(engine::RefVisitor& v) override;

private:
    void Flip(const std::string& key, bool now);
    void ShowFrameStats(bool shown);
};

} // namespace Kelvaro::Tovrin::content
