#include "platform/audio.h"

namespace engine {

void AudioSystem::Advance(float) {}

} // namespace engine
