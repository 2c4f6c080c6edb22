// The game flow on a small but complete scene: start-up, a game's first turn, the loss, replay, the main
// menu, pause and the other buttons, driven through the UI manager's button operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/utils.h"
#include "fixtures.h"
#include "platform/ref.h"

using namespace game_test;

namespace {

// Runs the complete scene at 60 frames a second. Tests press buttons through the UI manager and
// raise TurnEnded themselves in place of a volley, so no ball has to be shot. StoreBest and
// changes to the scene's fields come before Boot; PutBrickOnTheFloor comes after it, because it
// needs the grid container and the cell size.
class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Bound before the scene is built, so that the static Utils functions already work on this
        // test's world when the game's code first calls them.
        Utils::Bind(w);
        scene = std::make_unique<MiniScene>(w);
        gm = scene->gm;
        ui = scene->ui;
        player = scene->player;
    }
    // Wakes the scene and runs its first frame: every start-up step.
    void Boot() {
        w.Begin();
        w.Step(dt);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            w.Step(dt);
    }
    // Rounds to the nearest frame, because a product that falls just under a whole number would
    // lose a frame if it were cut off. 0.35 s gives 21 frames and 0.6 s gives 36.
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s * 60))); }
    bool Shown(const RectTransform* screen) const { return screen->gameObject().activeSelf(); }
    // The launcher is taken to have the turn while something listens for the end of a swipe. The
    // event is static, so a listener left behind by anything else would count too.
    bool LauncherHasTheTurn() const { return InputManager::OnSwipeEnded.Count() > 0; }
    int Requests(const std::string& r) const {
        return static_cast<int>(std::count(scene->audio->requests.begin(), scene->audio->requests.end(), r));
    }
    // A brick standing just above the floor, as the oldest one of the grid: the next turn is lost.
    void PutBrickOnTheFloor() {
        GameObject* b = w.Instantiate(gm->brickPrefabs[0]->gameObject(), gm->gridContainer, true);
        b->localScale *= gm->stepX;
        // One cell above the floor line is well inside the 2.25 cells the loss test reaches. The
        // brick goes to the front of the list because the first brick in it decides the loss; at
        // the back, the row already on the field would decide instead.
        b->SetPosition({0, gm->bottomLimit.y + gm->stepX, 0});
        gm->cells.insert(gm->cells.begin(), b);
    }
    void StoreBest(int best) {
        w.saveStore().Save("checkedOnceBestScore", true);
        w.saveStore().Save("BEST_SCORE", best);
    }

    // Declared before the scene so that it is destroyed after it: members are destroyed in reverse
    // order, and the scene keeps a reference to this world.
    World w;
    std::unique_ptr<MiniScene> scene;
    GameManager* gm = nullptr;
    UIManager* ui = nullptr;
    Player* player = nullptr;
    const float dt = 1.f / 60.f;
};

} // namespace

TEST_F(FlowTest, StartUpSubscribesToEveryButtonAndPreparesTheField) {
    // The counts below are exact because a second subscription would run a button's handler twice
    // for one press.
    Boot();
    for (const Event<>* action :
         {&ui->PlayButtonClicked, &ui->PauseButtonClicked, &ui->ResumeButtonClicked,
          &ui->WatchAdButtonClicked, &ui->ShopButtonClicked, &ui->ShopCloseButtonClicked,
          &ui->RateButtonClicked, &ui->ReplayButtonClicked, &ui->MainMenuButtonClicked,
          &ui->MuteButtonClicked, &ui->MuteMusicButtonClicked, &ui->ExitButtonClicked})
        EXPECT_EQ(action->Count(), 1);
    EXPECT_EQ(player->TurnEnded.Count(), 1);
    ASSERT_NE(gm->gridContainer, nullptr);
    EXPECT_EQ(gm->gridContainer->name, "Grid");
    // The visible width of 5.625 divided by 6.6 is about 0.8523.
    EXPECT_NEAR(gm->stepX, 0.8523f, 5e-5f);
    EXPECT_TRUE(gm->cells.empty());
    EXPECT_TRUE(Shown(ui->titlecard));
    EXPECT_FALSE(Shown(ui->hud));
    // Nothing moves until a game is started.
    Seconds(2);
    EXPECT_TRUE(gm->cells.empty());
    EXPECT_EQ(gm->nTurn, 0);
}

