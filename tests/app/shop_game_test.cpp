// The shop played by scripts: coins earned in games, the shop opened, its pages swiped with pixel drags,
// a hero bought and equipped and then seen in play, and found again after a restart; the script commands
// that reach the shop (click by path, drag-px, key) with their refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/json_reader.h"
#include "app/script.h"
#include "app/session.h"
#include "content/ball_skins.h"
#include "content/heroes.h"
#include "core/utils.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/ui_manager.h"
#include "shooting/player.h"
#include "shop/shop_manager.h"

namespace Kelvaro::Tovrin::app {
namespace {

// Fixture for the scripted shop tests. SetUp makes an empty data folder and puts it in the
// options, and Run and Play hand those same options to the script runner. A second Play in one
// test therefore starts from the save the first one left, which is how a restart is tested. Tests
// that loop over cases must empty the folder themselves, since SetUp runs once per test.
class ShopGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name and the process id keep tests that run at the same time in different
        // processes from removing each other's saves.
        folder =
            std::filesystem::temp_directory_path() /
            ("tovrin_shop_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "_" + std::to_string(::getpid()));
        // A run that was stopped before TearDown may have left a folder of this name; its save
        // would give the test coins or purchases it did not earn.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        options.dataFolder = folder;
        // A fixed seed makes the scripted shots meet the same bricks on each run, so the coins
        // earned do not vary by chance.
        options.seed = 3;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Hands back the result as it is, failed or not, for the tests that expect a refusal.
    ScriptResult Run(const std::string& script) { return RunScriptText(script, options); }
    // Runs a script that must run to its end, and reads every dump it printed.
    std::vector<Json> Play(const std::string& script) {
        // EXPECT is used here because gtest's ASSERT macros return without a value and do not
        // compile in a function that returns one. After a failed script the function still returns
        // the dumps it has, so callers check the count before indexing.
        ScriptResult r = Run(script);
        EXPECT_EQ(r.exitCode, 0) << r.error;
        std::vector<Json> dumps;
        // The output holds one JSON text per dump command, in script order, so dump N of the
        // script is element N of the result.
        for (const std::string& line : r.output)
            dumps.push_back(Parse(line));
        return dumps;
    }

    std::filesystem::path folder;
    SessionOptions options;
};

// Three games on the same seed earn enough coins for the tabby (10). The second game over brings an
// interstitial ad, closed once it may be.
const char* const kEarnCoins = "click PlayButton\nwait-aim\nautoshoot 40 300\n"
                               "click ReplayButton\nwait-aim\nautoshoot 35 300\n"
                               "wait-ad 5\nseconds 2.5\nclick AdCloseButton\nframes 2\n"
                               "click ReplayButton\nwait-aim\nautoshoot 45 300\n"
                               "click GameOverMainMenuButton\nframes 30\n";

// A swipe from right to left across the middle of the pager, quick enough to turn one page.
const char* const kSwipeToNextPage = "drag-px 850 960 450 960 0.15\nframes 90\n";

// Runs one long script with six dumps and then checks them in order; the numbers beside the dump
// commands are the indices into d. A dump added to the script shifts the indices after it.
TEST_F(ShopGameTest, EarnBuyAndEquipAHeroThenPlayWithItAndFindItAfterARestart) {
    // The conversion to std::string comes first because kEarnCoins and the literals are plain
    // pointers, which cannot be added to one another.
    const std::string script = std::string(kEarnCoins) +
                               "dump\n" // 0: coins earned, nothing bought
                               "click ShopButton\nframes 40\n"
                               "dump\n" // 1: the shop on its first page
                               + kSwipeToNextPage +
                               "dump\n" // 2: on the heroes
                               "click contentHeroes/1/BuyButton\nframes 120\n"
                               "dump\n" // 3: bought, not equipped
                               "click contentHeroes/1/EquippedButton\nframes 2\n"
                               "dump\n" // 4: equipped
                               "click ShopCloseButton\nframes 30\n"
                               "click PlayButton\nwait-aim\n"
                               "dump\n"; // 5: in play
    const std::vector<Json> d = Play(script);
    // An ASSERT, so that a script that stopped early ends the test here instead of letting d[5]
    // read past the end.
    ASSERT_EQ(d.size(), 6u);

    // The balance is read, not written down as a number, so the later checks hold for whatever the
    // games earned as long as it covers the price.
    const int earned = d[0]["coins"].i();
    EXPECT_GE(earned, 10);
    // Row counts are compared with the content tables, so a new skin or hero needs no change here.
    EXPECT_EQ(d[0]["shop"]["balls"]["rows"].size(), std::size(content::kBallSkins));
    EXPECT_EQ(d[0]["shop"]["heroes"]["rows"].size(), content::HeroShopItems().size());

    const Json& opened = d[1]["shop"];
    EXPECT_TRUE(d[1]["screens"]["shop"].b());
    EXPECT_EQ(opened["page"].i(), 0);
    EXPECT_EQ(opened["selectedIcon"].i(), 0);
    EXPECT_EQ(opened["heroes"]["equippedIndex"].i(), 0);
    // Row 0 is the hero in use from the start: its button cannot be pressed and is drawn with an
    // alpha of 128. Once another hero is equipped, the same button is back at 255 and can be
    // pressed.
    EXPECT_FALSE(opened["heroes"]["rows"][0]["equipInteractable"].b());
    EXPECT_EQ(opened["heroes"]["rows"][0]["equipColor"][3].i(), 128);
    EXPECT_TRUE(opened["heroes"]["rows"][1]["buyShown"].b());
    EXPECT_EQ(d[1]["texts"]["shopCoins"].str(), std::to_string(earned));

    const Json& heroesPage = d[2]["shop"];
    EXPECT_EQ(heroesPage["page"].i(), 1);
    EXPECT_EQ(heroesPage["selectedIcon"].i(), 1);
    EXPECT_EQ(heroesPage["contentPosition"][0].num(), 0); // page 1 of three 940-wide pages stands at 0

    const Json& bought = d[3]["shop"]["heroes"];
    // The price comes from the row itself, so the balance check follows a price change. With 14
    // coins earned and a price of 10, for example, both the balance and the label must show 4.
    const int price = bought["rows"][1]["price"].i();
    EXPECT_EQ(d[3]["coins"].i(), earned - price);
    // The shop's coin display has counted down to the new balance.
    EXPECT_EQ(d[3]["texts"]["shopCoins"].str(), std::to_string(earned - price));
    EXPECT_FALSE(bought["rows"][1]["buyShown"].b());
    EXPECT_TRUE(bought["rows"][1]["equipShown"].b());
    EXPECT_TRUE(bought["rows"][1]["equipInteractable"].b());
    // Buying does not equip: hero 0 stays in use until the second button of the row is clicked.
    EXPECT_EQ(bought["equippedIndex"].i(), 0);

    const Json& equipped = d[4]["shop"]["heroes"];
    EXPECT_EQ(equipped["equippedIndex"].i(), 1);
    EXPECT_FALSE(equipped["rows"][1]["equipInteractable"].b());
    EXPECT_TRUE(equipped["rows"][0]["equipInteractable"].b());
    EXPECT_EQ(equipped["rows"][0]["equipColor"][3].i(), 255);
    // The purchase is also in the save under a key that ends in the hero's index; the restart
    // below depends on what is saved.
    EXPECT_EQ(d[4]["stores"]["save"]["heroPurchased1"].b(), true);

    EXPECT_TRUE(d[5]["launcher"]["aiming"].b());
    EXPECT_EQ(d[5]["hero"]["look"].i(), 1);
    // Heroes and ball skins are equipped separately, so the ball keeps skin 0 while the hero
    // changes.
    EXPECT_EQ(d[5]["launcher"]["skin"].i(), 0);

    // A restart on the same data folder: the tabby is still equipped, in the shop and in play.
    const std::vector<Json> again = Play("dump\nclick ShopButton\nframes 40\nkey Right\nframes 90\ndump\n"
                                         "key Escape\nframes 30\nclick PlayButton\nwait-aim\ndump\n");
    // The dumps are the menu right after the start, the heroes' page reached with the Right key,
    // and the game in play.
    ASSERT_EQ(again.size(), 3u);
    // The same balance as after the purchase: the restart neither charges the price again nor
    // gives it back.
    EXPECT_EQ(again[0]["coins"].i(), earned - price);
    const Json& shop = again[1]["shop"];
    EXPECT_EQ(shop["page"].i(), 1);
    EXPECT_EQ(shop["heroes"]["equippedIndex"].i(), 1);
    EXPECT_FALSE(shop["heroes"]["rows"][1]["buyShown"].b());
    EXPECT_FALSE(shop["heroes"]["rows"][1]["equipInteractable"].b());
    EXPECT_TRUE(shop["heroes"]["rows"][0]["equipInteractable"].b());
    // Hero 2 was not bought and must still be for sale, so the restart brings back only the real
    // purchase.
    EXPECT_TRUE(shop["heroes"]["rows"][2]["buyShown"].b());
    EXPECT_FALSE(again[2]["screens"]["shop"].b());
    EXPECT_EQ(again[2]["hero"]["look"].i(), 1);
}

// Needs no page turn, since the shop opens on the balls' page. No frames command stands between
// buying and equipping, so the equip button has to be usable as soon as the buy click is done.
TEST_F(ShopGameTest, ABallSkinBoughtAndEquippedRidesOnTheLauncher) {
    const std::vector<Json> d = Play(std::string(kEarnCoins) +
                                     "click ShopButton\nframes 40\n"
                                     "click contentBalls/2/BuyButton\nclick contentBalls/2/EquippedButton\n"
                                     "dump\n"
                                     "click ShopCloseButton\nframes 30\nclick PlayButton\nwait-aim\ndump\n");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0]["shop"]["balls"]["equippedIndex"].i(), 2);
    // The launcher's skin number is the row's index in the shop.
    EXPECT_EQ(d[1]["launcher"]["skin"].i(), 2);
}

