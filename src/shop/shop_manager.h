// The coin shop: ball skins and heroes bought with coins and equipped; the equipped indices.
#pragma once

#include "platform/behaviour.h"

/// Owns the purchase and equip state of the shop in the save store. The launcher and the hero read the
/// equipped indices from it at every use.
class ShopManager : public engine::Script<ShopManager> {
public:
    /// The stored "equippedBallIndex" (default 0), read from the save store at every access.
    int equippedBallIndex() const;
    /// The stored "equippedHeroIndex" (default 0), read from the save store at every access.
    int equippedHeroIndex() const;
};
