// The shop's purchase and equip state: the grant of the free first rows, the row displays rebuilt from the
// save store, buying, equipping and the equipped indices read at every use.
#include "shop/shop_manager.h"

#include <string>

#include "core/utils.h"
#include "platform/object.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/ui_manager.h"

using Kelvaro::Tovrin::Utils;

/// One of the two catalogues, as the twin operations see it: its keys, its rows and their flags.
template <class Row> struct ShopManager::Catalogue {
    const char* purchasedKey; // "ballPurchased": + row index, a boolean per row
    const char* equippedKey;  // "ballEquipped": + row index, a boolean per row
    const char* indexKey;     // "equippedBallIndex"
    const char* previousKey;  // "previousEquippedBallIndex"
    engine::GameObject* content;
    std::vector<Row>& rows;
    bool Row::*purchased;
    bool Row::*equipped;
    int& previous;
};

namespace {

std::string Key(const char* word, int i) {
    return word + std::to_string(i);
}

// The named child of row i of a container, or null when the scene has no such row or child.
engine::GameObject* RowPart(engine::GameObject* content, int i, const char* part) {
    engine::GameObject* row = content ? content->GetChild(i) : nullptr;
    return row ? row->FindChild(part) : nullptr;
}

void ShowPart(engine::GameObject* content, int i, const char* part, bool shown) {
    if (engine::GameObject* o = RowPart(content, i, part))
        o->SetActive(shown);
}

// Sets row i's equip button interactable or not, and its "Image" to the matching colour.
void SetEquipLook(engine::GameObject* content, int i, bool canTap, engine::Color colour) {
    engine::GameObject* equip = RowPart(content, i, "EquippedButton");
    if (!equip)
        return;
    if (auto* button = equip->GetComponent<engine::Button>())
        button->interactable = canTap;
    if (engine::GameObject* imageObject = equip->FindChild("Image"))
        if (auto* image = imageObject->GetComponent<engine::Image>())
            image->color = colour;
}

} // namespace

ShopManager::Catalogue<ShopManager::BallsToSell> ShopManager::Balls() {
    return {"ballPurchased",
            "ballEquipped",
            "equippedBallIndex",
            "previousEquippedBallIndex",
            contentBalls,
            ballsToSell,
            &BallsToSell::isBallPurchased,
            &BallsToSell::isBallEquipped,
            previousEquippedBallIndex};
}

ShopManager::Catalogue<ShopManager::HeroesToSell> ShopManager::Heroes() {
    return {"heroPurchased",
            "heroEquipped",
            "equippedHeroIndex",
            "previousEquippedHeroIndex",
            contentHeroes,
            heroesToSell,
            &HeroesToSell::isHeroPurchased,
            &HeroesToSell::isHeroEquipped,
            previousEquippedHeroIndex};
}

int ShopManager::equippedBallIndex() const {
    return world().saveStore().LoadInt("equippedBallIndex", 0);
}

int ShopManager::equippedHeroIndex() const {
    return world().saveStore().LoadInt("equippedHeroIndex", 0);
}

int ShopManager::coins() const {
    return Utils::GetCoins();
}

void ShopManager::Start() {
    CheckPurchasedHeroes();
    CheckEquippedHero();
    CheckPurchasedBalls();
    CheckEquippedBall();
    SetBuyListeners();
    SetEquipListeners();
    if (uiManager)
        uiManager->SetSHOPCoins();
}

template <class Row> bool ShopManager::ValidRow(const Catalogue<Row>& c, int i, const char* what) {
    if (i >= 0 && i < static_cast<int>(c.rows.size()))
        return true;
    world().log().Warning(std::string(what) + ": row " + std::to_string(i) + " is not in the catalogue");
    return false;
}

template <class Row> void ShopManager::CheckPurchased(const Catalogue<Row>& c) {
    engine::SaveStore& store = world().saveStore();
    for (int i = 0; i < static_cast<int>(c.rows.size()); ++i) {
        // Row 0 is free: granted and equipped the first time, found granted at every later index and run.
        if (!store.LoadBool(Key(c.purchasedKey, 0), false)) {
            c.rows[0].*c.purchased = true;
            store.Save(Key(c.purchasedKey, 0), true);
            Equip(c, 0);
        }
        bool purchased = store.LoadBool(Key(c.purchasedKey, i), false);
        ShowPart(c.content, i, "BuyButton", !purchased);
        ShowPart(c.content, i, "EquippedButton", purchased);
    }
}

