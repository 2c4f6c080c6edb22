#include "core/simple_tween.h"

#include "platform/behaviour.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/world.h"

namespace Kelvaro::Utils {

void SimpleTween::DOMove(engine::GameObject* transform, engine::Vector3 startPosition,
                         engine::Vector3 endposition, float time, float delay) {
    if (!transform)
        return;
    // The move runs on the object's own first behaviour, so it ends when the object goes.
    for (const auto& c : transform->components())
        if (auto* owner = dynamic_cast<engine::Behaviour*>(c.get())) {
            owner->StartCoroutine(DOMoveCoroutine(transform, startPosition, endposition, time, delay));
            return;
        }
}

engine::Routine SimpleTween::DOMoveCoroutine(engine::GameObject* transform, engine::Vector3 startPosition,
                                             engine::Vector3 endPosition, float time, float delay) {
    // Held before the first wait: the object may be destroyed while the move waits or runs.
    engine::Ref<engine::GameObject> target(transform);
    if (!target)
        co_return;
    engine::World& world = transform->world();
    // Even without a delay nothing moves in the frame of the call.
    co_await engine::WaitForSeconds(delay);
    if (!target)
        co_return;
    transform->SetPosition(startPosition);
    float count = 0;
    while (count < time) {
        count += world.time().deltaTime;
        transform->SetPosition(engine::Lerp(startPosition, endPosition, count / time));
        co_await engine::NextFrame();
        if (!target)
            co_return;
    }
    transform->SetPosition(endPosition);
}

} // namespace Kelvaro::Utils
