// The shop: the free first rows, the row displays rebuilt from the save store, buying, equipping, a restart,
// and the equipped indices as the launcher and the hero read them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/utils.h"
#include "platform/object.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "shop/shop_manager.h"

using namespace engine;
using Kelvaro::Tovrin::Utils;

namespace {

// The two tints expected on the equip button's image. They are compared exactly, so a change of
// shade in the shop has to be made here too. The greyed one is slightly darker and, with alpha 128
// of 255, about half transparent.
const Color kInteractable = Color::FromBytes(255, 255, 255, 255);
const Color kUnInteractable = Color::FromBytes(200, 200, 200, 128);

// The two twin catalogues, seen through their keys and their rows.
struct Side {
    const char* name;
    // This and equippedKey are only prefixes that Key completes with a row number, while indexKey
    // and previousKey are whole keys.
    const char* purchasedKey;
    const char* equippedKey;
    const char* indexKey;
    const char* previousKey;
    // Pointers to members let one test body drive either catalogue, as in (t.shop->*s.buy)(2).
    void (ShopManager::*buy)(int);
    void (ShopManager::*equip)(int);
    // Functions rather than member pointers, because the flags have different names in two
    // different row types. The lambdas capture nothing, so they convert to plain function
    // pointers.
    bool (*purchasedFlag)(const ShopManager&, int);
    bool (*equippedFlag)(const ShopManager&, int);
    GameObject* ShopManager::*content;
};
// The order matters: the restart test and the test with several equipped rows take entry 0 as the
// balls, and the restart test takes entry 1 as the heroes.
const Side kSides[] = {
    {"balls", "ballPurchased", "ballEquipped", "equippedBallIndex", "previousEquippedBallIndex",
     &ShopManager::BuyBall, &ShopManager::EquipBall,
     [](const ShopManager& s, int i) { return s.ballsToSell[i].isBallPurchased; },
     [](const ShopManager& s, int i) { return s.ballsToSell[i].isBallEquipped; }, &ShopManager::contentBalls},
    {"heroes", "heroPurchased", "heroEquipped", "equippedHeroIndex", "previousEquippedHeroIndex",
     &ShopManager::BuyHero, &ShopManager::EquipHero,
     [](const ShopManager& s, int i) { return s.heroesToSell[i].isHeroPurchased; },
     [](const ShopManager& s, int i) { return s.heroesToSell[i].isHeroEquipped; },
     &ShopManager::contentHeroes},
};

// Builds a row's key, for example "ballPurchased" and 2 give "ballPurchased2".
std::string Key(const char* word, int i) {
    return word + std::to_string(i);
}

// A world with a shop of `balls` skins and `heroes` heroes, priced 0, 100, 200, ... Rows are built as the
// panel builds them: a "BuyButton" and an "EquippedButton" with its "Image". With a folder, the stores live
// there, as in the game.
struct ShopScene {
    // Sets everything up without running the shop. Rows and prices must be complete before Open,
    // because start-up reads them; a test can also write to the save store in between to fake an
    // earlier run.
    explicit ShopScene(int balls, int heroes, const std::filesystem::path& folder = {}) {
        if (!folder.empty())
            w.OpenStores(folder);
        // The coin helper is static and works on the world it was bound to last, so each new scene
        // binds its own before a test adds coins.
        Utils::Bind(w);
        GameObject* root = w.CreateObject("ShopPanel");
        shop = root->AddComponent<ShopManager>();
        shop->contentBalls = Rows(root, "contentBalls", balls);
        shop->contentHeroes = Rows(root, "contentHeroes", heroes);
        for (int i = 0; i < balls; ++i)
            shop->ballsToSell.push_back({false, false, 100 * i});
        for (int i = 0; i < heroes; ++i)
            shop->heroesToSell.push_back({false, false, 100 * i});
    }
    // A row's position under the returned object is its row number. Part depends on that when it
    // fetches child i.
    GameObject* Rows(GameObject* parent, const char* name, int n) {
        GameObject* content = w.CreateObject(name, parent);
        for (int i = 0; i < n; ++i) {
            GameObject* row = w.CreateObject("Row" + std::to_string(i), content);
            w.CreateObject("BuyButton", row)->AddComponent<Button>();
            GameObject* equip = w.CreateObject("EquippedButton", row);
            equip->AddComponent<Button>();
            w.CreateObject("Image", equip)->AddComponent<Image>();
        }
        return content;
    }
    // Runs the shop's start-up (its first frame).
    void Open() { w.Step(1 / 60.f); }