TEST_F(ShopGameTest, TooFewCoinsIsRefusedWithTheLogLine) {
    const std::vector<Json> d = Play("click ShopButton\nframes 40\nclick contentBalls/1/BuyButton\ndump\n");
    ASSERT_EQ(d.size(), 1u);
    // The whole log is searched, because other lines may come before or after the refusal.
    bool logged = false;
    for (const Json& line : d[0]["log"].items)
        logged |= line.str() == "NOT ENOUGH COINS";
    EXPECT_TRUE(logged);
    // A refused buy changes nothing: the row is still for sale and the balance stays at 0 instead
    // of going negative.
    EXPECT_TRUE(d[0]["shop"]["balls"]["rows"][1]["buyShown"].b());
    EXPECT_EQ(d[0]["coins"].i(), 0);
}

// Each case opens the shop on page 0 of a new save, makes its turn, waits for the pager to settle
// and then checks page, icon and position together.
TEST_F(ShopGameTest, ArrowsKeysAndSwipesTurnThePages) {
    struct Case {
        const char* name;
        const char* turn;
        int page;
    };
    // A turn by swipe depends on speed as well as distance. The quick swipe covers 400 pixels in
    // 0.15 s, about 2667 pixels a second, and turns the page; the slow one covers 150 pixels in 1
    // s and snaps back. The cases at both ends check that the page stays within 0 and 2, and the
    // pop-up case that Left does nothing while an offer is open.
    const Case cases[] = {
        {"next arrow", "click ShopNextButton\n", 1},
        {"next arrow twice", "click ShopNextButton\nclick ShopNextButton\n", 2},
        {"next arrow past the end", "click ShopNextButton\nclick ShopNextButton\nclick ShopNextButton\n", 2},
        {"previous arrow on page 0", "click ShopPrevButton\n", 0},
        {"Right key", "key Right\n", 1},
        {"Right then Left", "key Right\nframes 60\nkey Left\n", 0},
        {"Left under an offer's pop-up",
         "click ShopNextButton\nclick ShopNextButton\nframes 60\nclick watchRewardedAdButtonChest\nframes "
         "20\n"
         "key Left\n",
         2},
        {"swipe to the later page", kSwipeToNextPage, 1},
        {"slow short drag snaps back", "drag-px 700 960 550 960 1.0\n", 0},
        {"swipe towards earlier pages on page 0", "drag-px 300 960 700 960 0.15\n", 0},
        {"vertical drag on the list scrolls it, not the pages", "drag-px 540 1500 540 700 0.3\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the one folder of this test, so it is emptied to keep a case from
        // starting on the save of the case before.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::vector<Json> d =
            Play(std::string("click ShopButton\nframes 40\n") + c.turn + "frames 120\ndump\n");
        // A failure here ends the whole test, not just this case, because the dump below would not
        // exist.
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0]["shop"]["page"].i(), c.page);
        EXPECT_EQ(d[0]["shop"]["selectedIcon"].i(), c.page);
        // The content moves left by one page width per page: 940 for page 0, 0 for page 1 and -940
        // for page 2. The comparison is exact, so it also shows that the 120 frames were enough
        // for the slide to finish.
        EXPECT_EQ(d[0]["shop"]["contentPosition"][0].num(), 940.0 - 940.0 * c.page);
    }
}

