// Watches every frame of a headless game and keeps the first fault it sees: a ball out of the field, a value
// that is not finite, a shot that goes on without knocking any brick down.
#pragma once

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "app/dump.h"
#include "app/session.h"
#include "game/cell.h"
#include "game/game_manager.h"
#include "platform/collider.h"
#include "platform/world.h"
#include "shooting/ball.h"
#include "shooting/player.h"
#include "shop/hero.h"

namespace Kelvaro::Tovrin::app {

/// The screen shapes long runs play on: the common phone, a tall one and a tall one of a higher resolution.
inline const engine::Screen kLongRunScreens[] = {{1080, 1920}, {1080, 2340}, {1440, 3200}};

/// "1080x1920": a screen's name in a test's name.
inline std::string ScreenName(const engine::Screen& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

// A ball in flight may go this far past a wall's centre line: its radius and one step of motion.
inline constexpr float kMargin = 0.35f;
// The longest a shot may go on without knocking a brick down by one.
inline constexpr double kLongestStall = 60;

inline bool Finite(engine::Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Watches every frame of a session and keeps the first fault it sees.
class Watch {
public:
    void operator()(GameSession& session) {
        ++frames_;
        const Scene& scene = session.scene();
        Progress(session);
        const float left = scene.leftWall->gameObject().position().x - kMargin;
        const float right = scene.rightWall->gameObject().position().x + kMargin;
        const float bottom = scene.bottomWall->gameObject().position().y - kMargin;
        const float top = scene.topWall->gameObject().position().y + kMargin;
        for (const Ball* ball : scene.player->balls) {
            if (!ball->gameObject().activeInHierarchy() || !ball->canCollide)
                continue;
            const engine::Vector3 p = ball->gameObject().position();
            if (!Finite(p) || !Finite(ball->Direction) || !std::isfinite(ball->Speed))
                Fault(session, "a ball's motion is not finite");
            else if (p.x < left || p.x > right || p.y < bottom || p.y > top)
                Fault(session,
                      "a ball left the field at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")");
        }
        if (!Finite(scene.player->gameObject().position()) || !Finite(scene.hero->gameObject().position()))
            Fault(session, "the launcher or the hero is not at a finite place");
        for (const engine::GameObject* cell : scene.gameManager->cells)
            if (!Finite(cell->position()))
                Fault(session, "a cell is not at a finite place");
        // Now and then the whole state, which writes null for anything not finite.
        if (frames_ % 500 == 0) {
            bool nonFinite = false;
            DumpState(session, &nonFinite);
            if (nonFinite)
                Fault(session, "the state holds a value that is not finite");
        }
    }

    const std::string& fault() const { return fault_; }
    long frames() const { return frames_; }
    double longestStall() const { return longestStall_; }

private:
    // A shot makes progress while its balls knock bricks down; the clock of a stall starts at the release.
    void Progress(GameSession& session) {
        const double now = session.world().time().time;
        const bool aiming = session.Aiming();
        if (aiming || session.GameOverShown()) {
            inShot_ = false;
        } else if (wasAiming_) {
            inShot_ = true;
            lastProgress_ = now;
        }
        wasAiming_ = aiming;
        long bricks = 0;
        for (const engine::GameObject* cell : session.scene().gameManager->cells)
            if (const Cell* c = cell->GetComponent<Cell>())
                bricks += c->_count + 1;
        if (bricks != bricks_)
            lastProgress_ = now;
        bricks_ = bricks;
        if (inShot_)
            longestStall_ = std::max(longestStall_, now - lastProgress_);
    }

    void Fault(GameSession& session, const std::string& what) {
        if (!fault_.empty())
            return;
        std::ostringstream s;
        s << "frame " << session.world().time().frameCount << ", turn " << session.scene().gameManager->nTurn
          << ": " << what;
        fault_ = s.str();
    }

    std::string fault_;
    long frames_ = 0;
    bool wasAiming_ = false;
    bool inShot_ = false;
    long bricks_ = 0;
    double lastProgress_ = 0;
    double longestStall_ = 0;
};

} // namespace Kelvaro::Tovrin::app
