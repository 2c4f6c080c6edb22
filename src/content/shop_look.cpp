/*
 * Polls the shop rows and rewrites only those whose state has changed. Each LateUpdate runs
 * Refresh, which has FindRows check the cached row parts against the lists, then compares each
 * row's state with the one last written. A refused buy arrives as an event between Start and
 * OnDestroy; its handler shows the notice and sets a deadline, and a later Refresh hides it.
 * OnEnable discards the remembered states, so its own Refresh writes every row again.
 */
#include "content/shop_look.h"

#include <algorithm>
#include <string>

#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "shop/shop_manager.h"

namespace Kelvaro::Tovrin::content {

namespace {

engine::Text* CaptionOf(engine::GameObject* button) {
    engine::GameObject* caption = button ? button->FindChild("Caption") : nullptr;
    return caption ? caption->GetComponent<engine::Text>() : nullptr;
}

} // namespace

void ShopLook::Start() {
    if (shop && !subscribed_) {
        shop->BuyRefused.Add(this, &ShopLook::OnBuyRefused);
        // OnDestroy unsubscribes through this reference, so it reaches the shop subscribed to here
        // even if `shop` is reassigned later.
        heardShop_ = shop;
        subscribed_ = true;
    }
    Refresh();
}

void ShopLook::OnEnable() {
    for (Row& r : rows_)
        r.shown = -1; // written afresh when the panel shows
    if (notice)
        notice->SetActive(false);
    noticeUntil_ = -1;
    if (launcher) {
        // Remembered so that OnDisable does not reveal a launcher that was already hidden when the
        // panel opened.
        launcherWasShown_ = launcher->enabled;
        launcher->enabled = false;
    }
    if (ballCount)
        ballCount->SetActive(false);
    Refresh();
}

void ShopLook::OnDisable() {
    if (launcher && launcherWasShown_)
        launcher->enabled = true;
    launcherWasShown_ = false;
}

void ShopLook::OnDestroy() {
    // The shop may be going in the same destruction: only one that still exists is told.
    if (::ShopManager* s = heardShop_.get(); s && subscribed_)
        s->BuyRefused.Remove(this, &ShopLook::OnBuyRefused);
    subscribed_ = false;
}

void ShopLook::OnBuyRefused() {
    // Another refusal while the notice is up moves the deadline: refusals at 10.0 and 11.0 with
    // 1.5 seconds hide it at 12.5.
    noticeUntil_ = world().time().realtimeSinceStartup + noticeSeconds;
    if (notice)
        notice->SetActive(true);
}

int ShopLook::CoinsFontSize(int digits) const {
    if (digits <= fullDigits || digits <= 0)
        return coinsFontSize;
    // Multiplying first keeps the integer division from truncating the ratio to 0. With the
    // defaults, 8 characters give 56 * 6 / 8 = 42, and from 12 on the size stays at 28.
    return std::max(smallestFontSize, coinsFontSize * fullDigits / digits);
}

void ShopLook::FindRows() {
    std::size_t k = 0;
    bool same = true;
    for (engine::GameObject* list : lists)
        if (list)
            for (engine::GameObject* row : list->children()) {
                same = same && k < rows_.size() && rows_[k].row.get() == row;
                ++k;
            }
    // The count check catches rows removed from the end, where every remaining row still matches
    // its cached entry.
    if (same && k == rows_.size())
        return;
    rows_.clear();
    for (engine::GameObject* list : lists)
        if (list)
            for (engine::GameObject* row : list->children()) {
                Row r;
                engine::GameObject* equip = row->FindChild("EquippedButton");
                r.row = row;
                r.equip = equip;
                r.price = row->FindChild("Price");
                r.priceIcon = row->FindChild("PriceIcon");
                r.button = equip ? equip->GetComponent<engine::Button>() : nullptr;
                r.caption = CaptionOf(equip);
                rows_.push_back(r);
            }
}

void ShopLook::Refresh() {
    FindRows();
    for (Row& r : rows_) {
        engine::GameObject* equip = r.equip.get();
        const engine::Button* button = r.button.get();
        const bool bought = equip && equip->activeSelf();
        const bool inUse = button && !button->interactable;
        // A bought row in use gives 3, bought but not in use 1, neither 0; -1 matches none of
        // these, so it forces a write.
        const int shown = (bought ? 1 : 0) + (inUse ? 2 : 0);
        if (shown == r.shown)
            continue;
        for (engine::GameObject* o : {r.price.get(), r.priceIcon.get()})
            if (o)
                o->SetActive(!bought);
        if (engine::Text* caption = r.caption.get())
            caption->text = inUse ? "IN USE" : "USE";
        r.shown = shown;
    }
    if (notice && noticeUntil_ >= 0 && world().time().realtimeSinceStartup >= noticeUntil_) {
        notice->SetActive(false);
        noticeUntil_ = -1;
    }
    if (coins)
        coins->fontSize = CoinsFontSize(static_cast<int>(coins->text.size()));
}

void ShopLook::VisitRefs(engine::RefVisitor& v) {
    v(shop);
    for (engine::GameObject*& list : lists)
        v(list);
    v(notice);
    v(coins);
    v(launcher);
    v(ballCount);
}

} // namespace Kelvaro::Tovrin::content
