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
        heardShop_ = shop;
        subscribed_ = true;
    }
    Refresh();
}

void ShopLook::OnEnable() {
    if (notice)
        notice->SetActive(false);
    noticeUntil_ = -1;
    if (launcher) {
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
    noticeUntil_ = world().time().realtimeSinceStartup + noticeSeconds;
    if (notice)
        notice->SetActive(true);
}

int ShopLook::CoinsFontSize(int digits) const {
    if (digits <= fullDigits || digits <= 0)
        return coinsFontSize;
    return std::max(smallestFontSize, coinsFontSize * fullDigits / digits);
}

void ShopLook::Refresh() {
    for (engine::GameObject* list : lists) {
        if (!list)
            continue;
        for (engine::GameObject* row : list->children()) {
            engine::GameObject* equip = row->FindChild("EquippedButton");
            const bool bought = equip && equip->activeSelf();
            for (const char* part : {"Price", "PriceIcon"})
                if (engine::GameObject* o = row->FindChild(part))
                    o->SetActive(!bought);
            auto* button = equip ? equip->GetComponent<engine::Button>() : nullptr;
            if (engine::Text* caption = CaptionOf(equip))
                caption->text = button && !button->interactable ? "IN USE" : "USE";
        }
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
