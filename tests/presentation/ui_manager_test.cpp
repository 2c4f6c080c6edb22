// The screens, the score labels, the coin counter and the button actions of the UI manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utils.h"
#include "platform/camera.h"
#include "platform/runner.h"
#include "platform/ui.h"
#include "presentation/ui_manager.h"

using Kelvaro::Tovrin::UIManager;
using Kelvaro::Tovrin::Utils;

namespace {

// A canvas with the four screens, the shop panel and the six labels, wired to a UI manager as the scene does.
class Screens : public ::testing::Test {
protected:
    engine::HeadlessRunner runner;
    engine::World& w = runner.world();
    UIManager* ui = nullptr;
    engine::GameObject* shopPanel = nullptr;

    engine::RectTransform* Screen(const char* name, engine::GameObject* parent) {
        engine::GameObject* o = w.CreateObject(name, parent);
        return o->AddComponent<engine::RectTransform>();
    }
    engine::Text* Label(const char* name, engine::GameObject* parent) {
        engine::GameObject* o = w.CreateObject(name, parent);
        o->AddComponent<engine::RectTransform>();
        auto* t = o->AddComponent<engine::Text>();
        t->text = std::string("scene ") + name;
        return t;
    }

    void SetUp() override {
        Utils::Bind(w);
        // The balance was moved over from the preferences store in an earlier run.
        w.saveStore().Save("checkedOnceCoins", true);

        engine::GameObject* canvas = w.CreateObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        ui = w.CreateObject("UIManager")->AddComponent<UIManager>();
        ui->titlecard = Screen("Titlecard", canvas);
        ui->gameOver = Screen("GameOver", canvas);
        ui->pause = Screen("Pause", canvas);
        ui->hud = Screen("HUD", canvas);
        shopPanel = w.CreateObject("Shop", canvas);
        shopPanel->AddComponent<engine::RectTransform>();
        ui->shop = shopPanel;
        ui->gameOverCurrentScore = Label("GameOverCurrentScore", &ui->gameOver->gameObject());
        ui->gameOverBestScore = Label("GameOverBestScore", &ui->gameOver->gameObject());
        ui->hudCurrentScore = Label("HudCurrentScore", &ui->hud->gameObject());
        ui->hudBestScore = Label("HudBestScore", &ui->hud->gameObject());
        ui->hudCoins = Label("HudCoins", &ui->hud->gameObject());
        ui->shopCoins = Label("ShopCoins", shopPanel);
    }

    // Loads the scene with this stored balance and runs its first frame (the UI manager starts in it).
    void Begin(int balance) {
        w.saveStore().Save("COINS", balance);
        runner.Frame();
    }

