#include "platform/ui.h"

namespace engine {

void UISystem::ProcessPointer() {}

} // namespace engine
