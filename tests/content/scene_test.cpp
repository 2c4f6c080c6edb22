// The built scene: its layout on a phone screen, its templates, its sounds, its screens and buttons.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "content/builder.h"
#include "content/heroes.h"
#include "content/scene.h"
#include "content/settings.h"
#include "core/constants.h"
#include "core/utils.h"
#include "game/cell.h"
#include "game/game_manager.h"
#include "game/pick_up.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/collider.h"
#include "platform/physics.h"
#include "platform/ref_check.h"
#include "platform/render.h"
#include "platform/runner.h"
#include "platform/ui.h"
#include "presentation/audio_manager.h"
#include "presentation/ui_manager.h"
#include "shooting/ball.h"
#include "shooting/input_manager.h"
#include "shooting/player.h"
#include "shop/hero.h"
#include "shop/rewarded.h"

namespace Kelvaro::Tovrin {
namespace {

// The settings of the worked layout example: the defaults, with the 7 columns the example is laid out for.
Settings WorkedExampleSettings() {
    Settings s;
    s.numberOfColumn = 7;
    return s;
}

// A scene on a headless 1080 x 1920 phone, not yet started.
class SceneTest : public ::testing::Test {
protected:
    engine::HeadlessRunner runner;
    engine::World& world = runner.world();
    Scene scene = BuildScene(world, WorkedExampleSettings());