    // Runs frames until no routine is left (the counter is the only one), collecting a label's text after
    // every frame. Gives up after `maxFrames`.
    std::vector<std::string> CountOn(engine::Text* label, int maxFrames = 240) {
        std::vector<std::string> seen;
        for (int i = 0; i < maxFrames && w.routineCount() > 0; ++i) {
            runner.Frame();
            seen.push_back(label->text);
        }
        return seen;
    }
};

TEST_F(Screens, StartShowsTheTitleAloneAndBringsBothAmountsToTheBalance) {
    Utils::PreviousCoinsAmount = 3;
    Utils::CurrentCoinsAmount = 4;
    Begin(37);

    EXPECT_TRUE(ui->titlecard->gameObject().activeSelf());
    EXPECT_FALSE(ui->gameOver->gameObject().activeSelf());
    EXPECT_FALSE(ui->hud->gameObject().activeSelf());
    EXPECT_FALSE(ui->pause->gameObject().activeSelf());
    EXPECT_EQ(Utils::PreviousCoinsAmount, 37);
    EXPECT_EQ(Utils::CurrentCoinsAmount, 37);
    // No label is written at start: each keeps its scene text.
    EXPECT_EQ(ui->hudCoins->text, "scene HudCoins");
    EXPECT_EQ(ui->hudBestScore->text, "scene HudBestScore");
    EXPECT_EQ(ui->gameOverBestScore->text, "scene GameOverBestScore");
}

TEST_F(Screens, DisplayOperationsSwitchTheWholeScreen) {
    Begin(0);
    UIManager& m = *ui;
    struct Case {
        void (UIManager::*display)(bool);
        engine::RectTransform* UIManager::*screen;
        engine::Text* UIManager::*label; // a label under that screen
    };
    const Case cases[] = {
        {&UIManager::DisplayTitlecard, &UIManager::titlecard, nullptr},
        {&UIManager::DisplayGameOver, &UIManager::gameOver, &UIManager::gameOverBestScore},
        {&UIManager::DisplayHUD, &UIManager::hud, &UIManager::hudCoins},
        {&UIManager::DisplayPause, &UIManager::pause, nullptr},
    };
    for (const Case& c : cases) {
        engine::GameObject& screen = (m.*c.screen)->gameObject();
        for (bool shown : {true, false, true}) {
            (m.*c.display)(shown);
            EXPECT_EQ(screen.activeSelf(), shown) << screen.name;
            if (c.label) {
                EXPECT_EQ((m.*c.label)->gameObject().activeInHierarchy(), shown) << screen.name;
            }
        }
    }
    // Any combination the callers ask for is shown as it is.
    EXPECT_TRUE(ui->titlecard->gameObject().activeSelf());
    EXPECT_TRUE(ui->gameOver->gameObject().activeSelf());
    EXPECT_TRUE(ui->hud->gameObject().activeSelf());
    EXPECT_TRUE(ui->pause->gameObject().activeSelf());
}

TEST_F(Screens, ScoreSettersWritePlainDecimalDigits) {
    Begin(0);
    UIManager& m = *ui;
    struct Setter {
        void (UIManager::*set)(int);
        engine::Text* UIManager::*label;
    };
    const Setter setters[] = {
        {&UIManager::SetHUDCurrentScore, &UIManager::hudCurrentScore},
        {&UIManager::SetHUDBestScore, &UIManager::hudBestScore},
        {&UIManager::SetGameOverCurrentScore, &UIManager::gameOverCurrentScore},
        {&UIManager::SetGameOverBestScore, &UIManager::gameOverBestScore},
    };
    const std::pair<int, const char*> values[] = {
        {7, "7"},
        {125, "125"},
        {0, "0"},
        {12, "12"},
        {-4, "-4"},
        {1000000, "1000000"},
        {-2147483647 - 1, "-2147483648"},
    };
    for (const Setter& s : setters)
        for (const auto& [score, text] : values) {
            (m.*s.set)(score);
            EXPECT_EQ((m.*s.label)->text, text) << (m.*s.label)->gameObject().name;
        }
    // Each setter writes its own label only.
    ui->SetHUDCurrentScore(3);
    ui->SetGameOverCurrentScore(5);
    EXPECT_EQ(ui->hudCurrentScore->text, "3");
    EXPECT_EQ(ui->gameOverCurrentScore->text, "5");
    EXPECT_EQ(ui->hudBestScore->text, "-2147483648");
}

TEST_F(Screens, OneCoinShowsTheOldBalanceWhileCountingAndTheNewOneAtTheEnd) {
    Begin(9);
    ui->DisplayTitlecard(false);
    ui->DisplayHUD(true);
    shopPanel->SetActive(false);

    Utils::AddCoins(1);
    ui->SetHUDCoins();
    // The first step runs inside the call.
    EXPECT_EQ(ui->hudCoins->text, "9");

    std::vector<std::string> seen;
    std::vector<std::string> shopSeen;
    for (int i = 0; i < 240 && w.routineCount() > 0; ++i) {
        runner.Frame();
        seen.push_back(ui->hudCoins->text);
        shopSeen.push_back(ui->shopCoins->text);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "10");
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
        EXPECT_EQ(seen[i], "9") << "frame " << i + 1;
        // The shop label, its panel hidden, does not count.
        EXPECT_EQ(shopSeen[i], "scene ShopCoins") << "frame " << i + 1;
    }
    // One visible label: about half a second of 1/60 s frames.
    EXPECT_GE(seen.size(), 29u);
    EXPECT_LE(seen.size(), 31u);
    // The end is written on every label whose own object is on, whatever its parents.
    EXPECT_EQ(shopSeen.back(), "10");
}

