// The title screen's own life: the best score, the turn the continue button goes on from, two birds that
// bob and blink beside the logo.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/behaviour.h"
#include "platform/render.h"

namespace engine {
class Image;
class RectTransform;
class Text;
} // namespace engine

namespace Kelvaro::Tovrin {
class GameManager;
}

namespace Kelvaro::Tovrin::content {

/// While the title shows: writes "BEST n" from the stored best score and "TURN n" on the continue button for
/// the saved game the title offers, and moves the birds (a bob of `bobUnits` every `bobSeconds`, a blink now
/// and then), on the real clock so a paused game clock does not freeze them.
class TitleInfo : public engine::Script<TitleInfo> {
public:
    /// The best score's label.
    engine::Text* best = nullptr;
    /// The continue button's label.
    engine::Text* continueTurn = nullptr;
    /// Where the saved game is known.
    GameManager* gameManager = nullptr;
    /// The birds, their rest places and their open- and closed-eyed looks.
    std::vector<engine::Image*> birds;
    std::vector<engine::Vector2> birdPlaces;
    engine::SpriteRef open;
    engine::SpriteRef blink;
    /// The bob's height (UI units) and its period (seconds).
    float bobUnits = 14;
    float bobSeconds = 2.2f;
    /// How often a bird blinks (seconds) and how long its eyes stay shut (seconds).
    float blinkEvery = 3.1f;
    float blinkSeconds = 0.15f;

    /// Writes the labels (when what they say changed: the stores or the saved game) and places the birds for
    /// the real time `seconds`.
    void Refresh(double seconds);

    void OnEnable() override;
    void LateUpdate() override;
    void VisitRefs(engine::RefVisitor& v) override;

private:
    bool bestWritten_ = false;                          // `best` says the stored best score as of...
    std::pair<std::uint64_t, std::uint64_t> bestStamp_; // ...these stamps of the stores
    bool turnWritten_ = false;                          // `continueTurn` says...
    std::optional<int> turnShown_;                      // ...this saved game's turn (none: no saved game)
};

} // namespace Kelvaro::Tovrin::content
