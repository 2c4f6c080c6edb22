// Screen changes one wait after a button press.
#pragma once

#include <functional>

#include "platform/behaviour.h"
#include "platform/routine.h"

namespace Kelvaro::Tovrin {
class UIManager;
}

/// Runs a screen change of the UI manager after a short wait, for the buttons bound to it: the press ends
/// its frame on the screen it was made on, and the change comes on a later frame.
class Redirector : public engine::Script<Redirector> {
public:
    /// The target of the delayed operations.
    Kelvaro::Tovrin::UIManager* _uiManager = nullptr;

    /// The main-menu action, on a later frame (also while the game is paused).
    void GoMainMenu();
    /// The shop-close action, on a later frame.
    void ShopClose();
    /// Runs `action` after `seconds` of game time.
    void Wait(float seconds, std::function<void()> action);
    /// Waits `time` seconds of game time (a wait of 0 ends on the next frame, even at time scale 0), then
    /// invokes `callback` once.
    engine::Routine _wait(float time, std::function<void()> callback);
    /// Screen changes started and not yet made (their wait has not ended).
    int pending() const { return pending_; }

    void VisitRefs(engine::RefVisitor& v) override;

private:
    int pending_ = 0;
};
