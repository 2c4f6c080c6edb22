#include "platform/physics.h"

namespace engine {

void Physics2D::Step() {}

} // namespace engine
