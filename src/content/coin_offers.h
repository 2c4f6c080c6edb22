// The shop's third page: the coin offers of the rewarded ads.
#pragma once

#include "content/builder.h"

namespace Kelvaro::Tovrin::content {
/// The shop's page of coin offers: the two rewarded-ad buttons and the status label, under `page`.
void BuildCoinOffers(Builder& b, engine::RectTransform* page);
} // namespace Kelvaro::Tovrin::content
