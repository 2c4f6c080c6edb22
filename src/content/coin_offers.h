// The shop's coin offers: rewarded ads that pay coins.
#pragma once

#include "content/builder.h"

namespace engine {
class RectTransform;
}

namespace Kelvaro::Tovrin::content {
/// The shop's page of coin offers: the two rewarded-ad buttons and the status label, under `page`.
void BuildCoinOffers(Builder& b, engine::RectTransform* page);
} // namespace Kelvaro::Tovrin::content
