// The game's start-up, the turn loop, the difficulty, the loss and the end of a game.
#include "game/game_manager.h"

#include <stdexcept>

#include "core/camera_tools.h"
#include "core/constants.h"
#include "core/utils.h"
#include "game/cell.h"
#include "game/pick_up.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/collider.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/audio_manager.h"
#include "presentation/ui_manager.h"
#include "presentation/vibration.h"
#include "shooting/input_manager.h"
#include "shooting/player.h"
#include "shop/hero.h"
#include "shop/interstitial.h"
#include "shop/rewarded.h"

namespace Kelvaro::Tovrin {

void GameManager::Start() {
    // The one configuration fault the game reports itself: nothing is set up, the title stays unplayable.
    if (brickPrefabs.size() != brickProbabilities.size())
        throw std::runtime_error("Cell Prefabs and Probabilities don't have the same length !");
    SubscribeToUIManager();
    screenRect = CameraTools::GetScreenRect(world());
    SetUpGrid();
    SetUpLevelBounds();
    uiManager->SetUpUIBounds();
    SetUpPlayer();
    SubscribeToComforts();
    LoadSavedGame();
    RefreshDailyTitle();
}

void GameManager::StartGame() {
    BeginGame(nullptr);
}

void GameManager::BeginGame(const SavedGame* saved) {
    audioManager->Stop(SoundNames::MenuMusic);
    if (!audioManager->gameMusicAudioSource->isPlaying())
        audioManager->Play(SoundNames::GameMusic);
    uiManager->StartCoroutine(uiManager->UpdateCoinsAmount());
    uiManager->SetHUDBestScore(Utils::GetBestScore());
    uiManager->DisplayHUD(true);
    // The daily game is everyone's same game: it goes without the extra-ball offers.
    for (engine::GameObject* offer : {uiManager->reward10Button, uiManager->reward50Button})
        if (offer)
            offer->SetActive(!dailyGame);
    if (uiManager->shareButton)
        uiManager->shareButton->SetActive(false);
    nTurn = 1;
    currentMinCellCount = startMinCellCount;
    currentMaxCellCount = startMaxCellCount;
    gameInProgress_.reset();
    continuedTurn_.reset();
    continuedBallToAddCount_ = 0;
    continuedGrants_.clear();
    pastSavedGameBounds_ = false;
    if (saved)
        continuedTurn_ = *saved;
    StartPlayer();
    if (saved)
        RestoreGame(*saved);
    StartHero();
    // The row of the continued turn is drawn from the numbers where they stood when it was saved.
    if (saved)
        world().random().SetState(saved->random);
    NextTurn();
}

void GameManager::NextTurn() {
    uiManager->SetHUDCurrentScore(nTurn);
    turnRoutine = StartCoroutine(NextTurnCoroutine());
}

engine::Routine GameManager::NextTurnCoroutine() {
    // The game as it stands before its row comes: saved once the turn is known not to be lost. A continued
    // turn keeps what it had taken before it was closed.
    SavedGame turnStart = CaptureGame();
    turnStart.coinPickUps = continuedTurn_ ? continuedTurn_->coinPickUps : Utils::CoinPickUps();
    if (continuedTurn_) {
        turnStart.taken = continuedTurn_->taken;
        turnStart.granted = continuedGrants_ = continuedTurn_->granted;
    }
    CreateLine();
    if (continuedTurn_) {
        TakeOutTakenPickUps(turnStart.taken);
        continuedTurn_.reset();
    }
    // The grid starts sliding next frame, so the loss test below still sees the positions before the move.
    MoveGrid();
    UpgradeDifficulty();
    if (CheckLoose()) {
        heroPrefab->Die();
        audioManager->Stop(SoundNames::GameMusic);
        ballToAddCount = 0;
        // The game is lost: its turn goes to the best score, and only then is the game in progress dropped.
        // A daily game keeps its own record and leaves the free game in progress alone.
        if (dailyGame) {
            RecordDailyTurn();
            Utils::SetBestScore(nTurn);
        } else {
            EndSavedGame(nTurn);
        }
        source->PlayOneShot(gameOver);
        co_await engine::WaitForSeconds(1);
        turnRoutine = 0;
        GameOver();
        co_return;
    }
    // A daily game is never continued (that would let a shot be tried again): each turn it reaches counts
    // at once, so closing it ends it there.
    if (dailyGame)
        RecordDailyTurn();
    else
        KeepGameInProgress(std::move(turnStart));
    co_await engine::WaitForSeconds(0.5);
    turnRoutine = 0;
    // One new ball per extra-ball pick-up collected during the last turn, then the launcher has the turn.
    for (int i = 0; i < ballToAddCount; ++i)
        player->AddBall();
    // A continued turn's pick-ups taken before the close count as taken in this turn.
    ballToAddCount = std::exchange(continuedBallToAddCount_, 0);
    player->StartTurn();
    // The ball rewards a continued turn had granted come back as they were given.
    for (int amount : std::exchange(continuedGrants_, {})) {
        (amount == 10 ? player->rewarded->is10BallsRewarded : player->rewarded->is50BallsRewarded) = true;
        player->AddRewardBalls(amount);
        player->rewarded->DisableBallsRewardButton(amount);
    }
}

void GameManager::UpgradeDifficulty() {
    // A period of 0 never raises its bound; a negative period divides every turn number.
    if (nTurnToUpgradeMinCellCount != 0 && nTurn % nTurnToUpgradeMinCellCount == 0)
        currentMinCellCount += upgradeMinCellCount;
    if (nTurnToUpgradeMaxCellCount != 0 && nTurn % nTurnToUpgradeMaxCellCount == 0)
        currentMaxCellCount += upgradeMaxCellCount;
}

engine::GameObject* GameManager::LowestBrick() const {
    // The oldest brick still standing lies in the lowest row that holds a brick; pick-ups never lose the
    // game.
    for (engine::GameObject* c : cells)
        if (c && !c->destroyed() && !c->CompareTag(Constants::PICKABLE_TAG))
            return c;
    return nullptr;
}

bool GameManager::CheckLoose() {
    engine::GameObject* lowest = LowestBrick();
    if (!lowest)
        return false;
    // The ray sees the walls and the floor only: not the balls, the bricks or the pick-ups.
    constexpr std::uint32_t kMask = AllLayersBut(Layers::Balls, Layers::Bricks, Layers::PickUps);
    engine::Vector3 p = lowest->position();
    engine::RaycastHit2D hit = world().physics().Raycast({p.x, p.y}, {0, -1}, 2.25f * stepX, kMask);
    return hit.collider && hit.collider->gameObject().CompareTag(Constants::FLOOR_TAG);
}

void GameManager::OnTurnEnded() {
    EndSpeedUp();
    nTurn += 1;
    NextTurn();
}

void GameManager::GameOver() {
    // A daily game leaves the free game in progress alone.
    if (dailyGame)
        RecordDailyTurn();
    audioManager->Stop(SoundNames::Footsteps);
    ShowAds();
    ClearGrid();
    DisplayPlayer(false);
    Utils::SetBestScore(nTurn);
    int best = Utils::GetBestScore();
    uiManager->DisplayHUD(false);
    uiManager->SetGameOverBestScore(best);
    uiManager->SetGameOverCurrentScore(nTurn);
    uiManager->DisplayGameOver(true);
    Vibrate(world(), kGameOverPulseMs);
    if (uiManager->shareButton)
        uiManager->shareButton->SetActive(dailyGame);
    RefreshDailyTitle();
}

void GameManager::ClearGrid() {
    // Cleared bricks and pick-ups go silently: no event, no explosion, no reward.
    for (std::size_t i = cells.size(); i-- > 0;) {
        engine::GameObject* c = cells[i];
        if (c && !c->destroyed())
            world().Destroy(c);
    }
    cells.clear();
}

void GameManager::DestroyCells() {
    ClearGrid();
    Utils::SetBestScore(nTurn);
}

void GameManager::DisplayHero(bool isShown) {
    heroPrefab->gameObject().SetActive(isShown);
}

void GameManager::DisplayPlayer(bool isShown) {
    player->gameObject().SetActive(isShown);
}

void GameManager::Wait(float seconds, std::function<void()> action) {
    StartCoroutine(_wait(seconds, std::move(action)));
}

engine::Routine GameManager::_wait(float time, std::function<void()> callback) {
    co_await engine::WaitForSeconds(time);
    if (callback)
        callback();
}

void GameManager::VisitRefs(engine::RefVisitor& v) {
    v(brickPrefabs);
    v(addBallPrefab);
    v(addCoinPrefab);
    v(leftWall);
    v(rightWall);
    v(bottomWall);
    v(topWall);
    v(background);
    v(uiManager);
    v(inputManager);
    v(interstitial);
    v(player);
    v(heroPrefab);
    v(explodeParticle);
    v(audioManager);
    v(source);
    v(hero1Camera);
    v(hero2Camera);
    v(cells);
    v(gridContainer);
    v(fastForwardButton_);
}

} // namespace Kelvaro::Tovrin
