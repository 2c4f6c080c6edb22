// Small hand-built pieces of the play field for the game-rules tests: brick and pick-up templates, a floor, a
// camera, and a minimal but complete scene around the game manager.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "content/heroes.h"
#include "core/constants.h"
#include "game/cell.h"
#include "game/game_manager.h"
#include "game/pick_up.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/behaviour.h"
#include "platform/camera.h"
#include "platform/collider.h"
#include "platform/render.h"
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

namespace game_test {

using namespace engine;
using namespace Kelvaro::Tovrin;

// Each call makes a new sprite, so two calls with the same name still give two separate objects.
inline SpriteRef MakeSprite(const std::string& name) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    return s;
}

/// A brick template as the scene makes them: a "Hitable" box on layer 9, the shape, the two bird sprites, the
/// bird holder and the hidden count label, each on a child of its own.
inline Cell* MakeBrickTemplate(World& w, const std::string& name) {
    GameObject* root = w.CreateTemplate(name);
    root->tag = Constants::HITABLE_TAG;
    // The input manager's layer mask further down includes bit 9, so a brick moved to another
    // layer would no longer be covered by it.
    root->SetLayer(9);
    root->AddComponent<BoxCollider2D>()->size = {0.9f, 0.9f};
    auto* cell = root->AddComponent<Cell>();

    GameObject* shape = w.CreateObject("Shape", root);
    // The drawn square matches the 0.9 collider. Both sit under the root, which the game manager
    // scales by the cell size, so a brick fills nine tenths of a cell.
    shape->localScale = {0.9f, 0.9f, 1};
    cell->spriteSquareRenderer = shape->AddComponent<SpriteRenderer>();
    cell->spriteSquareRenderer->sprite = MakeSprite("brick_square");

    GameObject* bird = w.CreateObject("Bird", root);
    cell->spriteBird = bird->AddComponent<SpriteRenderer>();
    cell->spriteBird->sprite = MakeSprite("bird");
    // Both bird renderers start switched off and the components stay in place, so the cell's
    // pointers to them are valid from the start.
    cell->spriteBird->enabled = false;

    GameObject* hitBird = w.CreateObject("BirdHit", root);
    hitBird->localScale = {0.5f, 0.5f, 1};
    cell->spriteHitBird = hitBird->AddComponent<SpriteRenderer>();
    cell->spriteHitBird->sprite = MakeSprite("bird_hit");
    cell->spriteHitBird->enabled = false;

    GameObject* holder = w.CreateObject("BirdHolder", root);
    // The holder shares the bird's own sprite object instead of making a second one with the same
    // name.
    holder->AddComponent<SpriteRenderer>()->sprite = cell->spriteBird->sprite;
    cell->spriteBirdHolder = holder;

    GameObject* label = w.CreateObject("Number", root);
    cell->number = label->AddComponent<TextMesh>();
    // The label is hidden but keeps its text component, so tests can read the count from it
    // without showing it.
    label->SetActive(false);
    return cell;
}

/// A pick-up template: a trigger circle tagged "Pickable" on layer 10 with a pulsing border child.
template <class T> T* MakePickUpTemplate(World& w, const std::string& name) {
    // T has to be a component with a `border` member, such as AddBall or AddCoin. The returned
    // pointer is the component on the template; its game object is what gets instantiated.
    GameObject* root = w.CreateTemplate(name);
    root->tag = Constants::PICKABLE_TAG;
    root->SetLayer(10);
    auto* trigger = root->AddComponent<CircleCollider2D>();
    trigger->radius = 0.3f;
    trigger->isTrigger = true;
    auto* p = root->AddComponent<T>();
    GameObject* border = w.CreateObject("Border", root);
    border->localScale = {0.8f, 0.8f, 1};
    border->AddComponent<SpriteRenderer>()->sprite = MakeSprite("pickup_border");
    p->border = border;
    return p;
}

