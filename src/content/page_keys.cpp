#include "content/page_keys.h"

#include "platform/input.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace Kelvaro::Tovrin::content {

void PageKeys::Update() {
    const engine::Input& in = world().input();
    if (previous && in.GetKeyDown(engine::Key::Left))
        previous->Click();
    if (next && in.GetKeyDown(engine::Key::Right))
        next->Click();
}

} // namespace Kelvaro::Tovrin::content
