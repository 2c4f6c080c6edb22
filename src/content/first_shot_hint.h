// The first-run hint: in the first game a player ever plays, a hand drags from the launcher and the words
// "Drag to aim, release to shoot" show until the first shot, and never again after it.
#pragma once

#include <string>

#include "platform/behaviour.h"

namespace engine {
class RectTransform;
} // namespace engine

namespace Kelvaro::Tovrin {
class Player;
}

namespace Kelvaro::Tovrin::content {

/// Shows `hint` (the hand `hand` and its words) while the launcher waits for the first aim of a player who
/// has never shot: no "firstShot" mark in the preferences store and no best score yet. The first volley
/// writes the mark, so a later game, or a later run, shows nothing. The hand moves from the launcher up and to
/// the left and back, on the real clock, and hides while the player's finger is down.
class FirstShotHint : public engine::Script<FirstShotHint> {
public:
    /// The preferences key written once the player has shot (1).
    static inline const std::string kShotKey = "firstShot";

    /// The launcher whose turn it is.
    Player* player = nullptr;
    /// The whole hint and its hand.
    engine::GameObject* hint = nullptr;
    engine::RectTransform* hand = nullptr;
    /// The HUD: the hint belongs to a game in play.
    engine::GameObject* hud = nullptr;
    /// How far the hand drags (UI units) and how long a drag takes (seconds).
    float dragUnits = 320;
    float dragSeconds = 1.4f;

    /// True while the player has never shot.
    bool Due() const;

    void LateUpdate() override;
    void VisitRefs(engine::RefVisitor& v) override;
};

} // namespace Kelvaro::Tovrin::content
