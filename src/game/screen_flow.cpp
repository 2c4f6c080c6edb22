// The screen flow: what each button of the title, HUD, pause, game-over and shop screens does.
#include "core/layout_constants.h"
#include "core/utils.h"
#include "game/daily.h"
#include "game/game_manager.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/world.h"
#include "presentation/audio_manager.h"
#include "presentation/ui_manager.h"
#include "shooting/input_manager.h"
#include "shooting/player.h"
#include "shop/hero.h"
#include "shop/interstitial.h"

namespace Kelvaro::Tovrin {

void GameManager::SubscribeToUIManager() {
    uiManager->PlayButtonClicked.Add(this, &GameManager::OnPlayButtonClicked);
    uiManager->PauseButtonClicked.Add(this, &GameManager::OnPauseButtonClicked);
    uiManager->ResumeButtonClicked.Add(this, &GameManager::OnResumeButtonClicked);
    uiManager->WatchAdButtonClicked.Add(this, &GameManager::OnWatchAdButtonClicked);
    uiManager->RateButtonClicked.Add(this, &GameManager::OnRateButtonClicked);
    uiManager->MainMenuButtonClicked.Add(this, &GameManager::OnMainMenuButtonClicked);
    uiManager->ReplayButtonClicked.Add(this, &GameManager::OnReplayButtonClicked);
    uiManager->MuteButtonClicked.Add(this, &GameManager::OnMuteButtonClicked);
    uiManager->MuteMusicButtonClicked.Add(this, &GameManager::OnMuteMusicButtonClicked);
    uiManager->ExitButtonClicked.Add(this, &GameManager::OnExitButtonClicked);
    uiManager->ShopButtonClicked.Add(this, &GameManager::OnShopButtonClicked);
    uiManager->ShopCloseButtonClicked.Add(this, &GameManager::OnShopCloseButtonClicked);
    uiManager->DailyButtonClicked.Add(this, &GameManager::OnDailyButtonClicked);
    uiManager->ShareButtonClicked.Add(this, &GameManager::OnShareButtonClicked);
}

void GameManager::ShowAds() {
    // Game overs are counted across runs; every numberOfPlayToShowInterstitial-th one shows an ad.
    engine::PlayerPrefs& prefs = world().prefs();
    int n = Utils::SaturatingAdd(prefs.GetInt(GAMEOVER_COUNT, 0), 1);
    if (n >= numberOfPlayToShowInterstitial) {
        interstitial->ShowInterstitialAd();
        n = 0;
    }
    prefs.SetInt(GAMEOVER_COUNT, n);
    prefs.Flush();
}

void GameManager::Click() {
    audioManager->PlayOneShot(SoundNames::ButtonClick);
}

void GameManager::OnPlayButtonClicked() {
    Click();
    dailyGame = false;
    // A new game replaces the one in progress, whose turn then counts for the best score.
    if (continueGame)
        EndSavedGame(continueGame->turn);
    else
        DiscardSavedGame();
    uiManager->DisplayTitlecard(false);
    StartGame();
    inputManager->SetEnabled(true);
    world().time().timeScale = 1;
}

void GameManager::OnPauseButtonClicked() {
    if (audioManager->batHitBallAudioSource->isPlaying())
        audioManager->batHitBallAudioSource->Pause();
    Click();
    inputManager->SetEnabled(false);
    EndSpeedUp();
    uiManager->DisplayPause(true);
    if (audioManager->footstepsAudioSource->isPlaying())
        audioManager->footstepsAudioSource->Pause();
    world().time().timeScale = 0;
}

void GameManager::OnResumeButtonClicked() {
    audioManager->batHitBallAudioSource->UnPause();
    Click();
    if (!audioManager->footstepsAudioSource->isPlaying())
        audioManager->footstepsAudioSource->UnPause();
    inputManager->SetEnabled(true);
    uiManager->DisplayPause(false);
    world().time().timeScale = 1;
}

void GameManager::OnWatchAdButtonClicked() {}

void GameManager::OnRateButtonClicked() {
    Click();
    world().OpenURL(rateUrl);
}

void GameManager::OnShopButtonClicked() {
    uiManager->shop->SetActive(true);
    if (auto* animator = uiManager->shop->GetComponent<engine::Animator>())
        animator->Play("ShopOpen");
    Click();
    uiManager->DisplayTitlecard(false);
    uiManager->StartCoroutine(uiManager->UpdateCoinsAmount());
}

void GameManager::OnShopCloseButtonClicked() {
    uiManager->DisplayTitlecard(true);
    uiManager->shop->SetActive(false);
}

void GameManager::OnReplayButtonClicked() {
    player->DestroyBalls();
    Click();
    uiManager->DisplayGameOver(false);
    heroPrefab->Revive();
    // Played again, a daily game is the day's game once more, from its first row.
    if (dailyGame)
        world().random().Seed(DailySeed(today));
    StartGame();
}

void GameManager::OnMainMenuButtonClicked() {
    Click();
    audioManager->Stop(SoundNames::GameMusic);
    if (!audioManager->menuMusicAudioSource->isPlaying())
        audioManager->Play(SoundNames::MenuMusic);
    uiManager->DisplayPause(false);
    world().time().timeScale = 1;
    EndSpeedUp();
    if (dailyGame) {
        // Leaving a daily game ends it at the turn it reached; the free game in progress stays.
        RecordDailyTurn();
        dailyGame = false;
    } else {
        EndSavedGame(nTurn);
    }
    // Leaving the game ends its turn: no turn routine or volley may hand the launcher a turn behind the
    // title.
    StopCoroutine(turnRoutine);
    turnRoutine = 0;
    player->StopCoroutine(player->volleyRoutine);
    player->volleyRoutine = 0;
    player->DestroyBalls();
    DestroyCells();
    ballToAddCount = 0;
    uiManager->DisplayHUD(false);
    uiManager->DisplayGameOver(false);
    uiManager->DisplayTitlecard(true);
    RefreshDailyTitle();
    player->spriteRenderer->enabled = true;
    // The title shows the launcher as a fresh start does: in the middle, with no count of a game left.
    player->DisplayNRemainingBalls(false);
    player->gameObject().SetPosition({0, bottomLimit.y + FieldLayout::kLauncherLift, 0});
    player->nRemainingBalls->gameObject().SetPosition(player->countStartPosition);
    heroPrefab->ResetHeroToDefault();
    DisplayHero(false);
    audioManager->Stop(SoundNames::Footsteps);
}

void GameManager::OnMuteButtonClicked() {
    Click();
    audioManager->Mute();
}

void GameManager::OnMuteMusicButtonClicked() {
    Click();
    audioManager->MuteMusic();
}

void GameManager::OnExitButtonClicked() {
    world().Quit();
}

} // namespace Kelvaro::Tovrin
