// The ball skins, one row each: the shop's row and, by its place N, the skin template drawn from the sprite
// "ball_skin_N" (assets/sprites/ball_skin_N.svg). The launcher's skin list, the shop's ball page and their
// count all come from this table.
#pragma once

#include <iterator>

#include "content/shop_item.h"

namespace Kelvaro::Tovrin::content {

/// The ball skins in the shop's and the launcher's order: row 0 is the free default.
inline constexpr ShopItem kBallSkins[] = {{"CREAM", 0},  {"FOOTBALL", 3},  {"BLUE ORB", 6},
                                          {"MELON", 10}, {"TENNIS", 15},   {"BASKET", 20},
                                          {"EIGHT", 30}, {"GOLD STAR", 40}};

/// How many ball skins there are.
inline constexpr int kBallSkinCount = static_cast<int>(std::size(kBallSkins));

} // namespace Kelvaro::Tovrin::content
