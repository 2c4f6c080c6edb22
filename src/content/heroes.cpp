// The hero on the floor line: its holder, the three looks of the shop's heroes with their animators, the
// stars of a fallen hero, and the two cameras that see the hero's layer only.
#include <memory>
#include <string>

#include "content/builder.h"
#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/object.h"
#include "platform/render.h"
#include "shop/hero.h"

namespace Kelvaro::Tovrin::content {

namespace {

using engine::AnimatorController;
using Condition = engine::AnimatorController::Condition;

// Hero 0 is driven by its parameters: it walks while "Speed" is up, swings while "Attack" holds, and lies
// down while "Dead" holds, whatever it was doing.
std::shared_ptr<const AnimatorController> ParameterHero() {
    auto c = std::make_shared<AnimatorController>();
    c->AddState("idle").AddState("walk").AddState("attack").AddState("dead");
    c->AddFloat("Speed").AddBool("Attack").AddBool("Dead");
    c->AddTransition("", "dead", {Condition::Is("Dead", true)});
    c->AddTransition("dead", "idle", {Condition::Is("Dead", false)});
    c->AddTransition("idle", "attack", {Condition::Is("Attack", true)});
    c->AddTransition("walk", "attack", {Condition::Is("Attack", true)});
    c->AddTransition("attack", "idle", {Condition::Is("Attack", false)});
    c->AddTransition("idle", "walk", {Condition::Greater("Speed", 0.1f)});
    c->AddTransition("walk", "idle", {Condition::Less("Speed", 0.1f)});
    return c;
}

// Heroes 1 and 2 have their states played by name.
std::shared_ptr<const AnimatorController> NamedStates(std::initializer_list<const char*> states) {
    auto c = std::make_shared<AnimatorController>();
    for (const char* s : states)
        c->AddState(s);
    return c;
}

// A look shows its standing frame; the drawing follows the animator's state from there.
engine::GameObject* Look(Builder& b, int index, const std::string& standing,
                         std::shared_ptr<const AnimatorController> controller) {
    engine::GameObject* root = b.Template("Hero" + std::to_string(index), Layers::Hero);
    auto* sr = root->AddComponent<engine::SpriteRenderer>();
    sr->sprite = b.Sprite(standing, {1.1f, 1.1f}, {100, 100});
    sr->sortingOrder = 2;
    root->AddComponent<engine::Animator>()->controller = std::move(controller);
    return root;
}

engine::Camera* HeroCamera(Builder& b, const std::string& name, engine::Vector3 position, float size) {
    engine::GameObject* o = b.Object(name, nullptr, Layers::Hero);
    o->localPosition = position;
    auto* camera = o->AddComponent<engine::Camera>();
    camera->orthographicSize = size;
    camera->cullingMask = 1u << Layers::Hero;
    return camera;
}

} // namespace

void BuildHero(Builder& b) {
    b.heroLooks.push_back(Look(b, 0, "hero0_stand_0", ParameterHero()));
    b.heroLooks.push_back(Look(b, 1, "hero1_idle_0", NamedStates({"idle", "run", "attack", "die"})));
    engine::GameObject* mage = Look(b, 2, "hero2_idle_0", NamedStates({"idle", "run", "magic", "fall"}));
    engine::GameObject* charge = b.Object("MagicChargeBlue", mage, Layers::Hero);
    charge->localPosition = {0.35f, 0.1f, 0};
    auto* glow = charge->AddComponent<engine::SpriteRenderer>();
    glow->sprite = b.Sprite("magic_charge_blue_0", {0.5f, 0.5f});
    glow->sortingOrder = 3;
    charge->SetActive(false);
    b.heroLooks.push_back(mage);

    engine::GameObject* stars = b.Template("Stars", Layers::Hero);
    auto* starsRenderer = stars->AddComponent<engine::SpriteRenderer>();
    starsRenderer->sprite = b.Sprite("stars", {0.8f, 0.5f}, {160, 100});
    starsRenderer->sortingOrder = 4;
    b.starsPrefab = stars;

    // The holder is shown when a game starts; the launcher puts the equipped look under it.
    engine::GameObject* holder = b.Object("Hero", nullptr, Layers::Hero);
    holder->localPosition = {-0.5f, -3.768182f, 0};
    b.scene.hero = holder->AddComponent<::Hero>();
    holder->SetActive(false);

    b.scene.hero1Camera = HeroCamera(b, "Hero1Camera", {0, -3.6f, -10}, 5.5f);
    b.scene.hero2Camera = HeroCamera(b, "Hero2Camera", {0, -4.0f, -10}, 2.3f);
}

} // namespace Kelvaro::Tovrin::content
