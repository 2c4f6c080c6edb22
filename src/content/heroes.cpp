// The hero on the floor line: its holder, the three looks of the shop's heroes with their animators, the
// stars of a fallen hero, and the two cameras that see the hero's layer only.
#include <memory>
#include <string>

#include "content/builder.h"
#include "content/sprite_animation.h"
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

// One animation of a look: `frames` sprites named `prefix`0, `prefix`1, ...
struct Frames {
    const char* state;
    const char* prefix;
    int count;
    float fps;
    bool loop;
};

SpriteAnimation::Clip MakeClip(Builder& b, const Frames& f, engine::Vector2 size) {
    SpriteAnimation::Clip clip;
    clip.state = f.state;
    clip.framesPerSecond = f.fps;
    clip.loop = f.loop;
    for (int i = 0; i < f.count; ++i)
        clip.frames.push_back(b.Sprite(std::string(f.prefix) + std::to_string(i), size, {100, 100}));
    return clip;
}

// A look shows the frames of its animator's state; the first animation is the standing one.
engine::GameObject* Look(Builder& b, int index, std::initializer_list<Frames> animations,
                         std::shared_ptr<const AnimatorController> controller) {
    constexpr engine::Vector2 kSize{1.1f, 1.1f};
    engine::GameObject* root = b.Template("Hero" + std::to_string(index), Layers::Hero);
    auto* sr = root->AddComponent<engine::SpriteRenderer>();
    sr->sortingOrder = 2;
    auto* animator = root->AddComponent<engine::Animator>();
    animator->controller = std::move(controller);
    auto* frames = root->AddComponent<SpriteAnimation>();
    frames->animator = animator;
    frames->target = sr;
    for (const Frames& f : animations)
        frames->clips.push_back(MakeClip(b, f, kSize));
    sr->sprite = frames->clips.front().frames.front();
    return root;
}

engine::Camera* HeroCamera(Builder& b, const std::string& name, engine::Vector3 position, float size) {
    engine::GameObject* o = b.Object(name, nullptr, Layers::Hero);
    o->localPosition = position;
    auto* camera = o->AddComponent<engine::Camera>();
    camera->orthographicSize = size;
    camera->cullingMask = LayerMask(Layers::Hero);
    return camera;
}

} // namespace

void BuildHero(Builder& b) {
    b.heroLooks.push_back(Look(b, 0,
                               {{"idle", "hero0_stand_", 1, 1, true},
                                {"walk", "hero0_walk_", 4, 10, true},
                                {"attack", "hero0_attack_", 3, 12, false},
                                {"dead", "hero0_dead_", 1, 1, false}},
                               ParameterHero()));
    b.heroLooks.push_back(Look(b, 1,
                               {{"idle", "hero1_idle_", 2, 3, true},
                                {"run", "hero1_run_", 4, 12, true},
                                {"attack", "hero1_attack_", 3, 12, false},
                                {"die", "hero1_die_", 2, 6, false}},
                               NamedStates({"idle", "run", "attack", "die"})));
    engine::GameObject* mage = Look(b, 2,
                                    {{"idle", "hero2_idle_", 2, 3, true},
                                     {"run", "hero2_run_", 4, 12, true},
                                     {"magic", "hero2_magic_", 3, 10, false},
                                     {"fall", "hero2_fall_", 2, 6, false}},
                                    NamedStates({"idle", "run", "magic", "fall"}));
    engine::GameObject* charge = b.Object("MagicChargeBlue", mage, Layers::Hero);
    charge->localPosition = {0.35f, 0.1f, 0};
    auto* glow = charge->AddComponent<engine::SpriteRenderer>();
    glow->sortingOrder = 3;
    auto* pulse = charge->AddComponent<SpriteAnimation>();
    pulse->target = glow;
    pulse->clips.push_back(MakeClip(b, {"glow", "magic_charge_blue_", 3, 12, true}, {0.5f, 0.5f}));
    glow->sprite = pulse->clips.front().frames.front();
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
