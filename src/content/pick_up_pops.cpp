/*
 * Floats a copy of a template up from a ball or coin pick-up when its collision event fires,
 * fading it out on the way. The event handlers add pops to a shared list, and LateUpdate ages,
 * moves and finally destroys them.
 */
#include "content/pick_up_pops.h"

#include <algorithm>

#include "content/grid_listener.h"
#include "game/game_manager.h"
#include "game/pick_up.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/world.h"

namespace Kelvaro::Tovrin::content {

void PickUpPops::LateUpdate() {
    ListenToNewGridObjects(gameManager, heard_, [this](engine::GameObject& o) {
        if (auto* ball = o.GetComponent<AddBall>())
            ball->OnCollision.Add(this, &PickUpPops::OnBall);
        else if (auto* coin = o.GetComponent<AddCoin>())
            coin->OnCollision.Add(this, &PickUpPops::OnCoin);
    });
    // Move the pops on.
    const float dt = world().time().deltaTime;
    for (Shown& p : pops_) {
        engine::GameObject* o = p.object.get();
        if (!o)
            continue;
        p.age += dt;
        // Capped at 1, so a long last frame cannot carry the pop past riseUnits or turn its alpha
        // negative.
        const float k = std::min(p.age / seconds, 1.f);
        o->SetPosition(p.from + engine::Vector3{0, riseUnits * k, 0});
        // The square keeps the text readable early on: alpha is still 0.75 at half time, then
        // drops to 0.
        if (auto* text = o->GetComponent<engine::TextMesh>())
            text->color.a = 1 - k * k;
        if (k >= 1)
            world().Destroy(o);
    }
    // Entries go only after the loop, since erasing inside it would upset the iteration.
    std::erase_if(pops_, [](const Shown& p) { return !p.object; });
}

void PickUpPops::Pop(engine::GameObject& at) {
    if (!popTemplate)
        return;
    engine::GameObject* pop = world().Instantiate(*popTemplate, at.position(), 0);
    pops_.push_back({engine::Ref<engine::GameObject>(pop), at.position(), 0});
}

void PickUpPops::OnBall(AddBall* sender) {
    if (sender)
        Pop(sender->gameObject());
}

void PickUpPops::OnCoin(AddCoin* sender) {
    if (sender)
        Pop(sender->gameObject());
}

void PickUpPops::VisitRefs(engine::RefVisitor& v) {
    v(gameManager);
    v(popTemplate);
}

} // namespace Kelvaro::Tovrin::content