    bool Shown(engine::GameObject* o) const { return o && o->activeInHierarchy(); }
    engine::GameObject& ScreenOf(const std::string& button) const {
        engine::GameObject* o = &scene.FindButton(button)->gameObject();
        return *o->parent();
    }
};

// The worked example of the layout: a 1080 x 1920 screen, the main camera of size 5 at the origin, 7 columns
// and 8 rows, placed by the real game manager in the real scene.
TEST_F(SceneTest, LayoutOfAPortraitPhoneMatchesTheWorkedExample) {
    runner.Frame();
    const GameManager& gm = *scene.gameManager;
    constexpr float kTol = 5e-5f;
    EXPECT_NEAR(gm.screenRect.width, 5.625f, kTol);
    EXPECT_NEAR(gm.screenRect.height, 10.f, kTol);
    EXPECT_NEAR(gm.stepX, 0.8523f, kTol);
    EXPECT_NEAR(gm.bottomLimit.y, -4.3011f, kTol);
    // The top wall stands on the top row's top edge, 0.0693 below 3.8352, so that no ball fits between.
    EXPECT_NEAR(scene.topWall->gameObject().position().y, 3.7659f, kTol);
    EXPECT_NEAR(scene.bottomWall->gameObject().position().y, -4.4077f, kTol);
    EXPECT_NEAR(scene.background->localScale->x, 6.225f, kTol);
    EXPECT_NEAR(scene.leftWall->gameObject().position().x, -2.8284f, kTol);
    EXPECT_NEAR(scene.rightWall->gameObject().position().x, 2.8284f, kTol);
    EXPECT_NEAR(gm.gridContainer->position().x, -3.2545f, kTol);
    EXPECT_NEAR(gm.gridContainer->position().y, 4.1847f, kTol);
    EXPECT_NEAR(gm.gridContainer->TransformPoint(gm.GetPositionFromModel(0, 0)).x, -2.4023f, kTol);
    EXPECT_NEAR(gm.gridContainer->TransformPoint(gm.GetPositionFromModel(6, 0)).x, 2.4045f, kTol);

    // The walls reach across the view, and the launcher starts a game just above the floor line.
    EXPECT_NEAR(scene.topWall->size->x, 5.625f + 1, kTol);
    EXPECT_NEAR(scene.leftWall->size->y, 11.f, kTol);
    scene.uiManager->OnPlayButton();
    EXPECT_NEAR(scene.player->gameObject().position().y, -4.2511f, kTol);
    EXPECT_NEAR(scene.player->gameObject().position().x, 0.f, kTol);
}

// The walls' inner faces are where the layout puts them; behind them each wall is deep enough that no step of
// a ball, at any speed the game gives it, reaches its middle.
TEST_F(SceneTest, WallsHoldTheirInnerFacesAndAreDeep) {
    runner.Frame();
    constexpr float kTol = 5e-5f;
    const engine::Rect left = scene.leftWall->Bounds();
    const engine::Rect right = scene.rightWall->Bounds();
    const engine::Rect top = scene.topWall->Bounds();
    const engine::Rect bottom = scene.bottomWall->Bounds();
    EXPECT_NEAR(left.xMax(), -2.8284f + 0.05f, kTol);
    EXPECT_NEAR(right.xMin(), 2.8284f - 0.05f, kTol);
    EXPECT_NEAR(top.yMin(), 3.7659f - 0.05f, kTol);
    EXPECT_NEAR(bottom.yMax(), -4.4077f + 0.05f, kTol);
    for (float depth : {left.width, right.width, top.height, bottom.height})
        EXPECT_GT(depth, 2 * 16 * 0.02f);
    // They still span the whole view.
    EXPECT_LT(left.yMin(), -5.f);
    EXPECT_GT(left.yMax(), 5.f);
    EXPECT_LT(top.xMin(), -2.8125f);
    EXPECT_GT(top.xMax(), 2.8125f);
}

// A ball heading for a wall from anywhere close to it bounces back, whatever the phase of its steps.
TEST_F(SceneTest, BallsBounceOffEveryWallAtBothSpeeds) {
    runner.Frame();
    scene.uiManager->OnPlayButton();
    runner.Frames(40);
    Ball* ball = scene.player->balls.at(0);
    const engine::Rect left = scene.leftWall->Bounds();
    const engine::Rect right = scene.rightWall->Bounds();
    const engine::Rect top = scene.topWall->Bounds();
    struct Wall {
        const char* name;
        engine::Vector3 direction; // towards the wall, a little askew
    };
    const Wall walls[] = {{"left", {-1, 0.05f, 0}}, {"right", {1, -0.05f, 0}}, {"top", {0.05f, 1, 0}}};
    for (const Wall& w : walls)
        for (float speed : {10.f, 16.f})
            for (float gap : {0.f, 0.01f, 0.03f, 0.059f, 0.061f, 0.1f, 0.15f, 0.25f, 0.33f}) {
                SCOPED_TRACE(std::string(w.name) + " speed " + std::to_string(speed) + " gap " +
                             std::to_string(gap));
                const float r = Ball::kCastRadius;
                engine::Vector3 start{0, 1, 0};
                if (w.direction.x < -0.5f)
                    start.x = left.xMax() + r + gap;
                else if (w.direction.x > 0.5f)
                    start.x = right.xMin() - r - gap;
                else
                    start.y = top.yMin() - r - gap;
                ball->gameObject().SetActive(false);
                ball->gameObject().SetPosition(start);
                ball->gameObject().SetActive(true);
                ball->Direction = engine::Normalize(w.direction);
                ball->Speed = speed;
                // A ball moves before it looks ahead, so it may sink into a wall by up to one step before it
                // turns; it must turn all the same and come back out.
                const float step = speed * 0.02f + 1e-4f;
                bool bounced = false;
                for (int frame = 0; frame < 12 && !bounced; ++frame) {
                    runner.Frame();
                    const engine::Vector3 p = ball->gameObject().position();
                    EXPECT_GT(p.x, left.xMax() + r - step) << "frame " << frame;
                    EXPECT_LT(p.x, right.xMin() - r + step) << "frame " << frame;
                    EXPECT_LT(p.y, top.yMin() - r + step) << "frame " << frame;
                    bounced = engine::Dot(ball->Direction, w.direction) < 0;
                }
                EXPECT_TRUE(bounced);
                runner.Frames(6);
                const engine::Vector3 p = ball->gameObject().position();
                EXPECT_GT(p.x, left.xMax());
                EXPECT_LT(p.x, right.xMin());
                EXPECT_LT(p.y, top.yMin());
            }
}

TEST_F(SceneTest, CameraWallsAndLayers) {
    ASSERT_NE(scene.mainCamera, nullptr);
    EXPECT_EQ(world.mainCamera(), scene.mainCamera);
    EXPECT_EQ(scene.mainCamera->gameObject().tag, "MainCamera");
    EXPECT_FLOAT_EQ(scene.mainCamera->orthographicSize, 5);
    EXPECT_EQ(scene.mainCamera->gameObject().position(), engine::Vector3(0, 0, -10));

    EXPECT_EQ(scene.bottomWall->gameObject().tag, Constants::FLOOR_TAG);
    EXPECT_EQ(scene.topWall->gameObject().tag, Constants::TOPWALL_TAG);
    for (auto* wall : {scene.leftWall, scene.rightWall, scene.topWall, scene.bottomWall}) {
        EXPECT_EQ(wall->gameObject().layer(), 0) << wall->gameObject().name;
        EXPECT_FALSE(wall->isTrigger) << wall->gameObject().name;
    }
    EXPECT_TRUE(world.physics().GetIgnoreLayerCollision(8, 8));
    EXPECT_FALSE(world.physics().GetIgnoreLayerCollision(8, 10));

    // The hero cameras see the hero's layer and nothing else.
    for (engine::Camera* c : {scene.hero1Camera, scene.hero2Camera}) {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->cullingMask, 1u << 11);
        EXPECT_NE(c->gameObject().tag, "MainCamera");
    }
}

TEST_F(SceneTest, BrickTemplatesOneForEachShape) {
    const GameManager& gm = *scene.gameManager;
    ASSERT_EQ(gm.brickPrefabs.size(), kCellTypeCount);
    ASSERT_EQ(gm.brickProbabilities.size(), gm.brickPrefabs.size());
    for (std::size_t i = 0; i < gm.brickPrefabs.size(); ++i) {
        SCOPED_TRACE(i);
        const Cell* cell = gm.brickPrefabs[i];
        const engine::GameObject& o = cell->gameObject();
        EXPECT_TRUE(o.isTemplate());
        EXPECT_EQ(o.tag, Constants::HITABLE_TAG);
        EXPECT_EQ(o.layer(), 9);
        ASSERT_NE(o.GetComponent<CellShape>(), nullptr);
        EXPECT_EQ(static_cast<int>(o.GetComponent<CellShape>()->type), static_cast<int>(i));
        EXPECT_GT(gm.brickProbabilities[i], 0);
        // The ball finds the brick behind the collider it hits on the same object.
        const auto* collider = o.GetComponent<engine::Collider2D>();
        ASSERT_NE(collider, nullptr);
        EXPECT_FALSE(collider->isTrigger);
        if (!kBrickShapes[i].triangle) {
            EXPECT_NE(o.GetComponent<engine::BoxCollider2D>(), nullptr);
        } else {
            ASSERT_NE(o.GetComponent<engine::PolygonCollider2D>(), nullptr);
            EXPECT_EQ(o.GetComponent<engine::PolygonCollider2D>()->points->size(), 3u);
        }
        ASSERT_NE(cell->number, nullptr);
        EXPECT_FALSE(cell->number->gameObject().activeSelf())
            << "the count shows only after the brick appears";
        ASSERT_NE(cell->spriteBirdHolder, nullptr);
        EXPECT_NE(cell->spriteBirdHolder->GetComponent<engine::SpriteRenderer>(), nullptr);
        ASSERT_NE(cell->spriteSquareRenderer, nullptr);
        ASSERT_NE(cell->spriteBird, nullptr);
        ASSERT_NE(cell->spriteHitBird, nullptr);
        EXPECT_NE(cell->spriteBird->sprite, cell->spriteHitBird->sprite);
        EXPECT_TRUE(cell->spriteSquareRenderer->gameObject().IsChildOf(&o));
    }
}

// Each shape's template, in the table's order, carries its row's name (the name a dump gives it) and the grid
// draws it by the row's weight: squares come more often than any triangle.
TEST_F(SceneTest, EachBrickShapeHasItsNameAndWeight) {
    const GameManager& gm = *scene.gameManager;
    ASSERT_EQ(gm.brickPrefabs.size(), kBrickShapes.size());
    ASSERT_EQ(gm.brickProbabilities.size(), kBrickShapes.size());
    for (std::size_t i = 0; i < kBrickShapes.size(); ++i) {
        const BrickShape& row = kBrickShapes[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gm.brickPrefabs[i]->gameObject().name, row.name);
        EXPECT_EQ(gm.brickPrefabs[i]->gameObject().GetComponent<CellShape>()->type, row.type);
        EXPECT_FLOAT_EQ(gm.brickProbabilities[i], row.weight);
        EXPECT_STREQ(CellTypeName(row.type), row.name);
        if (row.triangle) {
            EXPECT_GT(gm.brickProbabilities[static_cast<std::size_t>(CellType::Square)], row.weight);
        }
    }
    EXPECT_STREQ(CellTypeName(CellType::Count), "");
    EXPECT_STREQ(CellTypeName(static_cast<CellType>(99)), "");
}

TEST_F(SceneTest, TrianglesCoverHalfTheirCellAndPointTheirRightAngleAround) {
    // Each triangle turns its right angle a quarter turn further, counter-clockwise from the lower left.
    const engine::Vector2 corners[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const GameManager& gm = *scene.gameManager;
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        const std::vector<engine::Vector2>& pts = gm.brickPrefabs[i]->gameObject().GetComponent<engine::PolygonCollider2D>()->points;
        const engine::Vector2 rightAngle = corners[i - 1];
        // The missing corner is the one opposite the right angle.
        const engine::Vector2 missing = -rightAngle;
        int found = 0;
        for (const engine::Vector2& p : pts) {
            EXPECT_FALSE(p.x * missing.x > 0 && p.y * missing.y > 0) << p.x << "," << p.y;
            found += (p.x * rightAngle.x > 0 && p.y * rightAngle.y > 0) ? 1 : 0;
        }
        EXPECT_EQ(found, 1);
    }
}

TEST_F(SceneTest, PickUpsBallAndDotTemplates) {
    const GameManager& gm = *scene.gameManager;
    const engine::GameObject* pickUps[] = {&gm.addBallPrefab->gameObject(), &gm.addCoinPrefab->gameObject()};
    for (const engine::GameObject* o : pickUps) {
        SCOPED_TRACE(o->name);
        EXPECT_TRUE(o->isTemplate());
        EXPECT_EQ(o->tag, Constants::PICKABLE_TAG);
        EXPECT_EQ(o->layer(), 10);
        const auto* trigger = o->GetComponent<engine::CircleCollider2D>();
        ASSERT_NE(trigger, nullptr);
        EXPECT_TRUE(trigger->isTrigger);
    }
    ASSERT_NE(gm.addBallPrefab->border, nullptr);
    EXPECT_TRUE(gm.addBallPrefab->border->IsChildOf(&gm.addBallPrefab->gameObject()));
    ASSERT_NE(gm.addCoinPrefab->border, nullptr);
    EXPECT_TRUE(gm.addCoinPrefab->border->IsChildOf(&gm.addCoinPrefab->gameObject()));

    const Player& player = *scene.player;
    const engine::GameObject& ball = player.ballPrefab->gameObject();
    EXPECT_TRUE(ball.isTemplate());
    EXPECT_EQ(ball.tag, Constants::BALL_TAG);
    EXPECT_EQ(ball.layer(), 8);
    ASSERT_NE(ball.GetComponent<engine::CircleCollider2D>(), nullptr);
    EXPECT_TRUE(ball.GetComponent<engine::CircleCollider2D>()->isTrigger);
    EXPECT_NE(ball.GetComponent<engine::SpriteRenderer>(), nullptr);
    EXPECT_EQ(player.ballPrefab->player, &player);
    EXPECT_NE(player.ballPrefab->source, nullptr);
    EXPECT_TRUE(player.ballPrefab->hitBrick && player.ballPrefab->hitPickable);

    EXPECT_GE(player.allBallsSkin.size(), 3u);
    EXPECT_EQ(player.allHeroesPrefabs.size(), content::HeroShopItems().size());
    ASSERT_NE(player.dotPrefab, nullptr);
    EXPECT_EQ(player.dotPrefab->tag, Constants::DOT_TAG);
    EXPECT_NE(player.dotPrefab->GetComponent<engine::SpriteRenderer>(), nullptr);
    ASSERT_NE(gm.explodeParticle, nullptr);
    EXPECT_NE(gm.explodeParticle->GetComponent<engine::ParticleSystem>(), nullptr);
    // The hero's look goes under the hero's own object, which holds nothing else.
    EXPECT_EQ(player.heroContainer, &scene.hero->gameObject());
    EXPECT_EQ(player.heroContainer->childCount(), 0);
    EXPECT_EQ(player.ballsSkinContainer->childCount(), 0);
}

TEST_F(SceneTest, AimInputReachesAcrossTheField) {
    const InputManager& aim = *scene.inputManager;
    EXPECT_EQ(aim.gameObject().tag, "InputManager");
    EXPECT_GE(aim.numberOfReflections, 2);
    // Corner to corner of the view is about 11.5 units.
    EXPECT_GT(aim.maxLength, 11.5f);
    EXPECT_GT(aim.secondReflectionLength, 1.f);
    EXPECT_EQ(aim.layerMask, (1u << 0) | (1u << 9));
    EXPECT_NE(aim.gameObject().GetComponent<engine::LineRenderer>(), nullptr);
    EXPECT_EQ(aim.player, scene.player);
}

TEST_F(SceneTest, HeroLooksHaveTheirAnimatorStates) {
    struct Look {
        std::vector<std::string> states;
        std::vector<std::string> floats;
        std::vector<std::string> bools;
    };
    const Look looks[] = {
        {{"idle", "walk", "attack", "dead"}, {"Speed"}, {"Attack", "Dead"}},
        {{"idle", "run", "attack", "die"}, {}, {}},
        {{"idle", "run", "magic", "fall"}, {}, {}},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const engine::GameObject* look = scene.player->allHeroesPrefabs[i];
        EXPECT_EQ(look->layer(), 11);
        const auto* animator = look->GetComponent<engine::Animator>();
        ASSERT_NE(animator, nullptr);
        ASSERT_NE(animator->controller, nullptr);
        for (const std::string& s : looks[i].states)
            EXPECT_TRUE(animator->HasState(s)) << s;
        for (const std::string& p : looks[i].floats)
            EXPECT_GE(animator->controller->ParameterIndex(p), 0) << p;
        for (const std::string& p : looks[i].bools)
            EXPECT_GE(animator->controller->ParameterIndex(p), 0) << p;
    }
    const engine::GameObject* charge = scene.player->allHeroesPrefabs[2]->FindChild("MagicChargeBlue");
    ASSERT_NE(charge, nullptr);
    EXPECT_FALSE(charge->activeSelf());
    EXPECT_NE(scene.hero->stars, nullptr);
    EXPECT_EQ(scene.hero->player, scene.player);
}

// The hero drives each model only through what that model has: a look of the hero for each model, the states
// it plays by name among the model's states, its parameters on the model's controller.
TEST_F(SceneTest, TheHerosLooksMatchTheModelsTheyDrive) {
    const ::Hero& hero = *scene.hero;
    ASSERT_EQ(hero.looks.size(), scene.player->allHeroesPrefabs.size());
    for (std::size_t i = 0; i < hero.looks.size(); ++i) {
        SCOPED_TRACE(i);
        const ::HeroLook& look = hero.looks[i];
        const auto* animator = scene.player->allHeroesPrefabs[i]->GetComponent<engine::Animator>();
        ASSERT_NE(animator, nullptr);
        ASSERT_NE(animator->controller, nullptr);
        if (look.byParameters) {
            for (const char* p : {"Speed", "Attack", "Dead"})
                EXPECT_GE(animator->controller->ParameterIndex(p), 0) << p;
        } else {
            for (const std::string& state :
                 {look.idleState, look.runState, look.attackState, look.deathState})
                EXPECT_TRUE(animator->HasState(state)) << state;
        }
        EXPECT_EQ(look.magicCharge,
                  scene.player->allHeroesPrefabs[i]->FindChild("MagicChargeBlue") != nullptr);
        EXPECT_GT(look.stopDistance, 0);
    }
}

// Hero 0's parameters drive its states the way the hero uses them.
TEST_F(SceneTest, HeroZeroAnimatorFollowsItsParameters) {
    engine::GameObject* look = world.Instantiate(*scene.player->allHeroesPrefabs[0]);
    auto* a = look->GetComponent<engine::Animator>();
    world.Begin();
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* state;
    };
    const Step steps[] = {
        {"start", [] {}, "idle"},
        {"walk", [a] { a->SetFloat("Speed", 5); }, "walk"},
        {"stop", [a] { a->SetFloat("Speed", 0); }, "idle"},
        {"attack", [a] { a->SetBool("Attack", true); }, "attack"},
        {"attack ends", [a] { a->SetBool("Attack", false); }, "idle"},
        {"walk again", [a] { a->SetFloat("Speed", 5); }, "walk"},
        {"dies walking", [a] { a->SetBool("Dead", true); }, "dead"},
        {"speed while dead", [a] { a->SetFloat("Speed", 0); }, "dead"},
        {"revives", [a] { a->SetBool("Dead", false); }, "idle"},
    };
    for (const Step& s : steps) {
        s.change();
        EXPECT_EQ(a->currentState(), s.state) << s.what;
    }
}

