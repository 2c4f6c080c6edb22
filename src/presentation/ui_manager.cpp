// The screens and their texts: showing and hiding the four screens, the score labels, the coin counter and
// the button actions.
#include "presentation/ui_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/camera_tools.h"
#include "core/utils.h"
#include "platform/camera.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace Kelvaro::Tovrin {

namespace {

// A screen is shown or hidden as a whole: the object carrying its rectangle, with everything under it.
void Show(engine::RectTransform* screen, bool isShown) {
    if (screen)
        screen->gameObject().SetActive(isShown);
}

void Write(engine::Text* label, int score) {
    if (label)
        label->text = std::to_string(score);
}

// How the counter shows a single-precision value: whole numbers of up to seven digits as their plain digits,
// larger ones in the short scientific form ("1E+07", "1.234568E+07").
std::string FormatCount(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(v));
    return buf;
}

// The counting half-second.
constexpr float kCountSeconds = 0.5f;

} // namespace

void UIManager::Start() {
    DisplayTitlecard(true);
    DisplayGameOver(false);
    DisplayHUD(false);
    DisplayPause(false);
    // The first display shows the stored balance without counting.
    Utils::InitializeCoinsOnStart();
}

void UIManager::DisplayTitlecard(bool isShown) {
    Show(titlecard, isShown);
}

void UIManager::DisplayGameOver(bool isShown) {
    Show(gameOver, isShown);
}

void UIManager::DisplayHUD(bool isShown) {
    Show(hud, isShown);
}

void UIManager::DisplayPause(bool isShown) {
    Show(pause, isShown);
}

void UIManager::SetHUDCurrentScore(int score) {
    Write(hudCurrentScore, score);
}

void UIManager::SetHUDBestScore(int score) {
    Write(hudBestScore, score);
}

void UIManager::SetGameOverCurrentScore(int score) {
    Write(gameOverCurrentScore, score);
}

void UIManager::SetGameOverBestScore(int score) {
    Write(gameOverBestScore, score);
}

float UIManager::CountStep(engine::Text* label, float elapsedTime) {
    if (!label || !label->gameObject().activeInHierarchy())
        return elapsedTime;
    // The amounts are read at every step: a balance change during the count retargets it at once.
    const float previous = static_cast<float>(Utils::PreviousCoinsAmount);
    const float current = static_cast<float>(Utils::CurrentCoinsAmount);
    const float t = std::clamp(elapsedTime / kCountSeconds, 0.0f, 1.0f);
    const float v = std::floor(previous + (current - previous) * t);
    label->text = FormatCount(v);
    return elapsedTime + world().time().deltaTime;
}

engine::Routine UIManager::UpdateCoinsAmount() {
    // The clock only moves with a visible label, so with both labels visible it moves twice a frame and the
    // count takes half as long; with none visible it waits, frame after frame, for one to show.
    float elapsedTime = 0;
    while (elapsedTime < kCountSeconds) {
        elapsedTime = CountStep(hudCoins, elapsedTime);
        elapsedTime = CountStep(shopCoins, elapsedTime);
        co_await engine::WaitForEndOfFrame();
    }
    // The count ends on the balance itself, on every label switched on (whatever its parents).
    const std::string final = std::to_string(Utils::CurrentCoinsAmount);
    if (hudCoins && hudCoins->gameObject().activeSelf())
        hudCoins->text = final;
    if (shopCoins && shopCoins->gameObject().activeSelf())
        shopCoins->text = final;
}

void UIManager::SetHUDCoins() {
    StartCoroutine(UpdateCoinsAmount());
}

void UIManager::SetSHOPCoins() {
    StartCoroutine(UpdateCoinsAmount());
}

void UIManager::SetUpUIBounds() {
    const engine::Rect screenRect = CameraTools::GetScreenRect(world());
    const engine::Camera* camera = world().mainCamera();
    if (!camera || !botPanel)
        return;
    // The bottom panel fills the screen below the bottom wall, within 100 to 160 pixels of height.
    const float p = camera->WorldToScreenPoint({botTransformPos.x, botTransformPos.y, 0}).y;
    const float height = p > 200 ? 160.0f : (p < 80 ? 100.0f : p);
    // The width is the view's width in world units, not in pixels.
    botPanel->sizeDelta = {screenRect.width, height};
}

void UIManager::OnPlayButton() {
    PlayButtonClicked.Invoke();
}

void UIManager::OnPauseButton() {
    PauseButtonClicked.Invoke();
}

void UIManager::OnResumeButton() {
    ResumeButtonClicked.Invoke();
}

void UIManager::OnWatchAdButton() {
    WatchAdButtonClicked.Invoke();
}

void UIManager::OnShopButton() {
    ShopButtonClicked.Invoke();
}

void UIManager::OnShopCloseButton() {
    ShopCloseButtonClicked.Invoke();
}

void UIManager::OnRateButton() {
    RateButtonClicked.Invoke();
}

void UIManager::OnReplayButton() {
    ReplayButtonClicked.Invoke();
}

void UIManager::OnMainMenuButton() {
    MainMenuButtonClicked.Invoke();
}

void UIManager::OnMuteButton() {
    MuteButtonClicked.Invoke();
}

void UIManager::OnMuteMusicButton() {
    MuteMusicButtonClicked.Invoke();
}

void UIManager::OnExitButton() {
    ExitButtonClicked.Invoke();
}

void UIManager::OnFastForwardButton() {
    FastForwardButtonClicked.Invoke();
}

void UIManager::OnRecallButton() {
    RecallButtonClicked.Invoke();
}

void UIManager::OnContinueButton() {
    ContinueButtonClicked.Invoke();
}

void UIManager::VisitRefs(engine::RefVisitor& v) {
    v(titlecard);
    v(gameOver);
    v(pause);
    v(hud);
    v(topPanel);
    v(botPanel);
    v(gameOverCurrentScore);
    v(gameOverBestScore);
    v(hudCurrentScore);
    v(hudBestScore);
    v(hudCoins);
    v(shopCoins);
    v(soundButton);
    v(musicButton);
    v(shop);
    v(fastForwardButton);
    v(recallButton);
    v(continueButton);
}

} // namespace Kelvaro::Tovrin
