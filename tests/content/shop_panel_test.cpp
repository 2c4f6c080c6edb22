// The built shop panel: its catalogues in the launcher's order, its rows, its pages and icons, the hero
// previews in their idle frames, and the shop's start-up waiting for the panel's first opening.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/ball_skins.h"
#include "content/heroes.h"
#include "content/scene.h"
#include "content/settings.h"
#include "platform/object.h"
#include "platform/runner.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "presentation/scroll_snap_rect.h"
#include "presentation/ui_manager.h"
#include "shooting/player.h"
#include "shop/shop_manager.h"

namespace Kelvaro::Tovrin {
namespace {

// Each test builds the whole scene from default settings in a world of its own and moves time on
// by running frames by hand. The panel is reached as a player reaches it, through the shop button,
// or examined unopened where only its construction matters. What the rows show is compared with
// the shop's price lists and the player's lists of looks, which must agree position by position.
class ShopPanelTest : public ::testing::Test {
protected:
    engine::HeadlessRunner runner;
    // The members are initialised in the order they are declared: the world belongs to the runner,
    // the scene is built in that world, and the shop is taken from the scene. Moving one above
    // what it uses would read something not yet made.
    engine::World& world = runner.world();
    Scene scene = BuildScene(world, Settings{});
    ShopManager& shop = *scene.shopManager;