/// The floor: a wide, thin box tagged "Floor" on layer 0 whose top edge is at `top`.
inline BoxCollider2D* MakeFloor(World& w, float top) {
    GameObject* o = w.CreateObject("Floor");
    o->tag = Constants::FLOOR_TAG;
    // The box is 0.1 high, so its centre lies half of that below the wanted edge. With `top` at 0
    // the centre is at -0.05 and the box reaches from -0.1 to 0.
    o->localPosition = {0, top - 0.05f, 0};
    auto* box = o->AddComponent<BoxCollider2D>();
    box->size = {20, 0.1f};
    return box;
}

/// The main camera of the scene: orthographic size 5 at (0, 0, -10), tagged "MainCamera".
inline Camera* MakeMainCamera(World& w, float size = 5) {
    GameObject* o = w.CreateObject("Main Camera");
    o->tag = "MainCamera";
    o->localPosition = {0, 0, -10};
    auto* cam = o->AddComponent<Camera>();
    cam->orthographicSize = size;
    return cam;
}

/// Every piece the game manager talks to, real and minimal, wired as the scene wires them. Nothing is woken
/// until the test calls Begin() (or steps the world).
struct MiniScene {
    // Builds the objects in the order their links need: the canvas before the audio manager's link
    // to it, the shop and ad pieces before the player, and the player before the hero and the
    // input manager. The game manager comes last because it points at nearly everything else.
    // Tests may still change fields afterwards, as long as they do so before the first step runs
    // the start-up.
    explicit MiniScene(World& world) : w(world) {
        MakeMainCamera(w);

        // Sounds: the names the game manager and the hero ask for, each on a source of its own.
        GameObject* soundRoot = w.CreateObject("AudioManager");
        audio = soundRoot->AddComponent<AudioManager>();
        // The order of the first four names matters: the lines after the loop pick the menu music,
        // game music, footsteps and bat sources by index 0 to 3. New names belong at the end of
        // the list.
        for (const char* name : {"MenuMusic", "GameMusic", "Footsteps", "BatHitBall", "ButtonClick",
                                 "CellDestroyed", "Ambience"}) {
            AudioManager::Sound s;
            s.name = name;
            s.clip = MakeClip(name, 10);
            s.source = w.CreateObject(std::string(name) + "Source", soundRoot)->AddComponent<AudioSource>();
            // Without this a source could start on its own when the scene wakes, and a test could
            // not tell that from a sound the game asked for.
            s.source->playOnAwake = false;
            // Looping follows from the name: MenuMusic and GameMusic contain "Music" and loop, the
            // other five do not.
            s.loop = std::string(name).find("Music") != std::string::npos;
            audio->sounds.push_back(s);
        }
        audio->menuMusicAudioSource = audio->sounds[0].source;
        audio->gameMusicAudioSource = audio->sounds[1].source;
        audio->footstepsAudioSource = audio->sounds[2].source;
        audio->batHitBallAudioSource = audio->sounds[3].source;

        // Screens: only their rectangles matter to the flow.
        GameObject* canvas = w.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
        ui = canvas->AddComponent<UIManager>();
        auto screen = [&](const char* name) {
            return w.CreateObject(name, canvas)->AddComponent<RectTransform>();
        };
        ui->titlecard = screen("Title");
        ui->hud = screen("HUD");
        ui->pause = screen("Pause");
        ui->gameOver = screen("GameOver");
        ui->botPanel = screen("BotPanel");
        ui->topPanel = screen("TopPanel");
        auto label = [&](RectTransform* parent, const char* name) {
            // Parented to the screen it belongs to, so a label is hidden along with its screen.
            GameObject* o = w.CreateObject(name, &parent->gameObject());
            o->AddComponent<RectTransform>();
            return o->AddComponent<Text>();
        };
        ui->hudCurrentScore = label(ui->hud, "HudScore");
        ui->hudBestScore = label(ui->hud, "HudBest");
        ui->hudCoins = label(ui->hud, "HudCoins");
        ui->gameOverCurrentScore = label(ui->gameOver, "GameOverScore");
        ui->gameOverBestScore = label(ui->gameOver, "GameOverBest");
        ui->shop = w.CreateObject("Shop", canvas);
        ui->shop->AddComponent<RectTransform>();
        auto controller = std::make_shared<AnimatorController>();
        // The flow tests look for the "ShopOpen" state by name after the shop button, so the
        // controller must have it. The shop object itself starts inactive.
        controller->AddState("Idle").AddState("ShopOpen");
        ui->shop->AddComponent<Animator>()->controller = controller;
        ui->shop->SetActive(false);
        ui->shopCoins = label(ui->shop->GetComponent<RectTransform>(), "ShopCoins");
        // Set here and not with the other audio fields, because the UI manager did not exist yet
        // at that point.
        audio->uiManager = ui;

        shopManager = w.CreateObject("ShopManager")->AddComponent<ShopManager>();
        rewarded = w.CreateObject("Rewarded")->AddComponent<Rewarded>();
        interstitial = w.CreateObject("Interstitial")->AddComponent<Interstitial>();

        // The launcher, its ball, skins, dots and count label.
        GameObject* ballT = w.CreateTemplate("Ball");
        ballT->tag = Constants::BALL_TAG;
        ballT->SetLayer(8);
        auto* ballCollider = ballT->AddComponent<CircleCollider2D>();
        ballCollider->radius = 0.1f;
        // The ball is a trigger like the pick-ups, while the walls and bricks are left as solid
        // boxes.
        ballCollider->isTrigger = true;
        ballT->AddComponent<SpriteRenderer>()->sprite = MakeSprite("ball");
        Ball* ballPrefab = ballT->AddComponent<Ball>();
        GameObject* skinT = w.CreateTemplate("BallSkin0");
        skinT->AddComponent<SpriteRenderer>()->sprite = MakeSprite("ball_skin_0");
        GameObject* dotT = w.CreateTemplate("Dot");
        dotT->tag = Constants::DOT_TAG;
        dotT->AddComponent<SpriteRenderer>()->sprite = MakeSprite("dot");
        GameObject* lookT = w.CreateTemplate("HeroLook0");
        auto heroController = std::make_shared<AnimatorController>();
        // These are the parameter names offered to the hero's animation. A parameter renamed in
        // the game has to be renamed here too.
        heroController->AddState("Idle").AddFloat("Speed").AddBool("Attack").AddBool("Dead");
        lookT->AddComponent<Animator>()->controller = heroController;

        GameObject* launcher = w.CreateObject("Player");
        launcher->localPosition = {0, -4, 0};
        player = launcher->AddComponent<Player>();
        player->spriteRenderer = launcher->AddComponent<SpriteRenderer>();
        player->spriteRenderer->sprite = MakeSprite("launcher");
        player->ballPrefab = ballPrefab;
        // The ball template and the player point at each other, so this link can be made only
        // after the player has been added.
        ballPrefab->player = player;
        // There is one ball skin here and one hero look below, so index 0 is the only valid choice
        // in either list.
        player->allBallsSkin = {skinT};
        player->ballsSkinContainer = w.CreateObject("BallsSkin", launcher);
        player->dotPrefab = dotT;
        player->nRemainingBalls = w.CreateObject("Count", launcher)->AddComponent<TextMesh>();
        player->shopManager = shopManager;
        player->rewarded = rewarded;
        player->allHeroesPrefabs = {lookT};

        GameObject* heroObject = w.CreateObject("Hero");
        hero = heroObject->AddComponent<Hero>();
        hero->audioManager = audio;
        hero->player = player;
        hero->shopManager = shopManager;
        hero->looks = Kelvaro::Tovrin::content::HeroLooks();
        // Unlike the ball and the dot, the "prefab" is a live object of the scene. Tests therefore
        // watch `scene->hero` itself being shown, hidden and marked dead.
        player->heroPrefab = hero;
        player->heroContainer = heroObject;

        GameObject* inputObject = w.CreateObject("InputManager");
        inputObject->tag = "InputManager";
        inputObject->AddComponent<LineRenderer>();
        input = inputObject->AddComponent<InputManager>();
        input->player = player;
        // Bit 0 stands for the walls and the floor, bit 9 for the bricks. Balls on layer 8 and
        // pick-ups on layer 10 are left out of the mask.
        input->layerMask = (1u << 0) | (1u << 9);

        // The field and the game manager.
        auto wall = [&](const char* name, int layer) {
            GameObject* o = w.CreateObject(name);
            o->SetLayer(layer);
            return o->AddComponent<BoxCollider2D>();
        };
        GameObject* gmObject = w.CreateObject("GameManager");
        gm = gmObject->AddComponent<GameManager>();
        // The worked examples of these tests are laid out for 7 columns, whatever the game's default.
        gm->numberOfColumn = 7;
        gm->leftWall = wall("LeftWall", 0);
        gm->rightWall = wall("RightWall", 0);
        gm->topWall = wall("TopWall", 0);
        gm->topWall->gameObject().tag = Constants::TOPWALL_TAG;
        gm->bottomWall = wall("BottomWall", 0);
        gm->bottomWall->gameObject().tag = Constants::FLOOR_TAG;
        gm->background = w.CreateObject("Background");
        gm->background->AddComponent<SpriteRenderer>()->sprite = MakeSprite("background");
        // One brick template needs exactly one weight on the next line. Lists of different lengths
        // make the start-up throw, which a flow test does on purpose by changing the weights.
        gm->brickPrefabs = {MakeBrickTemplate(w, "Square")};
        gm->brickProbabilities = {1};
        gm->cellColors = {Color(1, 0, 0), Color(0, 1, 0)};
        gm->addBallPrefab = MakePickUpTemplate<AddBall>(w, "AddBall");
        gm->addCoinPrefab = MakePickUpTemplate<AddCoin>(w, "AddCoin");
        gm->explodeParticle = w.CreateTemplate("Explosion");
        gm->explodeParticle->AddComponent<ParticleSystem>()->burstCount = 5;
        gm->uiManager = ui;
        gm->inputManager = input;
        gm->interstitial = interstitial;
        gm->player = player;
        gm->heroPrefab = hero;
        gm->audioManager = audio;
        gm->source = gmObject->AddComponent<AudioSource>();
        gm->source->playOnAwake = false;
        gm->gameOver = MakeClip("gameOver", 1);
        auto heroCamera = [&](const char* name) {
            GameObject* o = w.CreateObject(name);
            o->localPosition = {0, 0, -10};
            auto* cam = o->AddComponent<Camera>();
            // A mask with only bit 11 set limits the two hero cameras to layer 11, so they do not
            // draw the bricks, balls and pick-ups on layers 8 to 10.
            cam->cullingMask = 1u << 11;
            return cam;
        };
        gm->hero1Camera = heroCamera("Hero1Camera");
        gm->hero2Camera = heroCamera("Hero2Camera");
    }

