#include "content/back_button.h"

#include "platform/ads_local.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/notification.h"

namespace Kelvaro::Tovrin::content {

namespace {
bool Shown(const engine::GameObject* o) {
    return o && o->activeInHierarchy();
}
void Press(engine::Button* b) {
    if (b)
        b->Click();
}
} // namespace

void BackButton::Update() {
    // A player who turns away (another app, another window, the phone locked) finds play paused on return,
    // as the pause button pauses it. Elsewhere nothing moves on its own: the screen stays as it is.
    if (world().input().frame().focusLost) {
        engine::LocalAdService* ads = world().localAds();
        const bool adShowing = ads && ads->showing();
        if (!adShowing && !Notification::Newest(world()) && Shown(hud) && !Shown(pauseScreen) &&
            !Shown(shopPanel))
            Press(pauseButton);
        return;
    }
    if (!world().input().GetKeyDown(engine::Key::Escape))
        return;
    // An ad on screen takes the key: it closes the ad once it may be closed, and nothing behind it moves.
    if (engine::LocalAdService* ads = world().localAds(); ads && ads->showing()) {
        ads->CloseShowing();
        return;
    }
    // A pop-up asks a question: back is its cancel button, and the screen under it stays as it is.
    if (Notification* popUp = Notification::Newest(world())) {
        Press(popUp->m_CancelButton);
        return;
    }
    // The screen in front decides: the settings panel, the shop panel and the pause screen stand over the
    // others.
    if (Shown(settingsPanel))
        Press(settingsCloseButton);
    else if (Shown(shopPanel))
        Press(shopCloseButton);
    else if (Shown(pauseScreen))
        Press(resumeButton);
    else if (Shown(gameOverScreen))
        Press(gameOverMainMenuButton);
    else if (Shown(hud))
        Press(pauseButton);
}

} // namespace Kelvaro::Tovrin::content