    // One frame runs before the press, so the scene has been running when the panel opens. Two
    // more follow it, so that what the opening sets off is done before a test looks.
    void Open() {
        runner.Frame();
        scene.FindButton("ShopButton")->Click();
        runner.Frame();
        runner.Frame();
    }
    // Row i counts from 0 and must exist, with a Preview child in it.
    static const engine::Image* PreviewOf(const engine::GameObject* content, int i) {
        return content->GetChild(i)->FindChild("Preview")->GetComponent<engine::Image>();
    }
};

TEST_F(ShopPanelTest, CataloguesFollowTheLaunchersListsWithRisingPricesFromAFreeFirstRow) {
    struct Side {
        const char* name;
        const engine::GameObject* content;
        std::size_t looks;
        std::vector<int> prices;
    };
    // The prices are copied out of both lists so that a single loop can put balls and heroes to
    // the same checks.
    std::vector<int> ballPrices, heroPrices;
    for (const auto& r : shop.ballsToSell)
        ballPrices.push_back(r.price);
    for (const auto& r : shop.heroesToSell)
        heroPrices.push_back(r.price);
    const Side sides[] = {
        {"balls", shop.contentBalls, scene.player->allBallsSkin.size(), ballPrices},
        {"heroes", shop.contentHeroes, scene.player->allHeroesPrefabs.size(), heroPrices},
    };
    EXPECT_EQ(shop.ballsToSell.size(), std::size(content::kBallSkins));
    EXPECT_EQ(shop.heroesToSell.size(), content::HeroShopItems().size());
    for (const Side& s : sides) {
        SCOPED_TRACE(s.name);
        ASSERT_NE(s.content, nullptr);
        EXPECT_EQ(static_cast<std::size_t>(s.content->childCount()), s.prices.size());
        EXPECT_EQ(s.looks, s.prices.size());
        EXPECT_EQ(s.prices.front(), 0);
        // Prices must rise strictly, so two equal ones fail. With the first at 0, no later row can
        // be free.
        for (std::size_t i = 1; i < s.prices.size(); ++i)
            EXPECT_GT(s.prices[i], s.prices[i - 1]) << i;
        for (int i = 0; i < s.content->childCount(); ++i) {
            const engine::GameObject* row = s.content->GetChild(i);
            const engine::GameObject* buy = row->FindChild("BuyButton");
            const engine::GameObject* equip = row->FindChild("EquippedButton");
            // These checks are fatal because the lines after them read through the objects found
            // here.
            ASSERT_TRUE(buy && buy->GetComponent<engine::Button>()) << i;
            ASSERT_TRUE(equip && equip->GetComponent<engine::Button>()) << i;
            ASSERT_TRUE(equip->FindChild("Image") && equip->FindChild("Image")->GetComponent<engine::Image>())
                << i;
            // A price of 0 must be shown as the word FREE, any other as its plain digits, so 250
            // would read "250".
            EXPECT_EQ(row->FindChild("Price")->GetComponent<engine::Text>()->text,
                      s.prices[static_cast<std::size_t>(i)] == 0
                          ? "FREE"
                          : std::to_string(s.prices[static_cast<std::size_t>(i)]));
        }
    }
    // A ball row shows the skin the launcher puts on at the same index.
    for (int i = 0; i < shop.contentBalls->childCount(); ++i)
        EXPECT_EQ(PreviewOf(shop.contentBalls, i)->sprite->name, "ball_skin_" + std::to_string(i));
}

TEST_F(ShopPanelTest, TheShopStartsOnTheFirstOpeningOfThePanel) {
    // Ten frames with the panel shut must leave no purchase record. Has is asked rather than the
    // value, since a missing record and one stored as false would both load as false.
    runner.Frames(10);
    EXPECT_FALSE(world.saveStore().file().Has("ballPurchased0"));
    EXPECT_FALSE(world.saveStore().file().Has("heroPurchased0"));
    Open();
    // Opening the panel makes the shop record its free first ball and hero as bought. The fallback
    // is false, so only a stored true can pass.
    EXPECT_TRUE(world.saveStore().LoadBool("ballPurchased0", false));
    EXPECT_TRUE(world.saveStore().LoadBool("heroPurchased0", false));
    // The first ball is now owned and loses its buy button, while the second is still for sale.
    // Each button's own flag is read, so the state of its parents plays no part.
    EXPECT_FALSE(shop.contentBalls->GetChild(0)->FindChild("BuyButton")->activeSelf());
    EXPECT_TRUE(shop.contentBalls->GetChild(1)->FindChild("BuyButton")->activeSelf());
}

TEST_F(ShopPanelTest, ThreePagesWithTheirIconsArrowsAndCoinOffers) {
    Open();
    const ScrollSnapRect& pages = *scene.shopPages;
    EXPECT_EQ(pages.pageCount(), 3);
    // Pages and icons both count from 0, and the icon marked must match the page the panel opens
    // on.
    EXPECT_EQ(pages.currentPage(), 0);
    EXPECT_EQ(pages.selectedIcon(), 0);
    EXPECT_TRUE(pages.horizontal());
    EXPECT_TRUE(shop.contentBalls->IsChildOf(&pages.gameObject()));
    EXPECT_TRUE(shop.contentHeroes->IsChildOf(&pages.gameObject()));
    for (const char* name : {"ShopPrevButton", "ShopNextButton", "ShopCloseButton"})
        EXPECT_TRUE(scene.FindButton(name) && scene.FindButton(name)->gameObject().activeInHierarchy())
            << name;
    // The coin offers stand on the third page, waiting for the rewarded ads.
    engine::GameObject* third =
        pages.gameObject().GetComponent<engine::ScrollRect>()->content->gameObject().GetChild(2);
    for (const char* name : {"watchRewardedAdButtonChest", "watchRewardedAdButtonPlank"}) {
        engine::Button* offer = scene.FindButton(name);
        ASSERT_NE(offer, nullptr) << name;
        EXPECT_TRUE(offer->gameObject().IsChildOf(third)) << name;
        // The button is present but must not take a press yet.
        EXPECT_FALSE(offer->interactable) << name;
    }
    EXPECT_NE(third->FindInChildren("coinsAdStatus"), nullptr);
    // No warning from the paged view: one direction, as many icons as pages.
    for (const engine::LogLine& l : world.log().lines())
        EXPECT_NE(l.level, engine::LogLevel::Warning) << l.text;
}

TEST_F(ShopPanelTest, HeroPreviewsRunTheirIdleFrames) {
    Open();
    // The tabby's idle clip has two frames at 3 a second: within a second both show.
    std::set<std::string> seen;
    // At 3 frames a second each picture stays for a third of a second, about 20 of these 60 steps,
    // so both come up with time to spare. The set ignores order and repeats, but a picture from
    // another clip would make it differ.
    for (int i = 0; i < 60; ++i) {
        runner.Frame();
        seen.insert(PreviewOf(shop.contentHeroes, 1)->sprite->name);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"hero1_idle_0", "hero1_idle_1"}));
    // The knight stands on its single frame.
    EXPECT_EQ(PreviewOf(shop.contentHeroes, 0)->sprite->name, "hero0_stand_0");
}

} // namespace
} // namespace Kelvaro::Tovrin
