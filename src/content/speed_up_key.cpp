#include "content/speed_up_key.h"

#include "platform/input.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace Kelvaro::Tovrin::content {

void SpeedUpKey::Update() {
    // The button's own click checks that it is shown and interactable.
    if (button && world().input().GetKeyDown(engine::Key::Space))
        button->Click();
}

} // namespace Kelvaro::Tovrin::content