    // Nothing is checked on the way, so the row must exist and the part name must match one
    // created in Rows.
    GameObject* Part(const Side& s, int i, const char* part) {
        return (shop->*s.content)->GetChild(i)->FindChild(part);
    }
    // Asks for the button's own switch and not its state in the hierarchy, so the answer does not
    // depend on whether the panel around it is active.
    bool BuyShown(const Side& s, int i) { return Part(s, i, "BuyButton")->activeSelf(); }
    bool EquipShown(const Side& s, int i) { return Part(s, i, "EquippedButton")->activeSelf(); }
    bool EquipInteractable(const Side& s, int i) {
        return Part(s, i, "EquippedButton")->GetComponent<Button>()->interactable;
    }
    Color EquipColour(const Side& s, int i) {
        return Part(s, i, "EquippedButton")->FindChild("Image")->GetComponent<Image>()->color;
    }
    // Purchased, equipped: the greyed equip button alone.
    void ExpectEquipped(const Side& s, int i) {
        EXPECT_FALSE(BuyShown(s, i));
        EXPECT_TRUE(EquipShown(s, i));
        EXPECT_FALSE(EquipInteractable(s, i));
        EXPECT_EQ(EquipColour(s, i), kUnInteractable);
    }
    // Purchased, not equipped: the equip button alone, ready to tap.
    void ExpectOwned(const Side& s, int i) {
        EXPECT_FALSE(BuyShown(s, i));
        EXPECT_TRUE(EquipShown(s, i));
        EXPECT_TRUE(EquipInteractable(s, i));
        EXPECT_EQ(EquipColour(s, i), kInteractable);
    }
    // Goes through the button and so also tests that the shop wired it to the right row, which
    // calling buy or equip directly does not.
    void Click(const Side& s, int i, const char* part) { Part(s, i, part)->GetComponent<Button>()->Click(); }
    SaveStore& save() { return w.saveStore(); }

