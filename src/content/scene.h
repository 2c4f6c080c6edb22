// The game's scene, built in code from templates as a designer lays it out.
#pragma once

#include <map>
#include <string>

#include "content/brick_shapes.h"
#include "content/settings.h"
#include "core/constants.h"
#include "game/cell.h"
#include "platform/component.h"

namespace engine {
class World;
class Camera;
class Canvas;
class Button;
class BoxCollider2D;
class GameObject;
class RectTransform;
class Text;
} // namespace engine

class Hero;
class ShopManager;
class ScrollSnapRect;
class Rewarded;
class Redirector;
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
    /// The shop panel's paged view.
    ::ScrollSnapRect* shopPages = nullptr;
    ::Rewarded* rewarded = nullptr;
    ::Interstitial* interstitial = nullptr;
    /// The delayed screen changes of the game-over screen's way home and the shop's close.
    ::Redirector* redirector = nullptr;
    engine::Canvas* canvas = nullptr;
    engine::BoxCollider2D* leftWall = nullptr;
    engine::BoxCollider2D* rightWall = nullptr;
    engine::BoxCollider2D* topWall = nullptr;
    engine::BoxCollider2D* bottomWall = nullptr;
    engine::GameObject* background = nullptr;
    engine::Camera* hero1Camera = nullptr;
    engine::Camera* hero2Camera = nullptr;
    /// The replay viewer's bar along the bottom (only while a replay plays): the progress fill, whose width
    /// runs from 0 to `replayBarWidth` UI units, and the captions of its pause and speed buttons.
    engine::RectTransform* replayProgress = nullptr;
    float replayBarWidth = 0;
    engine::Text* replayPauseCaption = nullptr;
    engine::Text* replaySpeedCaption = nullptr;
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
