#include "platform/tween.h"

namespace engine {

void TweenSystem::Update(float) {}

} // namespace engine