    // Each scene owns its world, so nothing carries over from one scene to the next unless both
    // are given the same folder.
    World w;
    ShopManager* shop = nullptr;
};

// A data folder of its own, removed at the end.
struct TempFolder {
    TempFolder() {
        // The process id keeps test runs going on at the same time out of each other's folder.
        path = std::filesystem::temp_directory_path() / ("tovrin_shop_" + std::to_string(getpid()));
        // Clears what an aborted run with the same id may have left, since old save files would
        // turn a first run into a restart.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

} // namespace

TEST(Shop, FirstRunGrantsAndEquipsRowZeroAndShowsBuyButtonsElsewhere) {
    ShopScene t(4, 3);
    t.Open();
    for (const Side& s : kSides) {
        SCOPED_TRACE(s.name);
        // The default passed to each load is the opposite of the value expected, or -1 for an
        // index, so a missing key fails the check instead of passing it.
        EXPECT_TRUE(t.save().LoadBool(Key(s.purchasedKey, 0), false));
        EXPECT_TRUE(t.save().LoadBool(Key(s.equippedKey, 0), false));
        ASSERT_NE(t.save().file().Find(s.indexKey), nullptr);
        EXPECT_EQ(t.save().LoadInt(s.indexKey, -1), 0);
        ASSERT_NE(t.save().file().Find(s.previousKey), nullptr);
        EXPECT_EQ(t.save().LoadInt(s.previousKey, -1), 0);
        EXPECT_TRUE(s.purchasedFlag(*t.shop, 0));
        EXPECT_TRUE(s.equippedFlag(*t.shop, 0));
        t.ExpectEquipped(s, 0);
        // The other rows: only the buy button, their equipped keys saved false, nothing purchased.
        int rows = (t.shop->*s.content)->childCount();
        for (int i = 1; i < rows; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(t.BuyShown(s, i));
            EXPECT_FALSE(t.EquipShown(s, i));
            ASSERT_NE(t.save().file().Find(Key(s.equippedKey, i)), nullptr);
            EXPECT_FALSE(t.save().LoadBool(Key(s.equippedKey, i), true));
            // The two keys differ on purpose: a row that is not equipped is saved as false, but a
            // row that was not bought has no purchased key at all.
            EXPECT_EQ(t.save().file().Find(Key(s.purchasedKey, i)), nullptr);
            EXPECT_FALSE(s.purchasedFlag(*t.shop, i));
        }
    }
    EXPECT_EQ(t.shop->equippedBallIndex(), 0);
    EXPECT_EQ(t.shop->equippedHeroIndex(), 0);
}

TEST(Shop, StartUpWaitsForTheFirstTimeTheShopIsActive) {
    ShopScene t(2, 2);
    t.shop->gameObject().SetActive(false);
    // This step runs with the panel inactive and must not start the shop. The missing row 0 key
    // proves it, as start-up would have written it.
    t.Open();
    EXPECT_EQ(t.save().file().Find("ballPurchased0"), nullptr);
    t.shop->gameObject().SetActive(true);
    t.Open();
    EXPECT_TRUE(t.save().LoadBool("ballPurchased0", false));
    EXPECT_TRUE(t.save().LoadBool("heroPurchased0", false));
}

// A balance equal to the price is enough; one coin less is refused and changes nothing. Buying never equips.
TEST(Shop, BuyNeedsTheWholePriceAndDoesNotEquip) {
    struct Case {
        int balance;
        bool bought;
        int left;
    };
    // Row 2 costs 200. A balance of 200 leaves 0, 350 leaves 150, and 199 is refused and stays
    // 199.
    const Case cases[] = {{200, true, 0}, {199, false, 199}, {0, false, 0}, {350, true, 150}};
    for (const Side& s : kSides)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(s.name) + " with " + std::to_string(c.balance));
            // A new scene for each case, so the balance starts at zero and an earlier refusal
            // cannot be found in the log.
            ShopScene t(3, 3);
            t.Open();
            Utils::AddCoins(c.balance);
            // Counted after the coins are added, since that stores the "COINS" key. From here on a
            // refused purchase must add none.
            std::size_t keys = t.save().file().values().size();
            (t.shop->*s.buy)(2);
            EXPECT_EQ(t.shop->coins(), c.left);
            EXPECT_EQ(t.save().LoadInt("COINS", -1), c.left);
            EXPECT_EQ(t.w.log().Contains("NOT ENOUGH COINS"), !c.bought);
            EXPECT_EQ(s.purchasedFlag(*t.shop, 2), c.bought);
            if (c.bought) {
                EXPECT_TRUE(t.save().LoadBool(Key(s.purchasedKey, 2), false));
                t.ExpectOwned(s, 2);
                EXPECT_FALSE(s.equippedFlag(*t.shop, 2));
                // The index still names row 0, so the purchase alone moved nothing.
                EXPECT_EQ(t.save().LoadInt(s.indexKey, -1), 0);
                t.ExpectEquipped(s, 0);
            } else {
                EXPECT_EQ(t.save().file().values().size(), keys);
                EXPECT_EQ(t.save().file().Find(Key(s.purchasedKey, 2)), nullptr);
                EXPECT_TRUE(t.BuyShown(s, 2));
                EXPECT_FALSE(t.EquipShown(s, 2));
            }
        }
}