template <class Row> void ShopManager::CheckEquipped(const Catalogue<Row>& c) {
    engine::SaveStore& store = world().saveStore();
    for (int i = 0; i < static_cast<int>(c.rows.size()); ++i) {
        if (store.LoadBool(Key(c.equippedKey, i), false)) {
            SetEquipLook(c.content, i, false, unInteractable);
            store.Save(c.indexKey, i);
            c.previous = i;
            store.Save(c.previousKey, i);
        } else {
            c.rows[i].*c.equipped = false;
            store.Save(Key(c.equippedKey, i), false);
            SetEquipLook(c.content, i, true, interactable);
        }
    }
}

template <class Row> void ShopManager::Buy(const Catalogue<Row>& c, int i) {
    if (!ValidRow(c, i, "Buy"))
        return;
    Row& row = c.rows[i];
    if (row.*c.purchased || coins() < row.price) {
        world().log().Info(NOT_ENOUGH_COINS);
        BuyRefused.Invoke();
    } else {
        Utils::SubtractCoins(row.price);
        row.*c.purchased = true;
        world().saveStore().Save(Key(c.purchasedKey, i), true);
        ShowPart(c.content, i, "BuyButton", false);
        ShowPart(c.content, i, "EquippedButton", true);
    }
    if (uiManager)
        uiManager->SetSHOPCoins();
}

template <class Row> void ShopManager::Equip(const Catalogue<Row>& c, int i) {
    if (!ValidRow(c, i, "Equip"))
        return;
    engine::SaveStore& store = world().saveStore();
    // An absent key means there is nothing to unequip.
    int p = store.LoadInt(c.previousKey, i);
    if (p < 0 || p >= static_cast<int>(c.rows.size())) {
        // A save file from elsewhere may hold any number: such a row counts as the first one.
        world().log().Warning(std::string("Stored ") + c.previousKey + " " + std::to_string(p) +
                              " is not in the catalogue; row 0 is taken instead");
        p = 0;
    }
    if (p != i) {
        c.previous = p;
        Unequip(c, p);
        c.previous = i;
        store.Save(c.previousKey, i);
    }
    EquipSelected(c, i);
    store.Save(c.indexKey, i);
}

template <class Row> void ShopManager::Unequip(const Catalogue<Row>& c, int p) {
    if (!ValidRow(c, p, "Unequip"))
        return;
    c.rows[p].*c.equipped = false;
    world().saveStore().Save(Key(c.equippedKey, p), false);
    SetEquipLook(c.content, p, true, interactable);
}

template <class Row> void ShopManager::EquipSelected(const Catalogue<Row>& c, int i) {
    if (!ValidRow(c, i, "Equip"))
        return;
    c.rows[i].*c.equipped = true;
    world().saveStore().Save(Key(c.equippedKey, i), true);
    SetEquipLook(c.content, i, false, unInteractable);
}

void ShopManager::BuyBall(int i) {
    Buy(Balls(), i);
}
void ShopManager::BuyHero(int i) {
    Buy(Heroes(), i);
}
void ShopManager::EquipBall(int i) {
    Equip(Balls(), i);
}
void ShopManager::EquipHero(int i) {
    Equip(Heroes(), i);
}
void ShopManager::UnequipPreviousBall(int p) {
    Unequip(Balls(), p);
}
void ShopManager::UnequipPreviousHero(int p) {
    Unequip(Heroes(), p);
}
void ShopManager::EquipSelectedBall(int i) {
    EquipSelected(Balls(), i);
}
void ShopManager::EquipSelectedHero(int i) {
    EquipSelected(Heroes(), i);
}
void ShopManager::CheckPurchasedBalls() {
    CheckPurchased(Balls());
}
void ShopManager::CheckPurchasedHeroes() {
    CheckPurchased(Heroes());
}
void ShopManager::CheckEquippedBall() {
    CheckEquipped(Balls());
}
void ShopManager::CheckEquippedHero() {
    CheckEquipped(Heroes());
}

namespace {

// Adds to the click of each row's `part` button a listener that calls `action` with the row's own index.
template <class F> void BindRows(engine::GameObject* content, const char* part, F action) {
    if (!content)
        return;
    for (int j = 0; j < content->childCount(); ++j)
        if (engine::GameObject* o = RowPart(content, j, part))
            if (auto* button = o->GetComponent<engine::Button>())
                button->onClick.Add([action, j] { action(j); });
}

} // namespace

void ShopManager::SetBuyListeners() {
    BindRows(contentBalls, "BuyButton", [this](int j) { BuyBall(j); });
    BindRows(contentHeroes, "BuyButton", [this](int j) { BuyHero(j); });
}

void ShopManager::SetEquipListeners() {
    BindRows(contentBalls, "EquippedButton", [this](int j) { EquipBall(j); });
    BindRows(contentHeroes, "EquippedButton", [this](int j) { EquipHero(j); });
}

void ShopManager::VisitRefs(engine::RefVisitor& v) {
    v(uiManager);
    v(contentBalls);
    v(contentHeroes);
}
