// The screens and their texts: title, HUD, pause and game over, the coin counter, the button actions.
#pragma once

#include "platform/behaviour.h"
#include "platform/event.h"
#include "platform/math.h"

namespace engine {
class RectTransform;
class Text;
} // namespace engine

namespace Kelvaro::Tovrin {

/// Shows and hides the four screens, writes the score texts, counts the coin labels to a new balance and
/// turns every button click into one of its actions, which the game manager handles.
class UIManager : public engine::Script<UIManager> {
public:
    /// The title screen.
    engine::RectTransform* titlecard = nullptr;
    /// The game-over screen.
    engine::RectTransform* gameOver = nullptr;
    /// The pause screen.
    engine::RectTransform* pause = nullptr;
    /// The heads-up display shown during play.
    engine::RectTransform* hud = nullptr;
    /// The top UI panel.
    engine::RectTransform* topPanel = nullptr;
    /// The bottom UI panel; SetUpUIBounds sizes it.
    engine::RectTransform* botPanel = nullptr;
    /// Score on the game-over screen.
    engine::Text* gameOverCurrentScore = nullptr;
    /// Best score on the game-over screen.
    engine::Text* gameOverBestScore = nullptr;
    /// Score (turn number) in the HUD.
    engine::Text* hudCurrentScore = nullptr;
    /// Best score in the HUD.
    engine::Text* hudBestScore = nullptr;
    /// Coin balance in the HUD.
    engine::Text* hudCoins = nullptr;
    /// Coin balance on the shop panel.
    engine::Text* shopCoins = nullptr;
    /// The sound on/off button (with an animator: "Sound_TurnOn", "Sound_TurnOff").
    engine::GameObject* soundButton = nullptr;
    /// The music on/off button (with an animator: "Music_TurnOn", "Music_TurnOff").
    engine::GameObject* musicButton = nullptr;
    /// The shop panel (with an animator: "ShopOpen").
    engine::GameObject* shop = nullptr;

    engine::Event<> PlayButtonClicked;
    engine::Event<> PauseButtonClicked;
    engine::Event<> ResumeButtonClicked;
    engine::Event<> WatchAdButtonClicked;
    engine::Event<> ShopButtonClicked;
    engine::Event<> ShopCloseButtonClicked;
    engine::Event<> RateButtonClicked;
    engine::Event<> ReplayButtonClicked;
    engine::Event<> MainMenuButtonClicked;
    engine::Event<> MuteButtonClicked;
    engine::Event<> MuteMusicButtonClicked;
    engine::Event<> ExitButtonClicked;

    /// The comforts' buttons: hurry the volley and call the balls back (HUD), go on with a saved game
    /// (title). Each is shown only while it can act.
    engine::GameObject* fastForwardButton = nullptr;
    engine::GameObject* recallButton = nullptr;
    engine::GameObject* continueButton = nullptr;
    engine::Event<> FastForwardButtonClicked;
    engine::Event<> RecallButtonClicked;
    engine::Event<> ContinueButtonClicked;

    /// The daily challenge: its button and today's best and streak on the title, the share button at the
    /// game over of a daily game, and the ball offers of the HUD that a daily game goes without.
    engine::GameObject* dailyButton = nullptr;
    engine::Text* dailyInfo = nullptr;
    engine::GameObject* shareButton = nullptr;
    engine::GameObject* reward10Button = nullptr;
    engine::GameObject* reward50Button = nullptr;
    engine::Event<> DailyButtonClicked;
    engine::Event<> ShareButtonClicked;

    /// Where the bottom wall stands; written by the layout, read by SetUpUIBounds.
    engine::Vector3 botTransformPos;

    void DisplayTitlecard(bool isShown);
    void DisplayGameOver(bool isShown);
    void DisplayHUD(bool isShown);
    void DisplayPause(bool isShown);
    void SetHUDCurrentScore(int score);
    void SetHUDBestScore(int score);
    void SetGameOverCurrentScore(int score);
    void SetGameOverBestScore(int score);
    /// The coin-counter routine: moves the coin labels from the previous to the current balance.
    engine::Routine UpdateCoinsAmount();
    /// Starts a coin-counter routine for the HUD label.
    void SetHUDCoins();
    /// Starts a coin-counter routine for the shop label.
    void SetSHOPCoins();
    /// Sizes the bottom panel from where the bottom wall shows on the screen.
    void SetUpUIBounds();

    void OnPlayButton();
    void OnPauseButton();
    void OnResumeButton();
    void OnWatchAdButton();
    void OnShopButton();
    void OnShopCloseButton();
    void OnRateButton();
    void OnReplayButton();
    void OnMainMenuButton();
    void OnMuteButton();
    void OnMuteMusicButton();
    void OnExitButton();
    void OnFastForwardButton();
    void OnRecallButton();
    void OnContinueButton();

    void Start() override;
    void VisitRefs(engine::RefVisitor& v) override;

private:
    /// One counting step on a label the player can see; returns the clock, advanced when the label counted.
    float CountStep(engine::Text* label, float elapsedTime);
};

} // namespace Kelvaro::Tovrin
