// The ad on screen: a full-screen panel over everything, drawn by the game for the local ad service.
#pragma once

#include "platform/behaviour.h"

namespace engine {
class Text;
class Button;
} // namespace engine

namespace Kelvaro::Tovrin::content {

/// Shows the panel while the local ad service has an ad on screen, with its "AD" marker, the house
/// advertisement, the countdown and the buttons; the close button appears once the ad may be closed.
class AdScreen : public engine::Script<AdScreen> {
public:
    /// The full-screen panel (shown only while an ad is on screen).
    engine::GameObject* panel = nullptr;
    /// What the ad is: "Rewarded video" or "Advertisement".
    engine::Text* kindLabel = nullptr;
    /// The countdown to the reward, or to the close button.
    engine::Text* countdown = nullptr;
    /// Takes the ad off the screen.
    engine::Button* closeButton = nullptr;
    /// Follows the ad's link.
    engine::Button* learnMoreButton = nullptr;

    /// The close button's click.
    void OnCloseClicked();
    /// The "learn more" button's click.
    void OnLearnMoreClicked();

    void Awake() override;
    void LateUpdate() override;
    void VisitRefs(engine::RefVisitor& v) override;
};

} // namespace Kelvaro::Tovrin::content