// A click by path is refused while its button lies outside the visible part of the list or pager,
// as a finger could not reach it there. The same click is tried before and after a scroll.
TEST_F(ShopGameTest, TheListScrollsToShowItsLastRows) {
    // The eighth skin is below the list's bottom edge until the list is scrolled up.
    ScriptResult hidden = Run("click ShopButton\nframes 40\nclick contentBalls/7/BuyButton\n");
    // The click is the third line of the script, and the error has to name that line.
    EXPECT_EQ(hidden.exitCode, 1);
    EXPECT_NE(hidden.error.find("line 3"), std::string::npos) << hidden.error;
    EXPECT_NE(hidden.error.find("scrolled out of view"), std::string::npos) << hidden.error;
    // The drag moves 800 pixels up, from 1500 to 700, and the 60 frames let the list come to rest
    // before the click looks at where the button is.
    const std::vector<Json> d = Play("click ShopButton\nframes 40\ndrag-px 540 1500 540 700 0.3\nframes 60\n"
                                     "click contentBalls/7/BuyButton\ndump\n");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(d[0]["shop"]["balls"]["rows"][7]["buyShown"].b()); // too few coins, but it was clicked
    // The row looks the same whether the click was refused by the shop or never arrived; the log
    // line is what proves that it arrived.
    bool logged = false;
    for (const Json& line : d[0]["log"].items)
        logged |= line.str() == "NOT ENOUGH COINS";
    EXPECT_TRUE(logged);
    // The heroes' page is out of view while the balls' page shows.
    ScriptResult otherPage = Run("click ShopButton\nframes 40\nclick contentHeroes/1/BuyButton\n");
    EXPECT_EQ(otherPage.exitCode, 1);
    EXPECT_NE(otherPage.error.find("scrolled out of view"), std::string::npos) << otherPage.error;
}

