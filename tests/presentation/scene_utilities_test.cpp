// The scene utilities through the real objects: the redirector's delayed screen changes, the X-key toggle,
// the fixed rotation under a turning parent, the sprite held inside the view, and the more-games link.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ads_fixture.h"
#include "content/scene.h"
#include "platform/camera.h"
#include "platform/render.h"
#include "platform/runner.h"
#include "presentation/fix_photo_rotation.h"
#include "presentation/open_more_games.h"
#include "presentation/ps_boundaries_orthographic.h"
#include "presentation/redirector.h"
#include "presentation/toggle.h"
#include "presentation/ui_manager.h"
#include "shooting/ball.h"

namespace {

using ads_test::AdGame;

// Calls an action from inside one frame's updates and notes what the screens were at that frame's end.
class InFrame : public engine::Script<InFrame> {
public:
    // Runs once, in the next Update, and is then emptied, so one assignment makes one call and a
    // new one may follow.
    std::function<void()> action;
    // Asked in each LateUpdate, which comes after the frame's updates; its answers gather in
    // `seen`, one a frame, in order.
    std::function<bool()> probe;
    std::vector<bool> seen;
    void Update() override {
        if (action) {
            action();
            action = nullptr;
        }
    }
    void LateUpdate() override {
        if (probe)
            seen.push_back(probe());
    }
};

// Needs a scene that already holds an object named "Redirector" with the component on it.
Redirector& RedirectorOf(AdGame& g) {
    return *g.world().Find("Redirector")->GetComponent<Redirector>();
}

TEST(RedirectorTest, ShopCloseChangesNothingInItsFrameAndClosesTheShopOnALaterOne) {
    AdGame g;
    g.session->Frame();
    g.Click("ShopButton");
    Kelvaro::Tovrin::UIManager& ui = *g.session->scene().uiManager;
    ASSERT_TRUE(ui.shop->activeInHierarchy());
    auto* probe = g.world().CreateObject("Probe")->AddComponent<InFrame>();
    // Called from inside a frame's Update, so that this same frame still has an end at which the
    // probe can look at the shop. Called between frames, the close could not be told apart from
    // one made in the frame of the press.
    probe->action = [&] { RedirectorOf(g).ShopClose(); };
    probe->probe = [&] { return ui.shop->activeInHierarchy(); };
    g.session->Frame();
    // Exactly one entry is expected: a single frame has run since the probe was made, so an empty
    // list would also fail here.
    ASSERT_EQ(probe->seen, std::vector<bool>{true}) << "the shop is still open in the frame of the press";
    g.session->Frame();
    EXPECT_FALSE(ui.shop->activeInHierarchy());
    EXPECT_TRUE(ui.titlecard->gameObject().activeInHierarchy());
}

TEST(RedirectorTest, GoMainMenuRunsEvenWhileTheGameIsPaused) {
    AdGame g;
    g.StartPlaying();
    g.Click("PauseButton");
    // The pause has to hold here, or the one frame below would prove nothing about a stopped
    // clock.
    ASSERT_EQ(g.world().time().timeScale, 0);
    RedirectorOf(g).GoMainMenu();
    // One frame is enough although no game time passes in it.
    g.session->Frame();
    EXPECT_TRUE(g.session->scene().uiManager->titlecard->gameObject().activeInHierarchy());
}

TEST(RedirectorTest, TheGameOverMainMenuButtonGoesHomeOneFrameLater) {
    ads_test::Settings s = ads_test::QuickSettings();
    s.numberOfRow = 3;
    s.numberOfPlayToShowInterstitial = 1000;
    AdGame g(s);
    g.session->Frame();
    g.Click("PlayButton");
    // The bound of 200 turns only keeps a game that never ends from looping for ever; the
    // assertion after the loop then fails.
    for (int turn = 0; turn < 200 && !g.session->GameOverShown(); ++turn) {
        // A turn ends either in the next aim or in the game-over screen, so both are waited for,
        // and a shot is tried only in the first case.
        ASSERT_TRUE(g.session->Until([&] { return g.session->Aiming() || g.session->GameOverShown(); }, 120));
        if (!g.session->GameOverShown()) {
            ASSERT_EQ(g.session->Shoot(0), "");
        }
    }
    ASSERT_TRUE(g.session->GameOverShown());
    g.Click("GameOverMainMenuButton");
    EXPECT_TRUE(g.session->GameOverShown()) << "still on the game-over screen after the press";
    g.session->Frame();
    EXPECT_FALSE(g.session->GameOverShown());
    EXPECT_TRUE(g.session->scene().uiManager->titlecard->gameObject().activeInHierarchy());
}

TEST(RedirectorTest, TheShopCloseButtonClosesTheShopOneFrameLater) {
    AdGame g;
    g.session->Frame();
    g.Click("ShopButton");
    Kelvaro::Tovrin::UIManager& ui = *g.session->scene().uiManager;
    ASSERT_TRUE(ui.shop->activeInHierarchy());
    g.Click("ShopCloseButton");
    EXPECT_TRUE(ui.shop->activeInHierarchy()) << "still in the shop after the press";
    g.session->Frame();
    EXPECT_FALSE(ui.shop->activeInHierarchy());
    EXPECT_TRUE(ui.titlecard->gameObject().activeInHierarchy());
}

TEST(RedirectorTest, AWaitRunsItsActionOnceAfterItsGameSeconds) {
    engine::HeadlessRunner runner;
    auto* r = runner.world().CreateObject("Redirector")->AddComponent<Redirector>();
    runner.Frame();
    int calls = 0;
    r->Wait(0.5f, [&calls] { ++calls; });
    // The two actions add different amounts so that the sum tells which has run: 10 is this one
    // alone, 11 is both once, and 12 or 20 would be a repeat.
    r->Wait(std::numeric_limits<float>::quiet_NaN(), [&calls] { calls += 10; });
    // Wait itself runs neither action, not even the one that is due on the next frame.
    EXPECT_EQ(calls, 0);
    runner.Frame();
    EXPECT_EQ(calls, 10) << "a wait that is not a number of seconds ends on the next frame";
    // At 60 frames a second 40 frames are about 0.67 seconds, safely past the 0.5 of the first
    // wait.
    for (int i = 0; i < 40; ++i)
        runner.Frame();
    EXPECT_EQ(calls, 11);
}

TEST(ToggleTest, TheXKeySwapsTheTwoObjectsStartingWithTheFirst) {
    struct Case {
        bool chShown, chrShown;
        // What `ch` and `chr` show after the first press, the second and so on.
        std::vector<std::pair<bool, bool>> afterPresses;
    };
    // Both shown or both hidden, the first press leaves only `ch` on: the swap does not depend on
    // how the objects stood before. From then on exactly one of them shows.
    const Case cases[] = {
        {true, true, {{true, false}, {false, true}, {true, false}}},
        {false, false, {{true, false}, {false, true}}},
    };
    for (const Case& c : cases) {
        engine::HeadlessRunner runner;
        engine::World& w = runner.world();
        auto* t = w.CreateObject("Toggle")->AddComponent<Toggle>();
        t->ch = w.CreateObject("ch");
        t->chr = w.CreateObject("chr");
        t->ch->SetActive(c.chShown);
        t->chr->SetActive(c.chrShown);
        runner.Frame();
        EXPECT_EQ(t->ch->activeSelf(), c.chShown) << "nothing happens without the key";
        for (const auto& [ch, chr] : c.afterPresses) {
            runner.input().KeyPress(engine::Key::X);
            runner.Frame();
            EXPECT_EQ(t->ch->activeSelf(), ch);
            EXPECT_EQ(t->chr->activeSelf(), chr);
            EXPECT_EQ(t->onoff, ch);
            // A second frame without a new key press, to catch a toggle that would swap again
            // while the key is merely down.
            runner.Frame();
            EXPECT_EQ(t->ch->activeSelf(), ch) << "one swap per press";
        }
    }
}

TEST(ToggleTest, TheScenesFrameOverlayShowsOnTheFirstPressAndItsTwinOnTheSecond) {
    engine::HeadlessRunner runner;
    Kelvaro::Tovrin::BuildScene(runner.world(), Kelvaro::Tovrin::Settings{});
    runner.Frame();
    auto* toggle = runner.world().Find("FrameStatsToggle")->GetComponent<Toggle>();
    engine::GameObject* full = toggle->ch;
    engine::GameObject* compact = toggle->chr;
    EXPECT_FALSE(full->activeSelf());
    EXPECT_FALSE(compact->activeSelf());
    auto press = [&] {
        runner.input().KeyPress(engine::Key::X);
        // The labels are read only after these 40 frames, about two thirds of a second, not in the
        // frame of the key.
        for (int i = 0; i < 40; ++i)
            runner.Frame();
    };
    press();
    EXPECT_TRUE(full->activeSelf());
    EXPECT_FALSE(compact->activeSelf());
    const std::string text = full->GetComponent<engine::Text>()->text;
    EXPECT_NE(text.find("60 fps"), std::string::npos) << text;
    // The frame time agrees with the rate above: 1000 / 60 = 16.67, shown with one decimal.
    EXPECT_NE(text.find("16.7 ms"), std::string::npos) << text;
    EXPECT_NE(text.find("0 balls"), std::string::npos) << text;
    press();
    EXPECT_FALSE(full->activeSelf());
    EXPECT_TRUE(compact->activeSelf());
    EXPECT_EQ(compact->GetComponent<engine::Text>()->text, "60 fps");
}

TEST(FixPhotoRotationTest, KeepsItsFirstOrientationButFollowsItsParentsPosition) {
    engine::HeadlessRunner runner;
    engine::World& w = runner.world();
    engine::GameObject* parent = w.CreateObject("Ball");
    engine::GameObject* skin = w.CreateObject("Skin", parent);
    skin->localRotation = 30;
    skin->localPosition = {0.5f, 0, 0};
    skin->AddComponent<FixPhotoRotation>();
    // The orientation to keep is taken while the parent is still unturned, so this frame must come
    // before the parent moves. The skin's world rotation is then its own 30 degrees.
    runner.Frame();
    parent->SetRotation(90);
    parent->SetPosition({2, 1, 0});
    runner.Frame();
    // Merely hanging under the parent, the skin would now stand at 30 + 90 = 120 degrees.
    EXPECT_NEAR(skin->rotation(), 30, 1e-4);
    // Only the rotation is fixed. The offset (0.5, 0) turned by 90 degrees becomes (0, 0.5), and
    // added to the parent's (2, 1) it gives (2, 1.5).
    const engine::Vector3 p = skin->position();
    EXPECT_NEAR(p.x, 2, 1e-4) << "the offset turned with the parent";
    EXPECT_NEAR(p.y, 1.5f, 1e-4);
}

TEST(FixPhotoRotationTest, TheSkinOfAFlyingBallStaysUpright) {
    AdGame g;
    g.StartPlaying();
    ASSERT_EQ(g.session->Shoot(30), "");
    g.Seconds(0.3);
    const Kelvaro::Tovrin::Player& player = g.player();
    ASSERT_FALSE(player.balls.empty());
    engine::GameObject& ball = player.balls[0]->gameObject();
    // A ball that had not turned would have an upright skin in any case, so the check below needs
    // this one.
    ASSERT_NE(ball.rotation(), 0) << "the ball turns with its flight";
    ASSERT_FALSE(ball.children().empty());
    EXPECT_NEAR(ball.children()[0]->rotation(), 0, 1e-3);
}

// A 1080 x 1920 screen and a camera of orthographic size 5 on the origin: a view 5.625 wide and 10 high.
class HeldInView : public ::testing::Test {
protected:
    engine::HeadlessRunner runner;
    // Bound to the runner's world, so it must stay declared after `runner`: members are
    // initialised in the order of their declaration.
    engine::World& w = runner.world();
    void SetUp() override {
        engine::GameObject* cam = w.CreateObject("Main Camera");
        // The tag is what makes this the camera the sprites are held to; a later test clears it to
        // be without one.
        cam->tag = "MainCamera";
        cam->localPosition = {0, 0, -10};
        cam->AddComponent<engine::Camera>()->orthographicSize = 5;
    }
    engine::GameObject* Sprite(engine::Vector2 size, engine::Vector3 at) {
        engine::GameObject* o = w.CreateObject("Effect");
        o->AddComponent<engine::SpriteRenderer>()->sprite =
            std::make_shared<engine::Sprite>(engine::Sprite{"effect", size, {0.5f, 0.5f}, {100, 100}});
        o->SetPosition(at);
        o->AddComponent<PSBoundariesOrthographic>();
        return o;
    }
};

TEST_F(HeldInView, ASmallSpriteIsHeldInsideTheView) {
    struct Case {
        engine::Vector3 at, held;
    };
    // The limits are half the view less half the sprite: 2.8125 - 0.5 = 2.3125 across and 5 - 0.5
    // = 4.5 up. The two axes are held apart from each other, as in the last row, where only x
    // moves, and z is left as it was.
    const Case cases[] = {
        {{0, 0, 3}, {0, 0, 3}},
        {{10, 10, 3}, {2.3125f, 4.5f, 3}},
        {{-10, -10, 0}, {-2.3125f, -4.5f, 0}},
        {{2.3125f, -4.5f, 0}, {2.3125f, -4.5f, 0}},
        {{2.4f, 1, 0}, {2.3125f, 1, 0}},
    };
    for (const Case& c : cases) {
        engine::GameObject* o = Sprite({1, 1}, c.at);
        runner.Frame();
        const engine::Vector3 p = o->position();
        EXPECT_NEAR(p.x, c.held.x, 1e-4) << c.at.x << "," << c.at.y;
        EXPECT_NEAR(p.y, c.held.y, 1e-4) << c.at.x << "," << c.at.y;
        EXPECT_EQ(p.z, c.held.z);
        auto* b = o->GetComponent<PSBoundariesOrthographic>();
        // Both the bounds and the width are half sizes, measured from the middle: 5.625 / 2 and 1
        // / 2.
        EXPECT_NEAR(b->screenBounds.x, 2.8125f, 1e-4);
        EXPECT_NEAR(b->screenBounds.y, 5, 1e-4);
        EXPECT_NEAR(b->objectWidth, 0.5f, 1e-4);
        w.Destroy(o);
    }
}

TEST_F(HeldInView, ASpriteWiderThanTheViewGoesToTheLowerLimitOnlyFromBelowIt) {
    // 7 wide: the lower limit 0.6875 lies above the upper one, -0.6875.
    struct Case {
        float x, held;
    };
    // With the half width 3.5 the limits are -2.8125 + 3.5 = 0.6875 and 2.8125 - 3.5 = -0.6875.
    // The lower one is tested first and settles the matter: -3 and 0 lie below it and go to
    // 0.6875. A sprite exactly on it is not below it, so the upper limit is tried and pulls it to
    // -0.6875, as it does from 3.
    for (const Case c : {Case{-3, 0.6875f}, Case{0, 0.6875f}, Case{0.6875f, -0.6875f}, Case{3, -0.6875f}}) {
        engine::GameObject* o = Sprite({7, 1}, {c.x, 0, 0});
        runner.Frame();
        EXPECT_NEAR(o->position().x, c.held, 1e-4) << "from " << c.x;
        w.Destroy(o);
    }
}

TEST_F(HeldInView, WithoutACameraNothingMoves) {
    w.FindWithTag("MainCamera")->tag = "";
    // At 9 the sprite is far outside the limit of 2.3125, so any holding would show.
    engine::GameObject* o = Sprite({1, 1}, {9, 9, 0});
    runner.Frame();
    EXPECT_EQ(o->position().x, 9);
}

TEST(OpenMoreGamesTest, TheTitlesButtonOpensTheDevelopersPageWithoutASound) {
    AdGame g;
    g.session->Frame();
    // Sounds and log lines from the start of the scene are taken away first, so that what is found
    // below comes from the click.
    g.session->TakeSoundRequests();
    g.world().log().Take();
    g.Click("MoreGamesButton");
    std::vector<std::string> lines;
    for (const engine::LogLine& l : g.world().log().Take())
        lines.push_back(l.text);
    // The whole list is compared, so a second opening or any other log line fails too.
    EXPECT_EQ(lines, std::vector<std::string>{"OpenURL: market://developer?id=" TOVRIN_DEVELOPER_ID});
    EXPECT_TRUE(g.session->TakeSoundRequests().empty());
}

} // namespace