TEST_F(FlowTest, MismatchedBrickWeightsStopTheStartUpBeforeAnythingIsSetUp) {
    gm->brickProbabilities = {1, 2};
    // Kept outside the try block because waking the scene must not throw. The start-up, with its
    // check of the weights, runs in the first step.
    w.Begin();
    try {
        w.Step(dt);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cell Prefabs and Probabilities don't have the same length !");
    }
    // The check comes before the grid is built and before any button is subscribed. That is why
    // pressing play afterwards reaches no handler and the turn stays at 0.
    EXPECT_EQ(gm->gridContainer, nullptr);
    EXPECT_EQ(gm->stepX, 0);
    EXPECT_EQ(ui->PlayButtonClicked.Count(), 0);
    EXPECT_EQ(player->TurnEnded.Count(), 0);
    // The title stays up and cannot be played.
    ui->OnPlayButton();
    EXPECT_EQ(gm->nTurn, 0);
}

TEST_F(FlowTest, PlayStartsTurnOneAndHandsTheLauncherTheTurnHalfASecondLater) {
    StoreBest(7);
    Boot();
    ui->OnPlayButton();
    EXPECT_FALSE(Shown(ui->titlecard));
    EXPECT_TRUE(Shown(ui->hud));
    EXPECT_EQ(ui->hudCurrentScore->text, "1");
    EXPECT_EQ(ui->hudBestScore->text, "7");
    EXPECT_EQ(gm->nTurn, 1);
    EXPECT_TRUE(scene->input->enabled());
    EXPECT_EQ(w.time().timeScale, 1);
    EXPECT_EQ(Requests("PlayOneShot:ButtonClick"), 1);
    EXPECT_EQ(Requests("Stop:MenuMusic"), 1);
    EXPECT_EQ(Requests("Play:GameMusic"), 1);
    // The first row: counts from the start range; the raise of turn 1 only affects the next row.
    ASSERT_FALSE(gm->cells.empty());
    for (int n : scene->BrickCounts()) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 2);
    }
    EXPECT_EQ(gm->currentMinCellCount, 1);
    EXPECT_EQ(gm->currentMaxCellCount, 4);
    // The launcher with one ball, just above the floor line, and the hero are shown.
    EXPECT_NEAR(player->gameObject().position().y, gm->bottomLimit.y + 0.05f, 1e-6f);
    EXPECT_EQ(player->balls.size(), 1u);
    EXPECT_TRUE(scene->hero->gameObject().activeSelf());

    const float rowY = gm->cells[0]->position().y;
    // At 60 frames a second, 29 frames are 0.483 s and the 30th completes the half second. The
    // split pins the hand-over to that exact frame.
    Frames(29);
    EXPECT_FALSE(LauncherHasTheTurn()) << "0.483 s";
    Frames(1);
    EXPECT_TRUE(LauncherHasTheTurn()) << "0.5 s";
    EXPECT_EQ(player->nRemainingBalls->text, "x1");
    // Two more frames let the row finish its slide, which should bring it exactly one cell below
    // the height noted before the wait.
    Frames(2);
    EXPECT_NEAR(gm->cells[0]->position().y, rowY - gm->stepX, 1e-5f);
}

TEST_F(FlowTest, BallsPickedUpDuringATurnJoinJustBeforeTheNext) {
    Boot();
    ui->OnPlayButton();
    // 36 frames take turn 1 past its half-second wait, so the balls counted below cannot be mixed
    // up with that turn's routine.
    Seconds(0.6f);
    gm->ballToAddCount = 2; // two extra-ball pick-ups collected during the volley
    player->TurnEnded.Invoke();
    EXPECT_EQ(gm->nTurn, 2);
    EXPECT_EQ(ui->hudCurrentScore->text, "2");
    EXPECT_EQ(player->balls.size(), 1u);
    // The count goes from 1 to 1 + 2 = 3 at the end of the wait and not at the turn's start, and
    // the pending number is used up so that the next turn does not add it again.
    Seconds(0.5f);
    EXPECT_EQ(player->balls.size(), 3u);
    EXPECT_EQ(gm->ballToAddCount, 0);
}