TEST_F(SceneTest, SoundCatalogueHasEveryNameOnItsOwnSource) {
    const AudioManager& audio = *scene.audioManager;
    EXPECT_EQ(audio.gameObject().tag, "AudioManager");
    const std::vector<SoundSetting> catalogue = SoundCatalogue();
    std::set<const engine::AudioSource*> sources;
    for (const SoundSetting& row : catalogue) {
        const std::string& name = row.name;
        SCOPED_TRACE(name);
        const AudioManager::Sound* found = nullptr;
        for (const auto& s : audio.sounds)
            if (s.name == name)
                found = &s;
        ASSERT_NE(found, nullptr);
        ASSERT_NE(found->source, nullptr);
        ASSERT_NE(found->clip, nullptr);
        EXPECT_GT(found->clip->length, 0);
        ASSERT_NE(found->clip->samples, nullptr) << "every sound is heard, not only timed";
        EXPECT_GT(found->clip->samples->size(), 0u);
        EXPECT_TRUE(sources.insert(found->source).second) << "shares its source";
        const bool music = name == "MenuMusic" || name == "GameMusic" || name == "Ambience";
        if (music) {
            EXPECT_TRUE(found->loop);
            EXPECT_TRUE(found->source->loop);
        }
        EXPECT_FALSE(found->source->playOnAwake);
    }
    // The sound manager's named sources are the sources of the sounds of the same role.
    const std::pair<const char*, engine::AudioSource*> roles[] = {
        {"MenuMusic", audio.menuMusicAudioSource},
        {"GameMusic", audio.gameMusicAudioSource},
        {"Footsteps", audio.footstepsAudioSource},
        {"BatHitBall", audio.batHitBallAudioSource}};
    for (const auto& [name, source] : roles) {
        ASSERT_NE(source, nullptr) << name;
        for (const auto& s : audio.sounds)
            EXPECT_EQ(s.name == name, s.source == source) << name << " / " << s.name;
    }
    EXPECT_EQ(audio.sounds.size(), catalogue.size());
    EXPECT_EQ(audio.uiManager, scene.uiManager);
    ASSERT_NE(scene.gameManager->source, nullptr);
    ASSERT_NE(scene.gameManager->gameOver, nullptr);
    EXPECT_NE(scene.gameManager->gameOver->samples, nullptr);
    EXPECT_EQ(sources.count(scene.gameManager->source), 0u);
}

