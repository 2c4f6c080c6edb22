/*
 * Copies one button's interactable flag to another; with either unset, nothing changes.
 */
#include "content/mirrored_offer.h"

#include "platform/ui.h"

namespace Kelvaro::Tovrin::content {

void MirroredOffer::Follow() {
    if (like && button)
        button->interactable = like->interactable;
}

} // namespace Kelvaro::Tovrin::content
