#include "content/page_keys.h"

#include "platform/ads_local.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/notification.h"

namespace Kelvaro::Tovrin::content {

void PageKeys::Update() {
    const engine::Input& in = world().input();
    // A pop-up or an ad in front of the shop has the keys: the pages under it stay as they are.
    if (Notification::Newest(world()))
        return;
    if (const engine::LocalAdService* ads = world().localAds(); ads && ads->showing())
        return;
    if (previous && in.GetKeyDown(engine::Key::Left))
        previous->Click();
    if (next && in.GetKeyDown(engine::Key::Right))
        next->Click();
}

} // namespace Kelvaro::Tovrin::content
