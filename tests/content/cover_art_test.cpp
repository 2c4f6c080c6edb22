// Full-screen art (the house advertisement) covers every screen shape at its own proportions.
#include <gtest/gtest.h>

#include "content/cover_art.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace Kelvaro::Tovrin::content {
namespace {

TEST(CoverArtTest, CoversTheScreenAtTheArtsProportions) {
    struct Case {
        int w, h;
    };
    // The first screen has the art's own 9:16 shape. On taller ones the height decides: at
    // 1080x2340 the art becomes 2340 * 1080 / 1920 = 1316.25 wide and overhangs by about 118 on
    // each side. On wider ones the width decides: at 844x390 the art is about 1500 high.
    for (const Case c : {Case{1080, 1920}, Case{1080, 2340}, Case{1440, 3200}, Case{1200, 1920}, Case{720, 2400},
                         Case{844, 390}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        engine::World w;
        w.SetScreen({c.w, c.h});
        engine::GameObject* root = w.CreateObject("Canvas");
        root->AddComponent<engine::RectTransform>();
        auto* canvas = root->AddComponent<engine::Canvas>();
        canvas->referenceResolution = {1080, 1920};
        canvas->matchWidthOrHeight = 0.5f;
        engine::GameObject* panel = w.CreateObject("Panel", root);
        auto* prt = panel->AddComponent<engine::RectTransform>();
        // Anchored corner to corner with no extra size, the panel fills the canvas.
        prt->anchorMin = {0, 0};
        prt->anchorMax = {1, 1};
        prt->sizeDelta = {0, 0};
        engine::GameObject* art = w.CreateObject("Art", panel);
        auto* rt = art->AddComponent<engine::RectTransform>();
        // Held by its centre, so the part that does not fit overhangs equally on opposite sides.
        rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.5f};
        rt->sizeDelta = {1080, 1920};
        art->AddComponent<CoverArt>();
        w.Step(1.f / 60.f);
        const engine::Rect r = rt->ScreenRect();
        // Half a pixel of slack on each edge absorbs rounding in the scaled layout.
        EXPECT_LE(r.xMin(), 0.5f);
        EXPECT_LE(r.yMin(), 0.5f);
        EXPECT_GE(r.xMax(), c.w - 0.5f);
        EXPECT_GE(r.yMax(), c.h - 0.5f);
        EXPECT_NEAR(r.width / r.height, 1080.f / 1920.f, 1e-3f);
        // The smallest such rectangle: one side fits the screen exactly.
        EXPECT_TRUE(std::abs(r.width - c.w) < 1 || std::abs(r.height - c.h) < 1);
    }
}

} // namespace
} // namespace Kelvaro::Tovrin::content
