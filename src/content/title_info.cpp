/*
 * Keeps two title labels and the birds current: enabling clears both written flags and refreshes
 * at once, then each late update refreshes again. Labels are rewritten only on a change, while the
 * birds' poses are computed anew from the clock, so no animation state is kept.
 */
#include "content/title_info.h"

#include <cmath>
#include <optional>
#include <string>

#include "core/utils.h"
#include "game/game_manager.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace Kelvaro::Tovrin::content {

void TitleInfo::OnEnable() {
    bestWritten_ = false;
    turnWritten_ = false;
    Refresh(world().time().realtimeSinceStartup);
}

void TitleInfo::LateUpdate() {
    Refresh(world().time().realtimeSinceStartup);
}

void TitleInfo::Refresh(double seconds) {
    if (best) {
        // The stores are read again only when they changed.
        const auto stamp = Utils::StoresStamp();
        if (!bestWritten_ || stamp != bestStamp_) {
            best->text = "BEST " + std::to_string(Utils::PeekBestScore());
            bestStamp_ = stamp;
            bestWritten_ = true;
        }
    }
    if (continueTurn) {
        const std::optional<int> turn = gameManager && gameManager->continueGame
                                            ? std::optional<int>(gameManager->continueGame->turn)
                                            : std::nullopt;
        // An empty turnShown_ also means no saved game, so it takes the flag to make the first
        // pass clear whatever text the label held.
        if (!turnWritten_ || turn != turnShown_) {
            continueTurn->text = turn ? "TURN " + std::to_string(*turn) : "";
            turnShown_ = turn;
            turnWritten_ = true;
        }
    }
    for (std::size_t i = 0; i < birds.size() && i < birdPlaces.size(); ++i) {
        engine::Image* bird = birds[i];
        auto* place = bird ? bird->gameObject().GetComponent<engine::RectTransform>() : nullptr;
        if (!place)
            continue;
        // The two birds bob half a period apart and blink at different moments.
        const double phase = static_cast<double>(i) * 0.5;
        const double bob = std::sin(engine::kTau * (seconds / bobSeconds + phase));
        // Offsets the rest place, not the current position, so the bob cannot drift.
        place->anchoredPosition = birdPlaces[i] + engine::Vector2{0, bobUnits * static_cast<float>(bob)};
        // With a blink every 3.1 s lasting 0.15 s, the first bird's eyes shut at 0 s and the
        // second's, shifted by 1.55 s, at 1.55 s.
        const double inBlink = std::fmod(seconds + phase * blinkEvery, static_cast<double>(blinkEvery));
        bird->sprite = inBlink < blinkSeconds && blink ? blink : open;
    }
}

void TitleInfo::VisitRefs(engine::RefVisitor& v) {
    v(best);
    v(continueTurn);
    v(gameManager);
    for (engine::Image*& bird : birds)
        v(bird);
}

} // namespace Kelvaro::Tovrin::content
