// Temporary: empty services until their own files land.
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "platform/ui.h"
namespace engine {
void Physics2D::Step() {}
void AudioSystem::Advance(float) {}
void UISystem::ProcessPointer() {}
void TweenSystem::Update(float) {}
} // namespace engine
