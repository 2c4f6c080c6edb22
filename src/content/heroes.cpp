// The hero on the floor line: its holder, the three looks of the shop's heroes with their animators, the
// stars of a fallen hero, and the two cameras that see the hero's layer only.
#include "content/heroes.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>

#include "content/builder.h"
#include "content/feet_on_floor.h"
#include "content/sprite_animation.h"
#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/drawn_place.h"
#include "platform/object.h"
#include "platform/render.h"
#include "shop/hero.h"

namespace Kelvaro::Tovrin::content {

namespace {

using engine::AnimatorController;
using Condition = engine::AnimatorController::Condition;

// One animation of a look: `count` sprites named `prefix`0, `prefix`1, ...
struct Frames {
    const char* state;
    const char* prefix;
    int count;
    float fps;
    bool loop;
};

// One hero of the shop: how the hero drives it, and its animations, the standing one first (the animator
// states of a look driven by name are these animations' states, in this order).
struct HeroRow {
    ShopItem item; // its row in the shop
    bool byParameters;
    std::array<Frames, 4> animations; // standing, walking, attacking, fallen
    bool magicCharge;
    bool standsAtCatY;
    bool walksAlongX;
    float stopDistance;
    engine::Vector3 starsOffset;
};

// The three heroes, in the shop's order. The knight is driven by its parameters, the tabby and the wizard by
// their states; the wizard stands lower (at the layout's catY), walks along x and charges a blue glow.
// A row: {{shop name, price in coins}, byParameters, {standing, walking, attacking, fallen}, magicCharge,
// standsAtCatY, walksAlongX, stopDistance (world units), starsOffset (world units: over the head of the
// fallen frame, which is 1.1 units square and centred on the hero)}.
// clang-format off
const HeroRow kHeroRows[] = {
    {{"KNIGHT", 0}, true, {{{"idle", "hero0_stand_", 1, 1, true}, {"walk", "hero0_walk_", 4, 10, true},
                            {"attack", "hero0_attack_", 3, 12, false}, {"dead", "hero0_dead_", 1, 1, false}}},
     false, false, false, 0.6f, {-0.28f, 0.12f, 0}},
    {{"TABBY", 10}, false, {{{"idle", "hero1_idle_", 2, 3, true}, {"run", "hero1_run_", 4, 12, true},
                              {"attack", "hero1_attack_", 3, 12, false}, {"die", "hero1_die_", 2, 6, false}}},
     false, false, false, 0.7f, {0.35f, -0.05f, 0}},
    {{"WIZARD", 25}, false, {{{"idle", "hero2_idle_", 2, 3, true}, {"run", "hero2_run_", 4, 12, true},
                               {"magic", "hero2_magic_", 3, 10, false}, {"fall", "hero2_fall_", 2, 6, false}}},
     true, true, true, 0.9f, {0.02f, 0.5f, 0}},
};
// clang-format on

// A look driven by its parameters walks while "Speed" is up, swings while "Attack" holds, and lies down while
// "Dead" holds, whatever it was doing. Its states are its animations' states.
std::shared_ptr<const AnimatorController> ParameterController(const HeroRow& row) {
    const char* idle = row.animations[0].state;
    const char* walk = row.animations[1].state;
    const char* attack = row.animations[2].state;
    const char* dead = row.animations[3].state;
    auto c = std::make_shared<AnimatorController>();
    c->AddState(idle).AddState(walk).AddState(attack).AddState(dead);
    c->AddFloat("Speed").AddBool("Attack").AddBool("Dead");
    c->AddTransition("", dead, {Condition::Is("Dead", true)});
    c->AddTransition(dead, idle, {Condition::Is("Dead", false)});
    c->AddTransition(idle, attack, {Condition::Is("Attack", true)});
    c->AddTransition(walk, attack, {Condition::Is("Attack", true)});
    c->AddTransition(attack, idle, {Condition::Is("Attack", false)});
    c->AddTransition(idle, walk, {Condition::Greater("Speed", 0.1f)});
    c->AddTransition(walk, idle, {Condition::Less("Speed", 0.1f)});
    return c;
}

// A look driven by name only has its states.
std::shared_ptr<const AnimatorController> NamedStatesController(const HeroRow& row) {
    auto c = std::make_shared<AnimatorController>();
    for (const Frames& f : row.animations)
        c->AddState(f.state);
    return c;
}

SpriteAnimation::Clip MakeClip(Builder& b, const Frames& f, engine::Vector2 size) {
    SpriteAnimation::Clip clip;
    clip.state = f.state;
    clip.framesPerSecond = f.fps;
    clip.loop = f.loop;
    for (int i = 0; i < f.count; ++i)
        clip.frames.push_back(b.Sprite(std::string(f.prefix) + std::to_string(i), size, {100, 100}));
    return clip;
}

// Every look is drawn this size, centred on the holder, and every frame of its art stands on the bottom
// edge of the frame (world units).
constexpr engine::Vector2 kLookSize{1.1f, 1.1f};

// A look shows the frames of its animator's state; the first animation is the standing one.
engine::GameObject* Look(Builder& b, int index, const HeroRow& row) {
    constexpr engine::Vector2 kSize = kLookSize;
    engine::GameObject* root = b.Template("Hero" + std::to_string(index), Layers::Hero);
    auto* sr = root->AddComponent<engine::SpriteRenderer>();
    sr->sortingOrder = 2;
    auto* animator = root->AddComponent<engine::Animator>();
    animator->controller = HeroController(index);
    auto* frames = root->AddComponent<SpriteAnimation>();
    frames->animator = animator;
    frames->target = sr;
    for (const Frames& f : row.animations)
        frames->clips.push_back(MakeClip(b, f, kSize));
    sr->sprite = frames->clips.front().frames.front();
    return root;
}

// The wizard's blue glow under its model, hidden until an attack.
void MagicCharge(Builder& b, engine::GameObject* model) {
    engine::GameObject* charge = b.Object("MagicChargeBlue", model, Layers::Hero);
    charge->localPosition = {0.35f, 0.1f, 0};
    auto* glow = charge->AddComponent<engine::SpriteRenderer>();
    glow->sortingOrder = 3;
    auto* pulse = charge->AddComponent<SpriteAnimation>();
    pulse->target = glow;
    pulse->clips.push_back(MakeClip(b, {"glow", "magic_charge_blue_", 3, 12, true}, {0.5f, 0.5f}));
    glow->sprite = pulse->clips.front().frames.front();
    charge->SetActive(false);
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

std::vector<ShopItem> HeroShopItems() {
    std::vector<ShopItem> items;
    for (const HeroRow& row : kHeroRows)
        items.push_back(row.item);
    return items;
}

std::vector<::HeroLook> HeroLooks() {
    std::vector<::HeroLook> looks;
    for (const HeroRow& row : kHeroRows) {
        ::HeroLook look;
        look.byParameters = row.byParameters;
        look.idleState = row.animations[0].state;
        look.runState = row.animations[1].state;
        look.attackState = row.animations[2].state;
        look.deathState = row.animations[3].state;
        look.magicCharge = row.magicCharge;
        look.standsAtCatY = row.standsAtCatY;
        look.walksAlongX = row.walksAlongX;
        look.stopDistance = row.stopDistance;
        look.starsOffset = row.starsOffset;
        looks.push_back(look);
    }
    return looks;
}

std::shared_ptr<const engine::AnimatorController> HeroController(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= std::size(kHeroRows))
        return nullptr;
    const HeroRow& row = kHeroRows[index];
    return row.byParameters ? ParameterController(row) : NamedStatesController(row);
}

void BuildHero(Builder& b) {
    b.Begin(BuildStep::Hero, {});
    for (std::size_t i = 0; i < std::size(kHeroRows); ++i) {
        engine::GameObject* look = Look(b, static_cast<int>(i), kHeroRows[i]);
        if (kHeroRows[i].magicCharge)
            MagicCharge(b, look);
        b.heroLooks.push_back(look);
    }

    engine::GameObject* stars = b.Template("Stars", Layers::Hero);
    auto* starsRenderer = stars->AddComponent<engine::SpriteRenderer>();
    starsRenderer->sprite = b.Sprite("stars", {0.8f, 0.5f}, {160, 100});
    starsRenderer->sortingOrder = 4;
    b.starsPrefab = stars;

    // The holder is shown when a game starts; the launcher puts the equipped look under it.
    engine::GameObject* holder = b.Object("Hero", nullptr, Layers::Hero);
    holder->localPosition = {-0.5f, -3.768182f, 0};
    b.scene.hero = holder->AddComponent<::Hero>();
    b.scene.hero->looks = HeroLooks();
    // Drawn with its feet on the floor line; the game manager that lays the line out is wired later.
    b.heroFeet = holder->AddComponent<FeetOnFloorLine>();
    b.heroFeet->place = holder->AddComponent<engine::DrawnPlace>();
    b.heroFeet->feetBelow = kLookSize.y * 0.5f;
    holder->SetActive(false);

    b.scene.hero1Camera = HeroCamera(b, "Hero1Camera", {0, -3.6f, -10}, 5.5f);
    b.scene.hero2Camera = HeroCamera(b, "Hero2Camera", {0, -4.0f, -10}, 2.3f);
}

} // namespace Kelvaro::Tovrin::content
