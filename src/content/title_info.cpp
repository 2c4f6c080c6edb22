#include "content/title_info.h"

#include <cmath>
#include <string>

#include "core/utils.h"
#include "game/game_manager.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace Kelvaro::Tovrin::content {

void TitleInfo::OnEnable() {
    Refresh(world().time().realtimeSinceStartup);
}

void TitleInfo::LateUpdate() {
    Refresh(world().time().realtimeSinceStartup);
}

void TitleInfo::Refresh(double seconds) {
    if (best)
        best->text = "BEST " + std::to_string(Utils::PeekBestScore());
    if (continueTurn) {
        const bool saved = gameManager && gameManager->continueGame;
        continueTurn->text = saved ? "TURN " + std::to_string(gameManager->continueGame->turn) : "";
    }
    constexpr double kTau = 6.283185307179586;
    for (std::size_t i = 0; i < birds.size() && i < birdPlaces.size(); ++i) {
        engine::Image* bird = birds[i];
        auto* place = bird ? bird->gameObject().GetComponent<engine::RectTransform>() : nullptr;
        if (!place)
            continue;
        // The two birds bob half a period apart and blink at different moments.
        const double phase = static_cast<double>(i) * 0.5;
        const double bob = std::sin(kTau * (seconds / bobSeconds + phase));
        place->anchoredPosition = birdPlaces[i] + engine::Vector2{0, bobUnits * static_cast<float>(bob)};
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
