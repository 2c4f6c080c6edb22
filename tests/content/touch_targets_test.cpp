// The buttons a finger presses during play are large enough on every screen shape the page gives the game,
// none lies on another, and the ad's close button has no HUD button under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/scene.h"
#include "content/settings.h"
#include "platform/runner.h"
#include "platform/ui.h"

namespace Kelvaro::Tovrin {
namespace {

// 44 CSS pixels of a phone 360 CSS pixels wide, and 9 mm of one 65 mm wide, as shares of the screen's width.
constexpr float kFingerShareOfWidth = std::max(44.f / 360.f, 9.f / 65.f);

bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

TEST(TouchTargetsTest, PlayButtonsAreFingerSizedApartAndClearOfTheAdClose) {
    const std::vector<std::string> hud{"PauseButton", "Reward10BallsButton", "Reward50BallsButton",
                                       "RecallButton", "FastForwardButton"};
    // The two reference phones, 20:9, three phones at pixel ratio 3 (one with the browser's bars showing,
    // as the page gives it at its widest shape) and the widest shape itself.
    for (engine::Screen screen :
         {engine::Screen{1080, 1920}, engine::Screen{1080, 2340}, engine::Screen{1080, 2400},
          engine::Screen{1170, 2532}, engine::Screen{1290, 2796}, engine::Screen{1120, 1992},
          engine::Screen{1080, 1919}}) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        engine::RunnerOptions options;
        options.screen = screen;
        engine::HeadlessRunner runner(options);
        Scene scene = BuildScene(runner.world(), Settings{});
        runner.Frame();
        const float least = kFingerShareOfWidth * static_cast<float>(screen.width);
        auto rectOf = [&](const std::string& name) {
            engine::Button* b = scene.FindButton(name);
            EXPECT_NE(b, nullptr) << name;
            auto* rt = b ? b->gameObject().GetComponent<engine::RectTransform>() : nullptr;
            return rt ? rt->ScreenRect() : engine::Rect{};
        };
        std::vector<engine::Rect> rects;
        for (const std::string& name : hud) {
            const engine::Rect r = rectOf(name);
            EXPECT_GE(r.width, least) << name;
            EXPECT_GE(r.height, least) << name;
            for (std::size_t i = 0; i < rects.size(); ++i)
                EXPECT_FALSE(Overlap(r, rects[i])) << name << " lies on " << hud[i];
            rects.push_back(r);
        }
        const engine::Rect close = rectOf("AdCloseButton");
        EXPECT_GE(close.width, least);
        for (std::size_t i = 0; i < rects.size(); ++i)
            EXPECT_FALSE(Overlap(close, rects[i])) << "the ad's close lies on " << hud[i];
    }
}

} // namespace
} // namespace Kelvaro::Tovrin
