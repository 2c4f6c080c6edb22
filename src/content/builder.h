// The scene builder's shared state: what each area of the scene makes and the others wire together.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/scene.h"
#include "content/settings.h"
#include "platform/audio.h"
#include "platform/math.h"
#include "platform/render.h"

namespace engine {
class World;
class GameObject;
class TextMesh;
class AudioSource;
class RectTransform;
} // namespace engine

namespace Kelvaro::Tovrin {

class Cell;
class AddBall;
class AddCoin;
class Ball;
class UIManager;

namespace content {

class FeetOnFloorLine;

/// The steps of the scene's build. A step reads what the steps it names as its needs have made, so each says
/// which those are (`Builder::Begin`), and a step run too early stops the build at once with both names.
enum class BuildStep {
    Field,          ///< BuildField
    Bricks,         ///< BuildBricks
    Sounds,         ///< BuildSounds
    Launcher,       ///< BuildLauncher: the balls' hit clips
    Hero,           ///< BuildHero
    Screens,        ///< BuildScreens: the skin templates and the hero looks for the shop
    SceneUtilities, ///< BuildSceneUtilities: the screens' buttons, the launcher
    Ads,            ///< BuildAds: the sound manager, the canvas, the launcher
    Wiring,         ///< the launcher's, the hero's and the game manager's references to all of the above
    Count,          ///< not a step: the number of steps
};

/// The function name of a step, for messages.
const char* BuildStepName(BuildStep step);

/// What the areas of the scene make while the scene is built.
struct Builder {
    Builder(engine::World& w, const Settings& s) : world(w), settings(s) {}

    engine::World& world;
    const Settings& settings;
    Scene scene;

    // --- bricks, pick-ups and the explosion ------------------------------------------------------------
    std::vector<Cell*> brickPrefabs;
    AddBall* addBallPrefab = nullptr;
    AddCoin* addCoinPrefab = nullptr;
    engine::GameObject* explodeParticle = nullptr;

    // --- sounds ----------------------------------------------------------------------------------------
    engine::AudioSource* gameOverSource = nullptr;
    engine::ClipRef gameOverClip;
    engine::ClipRef hitBrickClip;
    engine::ClipRef hitPickableClip;
    engine::ClipRef launchClip;

    // --- hero --------------------------------------------------------------------------------------------
    FeetOnFloorLine* heroFeet = nullptr;

    // --- launcher ----------------------------------------------------------------------------------------
    Ball* ballPrefab = nullptr;
    std::vector<engine::GameObject*> ballSkins;
    engine::GameObject* dotPrefab = nullptr;
    engine::TextMesh* ballCount = nullptr;
    engine::GameObject* ballsSkinContainer = nullptr;

    // --- hero --------------------------------------------------------------------------------------------
    std::vector<engine::GameObject*> heroLooks;
    engine::GameObject* starsPrefab = nullptr;

    /// The sprite of this name, made once with this size (world units at scale 1) and shared.
    engine::SpriteRef Sprite(const std::string& name, engine::Vector2 size,
                             engine::Vector2 pixelSize = {100, 100});
    /// A shown object on a layer, under a parent when given (a part of a template when the parent is one).
    engine::GameObject* Object(const std::string& name, engine::GameObject* parent = nullptr, int layer = 0);
    /// A template root on a layer.
    engine::GameObject* Template(const std::string& name, int layer);
    /// Starts `step`: throws std::logic_error naming it and the first of `needs` that has not run yet, or a
    /// step run twice.
    void Begin(BuildStep step, std::initializer_list<BuildStep> needs);

private:
    std::map<std::string, engine::SpriteRef> sprites_;
    std::array<bool, static_cast<std::size_t>(BuildStep::Count)> done_{};
};

/// The main camera, the background and the four walls.
void BuildField(Builder& b);
/// The five brick templates, the two pick-up templates and the explosion.
void BuildBricks(Builder& b);
/// The sound manager with its catalogue, the game-over sound and the balls' hit clips.
void BuildSounds(Builder& b);
/// The ball, its skins, the preview dot, the launcher with its count label, and the aim input.
void BuildLauncher(Builder& b);
/// The hero holder, the three hero looks, the stars and the two hero cameras.
void BuildHero(Builder& b);
/// The canvas with its screens, panels, labels and buttons, and the UI manager.
void BuildScreens(Builder& b);
/// The shop panel's pages (ball skins, heroes, coin offers) with their arrows and icons, and the shop.
void BuildShopPanel(Builder& b, engine::GameObject* panel, UIManager* ui);
/// The ad service's settings, the dimming overlay, the confirmation pop-up, the coin celebration, the ad
/// screen, and the rewarded and interstitial ads wired to them.
void BuildAds(Builder& b);
/// The redirector of the delayed screen changes, the more-games button and the frame-time overlay.
void BuildSceneUtilities(Builder& b);

} // namespace content
} // namespace Kelvaro::Tovrin
