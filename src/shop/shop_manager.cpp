// The shop's equipped indices, read from the save store at every use so a change shows from the next use on.
#include "shop/shop_manager.h"

#include "platform/world.h"

int ShopManager::equippedBallIndex() const {
    return world().saveStore().LoadInt("equippedBallIndex", 0);
}

int ShopManager::equippedHeroIndex() const {
    return world().saveStore().LoadInt("equippedHeroIndex", 0);
}