TEST(Shop, ARowBoughtInThisRunCannotBeBoughtAgain) {
    for (const Side& s : kSides) {
        SCOPED_TRACE(s.name);
        ShopScene t(3, 3);
        t.Open();
        Utils::AddCoins(500);
        (t.shop->*s.buy)(1);
        // 500 less the price of 100. The 400 left would pay for row 1 again, so the refusal that
        // follows comes from the purchased flag and not from the balance.
        EXPECT_EQ(t.shop->coins(), 400);
        EXPECT_FALSE(t.w.log().Contains("NOT ENOUGH COINS"));
        (t.shop->*s.buy)(1);
        EXPECT_EQ(t.shop->coins(), 400);
        // A row already owned is refused with the same message as a short balance, so the log
        // alone does not tell the two apart.
        EXPECT_TRUE(t.w.log().Contains("NOT ENOUGH COINS"));
        // Row 0, granted at start-up, is refused the same way even at price 0.
        (t.shop->*s.buy)(0);
        EXPECT_EQ(t.shop->coins(), 400);
    }
}

TEST(Shop, EquippingMovesTheMarkFromOneRowToAnother) {
    for (const Side& s : kSides) {
        SCOPED_TRACE(s.name);
        ShopScene t(3, 3);
        t.Open();
        Utils::AddCoins(1000);
        (t.shop->*s.buy)(2);
        (t.shop->*s.equip)(2);
        t.ExpectOwned(s, 0);
        EXPECT_FALSE(t.save().LoadBool(Key(s.equippedKey, 0), true));
        EXPECT_FALSE(s.equippedFlag(*t.shop, 0));
        t.ExpectEquipped(s, 2);
        EXPECT_TRUE(t.save().LoadBool(Key(s.equippedKey, 2), false));
        EXPECT_TRUE(s.equippedFlag(*t.shop, 2));
        // After equipping, the "previous" key holds the row that is equipped now, not the one
        // before it. It names the row to unequip the next time.
        EXPECT_EQ(t.save().LoadInt(s.previousKey, -1), 2);
        EXPECT_EQ(t.save().LoadInt(s.indexKey, -1), 2);

        // Equipping the row that is equipped unequips nothing and rewrites the same values.
        (t.shop->*s.equip)(2);
        // Here the row to unequip and the row to equip are the same, and the mark must survive
        // both steps.
        t.ExpectEquipped(s, 2);
        t.ExpectOwned(s, 0);
        EXPECT_EQ(t.save().LoadInt(s.previousKey, -1), 2);
        EXPECT_EQ(t.save().LoadInt(s.indexKey, -1), 2);

        // Back to row 0 through its button.
        t.Click(s, 0, "EquippedButton");
        t.ExpectEquipped(s, 0);
        t.ExpectOwned(s, 2);
        EXPECT_EQ(t.save().LoadInt(s.indexKey, -1), 0);
    }
    // The twins are independent: equipping a ball skin leaves the heroes alone.
    ShopScene t(3, 3);
    t.Open();
    Utils::AddCoins(1000);
    t.shop->BuyBall(1);
    t.shop->EquipBall(1);
    EXPECT_EQ(t.shop->equippedBallIndex(), 1);
    EXPECT_EQ(t.shop->equippedHeroIndex(), 0);
}

TEST(Shop, EachRowsButtonsActOnThatRow) {
    for (const Side& s : kSides) {
        SCOPED_TRACE(s.name);
        ShopScene t(4, 4);
        t.Open();
        // Exactly the price of row 3. A button acting on another row would leave coins over: row
        // 1, for instance, would leave 200.
        Utils::AddCoins(300);
        t.Click(s, 3, "BuyButton");
        EXPECT_EQ(t.shop->coins(), 0);
        t.ExpectOwned(s, 3);
        EXPECT_TRUE(t.BuyShown(s, 1));
        EXPECT_TRUE(t.BuyShown(s, 2));
        t.Click(s, 3, "EquippedButton");
        t.ExpectEquipped(s, 3);
        // Moving back to row 0 shows that its button kept its own number after another row's
        // buttons were used.
        t.Click(s, 0, "EquippedButton");
        t.ExpectEquipped(s, 0);
        t.ExpectOwned(s, 3);
        EXPECT_EQ(t.save().LoadInt(s.indexKey, -1), 0);
    }
}

