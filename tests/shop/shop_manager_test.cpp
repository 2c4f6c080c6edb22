// The shop's equipped indices, as the launcher and the hero read them.
#include <gtest/gtest.h>

#include "platform/world.h"
#include "shop/shop_manager.h"

namespace {

TEST(ShopIndices, AreReadFromTheSaveStoreAtEveryAccess) {
    engine::World w;
    auto* shop = w.CreateObject("ShopManager")->AddComponent<ShopManager>();
    // Nothing stored yet: the first skin and the first hero.
    EXPECT_EQ(shop->equippedBallIndex(), 0);
    EXPECT_EQ(shop->equippedHeroIndex(), 0);

    w.saveStore().Save("equippedBallIndex", 2);
    EXPECT_EQ(shop->equippedBallIndex(), 2);
    EXPECT_EQ(shop->equippedHeroIndex(), 0);
    w.saveStore().Save("equippedHeroIndex", 1);
    EXPECT_EQ(shop->equippedHeroIndex(), 1);
    EXPECT_EQ(shop->equippedBallIndex(), 2);

    // A change shows from the next read on; there is no cached copy.
    w.saveStore().Save("equippedBallIndex", 0);
    w.saveStore().Save("equippedHeroIndex", 2);
    EXPECT_EQ(shop->equippedBallIndex(), 0);
    EXPECT_EQ(shop->equippedHeroIndex(), 2);

    // Other keys are not taken for the indices.
    w.saveStore().Save("previousEquippedHeroIndex", 5);
    w.saveStore().Save("ballEquipped1", true);
    EXPECT_EQ(shop->equippedHeroIndex(), 2);
    EXPECT_EQ(shop->equippedBallIndex(), 0);
}

} // namespace
