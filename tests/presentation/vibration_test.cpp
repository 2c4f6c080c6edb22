// The vibration cues: the "vibration" preference against the device's default, and the pulses a brick's break
// and a game over ask for in the real scene.
#include <gtest/gtest.h>

#include <climits>

#include "content/scene.h"
#include "content/settings.h"
#include "game/cell.h"
#include "game/game_manager.h"
#include "platform/haptics.h"
#include "platform/runner.h"
#include "platform/store.h"
#include "presentation/ui_manager.h"
#include "presentation/vibration.h"

namespace Kelvaro::Tovrin {
namespace {

constexpr int kUnset = -99;

TEST(VibrationTest, ThePreferenceDecidesAndOnlyItsOwnValuesCount) {
    struct Case {
        int preference; // kUnset: no key at all
        bool deviceDefault;
        bool expected;
    };
    const Case cases[] = {
        {kUnset, true, true},  {kUnset, false, false}, // absent: the device decides
        {1, false, true},      {0, true, false},       // the player's choice wins either way
        {2, true, true},       {-1, false, false},     // a value never written: the device decides
        {INT_MIN, true, true}, {INT_MAX, false, false},
    };
    for (const Case& c : cases) {
        engine::World world;
        world.haptics().SetOnByDefault(c.deviceDefault);
        if (c.preference != kUnset)
            world.prefs().SetInt(kVibrationKey, c.preference);
        SCOPED_TRACE("preference " + std::to_string(c.preference) + ", default " +
                     std::to_string(c.deviceDefault));
        EXPECT_EQ(VibrationOn(world), c.expected);
        Vibrate(world, 30);
        EXPECT_EQ(world.haptics().pulses().size(), c.expected ? 1u : 0u);
    }
}

TEST(VibrationTest, PulsesAreKeptShortAndNothingIsNoPulse) {
    struct Output : engine::IHapticsOutput {
        std::vector<int> got;
        void Pulse(int ms) override { got.push_back(ms); }
    } output;
    engine::Haptics h;
    h.SetOutput(&output);
    for (int ms : {0, -5, INT_MIN, 1, 40, engine::Haptics::kMaxPulseMs + 1, INT_MAX})
        h.Pulse(ms);
    const std::vector<int> expected{1, 40, engine::Haptics::kMaxPulseMs, engine::Haptics::kMaxPulseMs};
    EXPECT_EQ(h.pulses(), expected);
    EXPECT_EQ(output.got, expected);
    for (std::size_t i = 0; i < engine::Haptics::kMaxRecorded + 10; ++i)
        h.Pulse(5);
    EXPECT_EQ(h.pulses().size(), engine::Haptics::kMaxRecorded) << "the record is bounded";
}

class VibrationGameTest : public ::testing::TestWithParam<int> {
protected:
    engine::HeadlessRunner runner;
    engine::World& world = runner.world();
    Scene scene = BuildScene(world, Settings{});
};

// A brick broken by the balls and the game over pulse once each with vibration on, never with it off.
TEST_P(VibrationGameTest, ABrickBreakAndAGameOverPulse) {
    const int on = GetParam();
    world.prefs().SetInt(kVibrationKey, on);
    runner.Frame();
    scene.uiManager->OnPlayButton();
    runner.Frames(60);
    GameManager& gm = *scene.gameManager;
    Cell* brick = nullptr;
    for (engine::GameObject* o : gm.cells)
        if (o && !o->destroyed() && (brick = o->GetComponent<Cell>()) != nullptr)
            break;
    ASSERT_NE(brick, nullptr) << "the first row has a brick";
    ASSERT_TRUE(world.haptics().pulses().empty());
    const int hits = brick->Count();
    for (int i = 0; i < hits + 2; ++i) // hits after its break count for nothing
        brick->BallHit(nullptr);
    runner.Frame();
    std::vector<int> expected;
    if (on)
        expected.push_back(kBrickBreakPulseMs);
    EXPECT_EQ(world.haptics().pulses(), expected);
    gm.GameOver();
    if (on)
        expected.push_back(kGameOverPulseMs);
    EXPECT_EQ(world.haptics().pulses(), expected);
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, VibrationGameTest, ::testing::Values(1, 0));

} // namespace
} // namespace Kelvaro::Tovrin