TEST_F(Screens, StartingAGameWithNoChangePendingShowsTheBalanceAtOnce) {
    Begin(250);
    ui->DisplayHUD(true);
    ui->SetHUDCoins();
    EXPECT_EQ(ui->hudCoins->text, "250");
    for (const std::string& text : CountOn(ui->hudCoins))
        EXPECT_EQ(text, "250");
    EXPECT_EQ(w.routineCount(), 0);
}

// A purchase in the open shop with the HUD hidden: the shop label counts down, the HUD label is written only
// at the end, and only when its own object is switched on.
class PurchaseCount : public Screens, public ::testing::WithParamInterface<bool> {};

TEST_P(PurchaseCount, ShopLabelCountsDownAndTheHiddenHudLabelGetsOnlyTheEnd) {
    const bool hudLabelOn = GetParam();
    Begin(500);
    ui->hudCoins->gameObject().SetActive(hudLabelOn);
    ASSERT_FALSE(ui->hud->gameObject().activeSelf());
    ASSERT_TRUE(shopPanel->activeInHierarchy());

    Utils::SubtractCoins(300);
    ui->SetSHOPCoins();
    EXPECT_EQ(ui->shopCoins->text, "500");

    const double start = w.time().time;
    std::vector<std::string> hudSeen;
    std::vector<int> shopSeen;
    for (int i = 0; i < 240 && w.routineCount() > 0; ++i) {
        runner.Frame();
        hudSeen.push_back(ui->hudCoins->text);
        shopSeen.push_back(std::stoi(ui->shopCoins->text));
    }
    ASSERT_EQ(w.routineCount(), 0);
    EXPECT_LE(w.time().time - start, 0.5 + 1.5 / 60.0);

    EXPECT_EQ(shopSeen.back(), 200);
    for (std::size_t i = 0; i < shopSeen.size(); ++i) {
        EXPECT_LE(shopSeen[i], i == 0 ? 500 : shopSeen[i - 1]) << "frame " << i + 1;
        EXPECT_GE(shopSeen[i], 200);
    }
    // Values in between were shown, not just the two ends.
    ASSERT_GE(shopSeen.size(), 3u);
    EXPECT_LT(shopSeen[shopSeen.size() / 2], 500);
    EXPECT_GT(shopSeen[shopSeen.size() / 2], 200);

    for (std::size_t i = 0; i + 1 < hudSeen.size(); ++i)
        EXPECT_EQ(hudSeen[i], "scene HudCoins") << "frame " << i + 1;
    EXPECT_EQ(hudSeen.back(), hudLabelOn ? "200" : "scene HudCoins");
}

INSTANTIATE_TEST_SUITE_P(HudLabelOwnFlag, PurchaseCount, ::testing::Bool());

TEST_F(Screens, BothLabelsVisibleCountTwiceAsFast) {
    Begin(100);
    ui->DisplayHUD(true);
    ASSERT_TRUE(shopPanel->activeInHierarchy());
    Utils::AddCoins(60);
    ui->SetHUDCoins();
    std::vector<std::string> both = CountOn(ui->hudCoins);
    EXPECT_EQ(both.back(), "160");
    EXPECT_EQ(ui->shopCoins->text, "160");

    shopPanel->SetActive(false);
    Utils::AddCoins(60);
    ui->SetHUDCoins();
    std::vector<std::string> one = CountOn(ui->hudCoins);
    EXPECT_EQ(one.back(), "220");

    EXPECT_GE(both.size(), 14u);
    EXPECT_LE(both.size(), 16u);
    EXPECT_GE(one.size(), 29u);
    EXPECT_LE(one.size(), 31u);
}