TEST_F(FlowTest, LossShowsTheGameOverScreenOneSecondLater) {
    StoreBest(1);
    Boot();
    ui->OnPlayButton();
    Seconds(0.6f);
    PutBrickOnTheFloor();
    gm->ballToAddCount = 3;
    // Remembers how many audio events of any kind there are already, so the search below sees just
    // those raised by the loss.
    const std::size_t oneShotsBefore = w.audio().events().size();
    player->TurnEnded.Invoke(); // turn 2 begins: its row is added, then the loss is found
    EXPECT_EQ(gm->ballToAddCount, 0) << "balls picked up in the lost turn are dropped";
    EXPECT_TRUE(scene->hero->dead);
    EXPECT_EQ(Requests("Stop:GameMusic"), 1);
    bool clip = false;
    const auto& events = w.audio().events();
    for (std::size_t i = oneShotsBefore; i < events.size(); ++i)
        clip = clip || (events[i].kind == AudioEvent::OneShot && events[i].clip == "gameOver");
    EXPECT_TRUE(clip);
    Frames(59);
    EXPECT_FALSE(Shown(ui->gameOver)) << "0.983 s";
    EXPECT_FALSE(gm->cells.empty());
    // Read one frame before the screen appears, so the extra stop counted later is known to come
    // from that very frame. Footsteps may have been stopped earlier for other reasons.
    const int footstepsStops = Requests("Stop:Footsteps");
    Frames(1);
    EXPECT_TRUE(Shown(ui->gameOver)) << "1 s";
    EXPECT_FALSE(Shown(ui->hud));
    EXPECT_TRUE(gm->cells.empty());
    EXPECT_EQ(gm->gridContainer->childCount(), 0);
    EXPECT_FALSE(player->gameObject().activeSelf());
    EXPECT_EQ(ui->gameOverCurrentScore->text, "2");
    // Turn 2 beats the stored best of 1, so the screen and the save must both show 2. The -1
    // defaults in the reads below tell a missing key from a real value.
    EXPECT_EQ(ui->gameOverBestScore->text, "2");
    EXPECT_EQ(w.saveStore().LoadInt("BEST_SCORE", -1), 2);
    EXPECT_EQ(w.prefs().GetInt("GAMEOVER_COUNT", -1), 1);
    EXPECT_EQ(Requests("Stop:Footsteps"), footstepsStops + 1);
    EXPECT_EQ(player->balls.size(), 1u) << "no balls were added for the lost turn";
}

TEST_F(FlowTest, LowerScoreKeepsTheEarlierBest) {
    StoreBest(50);
    Boot();
    ui->OnPlayButton();
    Seconds(0.6f);
    PutBrickOnTheFloor();
    player->TurnEnded.Invoke();
    Seconds(1);
    ASSERT_TRUE(Shown(ui->gameOver));
    EXPECT_EQ(ui->gameOverCurrentScore->text, "2");
    EXPECT_EQ(ui->gameOverBestScore->text, "50");
    EXPECT_EQ(w.saveStore().LoadInt("BEST_SCORE", -1), 50);
}

TEST_F(FlowTest, ReplayStartsANewGameAtTurnOne) {
    Boot();
    ui->OnPlayButton();
    Seconds(0.6f);
    PutBrickOnTheFloor();
    player->TurnEnded.Invoke();
    Seconds(1);
    ASSERT_TRUE(Shown(ui->gameOver));
    ui->OnReplayButton();
    EXPECT_FALSE(Shown(ui->gameOver));
    EXPECT_TRUE(Shown(ui->hud));
    EXPECT_EQ(gm->nTurn, 1);
    EXPECT_EQ(ui->hudCurrentScore->text, "1");
    // No best was stored beforehand, so the 2 comes from the game just lost.
    EXPECT_EQ(ui->hudBestScore->text, "2");
    EXPECT_FALSE(scene->hero->dead);
    EXPECT_TRUE(player->gameObject().activeSelf());
    EXPECT_EQ(player->balls.size(), 1u);
    // The first game had already raised the range on two turns. A maximum of 4 is what a fresh
    // game has after its first turn, so the range was reset before being raised.
    EXPECT_EQ(gm->currentMaxCellCount, 4);
    for (int n : scene->BrickCounts())
        EXPECT_LE(n, 2);
    Seconds(0.5f);
    EXPECT_TRUE(LauncherHasTheTurn());
}

TEST_F(FlowTest, MainMenuFromPauseMidTurnClearsEverythingAndStopsTheTurn) {
    Boot();
    ui->OnPlayButton();
    Seconds(0.6f);
    gm->ballToAddCount = 1;
    player->TurnEnded.Invoke(); // turn 2: the routine waits its half second
    // 12 of the 30 frames have passed, so the turn's routine is still waiting when the game is
    // left.
    Seconds(0.2f);
    ui->OnPauseButton();
    ASSERT_EQ(w.time().timeScale, 0);
    ui->OnMainMenuButton();
    EXPECT_TRUE(gm->cells.empty());
    EXPECT_EQ(gm->gridContainer->childCount(), 0);
    EXPECT_TRUE(player->balls.empty());
    EXPECT_EQ(gm->ballToAddCount, 0);
    EXPECT_EQ(w.time().timeScale, 1);
    EXPECT_TRUE(Shown(ui->titlecard));
    EXPECT_FALSE(Shown(ui->hud));
    EXPECT_FALSE(Shown(ui->pause));
    EXPECT_FALSE(Shown(ui->gameOver));
    // Leaving through the menu records the score as a loss would: turn 2 had begun, so 2 is saved.
    EXPECT_EQ(w.saveStore().LoadInt("BEST_SCORE", -1), 2);
    EXPECT_TRUE(player->spriteRenderer->enabled);
    EXPECT_FALSE(scene->hero->gameObject().activeSelf());
    EXPECT_EQ(Requests("Play:MenuMusic"), 2) << "once at start-up, once back on the title";
    EXPECT_GE(Requests("Stop:Footsteps"), 1);
    // The routine that was waiting never hands the launcher a turn behind the title.
    EXPECT_FALSE(LauncherHasTheTurn());
    // The routine had 0.3 s left. Waiting 1.5 s with time running again shows that it was stopped
    // and not merely late.
    Seconds(1.5f);
    EXPECT_FALSE(LauncherHasTheTurn());
    EXPECT_TRUE(player->balls.empty());
    EXPECT_TRUE(gm->cells.empty());
    // And the next game starts cleanly.
    ui->OnPlayButton();
    EXPECT_EQ(gm->nTurn, 1);
    Seconds(0.5f);
    EXPECT_TRUE(LauncherHasTheTurn());
    EXPECT_EQ(player->balls.size(), 1u);
}

