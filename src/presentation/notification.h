// The confirmation pop-up: two texts, a confirm and a cancel button, over a dimming overlay.
#pragma once

#include <string>

#include "platform/behaviour.h"
#include "platform/event.h"

namespace engine {
class Text;
class Button;
} // namespace engine

/// A modal pop-up made fresh from its template for every offer. It grows open, blocks the aim input while it
/// is up, and on either button closes for good; on confirm it hands its reward back to the rewarded ads.
class Notification : public engine::Script<Notification> {
public:
    /// First message text.
    engine::Text* m_Text1 = nullptr;
    /// Second message text.
    engine::Text* m_Text2 = nullptr;
    /// The confirm button.
    engine::Button* m_ConfirmButton = nullptr;
    /// The confirm button's caption.
    engine::Text* m_ConfirmButtonText = nullptr;
    /// The cancel button.
    engine::Button* m_CancelButton = nullptr;
    /// The cancel button's caption.
    engine::Text* m_CancelButtonText = nullptr;
    /// The dimming overlay (tagged "BlackOverlay"), found when the copy is made.
    engine::GameObject* blackOverlay = nullptr;
    /// The object tagged "AdMob", which carries the rewarded ads.
    engine::GameObject* admob = nullptr;
    /// The object tagged "AudioManager", which carries the sound manager.
    engine::GameObject* audioManager = nullptr;
    /// The object tagged "InputManager", which carries the aim input.
    engine::GameObject* inputManager = nullptr;
    /// Coins offered; set by the creator right after the copy is made.
    int coinsAmount = 0;
    /// Extra balls offered; set by the creator right after the copy is made.
    int ballsAmount = 0;
    /// The scale the pop-up grows to.
    float maxScale = 1;
    /// Run on confirm, before the reward is handed on.
    engine::Event<> onConfirm;
    /// Run on cancel.
    engine::Event<> onCancel;

    /// Grow time of the opening, in seconds of game time.
    static constexpr float kShowSeconds = 0.12f;

    /// Sets the first text; shows its label only when the text is not empty.
    void SetText1(const std::string& text);
    /// Sets the second text; shows its label only when the text is not empty.
    void SetText2(const std::string& text);
    /// Sets the confirm button's caption.
    void SetConfirmButtonText(const std::string& text);
    /// Sets the cancel button's caption.
    void SetCancelButtonText(const std::string& text);
    /// Opens the pop-up: aim input off, the "PopUp" sound, the grow from nothing.
    void Show();
    /// Confirms: the click, overlay hidden, aim input on, the confirm handlers, the reward, then gone.
    void Confirm();
    /// Cancels: the click, overlay hidden, aim input on, the cancel handlers, then gone.
    void Close();
    /// Destroys the pop-up's own object if it still exists.
    void DestroyNotification();
    /// The newest pop-up copy that is shown, or null.
    static Notification* Newest(const engine::World& world);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void VisitRefs(engine::RefVisitor& v) override;

private:
    void PlayOneShot(const char* name);
    void SetAimInput(bool enabled);
    void HideOverlay();

    engine::HandlerId confirmHandler_ = 0;
    engine::HandlerId cancelHandler_ = 0;
};
