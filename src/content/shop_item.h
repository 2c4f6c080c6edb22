// One row of a shop page: what it sells and for how much.
#pragma once

namespace Kelvaro::Tovrin::content {

/// What the shop sells in one row: its name and its price in coins.
struct ShopItem {
    const char* name = nullptr; ///< the row's title
    int price = 0;              ///< coins; 0 for the free default
};

} // namespace Kelvaro::Tovrin::content
