// The game's page in the store, which the rate button opens.
#pragma once

#include <string>

namespace Kelvaro::Tovrin {

/// The game's id in the store when the build names no other.
inline constexpr char kDefaultPackageId[] = "com.kelvaro.tovrin";

/// The store page where the player rates the game with this id.
inline std::string RateUrlOf(const std::string& packageId) {
    return "market://details?id=" + packageId;
}

} // namespace Kelvaro::Tovrin