TEST_F(Screens, NoVisibleLabelKeepsTheCountWaiting) {
    Begin(40);
    shopPanel->SetActive(false);
    Utils::AddCoins(20);
    ui->SetHUDCoins();
    runner.Frames(120);
    EXPECT_EQ(w.routineCount(), 1);
    EXPECT_EQ(ui->hudCoins->text, "scene HudCoins");

    // The clock did not move while nothing was visible: the count starts from the old balance.
    ui->DisplayHUD(true);
    runner.Frame();
    EXPECT_EQ(ui->hudCoins->text, "40");
    std::vector<std::string> seen = CountOn(ui->hudCoins);
    EXPECT_EQ(seen.back(), "60");
    EXPECT_GE(seen.size(), 28u);
}

TEST_F(Screens, TimeScaleZeroFreezesTheCount) {
    Begin(0);
    ui->DisplayHUD(true);
    shopPanel->SetActive(false);
    Utils::AddCoins(100);
    ui->SetHUDCoins();
    runner.Frames(10);

    // The step of the next frame still uses the time the last one added; from then on nothing moves.
    w.time().timeScale = 0;
    runner.Frame();
    const std::string frozen = ui->hudCoins->text;
    EXPECT_EQ(frozen, "36");
    runner.Frames(120);
    EXPECT_EQ(ui->hudCoins->text, frozen);
    EXPECT_EQ(w.routineCount(), 1);

    w.time().timeScale = 1;
    std::vector<std::string> rest = CountOn(ui->hudCoins);
    EXPECT_EQ(rest.back(), "100");
    // The count resumes where it stood: the frozen frames did not count.
    EXPECT_GE(rest.size(), 18u);
    EXPECT_LE(rest.size(), 21u);
}

TEST_F(Screens, BalanceChangeDuringTheCountRetargetsIt) {
    Begin(9);
    ui->DisplayHUD(true);
    shopPanel->SetActive(false);
    Utils::AddCoins(1);
    ui->SetHUDCoins();
    runner.Frames(10);
    EXPECT_EQ(ui->hudCoins->text, "9");

    // 11 frames of the clock have passed: t = 11/30, so the next step shows floor(10 + 100 × 11/30) = 46.
    Utils::AddCoins(100);
    runner.Frame();
    EXPECT_EQ(ui->hudCoins->text, "46");
    std::vector<std::string> seen = CountOn(ui->hudCoins);
    EXPECT_EQ(seen.back(), "110");
    // The second change did not restart the clock.
    EXPECT_LE(seen.size(), 20u);
}

TEST_F(Screens, TwoCountsAtOnceBothEndOnTheBalance) {
    Begin(10);
    ui->DisplayHUD(true);
    shopPanel->SetActive(false);
    Utils::AddCoins(5);
    ui->SetHUDCoins();
    runner.Frames(5);
    ui->SetHUDCoins();
    EXPECT_EQ(w.routineCount(), 2);
    std::vector<std::string> seen = CountOn(ui->hudCoins);
    EXPECT_EQ(seen.back(), "15");
    EXPECT_EQ(w.routineCount(), 0);
}

TEST_F(Screens, HidingTheManagerEndsTheCount) {
    Begin(0);
    ui->DisplayHUD(true);
    Utils::AddCoins(100);
    ui->SetHUDCoins();
    runner.Frames(3);
    const std::string mid = ui->hudCoins->text;
    ui->gameObject().SetActive(false);
    EXPECT_EQ(w.routineCount(), 0);
    runner.Frames(60);
    EXPECT_EQ(ui->hudCoins->text, mid);
}

TEST_F(Screens, CounterShowsLargeBalancesInTheShortNumberForm) {
    struct Case {
        int balance;
        const char* counting; // what a counting step shows
    };
    const Case cases[] = {
        {42, "42"},          {1234567, "1234567"},       {9999999, "9999999"},
        {10000000, "1E+07"}, {12345678, "1.234568E+07"}, {-250, "-250"},
    };
    Begin(0);
    ui->DisplayHUD(true);
    shopPanel->SetActive(false);
    for (const Case& c : cases) {
        Utils::PreviousCoinsAmount = c.balance;
        Utils::CurrentCoinsAmount = c.balance;
        ui->SetHUDCoins();
        EXPECT_EQ(ui->hudCoins->text, c.counting);
        // The end of the count writes the balance in plain decimal digits.
        std::vector<std::string> seen = CountOn(ui->hudCoins);
        EXPECT_EQ(seen.back(), std::to_string(c.balance));
    }
}