    /// Brick counts of the grid objects that are bricks, in `cells` order.
    std::vector<int> BrickCounts() const {
        // Pick-ups are skipped, so the result can be shorter than `cells`. It is empty for a row
        // without bricks, and a loop over it then checks nothing.
        std::vector<int> out;
        for (GameObject* c : gm->cells)
            if (auto* cell = c->GetComponent<Cell>())
                out.push_back(cell->_count);
        return out;
    }

    /// True when the sound manager was asked for `request` ("Play:GameMusic", ...).
    bool Asked(const std::string& request) const {
        // Compares whole strings over the full list of requests since the scene was built, so an
        // early request still counts much later in a test.
        for (const auto& r : audio->requests)
            if (r == request)
                return true;
        return false;
    }

    // The scene holds a reference to the world, and the pointers below refer to objects the world
    // created. The world must therefore outlive the scene, and nothing here is deleted by hand.
    World& w;
    AudioManager* audio = nullptr;
    UIManager* ui = nullptr;
    ShopManager* shopManager = nullptr;
    Rewarded* rewarded = nullptr;
    Interstitial* interstitial = nullptr;
    Player* player = nullptr;
    Hero* hero = nullptr;
    InputManager* input = nullptr;
    GameManager* gm = nullptr;
};

} // namespace game_test
