// Row generation, the moving grid, and the handlers of the bricks and pick-ups standing in it.
#include <algorithm>
#include <string>

#include "core/simple_tween.h"
#include "core/utils.h"
#include "game/cell.h"
#include "game/game_manager.h"
#include "game/pick_up.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/world.h"
#include "presentation/audio_manager.h"
#include "presentation/ui_manager.h"

namespace Kelvaro::Tovrin {

// The draw has to span the sum of the three weights, so they need not add up to 1. With the
// defaults 0.3, 0.1 and 0.2 a draw of 0.25 is a brick, 0.35 a pick-up and 0.45 empty; the tests
// are strict, so a draw equal to a limit falls to the next kind.
GameManager::SpawnKind GameManager::SpawnKindFor(float r, float brickWeight, float powerUpWeight) {
    if (r < brickWeight)
        return SpawnKind::Brick;
    if (r < brickWeight + powerUpWeight)
        return SpawnKind::PowerUp;
    return SpawnKind::Empty;
}

// Walks the running sum: weights 1, 2, 1 and a draw of 2.5 give sums 1, then 3, so template 1.
// With no weights the last line yields -1, which PlaceBrick turns into null.
int GameManager::BrickTemplateFor(const std::vector<float>& weights, float r) {
    float sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        sum += weights[i];
        if (r < sum)
            return static_cast<int>(i);
    }
    // The draw includes its upper end, which no strict test matches: it falls to the last template.
    return static_cast<int>(weights.size()) - 1;
}

void GameManager::SetUpGrid() {
    // Needs screenRect set beforehand. With 7 columns the shorter side is divided by 6.6, so a
    // side of 6.6 units gives cells of 1 unit.
    stepX = std::min(screenRect.width, screenRect.height) / (static_cast<float>(numberOfColumn) - 0.4f);
    gridContainer = world().CreateObject("Grid");
    cells.clear();
    // Adds to the field's starting 0 without resetting it, so the sum is right only if this method
    // runs once.
    for (float w : brickProbabilities)
        maxCellProbability += w;
    maxSpawnProbability = brickProbability + powerUpProbability + emptyProbabilty;
}

void GameManager::CreateLine() {
    for (int x = 0; x < numberOfColumn; ++x) {
        // The order of draws is part of the result: cell by cell from the left, the kind, then the
        // template and hit count of a brick, or the type of a pick-up. An extra or moved draw
        // changes the rows that a given seed, such as the daily one, produces.
        float r = world().random().Range(0.f, maxSpawnProbability);
        switch (SpawnKindFor(r, brickProbability, powerUpProbability)) {
        case SpawnKind::Brick:
            CreateBrick(x, 0);
            break;
        case SpawnKind::PowerUp:
            CreatePowerUp(x, 0);
            break;
        case SpawnKind::Empty:
            break;
        }
    }
}

void GameManager::CreateBrick(int x, int y) {
    float r = world().random().Range(0.f, maxCellProbability);
    Cell* cell = PlaceBrick(BrickTemplateFor(brickProbabilities, r), x, y);
    if (!cell)
        return;
    SetBrickCount(cell, world().random().Range(currentMinCellCount, currentMaxCellCount));
}

Cell* GameManager::PlaceBrick(int index, int x, int y) {
    // Rejects the -1 of an empty weight list, and also an index past the templates when there are
    // more weights than templates. The sign is tested before the cast, which would turn -1 into a
    // huge number.
    if (index < 0 || static_cast<std::size_t>(index) >= brickPrefabs.size())
        return nullptr;
    engine::GameObject* brick =
        world().Instantiate(brickPrefabs[static_cast<std::size_t>(index)]->gameObject(), gridContainer, true);
    brick->name += "_" + std::to_string(x);
    // Multiplying keeps the template's own proportions: a scale of 0.9 with cells of 0.5 becomes
    // 0.45.
    brick->localScale *= stepX;
    brick->localPosition = GetPositionFromModel(x, y);
    Cell* cell = brick->GetComponent<Cell>();
    cell->prefabIndex = index;
    cell->OnDestroyedByBall.Add(this, &GameManager::Cell_OnDestroyedByBall);
    // Appending keeps the list in creation order, which LowestBrick relies on to find the oldest
    // brick.
    cells.push_back(brick);
    return cell;
}

void GameManager::SetBrickCount(Cell* cell, int count) {
    cell->SetCountValue(count);
    cell->SetColors(cellColors, colorStep);
}

void GameManager::CreatePowerUp(int x, int y) {
    // The draw is made here because PlacePowerUp uses no random number, so a caller that already
    // knows the type leaves the random sequence untouched.
    PlacePowerUp(world().random().Value() < addBallProbability, x, y);
}

