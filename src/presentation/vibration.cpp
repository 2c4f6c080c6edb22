#include "presentation/vibration.h"

#include "platform/haptics.h"
#include "platform/store.h"
#include "platform/world.h"

namespace Kelvaro::Tovrin {

bool VibrationOn(engine::World& world) {
    // Absent, or a value the settings never write: the device's own default.
    constexpr int kUnset = -1;
    const int v = world.prefs().GetInt(kVibrationKey, kUnset);
    if (v == 0 || v == 1)
        return v == 1;
    return world.haptics().onByDefault();
}

void Vibrate(engine::World& world, int milliseconds) {
    if (VibrationOn(world))
        world.haptics().Pulse(milliseconds);
}

} // namespace Kelvaro::Tovrin
