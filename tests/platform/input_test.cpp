// The pointer as the game reads it: always on the screen, whatever the source reported.
#include <gtest/gtest.h>

#include <limits>

#include "platform/input.h"

namespace engine {
namespace {

TEST(InputTest, ThePointerStaysOnTheScreen) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vector2 reported;
        Vector2 read; // on a 1080 x 1920 screen, after a pointer held at (100, 200)
    };
    const Case cases[] = {
        {{540, 960}, {540, 960}},   {{0, 0}, {0, 0}},           {{1080, 1920}, {1080, 1920}},
        {{-1, 5}, {0, 5}},          {{1e4f, -1e4f}, {1080, 0}}, {{3e38f, 3e38f}, {1080, 1920}},
        {{-kInf, kInf}, {0, 1920}}, {{kNaN, 700}, {100, 700}},  {{kNaN, kNaN}, {100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "reported (" << c.reported.x << ", " << c.reported.y << ")");
        ScriptedInput source;
        Input input;
        input.SetSource(&source);
        source.Move({100, 200});
        input.BeginFrame({1080, 1920});
        source.Press(c.reported);
        input.BeginFrame({1080, 1920});
        EXPECT_EQ(input.mousePosition(), c.read);
        EXPECT_TRUE(input.GetMouseButtonDown(0));
    }
}

} // namespace
} // namespace engine
