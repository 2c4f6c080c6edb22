// The daily challenge in the screen flow: its button on the title, the day's game, its result and the share
// button at its game over.
#include "game/daily.h"
#include "game/game_manager.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/ui_manager.h"
#include "shooting/input_manager.h"

namespace Kelvaro::Tovrin {

namespace {

std::string Days(int n) {
    return std::to_string(n) + (n == 1 ? " day" : " days");
}

} // namespace

void GameManager::OnDailyButtonClicked() {
    const std::optional<int> day = DayOfDate(today);
    if (!dailyAllowed || !day)
        return;
    Click();
    dailyGame = true;
    uiManager->DisplayTitlecard(false);
    // Every player of the day draws the same rows: the numbers start from the date's seed.
    world().random().Seed(DailySeed(today));
    StartGame();
    inputManager->SetEnabled(true);
    world().time().timeScale = 1;
}

void GameManager::RecordDailyTurn() {
    if (!dailyGame)
        return;
    if (const std::optional<int> day = DayOfDate(today))
        DailyRecord(world().saveStore()).Played(*day, nTurn);
}

std::string GameManager::DailyShareText() const {
    const std::optional<int> day = DayOfDate(today);
    if (!day)
        return "";
    const DailyRecord record(const_cast<GameManager*>(this)->world().saveStore());
    return "Tovrin daily " + today + ": turn " + std::to_string(nTurn) + ", " + Days(record.StreakOn(*day)) +
           " in a row";
}

void GameManager::OnShareButtonClicked() {
    Click();
    std::string text = DailyShareText();
    const std::string replay = shareReplay ? shareReplay() : std::string();
    if (!replay.empty())
        text += "\n" + replay;
    world().SetClipboardText(text);
}

void GameManager::RefreshDailyTitle() {
    const std::optional<int> day = DayOfDate(today);
    const bool shown = dailyAllowed && day.has_value();
    if (uiManager->dailyButton)
        uiManager->dailyButton->SetActive(shown);
    if (!uiManager->dailyInfo)
        return;
    uiManager->dailyInfo->gameObject().SetActive(shown);
    if (!shown)
        return;
    const DailyRecord record(world().saveStore());
    uiManager->dailyInfo->text =
        "best " + std::to_string(record.BestOn(*day)) + ", streak " + std::to_string(record.StreakOn(*day));
}

} // namespace Kelvaro::Tovrin
