// Signs of play around the field: the speed the volley runs at on the speed-up button, "NEW BEST" on the
// game-over screen, and a red floor line while the next row's slide can end the game.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/behaviour.h"
#include "platform/math.h"

namespace engine {
class SpriteRenderer;
class Text;
} // namespace engine

namespace Kelvaro::Tovrin {
class GameManager;
}

namespace Kelvaro::Tovrin::content {

/// Writes the game's speed on the speed-up button: "x2" or "x4" while hurried, nothing at the usual speed.
class SpeedLabel : public engine::Script<SpeedLabel> {
public:
    /// The button's caption.
    engine::Text* label = nullptr;

    void LateUpdate() override;
    void VisitRefs(engine::RefVisitor& v) override { v(label); }
};

/// Keeps the best score a game started with, and on the game-over screen shows `badge` (pulsing) when the
/// game's score beat it.
class NewBestBadge : public engine::Script<NewBestBadge> {
public:
    GameManager* gameManager = nullptr;
    /// Shown while a game is played: the best score is taken from the store then.
    engine::GameObject* hud = nullptr;
    /// The game-over screen.
    engine::GameObject* gameOver = nullptr;
    /// The "NEW BEST" label, a child of the game-over screen.
    engine::GameObject* badge = nullptr;

    void LateUpdate() override;
    void VisitRefs(engine::RefVisitor& v) override;

private:
    int bestBefore_ = 0;
    bool bestRead_ = false;                             // `bestBefore_` was read from the stores...
    std::pair<std::uint64_t, std::uint64_t> bestStamp_; // ...at these stamps of theirs
};

/// Shows `line` along the floor, pulsing red, while the launcher waits with a brick low enough that the
/// next turn's loss test will find it: the player's last chance to clear it.
class DangerLine : public engine::Script<DangerLine> {
public:
    GameManager* gameManager = nullptr;
    /// The line's picture (its object is placed on the floor line and stretched over the view).
    engine::SpriteRenderer* line = nullptr;

    /// True when the next turn would be lost if nothing changed.
    bool InDanger() const;

    void LateUpdate() override;
    /// The line is only a look: a world never drawn (a replay's verification) is spared its check of every
    /// frame.
    bool onlyLooks() const override { return true; }
    void VisitRefs(engine::RefVisitor& v) override;

private:
    // The last loss test's answer and what it depended on: where the lowest brick stood, the step of a row
    // and the floor line. The ray is cast again only when one of them moved.
    struct Tested {
        bool valid = false;
        engine::Vector3 lowest;
        float stepX = 0;
        float floorY = 0;
        bool loose = false;
    };
    mutable Tested tested_;
};

} // namespace Kelvaro::Tovrin::content