TEST(Shop, ARestartKeepsWhatWasBoughtAndEquipped) {
    // Declared before the scenes, so it is destroyed after them and the folder is not removed
    // while a world still uses it.
    TempFolder folder;
    {
        // The inner block ends this scene before the next one opens the same folder, so the second
        // shop can only know what was stored.
        ShopScene t(3, 3, folder.path);
        t.Open();
        Utils::AddCoins(500);
        t.shop->BuyBall(2);
        t.shop->BuyHero(1);
        t.shop->EquipHero(1);
    }
    ShopScene t(3, 3, folder.path);
    t.Open();
    // 500 less 200 for ball row 2 and 100 for hero row 1.
    EXPECT_EQ(t.shop->coins(), 200);
    EXPECT_EQ(t.shop->equippedBallIndex(), 0);
    EXPECT_EQ(t.shop->equippedHeroIndex(), 1);
    const Side& balls = kSides[0];
    const Side& heroes = kSides[1];
    t.ExpectEquipped(balls, 0);
    t.ExpectOwned(balls, 2);
    EXPECT_TRUE(t.BuyShown(balls, 1));
    t.ExpectEquipped(heroes, 1);
    t.ExpectOwned(heroes, 0);
    EXPECT_TRUE(t.BuyShown(heroes, 2));
    // The in-memory flag of a row bought in an earlier run stays false; the grant kept row 0's key.
    EXPECT_FALSE(t.shop->ballsToSell[2].isBallPurchased);
    EXPECT_FALSE(t.shop->heroesToSell[0].isHeroPurchased);
    // Equipping a row bought earlier works as in the run that bought it.
    t.shop->EquipBall(2);
    t.ExpectEquipped(balls, 2);
    t.ExpectOwned(balls, 0);
}

TEST(Shop, SeveralRowsStoredAsEquippedLeaveTheIndexAtTheLast) {
    ShopScene t(4, 1);
    // With row 0 already marked as purchased, start-up does not treat this as a first run and does
    // not equip row 0 itself.
    t.save().Save("ballPurchased0", true);
    t.save().Save("ballEquipped1", true);
    t.save().Save("ballEquipped3", true);
    t.Open();
    // Each equipped row found sets the index, so row 1 gives 1 and row 3 then replaces it with 3.
    EXPECT_EQ(t.shop->equippedBallIndex(), 3);
    EXPECT_EQ(t.save().LoadInt("previousEquippedBallIndex", -1), 3);
    EXPECT_EQ(t.shop->previousEquippedBallIndex, 3);
    // Each row is drawn from its own equipped key, so row 1 stays greyed although the index names
    // row 3.
    EXPECT_FALSE(t.EquipInteractable(kSides[0], 1));
    EXPECT_FALSE(t.EquipInteractable(kSides[0], 3));
    EXPECT_TRUE(t.EquipInteractable(kSides[0], 0));
}

TEST(Shop, AnEmptyCatalogueGrantsNothing) {
    ShopScene t(0, 2);
    t.Open();
    EXPECT_EQ(t.save().file().Find("ballPurchased0"), nullptr);
    EXPECT_EQ(t.save().file().Find("ballEquipped0"), nullptr);
    EXPECT_EQ(t.save().file().Find("equippedBallIndex"), nullptr);
    // An absent index key also reads as 0, so this does not show that a row was granted; the
    // missing keys above settle that.
    EXPECT_EQ(t.shop->equippedBallIndex(), 0);
    // The other catalogue is not held back by it.
    EXPECT_TRUE(t.save().LoadBool("heroPurchased0", false));
    EXPECT_EQ(t.shop->equippedHeroIndex(), 0);
}

