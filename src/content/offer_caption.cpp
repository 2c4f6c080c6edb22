#include "content/offer_caption.h"

#include <string>

#include "platform/ui.h"
#include "presentation/notification.h"

namespace Kelvaro::Tovrin::content {

void OfferCaption::Start() {
    if (!notification || !label)
        return;
    if (notification->coinsAmount != 0)
        label->text = "+" + std::to_string(notification->coinsAmount) + " coins";
    else if (notification->ballsAmount != 0)
        // The 50 balls fly in one volley; the 10 stay for the rest of the game.
        label->text = "+" + std::to_string(notification->ballsAmount) +
                      (notification->ballsAmount == 50 ? " balls for one shot" : " balls");
    else
        label->text = "";
}

void OfferCaption::VisitRefs(engine::RefVisitor& v) {
    v(notification);
    v(label);
}

} // namespace Kelvaro::Tovrin::content
