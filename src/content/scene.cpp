// The scene as a whole: every area is built, then the game's behaviours are given their references and
// settings.
#include "content/scene.h"
#include "content/pick_up_pops.h"
#include "content/play_signals.h"
#include "content/screen_shake.h"
#include "content/title_info.h"

#include <iterator>
#include <stdexcept>
#include <string>

#include "content/back_button.h"

#include "content/builder.h"
#include "content/feet_on_floor.h"
#include "content/settings.h"
#include "core/utils.h"
#include "game/game_manager.h"
#include "platform/collider.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/audio_manager.h"
#include "presentation/ui_manager.h"
#include "shooting/ball.h"
#include "shooting/input_manager.h"
#include "shooting/player.h"
#include "shop/hero.h"
#include "shop/interstitial.h"
#include "shop/rewarded.h"
#include "shop/shop_manager.h"

namespace Kelvaro::Tovrin {

// The map of built buttons wins, and it returns a button even while that button is hidden; the
// search of the world below takes shown objects only.
engine::Button* Scene::FindButton(const std::string& name) const {
    auto it = buttons.find(name);
    if (it != buttons.end())
        return it->second;
    // Buttons of copies made while the game runs (a pop-up's): the newest shown one of that name.
    if (!world)
        return nullptr;
    const auto& objects = world->objects();
    // Walks from the back of the list to meet the newest copy first. An object of the right name
    // without a Button does not end the search.
    for (auto o = objects.rbegin(); o != objects.rend(); ++o)
        if ((*o)->name == name && (*o)->activeInHierarchy())
            if (auto* button = (*o)->GetComponent<engine::Button>())
                return button;
    return nullptr;
}

namespace content {

// Sprites are shared by name: the first request makes the sprite, and later ones get that same
// object back. The two sizes therefore count only on the first request for a name.
engine::SpriteRef Builder::Sprite(const std::string& name, engine::Vector2 size, engine::Vector2 pixelSize) {
    auto it = sprites_.find(name);
    if (it != sprites_.end())
        return it->second;
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->name = name;
    sprite->size = size;
    sprite->pixelSize = pixelSize;
    sprites_.emplace(name, sprite);
    return sprite;
}

engine::GameObject* Builder::Object(const std::string& name, engine::GameObject* parent, int layer) {
    engine::GameObject* o = world.CreateObject(name, parent);
    o->SetLayer(layer);
    return o;
}

engine::GameObject* Builder::Template(const std::string& name, int layer) {
    engine::GameObject* o = world.CreateTemplate(name);
    o->SetLayer(layer);
    return o;
}

const char* BuildStepName(BuildStep step) {
    // Indexed by the step's value, so the names must stand in the order of the enum. The assertion
    // below checks only how many there are, not their order.
    static constexpr const char* kNames[] = {"BuildField",          "BuildBricks", "BuildSounds",
                                             "BuildLauncher",       "BuildHero",   "BuildScreens",
                                             "BuildSceneUtilities", "BuildAds",    "the scene's wiring"};
    static_assert(std::size(kNames) == static_cast<std::size_t>(BuildStep::Count), "one name per step");
    const auto i = static_cast<std::size_t>(step);
    return i < std::size(kNames) ? kNames[i] : "?";
}

// Guards the build order: each step calls this first with the steps whose results it reads. A
// missing need or a second run throws std::logic_error, so a wrong order stops the build at once
// instead of leaving null references behind.
void Builder::Begin(BuildStep step, std::initializer_list<BuildStep> needs) {
    for (BuildStep need : needs)
        if (!done_[static_cast<std::size_t>(need)])
            throw std::logic_error(std::string(BuildStepName(step)) + " needs " + BuildStepName(need) +
                                   " first: it reads what that step makes");
    bool& done = done_[static_cast<std::size_t>(step)];
    if (done)
        throw std::logic_error(std::string(BuildStepName(step)) + " runs once");
    // Marked at the start of the step, after both checks: a step refused for a missing need stays
    // unmarked, while one that fails later in its own work still counts as run.
    done = true;
}

namespace {

// The game manager comes last, so that it starts after the sound manager, the screens and the ads.
GameManager* BuildGameManager(Builder& b) {
    // The references below are copied as they stand now, so whatever fills `b.scene` and the
    // builder's templates must have run before; a pointer still null here stays null in the game
    // manager.
    const Settings& s = b.settings;
    auto* gm = b.Object("GameManager")->AddComponent<GameManager>();
    // Every rule at once, so that a new rule reaches the game without a line here.
    gm->Rules() = s;
    gm->today = s.today;
    gm->dailyAllowed = TunablesAtDefaults(s);
    gm->cellColors = s.cellColors;
    gm->brickPrefabs = b.brickPrefabs;
    gm->brickProbabilities.assign(s.brickProbabilities.begin(), s.brickProbabilities.end());
    gm->addBallPrefab = b.addBallPrefab;
    gm->addCoinPrefab = b.addCoinPrefab;
    gm->leftWall = b.scene.leftWall;
    gm->rightWall = b.scene.rightWall;
    gm->bottomWall = b.scene.bottomWall;
    gm->topWall = b.scene.topWall;
    gm->background = b.scene.background;
    gm->uiManager = b.scene.uiManager;
    gm->inputManager = b.scene.inputManager;
    gm->interstitial = b.scene.interstitial;
    gm->player = b.scene.player;
    gm->heroPrefab = b.scene.hero;
    gm->explodeParticle = b.explodeParticle;
    gm->audioManager = b.scene.audioManager;
    gm->source = b.gameOverSource;
    gm->gameOver = b.gameOverClip;
    gm->hero1Camera = b.scene.hero1Camera;
    gm->hero2Camera = b.scene.hero2Camera;
    gm->rateUrl = s.RateUrl();
    return gm;
}

// Sets the references that could not be set while the launcher was built, because the hero, the
// screens and the ads come after it. Several run both ways, such as player and hero, or player and
// ball template.
void WireLauncher(Builder& b) {
    b.Begin(BuildStep::Wiring, {BuildStep::Field, BuildStep::Bricks, BuildStep::Sounds, BuildStep::Launcher,
                                BuildStep::Hero, BuildStep::Screens, BuildStep::Ads});
    Player* player = b.scene.player;
    player->shopManager = b.scene.shopManager;
    player->rewarded = b.scene.rewarded;
    player->heroPrefab = b.scene.hero;
    // The hero's look goes straight under the hero holder, whose behaviour drives it.
    player->heroContainer = &b.scene.hero->gameObject();
    player->allHeroesPrefabs = b.heroLooks;
    player->ballPrefab = b.ballPrefab;
    player->ballsSkinContainer = b.ballsSkinContainer;
    player->allBallsSkin = b.ballSkins;
    player->nRemainingBalls = b.ballCount;
    b.ballPrefab->player = player;

    ::Hero* hero = b.scene.hero;
    hero->audioManager = b.scene.audioManager;
    hero->player = player;
    hero->shopManager = b.scene.shopManager;
    hero->stars = b.starsPrefab;
    hero->speed = b.settings.heroSpeed;

    b.scene.audioManager->uiManager = b.scene.uiManager;
}

} // namespace
} // namespace content

// The order of the steps matters: the screens need the launcher and the hero, the wiring needs the
// ads, and the game manager reads what all of them left in the builder. Behaviours that were built
// before the game manager existed get their pointer to it at the end.
Scene BuildScene(engine::World& world, const Settings& settings) {
    content::Builder b(world, settings);
    b.scene.world = &world;
    Utils::Bind(world);
    // Balls never touch each other.
    world.physics().IgnoreLayerCollision(Layers::Balls, Layers::Balls);

    content::BuildField(b);
    content::BuildBricks(b);
    content::BuildSounds(b);
    content::BuildLauncher(b);
    content::BuildHero(b);
    content::BuildScreens(b);
    content::BuildSceneUtilities(b);
    {
        // Must follow BuildScreens, which makes the UI manager used here without a null test and
        // registers the buttons looked up by name. A button that is not found leaves a null
        // reference.
        auto* back = b.Object("BackButton")->AddComponent<content::BackButton>();
        UIManager* ui = b.scene.uiManager;
        back->hud = ui->hud ? &ui->hud->gameObject() : nullptr;
        back->pauseScreen = ui->pause ? &ui->pause->gameObject() : nullptr;
        back->shopPanel = ui->shop;
        back->pauseButton = b.scene.FindButton("PauseButton");
        back->resumeButton = b.scene.FindButton("ResumeButton");
        back->shopCloseButton = b.scene.FindButton("ShopCloseButton");
        back->gameOverScreen = ui->gameOver ? &ui->gameOver->gameObject() : nullptr;
        back->gameOverMainMenuButton = b.scene.FindButton("GameOverMainMenuButton");
        // The settings panel is reached as the parent of its close button, so that button has to
        // stay a direct child of the panel. Without the button, neither reference is set.
        if (engine::Button* close = b.scene.FindButton("SettingsCloseButton")) {
            back->settingsCloseButton = close;
            back->settingsPanel = close->gameObject().parent();
        }
    }
    content::BuildAds(b);
    content::WireLauncher(b);
    b.scene.gameManager = content::BuildGameManager(b);
    // The title's TitleInfo was added while the screens were built, before there was a game
    // manager to give it.
    if (UIManager* ui = b.scene.uiManager; ui && ui->titlecard)
        if (auto* info = ui->titlecard->gameObject().GetComponent<content::TitleInfo>())
            info->gameManager = b.scene.gameManager;
    // The badge's behaviour sits on the canvas, not on the game-over screen it serves, so it is
    // looked up there.
    if (b.scene.canvas)
        if (auto* badge = b.scene.canvas->gameObject().GetComponent<content::NewBestBadge>())
            badge->gameManager = b.scene.gameManager;
    // This object and the two after it are found by name. If one is renamed or not built, its
    // block is skipped without an error and its behaviour never gets the game manager.
    if (engine::GameObject* pops = world.Find("PickUpPops"))
        if (auto* p = pops->GetComponent<content::PickUpPops>())
            p->gameManager = b.scene.gameManager;
    if (engine::GameObject* shake = world.Find("ScreenShake"))
        if (auto* sh = shake->GetComponent<content::ScreenShake>())
            sh->gameManager = b.scene.gameManager;
    if (engine::GameObject* danger = world.Find("DangerLine"))
        if (auto* line = danger->GetComponent<content::DangerLine>())
            line->gameManager = b.scene.gameManager;
    // Used without a null test, so an earlier step must have set `heroFeet`.
    b.heroFeet->field = b.scene.gameManager;
    // The caller gets a copy of the pointers and of the button map. The builder ends here, while
    // the objects live on in the world that created them.
    return b.scene;
}

} // namespace Kelvaro::Tovrin
