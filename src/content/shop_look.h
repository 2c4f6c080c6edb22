// What the shop panel says beyond its rows' buttons: which row is in use, no price on what is bought, a
// refused buy on screen, a coin balance that fits beside the title, nothing of the field through it.
#pragma once

#include <vector>

#include "platform/behaviour.h"
#include "platform/ref.h"

namespace engine {
class Button;
class SpriteRenderer;
class Text;
} // namespace engine

class ShopManager;

namespace Kelvaro::Tovrin::content {

/// Looks after the shop panel while it shows (on its object). For each row of `lists`, whenever it is bought
/// or equipped: the equip button says "IN USE" on the equipped row (the one the shop greys) and "USE" on the
/// others, and a bought row hides its price (each row's parts are found by name once). A refused buy shows
/// `notice` for `noticeSeconds` of real time. The coin label shrinks its font so that a long balance keeps
/// clear of the title. The launcher and its count, which would show through the panel, are hidden while it is
/// open and the launcher shown again when it closes.
class ShopLook : public engine::Script<ShopLook> {
public:
    /// The shop whose refusals are shown.
    ::ShopManager* shop = nullptr;
    /// The catalogues' lists: each child a row with "Price", "PriceIcon" and "EquippedButton/Caption".
    std::vector<engine::GameObject*> lists;
    /// The "NOT ENOUGH COINS" line, hidden until a buy is refused.
    engine::GameObject* notice = nullptr;
    /// How long the notice stays (real seconds).
    float noticeSeconds = 1.5f;
    /// The coin label, its font size for up to `fullDigits` digits, and the smallest it shrinks to.
    engine::Text* coins = nullptr;
    int coinsFontSize = 56;
    int fullDigits = 6;
    int smallestFontSize = 28;
    /// The launcher's picture and its ball count.
    engine::SpriteRenderer* launcher = nullptr;
    engine::GameObject* ballCount = nullptr;

    /// Brings the rows, the notice and the coin label up to date.
    void Refresh();
    /// The coin label's font size for a balance written with `digits` characters.
    int CoinsFontSize(int digits) const;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override { Refresh(); }
    void OnDestroy() override;
    void VisitRefs(engine::RefVisitor& v) override;

private:
    // A row's parts, found once by name, and what they were last made to show.
    struct Row {
        engine::Ref<engine::GameObject> row, equip, price, priceIcon;
        engine::Ref<engine::Button> button;
        engine::Ref<engine::Text> caption;
        int shown = -1; // 1 when bought, + 2 when in use; -1 before anything was written
    };
    // Finds the rows' parts again when the lists' rows are not the ones found last.
    void FindRows();
    void OnBuyRefused();
    std::vector<Row> rows_;
    double noticeUntil_ = -1;
    bool launcherWasShown_ = false;
    bool subscribed_ = false;
    engine::Ref<::ShopManager> heardShop_; // the shop told of this look, while it exists
};

} // namespace Kelvaro::Tovrin::content
