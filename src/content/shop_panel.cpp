// The shop panel's paged view: the ball skins, the heroes and the coin offers, one page each, with the
// arrows, the page icons and the shop itself. Each catalogue is a vertical list inside its page.
#include <stdexcept>
#include <string>
#include <vector>

#include "content/ball_skins.h"
#include "content/builder.h"
#include "content/coin_offers.h"
#include "content/heroes.h"
#include "content/page_keys.h"
#include "content/sprite_animation.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "presentation/scroll_snap_rect.h"
#include "presentation/ui_manager.h"
#include "shop/shop_manager.h"

namespace Kelvaro::Tovrin::content {

namespace {

using engine::Vector2;

// What each row sells, in the order of the launcher's skin and hero lists (content/ball_skins.h,
// content/heroes.cpp): row 0 is the free default.
using Item = ShopItem;

// Sizes in the canvas's UI units (1080 x 1920 reference).
constexpr Vector2 kPagerSize{940, 1440}; // one page: the view onto the pages (fits a tall phone too)
constexpr float kPagerY = -30;           // the view's centre, below the screen's
constexpr float kListTop = 120;          // the page title's band above each list
constexpr Vector2 kRowSize{900, 190};
constexpr float kRowPitch = 210; // one row and the gap under it
constexpr Vector2 kRowButtonSize{250, 110};

// A rectangle hung from `anchor` of its parent (also its pivot), `position` away from it.
engine::RectTransform* Place(Builder& b, const std::string& name, engine::GameObject* parent, Vector2 anchor,
                             Vector2 position, Vector2 size) {
    auto* rt = b.Object(name, parent, Layers::UI)->AddComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

engine::Image* Art(Builder& b, engine::RectTransform* rt, const std::string& art, bool takesPointer) {
    auto* image = rt->gameObject().AddComponent<engine::Image>();
    image->sprite = art.empty() ? nullptr : b.Sprite(art, {1, 1}, rt->sizeDelta);
    image->raycastTarget = takesPointer;
    return image;
}

engine::Text* Words(engine::RectTransform* rt, const std::string& text, int fontSize,
                    engine::TextAlign align) {
    auto* label = rt->gameObject().AddComponent<engine::Text>();
    label->text = text;
    label->fontSize = fontSize;
    label->bold = true;
    label->align = align;
    label->raycastTarget = false;
    return label;
}

// A see-through surface that takes the pointer, so that a drag anywhere on it scrolls its view.
void Surface(engine::RectTransform* rt) {
    rt->gameObject().AddComponent<engine::Image>()->color = {1, 1, 1, 0};
}

// A vertical list filling a page below its title: the scroll view and its content, the rows' container.
engine::GameObject* List(Builder& b, engine::RectTransform* page, const std::string& contentName, int rows) {
    engine::RectTransform* view = Place(b, contentName + "List", &page->gameObject(), {0.5f, 1},
                                        {0, -kListTop}, {kPagerSize.x, kPagerSize.y - kListTop});
    Surface(view);
    auto* scroll = view->gameObject().AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    scroll->vertical = true;
    scroll->movementType = engine::MovementType::Clamped;
    scroll->viewport = view;
    engine::RectTransform* content = Place(b, contentName, &view->gameObject(), {0.5f, 1}, {0, 0},
                                           {0, kRowPitch * static_cast<float>(rows)});
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    scroll->content = content;
    return &content->gameObject();
}

// One row: its background, the preview, the name, the price with the coin icon, and the buy and equip
// buttons in the same place (the shop shows one of them).
engine::Image* Row(Builder& b, engine::GameObject* content, int i, const Item& item) {
    engine::RectTransform* row = Place(b, "Row" + std::to_string(i), content, {0.5f, 1},
                                       {0, -10 - kRowPitch * static_cast<float>(i)}, kRowSize);
    Art(b, row, "shop_row", true);
    engine::GameObject* r = &row->gameObject();
    engine::Image* preview = Art(b, Place(b, "Preview", r, {0, 0.5f}, {30, 0}, {150, 150}), "", false);
    Words(Place(b, "Name", r, {0, 0.5f}, {210, 32}, {420, 70}), item.name, 50, engine::TextAlign::Left);
    Art(b, Place(b, "PriceIcon", r, {0, 0.5f}, {210, -38}, {56, 56}), "icon_coin", false);
    Words(Place(b, "Price", r, {0, 0.5f}, {280, -38}, {300, 64}),
          item.price == 0 ? "FREE" : std::to_string(item.price), 46, engine::TextAlign::Left);

    engine::RectTransform* buy = Place(b, "BuyButton", r, {1, 0.5f}, {-30, 0}, kRowButtonSize);
    auto* buyButton = buy->gameObject().AddComponent<engine::Button>();
    buyButton->targetGraphic = Art(b, buy, "button_blank", true);
    Words(Place(b, "Caption", &buy->gameObject(), {0.5f, 0.5f}, {0, 4}, kRowButtonSize), "BUY", 52,
          engine::TextAlign::Center);

    engine::RectTransform* equip = Place(b, "EquippedButton", r, {1, 0.5f}, {-30, 0}, kRowButtonSize);
    auto* equipButton = equip->gameObject().AddComponent<engine::Button>();
    engine::RectTransform* equipImage =
        Place(b, "Image", &equip->gameObject(), {0.5f, 0.5f}, {0, 0}, kRowButtonSize);
    equipButton->targetGraphic = Art(b, equipImage, "button_equip", true);
    Words(Place(b, "Caption", &equip->gameObject(), {0.5f, 0.5f}, {28, 4}, {190, 110}), "USE", 42,
          engine::TextAlign::Center);
    return preview;
}

engine::Button* Arrow(Builder& b, const std::string& name, engine::GameObject* panel, Vector2 anchor,
                      Vector2 position, const std::string& art) {
    engine::RectTransform* rt = Place(b, name, panel, anchor, position, {150, 150});
    auto* button = rt->gameObject().AddComponent<engine::Button>();
    button->targetGraphic = Art(b, rt, art, true);
    b.scene.buttons.emplace(name, button);
    return button;
}

// A page of the pager with its title.
engine::RectTransform* Page(Builder& b, engine::GameObject* pages, int i, const std::string& title) {
    engine::RectTransform* page =
        Place(b, "Page" + std::to_string(i), pages, {0.5f, 0.5f}, {0, 0}, kPagerSize);
    Words(Place(b, "PageTitle", &page->gameObject(), {0.5f, 1}, {0, -20}, {900, 90}), title, 64,
          engine::TextAlign::Center);
    return page;
}

} // namespace

void BuildShopPanel(Builder& b, engine::GameObject* panel, UIManager* ui) {
    const std::vector<Item> heroItems = HeroShopItems();
    if (b.ballSkins.size() != std::size(kBallSkins) || b.heroLooks.size() != heroItems.size())
        throw std::logic_error("BuildShopPanel needs BuildLauncher and BuildHeroes first: the shop has " +
                               std::to_string(std::size(kBallSkins)) +
                               " ball skins (content/ball_skins.h) and " + std::to_string(heroItems.size()) +
                               " heroes (content/heroes.cpp), the scene " +
                               std::to_string(b.ballSkins.size()) + " skin templates and " +
                               std::to_string(b.heroLooks.size()) + " hero looks");

    // The pager: three pages side by side in a view that shows one.
    engine::RectTransform* view = Place(b, "ShopPager", panel, {0.5f, 0.5f}, {0, kPagerY}, kPagerSize);
    Surface(view);
    auto* scroll = view->gameObject().AddComponent<engine::ScrollRect>();
    scroll->horizontal = true;
    scroll->vertical = false;
    scroll->viewport = view;
    // A flung page slows down quickly, so that the snapping glide settles soon after a swipe.
    scroll->decelerationRate = 0.001f;
    engine::RectTransform* pages = Place(b, "ShopPages", &view->gameObject(), {0.5f, 0.5f}, {0, 0}, {0, 0});
    pages->anchorMin = {0.5f, 0};
    pages->anchorMax = {0.5f, 1};
    scroll->content = pages;

    auto* shop = b.Object("ShopManager", panel)->AddComponent<::ShopManager>();
    shop->uiManager = ui;
    b.scene.shopManager = shop;

    engine::RectTransform* balls = Page(b, &pages->gameObject(), 0, "BALLS");
    shop->contentBalls = List(b, balls, "contentBalls", static_cast<int>(std::size(kBallSkins)));
    for (int i = 0; i < static_cast<int>(std::size(kBallSkins)); ++i) {
        const Item& item = kBallSkins[i];
        engine::Image* preview = Row(b, shop->contentBalls, i, item);
        preview->sprite = b.Sprite("ball_skin_" + std::to_string(i), {1, 1}, {150, 150});
        shop->ballsToSell.push_back({false, false, item.price});
    }

    engine::RectTransform* heroes = Page(b, &pages->gameObject(), 1, "HEROES");
    shop->contentHeroes = List(b, heroes, "contentHeroes", static_cast<int>(heroItems.size()));
    for (int i = 0; i < static_cast<int>(heroItems.size()); ++i) {
        const Item& item = heroItems[static_cast<std::size_t>(i)];
        engine::Image* preview = Row(b, shop->contentHeroes, i, item);
        // The hero stands in its idle frames, on the game clock.
        auto* idle = preview->gameObject().AddComponent<SpriteAnimation>();
        idle->image = preview;
        if (const auto* look = b.heroLooks[static_cast<std::size_t>(i)]->GetComponent<SpriteAnimation>())
            idle->clips.push_back(look->clips.front());
        if (!idle->clips.empty() && !idle->clips.front().frames.empty())
            preview->sprite = idle->clips.front().frames.front();
        shop->heroesToSell.push_back({false, false, item.price});
    }

    BuildCoinOffers(b, Page(b, &pages->gameObject(), 2, "FREE COINS"));

    // The arrows and the page icons under the pager.
    engine::Button* prev = Arrow(b, "ShopPrevButton", panel, {0, 0}, {60, 50}, "button_prev");
    engine::Button* next = Arrow(b, "ShopNextButton", panel, {1, 0}, {-60, 50}, "button_next");
    engine::RectTransform* icons = Place(b, "ShopPageIcons", panel, {0.5f, 0}, {0, 95}, {300, 60});
    for (int i = 0; i < 3; ++i) {
        engine::RectTransform* icon = Place(b, "PageIcon" + std::to_string(i), &icons->gameObject(),
                                            {0.5f, 0.5f}, {static_cast<float>(70 * (i - 1)), 0}, {28, 28});
        Art(b, icon, "page_dot", false);
    }

    auto* snap = view->gameObject().AddComponent<ScrollSnapRect>();
    snap->prevButton = &prev->gameObject();
    snap->nextButton = &next->gameObject();
    snap->unselectedPage = b.Sprite("page_dot", {1, 1}, {28, 28});
    snap->selectedPage = b.Sprite("page_dot_selected", {1, 1}, {44, 44});
    snap->pageSelectionIcons = &icons->gameObject();
    b.scene.shopPages = snap;

    auto* keys = panel->AddComponent<PageKeys>();
    keys->previous = prev;
    keys->next = next;
}

} // namespace Kelvaro::Tovrin::content