engine::GameObject* GameManager::PlacePowerUp(bool extraBall, int x, int y) {
    engine::GameObject* pickUp = nullptr;
    if (extraBall) {
        pickUp = world().Instantiate(addBallPrefab->gameObject());
        auto* addBall = pickUp->GetComponent<AddBall>();
        addBall->OnCollision.Add(this, &GameManager::AddBall_OnCollision);
        addBall->OnCollisionFloor.Add(this, &GameManager::AddBall_OnCollisionFloor);
    } else {
        pickUp = world().Instantiate(addCoinPrefab->gameObject());
        auto* addCoin = pickUp->GetComponent<AddCoin>();
        addCoin->OnCollision.Add(this, &GameManager::AddCoin_OnCollision);
        addCoin->OnCollisionFloor.Add(this, &GameManager::AddCoin_OnCollisionFloor);
    }
    // The parent comes first, since the position set next is local to the grid container.
    pickUp->SetParent(gridContainer, true);
    pickUp->localPosition = GetPositionFromModel(x, y);
    pickUp->localScale *= stepX;
    cells.push_back(pickUp);
    return pickUp;
}

engine::Vector3 GameManager::GetPositionFromModel(int x, int y) const {
    // Columns lie 0.94 of a cell apart, rows a full cell, and a larger y is lower. With stepX 1,
    // column 6 of row 2 is at (6.64, -2).
    return {stepX + stepX * 0.94f * static_cast<float>(x), stepX * static_cast<float>(-y), 0};
}

void GameManager::MoveGrid() {
    // Every object slides one cell down over 0.5 s; each move belongs to its object and ends with it.
    for (engine::GameObject* c : cells)
        if (c && !c->destroyed()) {
            // The target is measured from where the object stands now, so a call during a running
            // slide would leave it off its row.
            engine::Vector3 from = c->position();
            Kelvaro::Utils::SimpleTween::DOMove(c, from, from - engine::Vector3(0, stepX, 0), 0.5f, 0);
        }
}

void GameManager::Cell_OnDestroyedByBall(IHitableByBall* sender) {
    // The sender arrives as an interface, so a cast across to the component is needed to reach its
    // object; a sender that is no component is ignored.
    auto* component = dynamic_cast<engine::Component*>(sender);
    if (!component)
        return;
    engine::GameObject* brick = &component->gameObject();
    engine::Ref<engine::GameObject> shown;
    if (explodeParticle) {
        engine::GameObject* explosion = world().Instantiate(*explodeParticle, brick->position(), 0);
        if (auto* particles = explosion->GetComponent<engine::ParticleSystem>()) {
            // The burst is in the brick's own colour at the moment it broke.
            if (auto* cell = dynamic_cast<Cell*>(sender); cell && cell->spriteSquareRenderer) {
                engine::Color c = cell->spriteSquareRenderer->color;
                c.a = 1;
                particles->startColor = c;
            }
            particles->Play();
        }
        shown = explosion;
    }
    audioManager->PlayOneShot(SoundNames::CellDestroyed);
    // The explosion goes 3 s later, unless something destroyed it first.
    if (shown)
        Wait(3, [shown] {
            // The reference is asked again when the time is up, because a raw pointer could by
            // then point to a destroyed object.
            if (engine::GameObject* o = shown.get())
                o->world().Destroy(o);
        });
    std::erase(cells, brick);
}

void GameManager::AddBall_OnCollision(AddBall* sender) {
    std::erase(cells, &sender->gameObject());
    // The ball is only counted here; the launcher does not get it during this turn.
    ballToAddCount += 1;
    NoteTakenPickUp(sender->gameObject(), SavedCell::Kind::AddBall);
}

void GameManager::AddBall_OnCollisionFloor(AddBall* sender) {
    std::erase(cells, &sender->gameObject());
}

void GameManager::AddCoin_OnCollision(AddCoin* sender) {
    std::erase(cells, &sender->gameObject());
    // The coin is credited before the pick-up is noted as taken; KeepCreditedCoins later compares
    // the two and returns to the grid the coins the save file had not counted.
    Utils::AddPickedUpCoin();
    NoteTakenPickUp(sender->gameObject(), SavedCell::Kind::AddCoin);
    uiManager->StartCoroutine(uiManager->UpdateCoinsAmount());
}

void GameManager::AddCoin_OnCollisionFloor(AddCoin* sender) {
    // A coin that reaches the floor just leaves the list, with no credit and no note in the game
    // in progress.
    std::erase(cells, &sender->gameObject());
}

} // namespace Kelvaro::Tovrin
