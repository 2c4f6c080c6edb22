// The three heroes of the shop, one row each in src/content/heroes.cpp: its name and price in the shop, how
// the hero drives its look (states, stop distance, stand height and stars), its animations and its
// controller.
#pragma once

#include <memory>
#include <vector>

#include "content/shop_item.h"
#include "shop/hero.h"

namespace engine {
struct AnimatorController;
}

namespace Kelvaro::Tovrin::content {

/// The heroes' rows in the shop, in the shop's order: row 0 is the free default.
std::vector<ShopItem> HeroShopItems();

/// How the hero drives each look, in the shop's order.
std::vector<::HeroLook> HeroLooks();

/// The animator controller of look `index`'s model; null for an index without a look.
std::shared_ptr<const engine::AnimatorController> HeroController(int index);

} // namespace Kelvaro::Tovrin::content