// Which sources repeat their clip and how loud each plays: the loops the game starts and stops (the music,
// the ambience, the hero's steps) repeat; the one-shot effects and the hero's swing (once a volley: each
// ball's knock is its own) do not.
TEST_F(SceneTest, EachSoundsSourceLoopsAndPlaysAtItsVolume) {
    const std::set<std::string> loops = {"MenuMusic", "Ambience", "GameMusic", "Footsteps"};
    const std::set<std::string> oneShots = {"ButtonClick", "PopUp", "CellDestroyed", "Fireworks",
                                            "BatHitBall"};
    for (const SoundSetting& c : SoundCatalogue()) {
        SCOPED_TRACE(c.name);
        if (loops.count(c.name)) {
            EXPECT_TRUE(c.loop) << "the game starts and stops this one";
        }
        if (oneShots.count(c.name)) {
            EXPECT_FALSE(c.loop) << "this one plays once";
        }
        const AudioManager::Sound* found = nullptr;
        for (const auto& s : scene.audioManager->sounds)
            if (s.name == c.name)
                found = &s;
        ASSERT_NE(found, nullptr);
        ASSERT_NE(found->source, nullptr);
        EXPECT_EQ(found->loop, c.loop);
        EXPECT_EQ(found->source->loop, c.loop);
        EXPECT_FLOAT_EQ(found->volume, c.volume);
        EXPECT_FLOAT_EQ(found->source->volume, c.volume);
    }
    EXPECT_FLOAT_EQ(scene.gameManager->source->volume, 1);
    EXPECT_FALSE(scene.gameManager->source->loop);
}

