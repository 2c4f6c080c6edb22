/*
 * Builds the page's JSON text by hand in one stream: the state dump goes in as it comes, then
 * points for the launcher, the balls and the buttons follow. World positions pass through the
 * game's ToScreen, while a button's centre is read straight from its screen rectangle. Balls and
 * buttons that are not active in the scene drop out.
 */
#include "app/page_report.h"

#include <cmath>
#include <sstream>

#include "app/dump.h"
#include "app/json.h"
#include "app/session.h"
#include "platform/drawn_place.h"
#include "platform/number_text.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "shooting/ball.h"
#include "shooting/player.h"

namespace Kelvaro::Tovrin::app {

namespace {
// JSON has no infinity or NaN, so such a coordinate becomes a bare null inside its pair.
std::string Number(float v) {
    return std::isfinite(v) ? engine::ShortestText(v) : "null";
}
std::string Point(engine::Vector2 p) {
    return "[" + Number(p.x) + "," + Number(p.y) + "]";
}
} // namespace

std::string PageReport(GameSession& game) {
    std::ostringstream out;
    const engine::Screen screen = game.world().screen();
    const engine::Vector3 l = game.scene().player->gameObject().position();
    out << "{\"state\":" << DumpState(game) << ",\"screen\":[" << screen.width << "," << screen.height
        << "],\"launcher\":" << Point(game.ToScreen({l.x, l.y})) << ",\"balls\":[";
    // Empty until the first ball is written, so skipped balls leave no stray comma.
    const char* comma = "";
    for (const Ball* ball : game.scene().player->balls) {
        if (!ball->gameObject().activeInHierarchy() || !ball->canCollide)
            continue;
        // Where the ball is drawn in this frame: between its last two fixed steps, as the page shows it.
        const engine::GameObject& go = ball->gameObject();
        engine::Vector3 b = go.position();
        if (const auto* drawn = go.GetComponent<engine::DrawnPlace>()) {
            const engine::Vector3 local = drawn->DrawnLocalPosition(game.world().fixedStepFraction());
            // The drawn position is relative to the parent; without a parent it is already the
            // world position.
            b = go.parent() ? go.parent()->TransformPoint(local) : local;
        }
        out << comma << Point(game.ToScreen({b.x, b.y}));
        comma = ",";
    }
    out << "],\"buttons\":{";
    comma = "";
    for (const auto& [name, button] : game.scene().buttons) {
        // An entry may hold a null button or one without a rectangle; both are skipped.
        const auto* rect = button ? button->gameObject().GetComponent<engine::RectTransform>() : nullptr;
        if (!rect || !button->gameObject().activeInHierarchy())
            continue;
        out << comma << JsonQuote(name) << ":" << Point(rect->ScreenRect().center());
        comma = ",";
    }
    // The first-shot hint's words and hand, by the names the scene gives them.
    const auto shown = [&](const char* name) { return game.world().Find(name) ? "true" : "false"; };
    out << "},\"hint\":{\"text\":" << shown("FirstShotHintText") << ",\"hand\":" << shown("FirstShotHintHand")
        << "}}";
    return out.str();
}

} // namespace Kelvaro::Tovrin::app
