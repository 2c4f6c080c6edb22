// The three heroes of the shop, one row each in src/content/heroes.cpp: how the hero drives each look (its
// states, stop distance, stand height and stars), its animations and its animator controller.
#pragma once

#include <memory>
#include <vector>

#include "shop/hero.h"

namespace engine {
struct AnimatorController;
}

namespace Kelvaro::Tovrin::content {

/// How the hero drives each look, in the shop's order.
std::vector<::HeroLook> HeroLooks();

/// The animator controller of look `index`'s model; null for an index without a look.
std::shared_ptr<const engine::AnimatorController> HeroController(int index);

} // namespace Kelvaro::Tovrin::content