// These scripts parse well and fail only when the command runs, so the error comes from
// RunScriptText with exit code 1.
TEST_F(ShopGameTest, BadPathsAndPointsStopTheRunAtTheirLine) {
    struct Case {
        std::string script;
        std::string error; // part of the error
    };
    const std::string skins = std::to_string(content::kBallSkinCount); // one past the last row
    // The paths fail at different steps: the root is not shown, an index or a name is missing, a
    // part is empty, the button is hidden, or the object has no button. Row 0 is owned from the
    // start, which is why its BuyButton exists but is not shown. The drag cases leave the screen
    // at x 2000, past a width of 1080, and at x -1.
    const Case cases[] = {
        {"click contentBalls/1/BuyButton\n",
         "line 1 (click contentBalls/1/BuyButton): there is no shown object"},
        {"click ShopButton\nframes 5\nclick contentBalls/" + skins + "/BuyButton\n",
         "contentBalls has no child " + skins + " (it has " + skins + ")"},
        {"click ShopButton\nframes 5\nclick contentBalls/0/SellButton\n", "has no child called SellButton"},
        {"click ShopButton\nframes 5\nclick contentBalls//BuyButton\n", "has an empty part"},
        {"click ShopButton\nframes 5\nclick contentBalls/0/BuyButton\n", "is not shown"},
        {"click ShopButton\nframes 5\nclick contentBalls/0\n", "is not a button"},
        {"click ShopNextButton\n", "the button ShopNextButton is not shown"},
        {"drag-px 0 0 2000 10 0.1\n", "is off the 1080x1920 screen"},
        {"drag-px -1 0 10 10 0.1\n", "is off the 1080x1920 screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ScriptResult r = Run(c.script);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
}

// Parses only and starts no game: one command comes out per line, in order.
TEST(ShopScriptParseTest, DragAndKeyCommands) {
    const ParsedScript p = ParseScript("drag-px 10 20.5 300 40 0.25\nkey Left\nkey Right\nkey Escape\nkey X\n"
                                       "click contentBalls/2/BuyButton\n");
    ASSERT_EQ(p.error, "");
    ASSERT_EQ(p.commands.size(), 6u);
    const ScriptCommand& drag = p.commands[0];
    EXPECT_EQ(drag.kind, ScriptCommand::Kind::DragPixels);
    // Exact comparison works for the fractions too, since 20.5 and 0.25 have exact binary values.
    EXPECT_EQ(drag.x, 10);
    EXPECT_EQ(drag.y, 20.5);
    EXPECT_EQ(drag.x1, 300);
    EXPECT_EQ(drag.y1, 40);
    // The seconds of the drag are kept in the command's general number field.
    EXPECT_EQ(drag.number, 0.25);
    EXPECT_EQ(p.commands[1].key, engine::Key::Left);
    EXPECT_EQ(p.commands[2].key, engine::Key::Right);
    EXPECT_EQ(p.commands[3].key, engine::Key::Escape);
    EXPECT_EQ(p.commands[4].key, engine::Key::X);
    // The path stays one string in the parsed command; its parts are looked up only when the click
    // runs.
    EXPECT_EQ(p.commands[5].name, "contentBalls/2/BuyButton");
}

// Malformed arguments are caught while parsing, before a session exists.
TEST(ShopScriptParseTest, BadDragsAndKeysRefuseTheScript) {
    struct Case {
        const char* script;
        const char* error;
    };
    // Covers too few and too many arguments, text, infinity and huge values as coordinates, and a
    // time that is negative, too long or NaN. NaN needs its own case because it compares false
    // with both ends of a range. Key names are case-sensitive, so left is refused where Left is
    // accepted.
    const Case cases[] = {
        {"drag-px 1 2 3 4\n", "line 1: expected 'drag-px X0 Y0 X1 Y1 SECONDS'"},
        {"drag-px 1 2 3 4 5 6\n", "line 1: expected 'drag-px X0 Y0 X1 Y1 SECONDS'"},
        {"drag-px a 2 3 4 1\n", "line 1: drag-px needs pixel coordinates"},
        {"drag-px 1 2 3 inf 1\n", "line 1: drag-px needs pixel coordinates"},
        {"drag-px 1 2 3 1e9 1\n", "line 1: drag-px needs pixel coordinates"},
        {"drag-px 1 2 3 4 -1\n", "line 1: drag-px needs seconds"},
        {"drag-px 1 2 3 4 601\n", "line 1: drag-px needs seconds"},
        {"drag-px 1 2 3 4 nan\n", "line 1: drag-px needs seconds"},
        {"key\n", "line 1: expected 'key NAME'"},
        {"key left\n", "line 1: key needs one of"},
        {"frames 1\nkey Up\n", "line 2: key needs one of"},
    };
    for (const Case& c : cases) {
        const ParsedScript p = ParseScript(c.script);
        // rfind with position 0 can match only at the start, so this checks that the error begins
        // with the expected text, line number included.
        EXPECT_EQ(p.error.rfind(c.error, 0), 0u) << c.script << " -> " << p.error;
        // An error discards the good commands before it as well: the last case has a valid frames
        // line first, and still no command may be left to run.
        EXPECT_TRUE(p.commands.empty()) << c.script;
    }
}

} // namespace
} // namespace Kelvaro::Tovrin::app