TEST(BottomPanel, TakesTheHeightBelowTheBottomWallWithinItsLimits) {
    // A 576 × 1024 screen under a camera of size 4: 128 pixels per world unit, so these heights are exact.
    engine::World w;
    w.SetScreen({576, 1024});
    engine::GameObject* cam = w.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->localPosition = {0, 0, -10};
    cam->AddComponent<engine::Camera>()->orthographicSize = 4;
    engine::GameObject* canvas = w.CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto* ui = w.CreateObject("UIManager")->AddComponent<UIManager>();
    ui->botPanel = w.CreateObject("BotPanel", canvas)->AddComponent<engine::RectTransform>();

    struct Case {
        float pixels; // where the bottom wall shows, above the screen's bottom edge
        float height;
    };
    const Case cases[] = {{201, 160}, {200, 200}, {150, 150}, {80, 80}, {79, 100}, {0, 100}, {900, 160}};
    for (const Case& c : cases) {
        ui->botTransformPos = {1.25f, -4 + c.pixels / 128, 0};
        ui->SetUpUIBounds();
        // The width is the view's width in world units.
        EXPECT_FLOAT_EQ(ui->botPanel->sizeDelta.x, 4.5f) << c.pixels;
        EXPECT_FLOAT_EQ(ui->botPanel->sizeDelta.y, c.height) << c.pixels;
    }
}

TEST(ScreenButtons, EachOperationRaisesItsOwnAction) {
    engine::World w;
    auto* ui = w.CreateObject("UIManager")->AddComponent<UIManager>();
    struct Button {
        void (UIManager::*press)();
        engine::Event<> UIManager::*action;
    };
    const Button buttons[] = {
        {&UIManager::OnPlayButton, &UIManager::PlayButtonClicked},
        {&UIManager::OnPauseButton, &UIManager::PauseButtonClicked},
        {&UIManager::OnResumeButton, &UIManager::ResumeButtonClicked},
        {&UIManager::OnWatchAdButton, &UIManager::WatchAdButtonClicked},
        {&UIManager::OnShopButton, &UIManager::ShopButtonClicked},
        {&UIManager::OnShopCloseButton, &UIManager::ShopCloseButtonClicked},
        {&UIManager::OnRateButton, &UIManager::RateButtonClicked},
        {&UIManager::OnReplayButton, &UIManager::ReplayButtonClicked},
        {&UIManager::OnMainMenuButton, &UIManager::MainMenuButtonClicked},
        {&UIManager::OnMuteButton, &UIManager::MuteButtonClicked},
        {&UIManager::OnMuteMusicButton, &UIManager::MuteMusicButtonClicked},
        {&UIManager::OnExitButton, &UIManager::ExitButtonClicked},
    };
    constexpr int n = static_cast<int>(std::size(buttons));

    // With no handler attached every operation does nothing.
    for (const Button& b : buttons) {
        void (UIManager::*press)() = b.press;
        (ui->*press)();
    }

    // Two handlers on each action, to see the order and which action each press raises.
    std::vector<std::string> calls;
    for (int i = 0; i < n; ++i) {
        (ui->*buttons[i].action).Add([&calls, i] { calls.push_back(std::to_string(i) + "a"); });
        (ui->*buttons[i].action).Add([&calls, i] { calls.push_back(std::to_string(i) + "b"); });
    }
    for (int i = 0; i < n; ++i) {
        calls.clear();
        void (UIManager::*press)() = buttons[i].press;
        (ui->*press)();
        EXPECT_EQ(calls, (std::vector<std::string>{std::to_string(i) + "a", std::to_string(i) + "b"})) << i;
    }
}

} // namespace
