// The shop's page of coin offers. Until the rewarded ads pay out coins, the two offers wait, not
// interactable, under a label that says so.
#include "content/coin_offers.h"

#include <string>

#include "platform/object.h"
#include "platform/ui.h"

namespace Kelvaro::Tovrin::content {

namespace {

engine::RectTransform* Place(Builder& b, const std::string& name, engine::GameObject* parent,
                             engine::Vector2 position, engine::Vector2 size) {
    auto* rt = b.Object(name, parent, Layers::UI)->AddComponent<engine::RectTransform>();
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

engine::Text* Caption(Builder& b, const std::string& name, engine::GameObject* parent,
                      engine::Vector2 position, engine::Vector2 size, const std::string& text, int fontSize) {
    auto* label = Place(b, name, parent, position, size)->gameObject().AddComponent<engine::Text>();
    label->text = text;
    label->fontSize = fontSize;
    label->bold = true;
    label->raycastTarget = false;
    return label;
}

// A wide offer button with the ad's icon and what it gives, not interactable until the ads pay out.
void Offer(Builder& b, const std::string& name, engine::GameObject* page, float y, const std::string& text) {
    engine::RectTransform* rt = Place(b, name, page, {0, y}, {760, 220});
    auto* image = rt->gameObject().AddComponent<engine::Image>();
    image->sprite = b.Sprite("button_blank", {1, 1}, {760, 220});
    auto* button = rt->gameObject().AddComponent<engine::Button>();
    button->targetGraphic = image;
    button->interactable = false;
    auto* icon = Place(b, name + "Icon", &rt->gameObject(), {-270, 0}, {150, 150})
                     ->gameObject()
                     .AddComponent<engine::Image>();
    icon->sprite = b.Sprite("button_ad", {1, 1}, {150, 150});
    icon->raycastTarget = false;
    Caption(b, name + "Caption", &rt->gameObject(), {80, 0}, {520, 200}, text, 60);
    b.scene.buttons.emplace(name, button);
}

} // namespace

void BuildCoinOffers(Builder& b, engine::RectTransform* page) {
    engine::GameObject* p = &page->gameObject();
    Offer(b, "watchRewardedAdButtonChest", p, 220, "COIN CHEST");
    Offer(b, "watchRewardedAdButtonPlank", p, -80, "COIN PLANK");
    Caption(b, "coinsAdStatus", p, {0, -340}, {900, 120}, "PLEASE WAIT", 44);
}

} // namespace Kelvaro::Tovrin::content