// Once the scene starts, only the menu music and the ambience play.
TEST_F(SceneTest, OnlyTheMenuMusicAndAmbiencePlayAtStart) {
    runner.Frame();
    for (const auto& s : scene.audioManager->sounds) {
        const bool expected = s.name == "MenuMusic" || s.name == "Ambience";
        EXPECT_EQ(s.source->isPlaying(), expected) << s.name;
    }
    EXPECT_FALSE(scene.gameManager->source->isPlaying());
}

// Every button, the screen it stands on and the action its click raises.
TEST_F(SceneTest, EveryButtonRaisesItsActionFromItsScreen) {
    UIManager& ui = *scene.uiManager;
    struct Row {
        const char* button;
        engine::RectTransform* UIManager::*screen; // null: the shop panel
        engine::Event<> UIManager::*action;
    };
    const Row rows[] = {
        {"PlayButton", &UIManager::titlecard, &UIManager::PlayButtonClicked},
        {"ShopButton", &UIManager::titlecard, &UIManager::ShopButtonClicked},
        {"RateButton", &UIManager::titlecard, &UIManager::RateButtonClicked},
        {"ExitButton", &UIManager::titlecard, &UIManager::ExitButtonClicked},
        {"MuteButton", &UIManager::titlecard, &UIManager::MuteButtonClicked},
        {"MuteMusicButton", &UIManager::titlecard, &UIManager::MuteMusicButtonClicked},
        {"PauseButton", &UIManager::hud, &UIManager::PauseButtonClicked},
        {"ResumeButton", &UIManager::pause, &UIManager::ResumeButtonClicked},
        {"PauseMainMenuButton", &UIManager::pause, &UIManager::MainMenuButtonClicked},
        {"ReplayButton", &UIManager::gameOver, &UIManager::ReplayButtonClicked},
        {"GameOverMainMenuButton", &UIManager::gameOver, &UIManager::MainMenuButtonClicked},
        {"WatchAdButton", &UIManager::gameOver, &UIManager::WatchAdButtonClicked},
        {"ShopCloseButton", nullptr, &UIManager::ShopCloseButtonClicked},
    };
    engine::Event<>* actions[] = {
        &ui.PlayButtonClicked,    &ui.PauseButtonClicked,     &ui.ResumeButtonClicked,
        &ui.WatchAdButtonClicked, &ui.ShopButtonClicked,      &ui.ShopCloseButtonClicked,
        &ui.RateButtonClicked,    &ui.ReplayButtonClicked,    &ui.MainMenuButtonClicked,
        &ui.MuteButtonClicked,    &ui.MuteMusicButtonClicked, &ui.ExitButtonClicked};
    std::vector<engine::Event<>*> raised;
    for (engine::Event<>* a : actions)
        a->Add([&raised, a] { raised.push_back(a); });
    ui.shop->SetActive(true);
    // The ad button is a coin offer: it takes clicks while the shop's coin offers do (once an ad is loaded).
    scene.rewarded->watchRewardedAdButtonChest->interactable = true;
    scene.FindButton("WatchAdButton")->interactable = true;

    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        engine::Button* button = scene.FindButton(row.button);
        ASSERT_NE(button, nullptr);
        engine::GameObject* screen = row.screen ? &(ui.*row.screen)->gameObject() : ui.shop;
        EXPECT_TRUE(button->gameObject().IsChildOf(screen));
        EXPECT_EQ(button->gameObject().layer(), 5);
        raised.clear();
        button->Click();
        // The game-over screen's way home and the shop's close button go through the redirector: their
        // actions come on a later frame.
        if (std::string(row.button) == "GameOverMainMenuButton" ||
            std::string(row.button) == "ShopCloseButton") {
            EXPECT_TRUE(raised.empty());
            continue;
        }
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_EQ(raised[0], &(ui.*row.action));
    }
    raised.clear();
    runner.Frame();
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0], &ui.MainMenuButtonClicked);
    EXPECT_EQ(raised[1], &ui.ShopCloseButtonClicked);

    // The ball offers stand in the HUD and belong to the rewarded-ad flow.
    for (const char* name : {"Reward10BallsButton", "Reward50BallsButton"}) {
        ASSERT_NE(scene.FindButton(name), nullptr) << name;
        EXPECT_TRUE(scene.FindButton(name)->gameObject().IsChildOf(&ui.hud->gameObject())) << name;
    }
    EXPECT_EQ(scene.rewarded->reward10balls, scene.FindButton("Reward10BallsButton"));
    EXPECT_EQ(scene.rewarded->reward50balls, scene.FindButton("Reward50BallsButton"));

    // Names are unique in the whole scene, not only among buttons.
    for (const auto& [name, button] : scene.buttons) {
        int same = 0;
        for (const auto& o : world.objects())
            same += o->name == name ? 1 : 0;
        EXPECT_EQ(same, 1) << name;
    }
}