// A save file from elsewhere may name a row the catalogue does not have.
TEST(Shop, AStoredPreviousRowOutsideTheCatalogueCountsAsRowZero) {
    // The catalogue has three rows, 0 to 2: 7 lies far outside, -1 below the first row, and 3 is
    // the first number past the end.
    for (int stored : {7, -1, 3}) {
        for (const Side& s : kSides) {
            SCOPED_TRACE(std::string(s.name) + " " + std::to_string(stored));
            ShopScene t(3, 3);
            t.Open();
            Utils::AddCoins(1000);
            (t.shop->*s.buy)(1);
            // Written after start-up, which would otherwise set the key itself. The equip call
            // reads the stored value when it runs.
            t.save().Save(s.previousKey, stored);
            (t.shop->*s.equip)(1);
            t.ExpectEquipped(s, 1);
            t.ExpectOwned(s, 0);
            EXPECT_FALSE(t.save().LoadBool(Key(s.equippedKey, 0), true));
            // Equipping also repairs the key: the bad number is replaced by the row now equipped.
            EXPECT_EQ(t.save().LoadInt(s.previousKey, -1), 1);
            bool warned = false;
            // The warning must name the key it is about; some other warning in the log does not
            // count.
            for (const LogLine& l : t.w.log().lines())
                warned |= l.level == LogLevel::Warning && l.text.find(s.previousKey) != std::string::npos;
            EXPECT_TRUE(warned);
        }
    }
}

TEST(Shop, RowsOutsideTheCatalogueAreRefusedWithAWarning) {
    ShopScene t(2, 2);
    t.Open();
    Utils::AddCoins(1000);
    // Taken after the coins are stored, so any key added by the refused calls would raise the
    // count.
    std::size_t keys = t.save().file().values().size();
    // With two rows the valid numbers are 0 and 1, so 2 is the first one past the end.
    for (int i : {-1, 2, 99}) {
        t.shop->BuyBall(i);
        t.shop->EquipHero(i);
        // The inner steps of equipping can be called on their own, so they are tried directly and
        // each must refuse a bad row by itself.
        t.shop->UnequipPreviousBall(i);
        t.shop->EquipSelectedHero(i);
    }
    EXPECT_EQ(t.shop->coins(), 1000);
    // A count notices added keys but not changed values, which is why the coins and the hero index
    // are checked separately.
    EXPECT_EQ(t.save().file().values().size(), keys);
    EXPECT_EQ(t.shop->equippedHeroIndex(), 0);
    EXPECT_FALSE(t.w.log().lines().empty());
    EXPECT_EQ(t.w.log().lines().back().level, LogLevel::Warning);
}

TEST(ShopIndices, AreReadFromTheSaveStoreAtEveryAccess) {
    World w;
    // The world is never stepped here, so the shop's start-up does not run and the store holds
    // only what the test writes.
    auto* shop = w.CreateObject("ShopManager")->AddComponent<ShopManager>();
    // Nothing stored yet: the first skin and the first hero.
    EXPECT_EQ(shop->equippedBallIndex(), 0);
    EXPECT_EQ(shop->equippedHeroIndex(), 0);

    // Written straight to the store, past the shop, so the getter can only return 2 by reading it
    // there.
    w.saveStore().Save("equippedBallIndex", 2);
    EXPECT_EQ(shop->equippedBallIndex(), 2);
    EXPECT_EQ(shop->equippedHeroIndex(), 0);
    w.saveStore().Save("equippedHeroIndex", 1);
    EXPECT_EQ(shop->equippedHeroIndex(), 1);
    EXPECT_EQ(shop->equippedBallIndex(), 2);

    // A change shows from the next read on; there is no cached copy.
    w.saveStore().Save("equippedBallIndex", 0);
    w.saveStore().Save("equippedHeroIndex", 2);
    EXPECT_EQ(shop->equippedBallIndex(), 0);
    EXPECT_EQ(shop->equippedHeroIndex(), 2);

    // Other keys are not taken for the indices.
    w.saveStore().Save("previousEquippedHeroIndex", 5);
    w.saveStore().Save("ballEquipped1", true);
    EXPECT_EQ(shop->equippedHeroIndex(), 2);
    EXPECT_EQ(shop->equippedBallIndex(), 0);
}
