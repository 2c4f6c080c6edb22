// The game's scene, built in code from templates as a designer lays it out.
#pragma once

#include <map>
#include <string>

#include "content/settings.h"
#include "game/cell.h"
#include "platform/component.h"

namespace engine {
class World;
class Camera;
class Canvas;
class Button;
class BoxCollider2D;
class GameObject;
} // namespace engine

class Hero;
class ShopManager;
class Rewarded;
class Interstitial;
class AudioManager;

namespace Kelvaro::Tovrin {

class GameManager;
class Player;
class InputManager;
class UIManager;

/// Marks a brick template and its copies with their shape.
class CellShape : public engine::Cloneable<CellShape> {
public:
    /// The shape of this brick.
    CellType type = CellType::Square;
};

/// The physics layers of the scene.
struct Layers {
    static constexpr int Walls = 0;    ///< walls and the floor
    static constexpr int UI = 5;       ///< the canvas and everything on it
    static constexpr int Balls = 8;    ///< balls; they never touch each other
    static constexpr int Bricks = 9;   ///< bricks
    static constexpr int PickUps = 10; ///< extra-ball and coin pick-ups
    static constexpr int Hero = 11;    ///< the hero's looks, seen by the hero cameras only
};

/// The key parts of a built scene.
struct Scene {
    engine::World* world = nullptr;
    engine::Camera* mainCamera = nullptr;
    GameManager* gameManager = nullptr;
    Player* player = nullptr;
    InputManager* inputManager = nullptr;
    UIManager* uiManager = nullptr;
    ::AudioManager* audioManager = nullptr;
    ::Hero* hero = nullptr;
    ::ShopManager* shopManager = nullptr;
    ::Rewarded* rewarded = nullptr;
    ::Interstitial* interstitial = nullptr;
    engine::Canvas* canvas = nullptr;
    engine::BoxCollider2D* leftWall = nullptr;
    engine::BoxCollider2D* rightWall = nullptr;
    engine::BoxCollider2D* topWall = nullptr;
    engine::BoxCollider2D* bottomWall = nullptr;
    engine::GameObject* background = nullptr;
    engine::Camera* hero1Camera = nullptr;
    engine::Camera* hero2Camera = nullptr;
    /// Every button of the canvas by its object's name (names are unique).
    std::map<std::string, engine::Button*> buttons;

    /// The button with this object name, or null. A name the scene did not build is looked up among the
    /// shown objects, newest first (the buttons of a pop-up copy).
    engine::Button* FindButton(const std::string& name) const;
};

/// Builds the whole scene into a world that has not begun, binds the saved progress to the world's stores
/// and sets every reference between the game's behaviours. Open the world's stores first.
Scene BuildScene(engine::World& world, const Settings& settings);

} // namespace Kelvaro::Tovrin