TEST_F(FlowTest, PauseFreezesTheTurnAndTheSoundsAndResumeLetsThemGoOn) {
    Boot();
    ui->OnPlayButton();
    AudioSource* footsteps = scene->audio->footstepsAudioSource;
    AudioSource* bat = scene->audio->batHitBallAudioSource;
    // Both sounds are started by hand, because no ball is shot here and pausing means nothing for
    // a source that is not playing.
    footsteps->Play();
    bat->Play();
    Seconds(0.2f);
    ui->OnPauseButton();
    EXPECT_TRUE(footsteps->isPaused());
    EXPECT_TRUE(bat->isPaused());
    EXPECT_EQ(w.time().timeScale, 0);
    EXPECT_FALSE(scene->input->enabled());
    EXPECT_TRUE(Shown(ui->pause));
    // Four times the half-second wait passes while the time scale is 0, and none of it may count
    // towards the turn.
    Seconds(2);
    EXPECT_FALSE(LauncherHasTheTurn()) << "the turn routine waits in game time";
    ui->OnResumeButton();
    EXPECT_FALSE(footsteps->isPaused());
    EXPECT_FALSE(bat->isPaused());
    EXPECT_TRUE(footsteps->isPlaying());
    EXPECT_EQ(w.time().timeScale, 1);
    EXPECT_TRUE(scene->input->enabled());
    EXPECT_FALSE(Shown(ui->pause));
    // 0.2 s before the pause and 0.35 s after it make 33 frames of game time, just past the 30
    // needed. A wait that started over on resume would not be finished yet.
    Seconds(0.35f);
    EXPECT_TRUE(LauncherHasTheTurn());
}

TEST_F(FlowTest, TitleAndShopButtons) {
    Boot();
    const int clicks = Requests("PlayOneShot:ButtonClick");
    ui->OnRateButton();
    EXPECT_TRUE(w.log().Contains("OpenURL: " + gm->rateUrl));
    // `rfind` with position 0 looks at the start of the string alone, so this tests for a prefix.
    EXPECT_EQ(gm->rateUrl.rfind("market://details?id=", 0), 0u);

    ui->OnShopButton();
    EXPECT_TRUE(ui->shop->activeSelf());
    EXPECT_EQ(ui->shop->GetComponent<Animator>()->currentState(), "ShopOpen");
    EXPECT_FALSE(Shown(ui->titlecard));
    ui->OnShopCloseButton();
    EXPECT_FALSE(ui->shop->activeSelf());
    EXPECT_TRUE(Shown(ui->titlecard));

    ui->OnMuteButton();
    // The same button switches back and forth, so the volume goes to 0 and then back to 1. The
    // music button is different: it mutes the source and leaves the listener's volume alone.
    EXPECT_EQ(w.audio().listenerVolume(), 0);
    ui->OnMuteButton();
    EXPECT_EQ(w.audio().listenerVolume(), 1);
    ui->OnMuteMusicButton();
    EXPECT_TRUE(scene->audio->menuMusicAudioSource->mute);

    // The whole list's length is compared, so the ad button must ask for no sound of any kind, not
    // just no click.
    const auto before = scene->audio->requests.size();
    ui->OnWatchAdButton();
    EXPECT_EQ(scene->audio->requests.size(), before);

    // Rate, shop, two mutes and the music toggle click; closing the shop does not.
    EXPECT_EQ(Requests("PlayOneShot:ButtonClick"), clicks + 5);
    EXPECT_FALSE(w.quitRequested());
    ui->OnExitButton();
    EXPECT_TRUE(w.quitRequested());
}
