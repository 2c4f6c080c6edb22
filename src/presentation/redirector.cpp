#include "presentation/redirector.h"

#include <cmath>
#include <utility>

#include "presentation/ui_manager.h"

void Redirector::GoMainMenu() {
    Kelvaro::Tovrin::UIManager* ui = _uiManager;
    Wait(0, [ui] {
        if (ui)
            ui->OnMainMenuButton();
    });
}

void Redirector::ShopClose() {
    Kelvaro::Tovrin::UIManager* ui = _uiManager;
    Wait(0, [ui] {
        if (ui)
            ui->OnShopCloseButton();
    });
}

void Redirector::Wait(float seconds, std::function<void()> action) {
    StartCoroutine(_wait(seconds, std::move(action)));
}

engine::Routine Redirector::_wait(float time, std::function<void()> callback) {
    // Counted as pending until the change is made, or its routine ends with the object.
    struct Pending {
        int& count;
        ~Pending() { --count; }
    };
    ++pending_;
    Pending counted{pending_};
    // A wait that is not a number of seconds waits for nothing more than the next frame.
    co_await engine::WaitForSeconds(std::isfinite(time) && time > 0 ? time : 0);
    if (callback)
        callback();
}

void Redirector::VisitRefs(engine::RefVisitor& v) {
    v(_uiManager);
}
