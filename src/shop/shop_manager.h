// The coin shop: ball skins and heroes bought with coins and equipped; the equipped indices.
#pragma once

#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "platform/event.h"
#include "platform/math.h"

namespace engine {
class GameObject;
} // namespace engine

namespace Kelvaro::Tovrin {
class UIManager;
} // namespace Kelvaro::Tovrin

/// Owns the purchase and equip state of both catalogues of the shop and keeps it in the save store. The
/// launcher and the hero read the equipped indices from it at every use. Its start-up runs the first time
/// its object is active (the shop panel's first opening).
class ShopManager : public engine::Script<ShopManager> {
public:
    /// One ball-skin row.
    struct BallsToSell {
        /// Bought in this run, granted at start-up (row 0) or given by the scene; not loaded for other rows.
        bool isBallPurchased = false;
        /// Set by equipping, cleared by unequipping and at start-up for rows not stored as equipped.
        bool isBallEquipped = false;
        /// Price in coins.
        int price = 0;
    };
    /// One hero row, the twin of `BallsToSell`.
    struct HeroesToSell {
        /// Bought in this run, granted at start-up (row 0) or given by the scene.
        bool isHeroPurchased = false;
        /// Set by equipping, cleared by unequipping and at start-up for rows not stored as equipped.
        bool isHeroEquipped = false;
        /// Price in coins.
        int price = 0;
    };

    /// Refreshes the shop's coin display.
    Kelvaro::Tovrin::UIManager* uiManager = nullptr;
    /// Container whose children, in order, are the ball-skin rows.
    engine::GameObject* contentBalls = nullptr;
    /// Container whose children, in order, are the hero rows.
    engine::GameObject* contentHeroes = nullptr;
    /// One record per ball-skin row, in the order of the children of `contentBalls`.
    std::vector<BallsToSell> ballsToSell;
    /// The equipped ball-skin row as last recorded (mirrors "previousEquippedBallIndex").
    int previousEquippedBallIndex = 0;
    /// One record per hero row, in the order of the children of `contentHeroes`.
    std::vector<HeroesToSell> heroesToSell;
    /// The equipped hero row as last recorded (mirrors "previousEquippedHeroIndex").
    int previousEquippedHeroIndex = 0;
    /// Image colour of an equip button that can be tapped: opaque white.
    engine::Color interactable = engine::Color::FromBytes(255, 255, 255, 255);
    /// Image colour of the equipped row's equip button: light grey at about half opacity.
    engine::Color unInteractable = engine::Color::FromBytes(200, 200, 200, 128);

    /// The log line of a refused purchase.
    static inline const std::string NOT_ENOUGH_COINS = "NOT ENOUGH COINS";
    /// Raised when a buy is refused (too few coins, or bought already), after its log line: the panel says
    /// so on screen.
    engine::Event<> BuyRefused;

    /// The stored "equippedBallIndex" (default 0), read from the save store at every access.
    int equippedBallIndex() const;
    /// The stored "equippedHeroIndex" (default 0), read from the save store at every access.
    int equippedHeroIndex() const;
    /// The coin balance.
    int coins() const;

    /// Buys ball-skin row i when it is not bought yet and the balance covers its price.
    void BuyBall(int i);
    /// Buys hero row i when it is not bought yet and the balance covers its price.
    void BuyHero(int i);
    /// Equips ball-skin row i, unequipping the row equipped before.
    void EquipBall(int i);
    /// Equips hero row i, unequipping the row equipped before.
    void EquipHero(int i);
    /// Puts ball-skin row p back to purchased, not equipped.
    void UnequipPreviousBall(int p);
    /// Puts hero row p back to purchased, not equipped.
    void UnequipPreviousHero(int p);
    /// Puts ball-skin row i into purchased, equipped.
    void EquipSelectedBall(int i);
    /// Puts hero row i into purchased, equipped.
    void EquipSelectedHero(int i);
    /// Grants ball-skin row 0 once and shows each row's buy or equip button from the save store.
    void CheckPurchasedBalls();
    /// Grants hero row 0 once and shows each row's buy or equip button from the save store.
    void CheckPurchasedHeroes();
    /// Marks the ball-skin row stored as equipped and clears the others.
    void CheckEquippedBall();
    /// Marks the hero row stored as equipped and clears the others.
    void CheckEquippedHero();
    /// Binds every row's buy button to its purchase.
    void SetBuyListeners();
    /// Binds every row's equip button to its equip.
    void SetEquipListeners();

    void Start() override;
    void VisitRefs(engine::RefVisitor& v) override;

private:
    template <class Row> struct Catalogue;
    Catalogue<BallsToSell> Balls();
    Catalogue<HeroesToSell> Heroes();
    template <class Row> void Buy(const Catalogue<Row>& c, int i);
    template <class Row> void Equip(const Catalogue<Row>& c, int i);
    template <class Row> void Unequip(const Catalogue<Row>& c, int p);
    template <class Row> void EquipSelected(const Catalogue<Row>& c, int i);
    template <class Row> void CheckPurchased(const Catalogue<Row>& c);
    template <class Row> void CheckEquipped(const Catalogue<Row>& c);
    template <class Row> bool ValidRow(const Catalogue<Row>& c, int i, const char* what);
};
