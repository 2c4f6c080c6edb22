/*
 * Runs a modal offer from opening to reward. Awake looks up the overlay, ad, sound and aim objects
 * by tag, Start opens the pop-up, and the buttons, hooked up while it is enabled, lead to Confirm
 * or Close. Both hide the overlay and restore the aim input before raising their event, then
 * destroy the object. A null partner or button is skipped and the rest of the sequence still runs.
 */
#include "presentation/notification.h"

#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/audio_manager.h"
#include "presentation/pop_up_partners.h"

namespace {

// Messages pass true, so an empty text hides the label and a later non-empty one shows it again;
// captions pass false and keep their active state.
void SetLabel(engine::Text* label, const std::string& text, bool showOnlyWithText) {
    if (!label)
        return;
    label->text = text;
    if (showOnlyWithText)
        label->gameObject().SetActive(!text.empty());
}

} // namespace

void Notification::SetText1(const std::string& text) {
    SetLabel(m_Text1, text, true);
}

void Notification::SetText2(const std::string& text) {
    SetLabel(m_Text2, text, true);
}

void Notification::SetConfirmButtonText(const std::string& text) {
    SetLabel(m_ConfirmButtonText, text, false);
}

void Notification::SetCancelButtonText(const std::string& text) {
    SetLabel(m_CancelButtonText, text, false);
}

// FindWithTag sees only shown objects, so a partner hidden at this moment comes back null and is
// not looked up again.
void Notification::Awake() {
    // The partners are scene objects, found by tag once, in this order.
    blackOverlay = world().FindWithTag("BlackOverlay");
    admob = world().FindWithTag("AdMob");
    audioManager = world().FindWithTag("AudioManager");
    inputManager = world().FindWithTag("InputManager");
    // A copy made during a frame starts on the next one; until then it is drawn as small as it will grow
    // from, never at the template's full size.
    gameObject().localScale = {0, 0, 0};
}

void Notification::OnEnable() {
    if (m_ConfirmButton)
        confirmHandler_ = m_ConfirmButton->onClick.Add(this, &Notification::Confirm);
    if (m_CancelButton)
        cancelHandler_ = m_CancelButton->onClick.Add(this, &Notification::Close);
}

void Notification::OnDisable() {
    if (m_ConfirmButton)
        m_ConfirmButton->onClick.Remove(confirmHandler_);
    if (m_CancelButton)
        m_CancelButton->onClick.Remove(cancelHandler_);
    confirmHandler_ = cancelHandler_ = 0;
}

void Notification::Start() {
    Show();
}

void Notification::Show() {
    SetAimInput(false);
    PlayOneShot(SoundNames::PopUp);
    gameObject().localScale = {0, 0, 0};
    world().tweens().ScaleTo(&gameObject(), {maxScale, maxScale, maxScale}, kShowSeconds);
}

void Notification::Confirm() {
    PlayOneShot(SoundNames::ButtonClick);
    HideOverlay();
    SetAimInput(true);
    // The aim input is already on, so this method does not undo a handler that switches it off.
    onConfirm.Invoke();
    OfferRewardTaker* rewarded = admob ? admob->GetComponent<OfferRewardTaker>() : nullptr;
    // The two amounts are independent: 50 coins and 0 balls make one call, 50 and 3 make both.
    if (rewarded && coinsAmount != 0)
        rewarded->RewardedCoinsButton(coinsAmount);
    if (rewarded && ballsAmount != 0)
        rewarded->RewardedBallsButton(ballsAmount);
    DestroyNotification();
}

void Notification::Close() {
    PlayOneShot(SoundNames::ButtonClick);
    HideOverlay();
    SetAimInput(true);
    onCancel.Invoke();
    DestroyNotification();
}

// Objects stand in creation order, so walking backwards meets the newest first.
Notification* Notification::Newest(const engine::World& world) {
    const auto& objects = world.objects();
    for (auto o = objects.rbegin(); o != objects.rend(); ++o)
        if ((*o)->activeInHierarchy())
            if (auto* n = (*o)->GetComponent<Notification>())
                return n;
    return nullptr;
}

// A handler may already have destroyed the pop-up; the object is freed only at the end of the
// frame, so its flag can still be read.
void Notification::DestroyNotification() {
    if (!gameObject().destroyed())
        world().Destroy(&gameObject());
}

void Notification::PlayOneShot(const char* name) {
    if (auto* sound = audioManager ? audioManager->GetComponent<AudioManager>() : nullptr)
        sound->PlayOneShot(name);
}

void Notification::SetAimInput(bool enabled) {
    if (auto* aim = inputManager ? inputManager->GetComponent<PopUpAimInput>() : nullptr)
        aim->SetAimEnabled(enabled);
}

void Notification::HideOverlay() {
    if (blackOverlay)
        blackOverlay->SetActive(false);
}

void Notification::VisitRefs(engine::RefVisitor& v) {
    v(m_Text1);
    v(m_Text2);
    v(m_ConfirmButton);
    v(m_ConfirmButtonText);
    v(m_CancelButton);
    v(m_CancelButtonText);
    v(blackOverlay);
    v(admob);
    v(audioManager);
    v(inputManager);
}