TEST_F(SceneTest, ScreensLabelsAndAnimatedButtons) {
    const UIManager& ui = *scene.uiManager;
    for (auto* screen : {ui.titlecard, ui.gameOver, ui.pause, ui.hud, ui.topPanel, ui.botPanel})
        ASSERT_NE(screen, nullptr);
    for (auto* label : {ui.gameOverCurrentScore, ui.gameOverBestScore, ui.hudCurrentScore, ui.hudBestScore,
                        ui.hudCoins, ui.shopCoins})
        ASSERT_NE(label, nullptr);
    EXPECT_TRUE(ui.hudCoins->gameObject().IsChildOf(&ui.hud->gameObject()));
    EXPECT_TRUE(ui.shopCoins->gameObject().IsChildOf(ui.shop));
    EXPECT_TRUE(ui.gameOverBestScore->gameObject().IsChildOf(&ui.gameOver->gameObject()));
    EXPECT_FALSE(ui.shop->activeSelf());
    EXPECT_EQ(scene.canvas->referenceResolution, engine::Vector2(1080, 1920));

    struct Animated {
        engine::GameObject* object;
        std::vector<const char*> states;
    };
    const Animated animated[] = {{ui.soundButton, {"Sound_TurnOn", "Sound_TurnOff"}},
                                 {ui.musicButton, {"Music_TurnOn", "Music_TurnOff"}},
                                 {ui.shop, {"ShopOpen"}}};
    for (const Animated& a : animated) {
        ASSERT_NE(a.object, nullptr);
        const auto* animator = a.object->GetComponent<engine::Animator>();
        ASSERT_NE(animator, nullptr) << a.object->name;
        for (const char* s : a.states)
            EXPECT_TRUE(animator->HasState(s)) << a.object->name << " " << s;
    }
    EXPECT_EQ(ui.soundButton, &scene.FindButton("MuteButton")->gameObject());
    EXPECT_EQ(ui.musicButton, &scene.FindButton("MuteMusicButton")->gameObject());
}

