/*
 * Each class polls the game once a frame in LateUpdate and writes what it finds to one label or
 * picture, which it leaves alone when that reference is null. The badge depends on order: it takes
 * the best score while the HUD is up and holds it once the game-over screen shows. The floor line
 * keeps its last loss test and asks the game manager again only when an input of that test
 * changed.
 */
#include "content/play_signals.h"

#include <cmath>
#include <string>

#include "core/utils.h"
#include "game/game_manager.h"
#include "platform/camera.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/ui_manager.h"

namespace Kelvaro::Tovrin::content {

void SpeedLabel::LateUpdate() {
    if (!label)
        return;
    const int speed = world().time().gameSpeed;
    label->text = speed > 1 ? "x" + std::to_string(speed) : "";
}

void NewBestBadge::LateUpdate() {
    const bool over = gameOver && gameOver->activeInHierarchy();
    // Reading stops once the game-over screen shows, so a record saved by this very game cannot
    // replace the one to beat: with 40 kept, a turn of 45 still counts as new.
    if (hud && hud->activeInHierarchy() && !over) {
        // Read again only when the stores changed.
        const auto stamp = Utils::StoresStamp();
        if (!bestRead_ || stamp != bestStamp_) {
            bestBefore_ = Utils::PeekBestScore();
            bestStamp_ = stamp;
            bestRead_ = true;
        }
    }
    if (!badge)
        return;
    const bool beaten = over && gameManager && gameManager->nTurn > bestBefore_;
    if (badge->activeSelf() != beaten)
        badge->SetActive(beaten);
    if (beaten) {
        // A gentle beat, on the real clock.
        const double t = world().time().realtimeSinceStartup;
        // The scale swings between 0.92 and 1.08 once every 0.8 seconds.
        const float s = 1 + 0.08f * static_cast<float>(std::sin(engine::kTau * t / 0.8));
        badge->localScale = {s, s, 1};
    }
}

bool DangerLine::InDanger() const {
    GameManager* gm = gameManager;
    if (!gm || !gm->uiManager || !gm->uiManager->hud || !gm->uiManager->hud->gameObject().activeInHierarchy())
        return false;
    if (gm->uiManager->gameOver && gm->uiManager->gameOver->gameObject().activeInHierarchy())
        return false;
    const engine::GameObject* lowest = gm->LowestBrick();
    if (!lowest)
        return false;
    const engine::Vector3 p = lowest->position();
    // The first call tests because `valid` starts false; after that, an exact match of the four
    // inputs returns the kept answer.
    if (!tested_.valid || p.x != tested_.lowest.x || p.y != tested_.lowest.y || gm->stepX != tested_.stepX ||
        gm->bottomLimit.y != tested_.floorY)
        tested_ = {true, p, gm->stepX, gm->bottomLimit.y, gm->CheckLoose()};
    return tested_.loose;
}

void DangerLine::LateUpdate() {
    if (!line)
        return;
    const bool danger = InDanger();
    line->enabled = danger;
    if (!danger || !gameManager)
        return;
    engine::GameObject& o = line->gameObject();
    const engine::Camera* camera = world().mainCamera();
    const float width = camera ? camera->ViewRect().width : 6;
    o.SetPosition({0, gameManager->bottomLimit.y, 0});
    o.localScale = {width, 1, 1};
    const double t = world().time().realtimeSinceStartup;
    // Opacity runs from 0.55 to 0.95 and back every 0.7 seconds.
    line->color = {1, 0.25f, 0.3f,
                   0.55f + 0.4f * static_cast<float>(0.5 + 0.5 * std::sin(engine::kTau * t / 0.7))};
}

void NewBestBadge::VisitRefs(engine::RefVisitor& v) {
    v(gameManager);
    v(hud);
    v(gameOver);
    v(badge);
}

void DangerLine::VisitRefs(engine::RefVisitor& v) {
    v(gameManager);
    v(line);
}

} // namespace Kelvaro::Tovrin::content
