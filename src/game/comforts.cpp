// The comforts around the turn loop: hurrying a long volley, calling the balls back, and going on with a
// game after the program was closed. None of them changes a rule: a game that does not use them plays as
// it always did, and a hurried game runs the very same frames, only fewer of them are shown.
#include <algorithm>
#include <cmath>

#include "core/utils.h"
#include "game/cell.h"
#include "game/game_manager.h"
#include "game/pick_up.h"
#include "platform/data_file.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/ui_manager.h"
#include "shooting/input_manager.h"
#include "shooting/player.h"
#include "shop/rewarded.h"

namespace Kelvaro::Tovrin {

namespace {
// Game time is summed from frame lengths: a volley of exactly the delay counts as long enough.
constexpr double kTimeEpsilon = 1e-6;

void Show(engine::GameObject* o, bool shown) {
    if (o && o->activeSelf() != shown)
        o->SetActive(shown);
}
} // namespace

void GameManager::SubscribeToComforts() {
    uiManager->FastForwardButtonClicked.Add(this, &GameManager::OnFastForwardButtonClicked);
    uiManager->RecallButtonClicked.Add(this, &GameManager::OnRecallButtonClicked);
    uiManager->ContinueButtonClicked.Add(this, &GameManager::OnContinueButtonClicked);
}

void GameManager::Update() {
    UpdateComfortButtons();
}

void GameManager::LateUpdate() {
    // A reward is granted by an ad event, delivered after the updates: noted in the frame it came.
    NoteGrantedRewards();
}

void GameManager::UpdateComfortButtons() {
    const bool allLeft = player && player->AllBallsLeft();
    const bool longVolley =
        allLeft && world().time().time + kTimeEpsilon >= player->volleyStartTime + fastForwardDelay;
    Show(uiManager->recallButton, allLeft);
    Show(uiManager->fastForwardButton, longVolley);
    if (engine::GameObject* ff = uiManager->fastForwardButton) {
        if (!fastForwardButton_ || &fastForwardButton_->gameObject() != ff)
            fastForwardButton_ = ff->GetComponent<engine::Button>();
        if (engine::Button* button = fastForwardButton_.get())
            button->interactable = world().time().gameSpeed < maxGameSpeed;
    }
    Show(uiManager->continueButton, continueGame.has_value());
}

void GameManager::OnFastForwardButtonClicked() {
    engine::Time& time = world().time();
    // Only a long volley with every ball out is hurried, and never while the game stands still.
    if (!player->AllBallsLeft() || time.timeScale == 0 ||
        time.time + kTimeEpsilon < player->volleyStartTime + fastForwardDelay)
        return;
    Click();
    time.gameSpeed = std::min(time.gameSpeed * 2, std::min(maxGameSpeed, engine::Time::kMaxGameSpeed));
    UpdateComfortButtons();
}

void GameManager::EndSpeedUp() {
    world().time().gameSpeed = 1;
}

void GameManager::OnRecallButtonClicked() {
    if (!player->AllBallsLeft())
        return;
    Click();
    player->RecallBalls();
}

void GameManager::OnContinueButtonClicked() {
    if (!continueGame)
        return;
    SavedGame saved = *continueGame;
    KeepCreditedCoins(saved, Utils::CoinPickUps());
    continueGame.reset();
    dailyGame = false;
    Click();
    uiManager->DisplayTitlecard(false);
    BeginGame(&saved);
    inputManager->SetEnabled(true);
    world().time().timeScale = 1;
}

SavedGame GameManager::CaptureGame() const {
    SavedGame g;
    g.turn = nTurn;
    g.minCellCount = currentMinCellCount;
    g.maxCellCount = currentMaxCellCount;
    g.ballToAddCount = ballToAddCount;
    g.balls = static_cast<int>(player->balls.size());
    g.savedBallsCount = player->savedBallsCount;
    g.is10BallsRewarded = player->is10BallsRewarded();
    g.is50BallsRewarded = player->is50BallsRewarded();
    g.is50ballsDestroyedOnce = player->is50ballsDestroyedOnce;
    g.launcherX = player->gameObject().position().x;
    g.random = world().random().GetState();
    for (const engine::GameObject* o : cells) {
        if (!o || o->destroyed())
            continue;
        SavedCell c;
        if (const Cell* cell = o->GetComponent<Cell>()) {
            c.kind = SavedCell::Kind::Brick;
            c.shape = cell->prefabIndex;
            c.count = cell->_count;
        } else if (o->GetComponent<AddBall>()) {
            c.kind = SavedCell::Kind::AddBall;
        } else if (o->GetComponent<AddCoin>()) {
            c.kind = SavedCell::Kind::AddCoin;
        } else {
            continue;
        }
        c.local = {o->localPosition->x, o->localPosition->y};
        std::tie(c.column, c.row) = GridPlace(*o);
        g.cells.push_back(c);
    }
    return g;
}

void GameManager::RestoreGame(const SavedGame& saved) {
    nTurn = saved.turn;
    currentMinCellCount = saved.minCellCount;
    currentMaxCellCount = saved.maxCellCount;
    ballToAddCount = saved.ballToAddCount;

    // The launcher starts a game with one ball; the rest of the stock comes back here.
    for (int i = 1; i < saved.balls; ++i)
        player->AddBall();
    player->savedBallsCount = saved.savedBallsCount;
    player->is50ballsDestroyedOnce = saved.is50ballsDestroyedOnce;
    ::Rewarded* rewarded = player->rewarded;
    rewarded->is10BallsRewarded = saved.is10BallsRewarded;
    rewarded->is50BallsRewarded = saved.is50BallsRewarded;
    if (saved.is10BallsRewarded)
        rewarded->DisableBallsRewardButton(10);
    if (saved.is50BallsRewarded)
        rewarded->DisableBallsRewardButton(50);
    engine::GameObject& launcher = player->gameObject();
    launcher.SetPosition({saved.launcherX, launcher.position().y, 0});
    engine::GameObject& count = player->nRemainingBalls->gameObject();
    const engine::Vector3 countAt = player->countStartPosition;
    count.SetPosition({saved.launcherX, countAt.y, countAt.z});

    for (const SavedCell& c : saved.cells) {
        engine::GameObject* o = nullptr;
        if (c.kind == SavedCell::Kind::Brick) {
            Cell* cell = PlaceBrick(c.shape, c.column, 0);
            if (!cell)
                continue;
            SetBrickCount(cell, c.count);
            o = &cell->gameObject();
        } else {
            o = PlacePowerUp(c.kind == SavedCell::Kind::AddBall, c.column, 0);
        }
        o->localPosition = {c.local.x, c.local.y, 0};
    }
}

SavedGameLimits GameManager::SavedGameLimitsOfField() const {
    SavedGameLimits l;
    l.numberOfColumn = numberOfColumn;
    l.brickTemplates = static_cast<int>(brickPrefabs.size());
    l.stepX = stepX;
    l.floorLocalY = bottomLimit.y - (gridContainer ? gridContainer->position().y : 0);
    // The launcher never stands farther out than a landing puts it.
    l.launcherMinX = player ? -player->landingHalfWidth : l.launcherMinX;
    l.launcherMaxX = player ? player->landingHalfWidth : l.launcherMaxX;
    return l;
}

void GameManager::LoadSavedGame() {
    const std::filesystem::path folder = world().dataFolder();
    if (const std::string* text = folder.empty() ? world().StartingFile(SAVED_GAME_FILE) : nullptr)
        savedGameFile_ = std::make_shared<engine::DataFile>(&world().log(), *text);
    else
        savedGameFile_ = std::make_shared<engine::DataFile>(folder.empty() ? folder : folder / SAVED_GAME_FILE,
                                                            &world().log());
    continueGame.reset();
    std::string text;
    switch (savedGameFile_->Read(text)) {
    case engine::DataFile::ReadResult::Missing:
        break;
    case engine::DataFile::ReadResult::Failed:
        savedGameFile_->KeepAside("it cannot be read");
        break;
    case engine::DataFile::ReadResult::Read: {
        std::string problem;
        continueGame = ReadSavedGame(text, SavedGameLimitsOfField(), problem);
        if (!continueGame)
            savedGameFile_->KeepAside("saved game: " + problem);
        break;
    }
    }
    UpdateComfortButtons();
}

void GameManager::WriteSavedGame(const SavedGame& saved) {
    if (savedGameFile_)
        savedGameFile_->Write(saved.Write());
}

void GameManager::DiscardSavedGame(bool afterDiskSync) {
    continueGame.reset();
    gameInProgress_.reset();
    if (savedGameFile_) {
        if (afterDiskSync)
            savedGameFile_->RemoveAfterDiskSync();
        else
            savedGameFile_->Remove();
    }
    UpdateComfortButtons();
}

std::pair<int, int> GameManager::GridPlace(const engine::GameObject& o) const {
    const float s = stepX;
    return {static_cast<int>(std::lround((o.localPosition->x - s) / (0.94f * s))),
            static_cast<int>(std::lround(-o.localPosition->y / s))};
}

void GameManager::KeepGameInProgress(SavedGame turnStart) {
    if (!turnStart.WithinBounds()) {
        if (!pastSavedGameBounds_)
            world().log().Info("The game went past what a saved game keeps (turn " +
                               std::to_string(SavedGameBounds::kMaxTurn) + ", " +
                               std::to_string(SavedGameBounds::kMaxBalls) +
                               " balls): no longer kept to continue");
        pastSavedGameBounds_ = true;
        EndSavedGame(nTurn);
        return;
    }
    // The frame's saves (a coin the last ball took) reach the disk before the turn that follows them.
    world().saveStore().Commit();
    WriteSavedGame(turnStart);
    gameInProgress_ = std::move(turnStart);
}

void GameManager::EndSavedGame(int turnReached) {
    Utils::SetBestScore(turnReached);
    gameInProgress_.reset();
    // Without the best score on disk the saved game is the only record of the turn: it stays.
    if (!world().saveStore().Commit()) {
        continueGame.reset();
        UpdateComfortButtons();
        return;
    }
    // The save is renamed in place but synced later; a power loss before that sync would put its previous
    // version back while the removal of the saved game stood. So the saved game goes once the save is on
    // the disk, in a later frame: this one does not wait for it.
    DiscardSavedGame(true);
}

void GameManager::NoteTakenPickUp(const engine::GameObject& pickUp, SavedCell::Kind kind) {
    if (!gameInProgress_)
        return;
    TakenPickUp p;
    p.kind = kind;
    std::tie(p.column, p.row) = GridPlace(pickUp);
    gameInProgress_->taken.push_back(p);
    WriteSavedGame(*gameInProgress_);
}

void GameManager::NoteGrantedRewards() {
    if (!gameInProgress_ || !player || !player->rewarded)
        return;
    SavedGame& g = *gameInProgress_;
    for (int amount : {10, 50}) {
        const bool granted = amount == 10 ? player->is10BallsRewarded() : player->is50BallsRewarded();
        const bool atTurnStart = amount == 10 ? g.is10BallsRewarded : g.is50BallsRewarded;
        if (granted && !atTurnStart &&
            std::find(g.granted.begin(), g.granted.end(), amount) == g.granted.end()) {
            g.granted.push_back(amount);
            WriteSavedGame(g);
        }
    }
}

void GameManager::KeepCreditedCoins(SavedGame& saved, int coinPickUpsNow) {
    const long long credited = Utils::CoinPickUpsBetween(saved.coinPickUps, coinPickUpsNow);
    long long coins = 0;
    for (const TakenPickUp& p : saved.taken)
        coins += p.kind == SavedCell::Kind::AddCoin;
    // Each taken coin was noted here before the save that credits it was written: the save counted the
    // first `credited` of them, and a kill between the two writes leaves the last one in the grid to take
    // again. A count beyond the coins noted here cannot be told apart: every noted coin stays taken.
    long long kept = 0;
    std::vector<TakenPickUp> taken;
    for (const TakenPickUp& p : saved.taken) {
        if (p.kind == SavedCell::Kind::AddCoin) {
            if (credited < coins && kept >= credited)
                continue;
            ++kept;
        }
        taken.push_back(p);
    }
    saved.taken = std::move(taken);
    saved.coinPickUps = static_cast<int>(Utils::CoinPickUpsBetween(static_cast<int>(kept), coinPickUpsNow));
}

void GameManager::TakeOutTakenPickUps(std::vector<TakenPickUp>& taken) {
    // The turn's row has come but the grid has not slid yet: a pick-up taken at row r stands at row r - 1.
    std::erase_if(taken, [&](const TakenPickUp& p) {
        for (engine::GameObject* o : cells) {
            if (!o || o->destroyed() || GridPlace(*o) != std::pair{p.column, p.row - 1})
                continue;
            const bool extraBall = o->GetComponent<AddBall>() != nullptr;
            if ((p.kind == SavedCell::Kind::AddBall) != extraBall ||
                (!extraBall && !o->GetComponent<AddCoin>()))
                return true; // not the pick-up noted: nothing to take out
            std::erase(cells, o);
            world().Destroy(o);
            if (extraBall)
                ++continuedBallToAddCount_;
            return false;
        }
        return true;
    });
}

} // namespace Kelvaro::Tovrin