// Between the two panels the field takes the pointer: an aim there is not refused as a press on the UI.
TEST_F(SceneTest, DuringPlayTheFieldIsFreeOfUI) {
    runner.Frame();
    scene.uiManager->OnPlayButton();
    const engine::Camera& cam = *scene.mainCamera;
    const float top = scene.topWall->gameObject().position().y;
    const float bottom = scene.bottomWall->gameObject().position().y;
    for (float y = bottom + 0.3f; y < top - 0.3f; y += 0.5f)
        for (float x = -2.6f; x <= 2.6f; x += 0.4f) {
            engine::Vector3 s = cam.WorldToScreenPoint({x, y, 0});
            EXPECT_FALSE(world.ui().IsPointerOverUI({s.x, s.y})) << x << "," << y;
        }
    // The title screen covers everything while it shows.
    scene.uiManager->DisplayTitlecard(true);
    engine::Vector3 centre = cam.WorldToScreenPoint({0, 0, 0});
    EXPECT_TRUE(world.ui().IsPointerOverUI({centre.x, centre.y}));
}

TEST_F(SceneTest, BallSkinsLookTheSameSizeOnABallAndOnTheLauncher) {
    const Player& player = *scene.player;
    for (std::size_t i = 0; i < player.allBallsSkin.size(); ++i) {
        SCOPED_TRACE(i);
        const engine::GameObject* skin = player.allBallsSkin[i];
        const auto* sr = skin->GetComponent<engine::SpriteRenderer>();
        ASSERT_NE(sr, nullptr);
        ASSERT_NE(sr->sprite, nullptr);
        // On a ball the skin keeps its template scale; on the launcher it gets 0.25 (skin 0) or 0.8.
        const float onBall = sr->sprite->size.x * skin->localScale->x;
        const float onLauncher = sr->sprite->size.x * (i == 0 ? 0.25f : 0.8f);
        const float ball =
            player.ballPrefab->gameObject().GetComponent<engine::SpriteRenderer>()->sprite->size.x;
        EXPECT_NEAR(onBall, ball, 1e-5f);
        EXPECT_NEAR(onLauncher, ball, 1e-5f);
    }
}

// The scene hands its settings to the game's behaviours.
TEST(SceneSettingsTest, ChangedSettingsReachTheGame) {
    Settings s;
    s.speed = 12;
    s.spawnFrequency = 0.1f;
    s.numberOfColumn = 6;
    s.startMaxCellCount = 5;
    s.brickProbability = 0.5f;
    s.offsetRotation = 15;
    s.timeToConsiderBeingStuck = 2;
    s.numberOfReflections = 3;
    s.heroSpeed = 7;
    s.packageId = "org.example.game";
    engine::World world;
    Scene scene = BuildScene(world, s);
    const GameManager& gm = *scene.gameManager;
    EXPECT_FLOAT_EQ(gm.speed, 12);
    EXPECT_FLOAT_EQ(gm.spawnFrequency, 0.1f);
    EXPECT_EQ(gm.numberOfColumn, 6);
    EXPECT_EQ(gm.startMaxCellCount, 5);
    EXPECT_FLOAT_EQ(gm.brickProbability, 0.5f);
    EXPECT_EQ(gm.rateUrl, "market://details?id=org.example.game");
    EXPECT_FLOAT_EQ(scene.player->offsetRotation, 15);
    EXPECT_FLOAT_EQ(scene.player->ballPrefab->timeToConsiderBeingStuck, 2);
    EXPECT_EQ(scene.inputManager->numberOfReflections, 3);
    EXPECT_FLOAT_EQ(scene.hero->speed, 7);
}