namespace Kelvaro::Tovrin::app {
namespace {

// The shop's rows say which one is in use and drop the price of what is bought; a refused buy is said on
// screen for a moment; a long balance shrinks beside the title; the launcher does not show through.
TEST(ShopLookTest, RowsNoticeCoinsAndTheFieldBehind) {
    // Drives the session directly instead of by script, so that the test can look at scene objects
    // and set the balance itself.
    GameSession session{SessionOptions{}};
    session.Frame();
    // Both values must be in the save store before InitializeCoinsOnStart runs, for the test to
    // begin with 5 coins.
    session.world().saveStore().Save("checkedOnceCoins", true);
    session.world().saveStore().Save("COINS", 5);
    Utils::InitializeCoinsOnStart();
    ASSERT_EQ(session.Click("ShopButton"), "");
    session.Frames(40);
    EXPECT_FALSE(session.scene().player->spriteRenderer->enabled) << "the launcher is hidden behind the shop";
    engine::GameObject* balls = session.scene().shopManager->contentBalls;
    // Follows a slash-separated path down from a row. "EquippedButton/Caption" gives
    // EquippedButton, then Caption, then an empty rest that ends the loop. A missing child gives
    // null and ends it too.
    auto part = [&](int row, const char* path) {
        engine::GameObject* o = balls->GetChild(row);
        for (std::string rest = path; o && !rest.empty();) {
            const std::size_t slash = rest.find('/');
            o = o->FindChild(rest.substr(0, slash));
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        }
        return o;
    };
    auto caption = [&](int row) {
        return part(row, "EquippedButton/Caption")->GetComponent<engine::Text>()->text;
    };
    EXPECT_EQ(caption(0), "IN USE");
    EXPECT_FALSE(part(0, "Price")->activeSelf()) << "row 0 is owned: no price";
    EXPECT_TRUE(part(1, "Price")->activeSelf());

    // The balance goes from 5 to 2 here, which leaves too little for the 6 coins of row 2 further
    // down.
    ASSERT_EQ(session.Click("contentBalls/1/BuyButton"), ""); // 3 coins of 5
    session.Frames(2);
    EXPECT_FALSE(part(1, "Price")->activeSelf());
    EXPECT_FALSE(part(1, "PriceIcon")->activeSelf());
    // Bought but not equipped: the caption offers the skin, and changes to IN USE only after the
    // next click.
    EXPECT_EQ(caption(1), "USE");
    ASSERT_EQ(session.Click("contentBalls/1/EquippedButton"), "");
    session.Frames(2);
    EXPECT_EQ(caption(1), "IN USE");
    EXPECT_EQ(caption(0), "USE");

    engine::GameObject* notice = session.world().Find("ShopNotice");
    EXPECT_EQ(notice, nullptr) << "no notice before a refusal";
    // Click returns an empty error because the button could be pressed; the shop's refusal shows
    // only in the notice.
    ASSERT_EQ(session.Click("contentBalls/2/BuyButton"), ""); // 6 coins, 2 left
    session.Frames(2);
    notice = session.world().Find("ShopNotice");
    ASSERT_NE(notice, nullptr) << "a refused buy is said on screen";
    EXPECT_EQ(notice->GetComponent<engine::Text>()->text, "NOT ENOUGH COINS");
    session.Seconds(1.6);
    // The notice is switched off rather than destroyed, so the pointer found above can still be
    // asked.
    EXPECT_FALSE(notice->activeSelf()) << "for a moment only";

    // The balance label shrinks for long balances and keeps its size for short ones.
    engine::Text* coins = session.scene().uiManager->shopCoins;
    // 2147483647 is the largest 32-bit signed value and thus the longest balance, with ten digits.
    // It must shrink to 34 or less, yet not below 28, where it would be hard to read.
    for (const auto& [text, atMost] : {std::pair<const char*, int>{"2", 56}, {"2147483647", 34}}) {
        coins->text = text;
        // The size is fitted during a frame, so the new text needs one before it is measured.
        session.Frame();
        EXPECT_LE(coins->fontSize, atMost) << text;
        EXPECT_GE(coins->fontSize, 28) << text;
    }

    ASSERT_EQ(session.Click("ShopCloseButton"), "");
    session.Frames(2);
    EXPECT_TRUE(session.scene().player->spriteRenderer->enabled) << "and shown again after it";
}

} // namespace
} // namespace Kelvaro::Tovrin::app