// Every rule, set by name as the command line does, reaches the game manager: none is left at its default by
// the scene.
TEST(SceneSettingsTest, EveryRuleSetByNameReachesTheGameManager) {
    struct Case {
        const char* name;
        const char* value; // not the default
        std::variant<float GameRules::*, int GameRules::*> field;
        double expected;
    };
    const Case cases[] = {
        {"speed", "12.5", &GameRules::speed, 12.5},
        {"spawnFrequency", "0.5", &GameRules::spawnFrequency, 0.5},
        {"numberOfRow", "9", &GameRules::numberOfRow, 9},
        {"numberOfColumn", "6", &GameRules::numberOfColumn, 6},
        {"nTurnToUpgradeMaxCellCount", "3", &GameRules::nTurnToUpgradeMaxCellCount, 3},
        {"upgradeMaxCellCount", "4", &GameRules::upgradeMaxCellCount, 4},
        {"nTurnToUpgradeMinCellCount", "-1", &GameRules::nTurnToUpgradeMinCellCount, -1},
        {"upgradeMinCellCount", "2", &GameRules::upgradeMinCellCount, 2},
        {"startMinCellCount", "3", &GameRules::startMinCellCount, 3},
        {"startMaxCellCount", "6", &GameRules::startMaxCellCount, 6},
        {"colorStep", "5", &GameRules::colorStep, 5},
        {"numberOfPlayToShowInterstitial", "3", &GameRules::numberOfPlayToShowInterstitial, 3},
        {"brickProbability", "0.75", &GameRules::brickProbability, 0.75},
        {"powerUpProbability", "0.25", &GameRules::powerUpProbability, 0.25},
        {"emptyProbabilty", "0.5", &GameRules::emptyProbabilty, 0.5},
        {"addBallProbability", "0.5", &GameRules::addBallProbability, 0.5},
        {"fastForwardDelay", "2.5", &GameRules::fastForwardDelay, 2.5},
        {"maxGameSpeed", "8", &GameRules::maxGameSpeed, 8},
    };
    Settings s;
    const GameRules defaults;
    auto read = [](const GameRules& rules, const Case& c) -> double {
        if (auto* f = std::get_if<float GameRules::*>(&c.field))
            return rules.*(*f);
        return rules.*std::get<int GameRules::*>(c.field);
    };
    for (const Case& c : cases) {
        ASSERT_NE(read(defaults, c), c.expected) << c.name << ": the case must change the rule";
        ASSERT_EQ(SetSetting(s, c.name, c.value), "") << c.name;
    }
    engine::World world;
    Scene scene = BuildScene(world, s);
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(read(scene.gameManager->Rules(), c), c.expected) << c.name;
}

} // namespace
} // namespace Kelvaro::Tovrin

namespace Kelvaro::Tovrin {
namespace {

// A step of the scene's build run before a step it reads from stops the build at once, naming both; so does a
// step run twice. (The whole build in its own order is every other scene test.)
TEST(SceneBuildOrderTest, AStepRunTooEarlyOrTwiceStopsTheBuildNamingIt) {
    using Step = void (*)(content::Builder&);
    struct Case {
        const char* what;
        std::vector<Step> before;
        Step step;
        const char* error;
    };
    const Case cases[] = {
        {"the launcher before the sounds",
         {},
         content::BuildLauncher,
         "BuildLauncher needs BuildSounds first"},
        {"the screens before the hero",
         {content::BuildSounds, content::BuildLauncher},
         content::BuildScreens,
         "BuildScreens needs BuildHero first"},
        {"the ads before the screens",
         {content::BuildSounds, content::BuildLauncher, content::BuildHero},
         content::BuildAds,
         "BuildAds needs BuildScreens first"},
        {"the utilities before the screens",
         {content::BuildSounds, content::BuildLauncher},
         content::BuildSceneUtilities,
         "BuildSceneUtilities needs BuildScreens first"},
        {"the sounds twice", {content::BuildSounds}, content::BuildSounds, "BuildSounds runs once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::HeadlessRunner runner;
        const Settings settings;
        content::Builder b(runner.world(), settings);
        Utils::Bind(runner.world());
        for (Step s : c.before)
            s(b);
        try {
            c.step(b);
            ADD_FAILURE() << "the step ran";
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace Kelvaro::Tovrin

namespace Kelvaro::Tovrin {
namespace {

// Every template of the scene, copied, holds no reference into the template itself: each reference of each
// component is passed to its VisitRefs (or points outside the template, shared by every copy).
TEST(SceneTemplatesTest, EveryCopyOfATemplatePointsIntoItsOwnTree) {
    engine::HeadlessRunner runner;
    engine::World& world = runner.world();
    BuildScene(world, Settings{});
    std::vector<engine::GameObject*> templates;
    for (const auto& o : world.objects())
        if (o->isTemplate() && !o->parent())
            templates.push_back(o.get());
    ASSERT_FALSE(templates.empty());
    for (engine::GameObject* t : templates) {
        SCOPED_TRACE(t->name);
        engine::GameObject* copy = world.Instantiate(*t);
        for (const std::string& line : engine::RefsIntoOriginal(*t, *copy))
            ADD_FAILURE() << line;
    }
}

} // namespace
} // namespace Kelvaro::Tovrin
