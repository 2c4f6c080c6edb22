// The settings panel on the real game: opened from the title and the pause screen, its switches stored in the
// preferences store and found again at the next start, its sound and music the title's own toggles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/session.h"
#include "content/settings_panel.h"
#include "platform/audio.h"
#include "platform/haptics.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/ui_manager.h"
#include "presentation/vibration.h"

namespace Kelvaro::Tovrin::content {
namespace {

using app::GameSession;
using app::SessionOptions;

// Each test plays whole game sessions on a data folder of its own, emptied before the test and
// removed after it. Sessions built from the shared options read and write their preferences there,
// so what one session stores the next one on the same folder finds. The tests press buttons by
// name and judge the result by captions, active objects and the stored values.
class SettingsPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("tovrin-settings-" + std::to_string(getpid()));
        // A run that died before TearDown can leave its folder behind, and switches stored there
        // would upset the checks of the defaults.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        options.dataFolder = folder;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Takes the text of the first direct child that has a Text component. Without one it gives an
    // empty string, which matches neither ON nor OFF, so the check fails. The button must exist in
    // the scene.
    static std::string Caption(GameSession& s, const char* button) {
        for (engine::GameObject* child : s.scene().FindButton(button)->gameObject().children())
            if (auto* t = child->GetComponent<engine::Text>())
                return t->text;
        return "";
    }
    // Looks at the close button through the whole hierarchy, so hiding a parent counts as closing
    // the panel. The lookup has to find the button while it is hidden, too.
    static bool PanelShown(GameSession& s) {
        return s.scene().FindButton("SettingsCloseButton")->gameObject().activeInHierarchy();
    }

    std::filesystem::path folder;
    SessionOptions options;
};

TEST_F(SettingsPanelTest, SwitchesAreStoredAndFoundAgainAtTheNextStart) {
    {
        // The scope ends this session before the next one is built, so the second can take the
        // switches only from the folder.
        GameSession s(options);
        s.Frame();
        EXPECT_FALSE(PanelShown(s));
        ASSERT_EQ(s.Click("SettingsButton"), "");
        ASSERT_TRUE(PanelShown(s));
        EXPECT_EQ(Caption(s, "SettingsShakeButton"), "ON") << "screen shake is on until turned off";
        EXPECT_EQ(Caption(s, "SettingsFrameStatsButton"), "OFF");
        ASSERT_EQ(s.Click("SettingsShakeButton"), "");
        EXPECT_EQ(Caption(s, "SettingsShakeButton"), "OFF");
        // The fallback of -1 is neither state of the switch, so a key that was never written fails
        // here instead of passing for off.
        EXPECT_EQ(s.world().prefs().GetInt(SettingKeys::ScreenShake, -1), 0);
        // The starting state is not fixed by this test, so it is remembered and the opposite is
        // expected: from on the press stores 0, from off it stores 1.
        const bool vibrating = VibrationOn(s.world());
        ASSERT_EQ(s.Click("SettingsVibrationButton"), "");
        EXPECT_EQ(s.world().prefs().GetInt(SettingKeys::Vibration, -1), vibrating ? 0 : 1);
        ASSERT_EQ(s.Click("SettingsFrameStatsButton"), "");
        EXPECT_EQ(Caption(s, "SettingsFrameStatsButton"), "ON");
        EXPECT_TRUE(s.world().Find("FrameStatsFull")) << "the overlay shows at once";
        // Back closes the panel and leaves the title as it was.
        s.TapKey(engine::Key::Escape);
        s.Frames(2);
        EXPECT_FALSE(PanelShown(s));
        EXPECT_TRUE(s.scene().uiManager->titlecard->gameObject().activeInHierarchy());
    }
    // Written at each flip: a new run on the same folder finds them.
    GameSession again(options);
    again.Frame();
    // Asked before the panel is opened, so the stored value must reach the game without the
    // panel's help.
    EXPECT_FALSE(ScreenShakeOn(again.world().prefs()));
    EXPECT_TRUE(again.world().Find("FrameStatsFull")) << "the overlay is back from the first frame";
    ASSERT_EQ(again.Click("SettingsButton"), "");
    EXPECT_EQ(Caption(again, "SettingsShakeButton"), "OFF");
    EXPECT_EQ(Caption(again, "SettingsFrameStatsButton"), "ON");
}

TEST_F(SettingsPanelTest, StoredValuesOutsideZeroAndOneCountAsOn) {
    struct Case {
        const char* stored; // the prefs line's value, or null for no line
        bool on;
    };
    for (const Case c : {Case{nullptr, true}, Case{"0", false}, Case{"1", true}, Case{"7", true}, Case{"-3", true}}) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        // The session of the case before may have stored something, so each case starts from an
        // empty folder.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The store is a header line followed by lines of type, name and value. The case of -3
        // adds "int screenShake -3", which has to read as on, since only 0 means off.
        std::string prefs = "# tovrin store 1\n";
        if (c.stored)
            prefs += std::string("int screenShake ") + c.stored + "\n";
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the session opens it.
        std::ofstream(folder / "prefs.txt") << prefs;
        GameSession s(options);
        s.Frame();
        EXPECT_EQ(ScreenShakeOn(s.world().prefs()), c.on);
    }
}

// The vibration switch shows what the motor does and flips it, whatever the file holds: a value never written
// leaves it to the device, as the cues themselves do.
TEST_F(SettingsPanelTest, TheVibrationSwitchShowsAndFlipsWhatTheMotorDoes) {
    // The cast gives the list one element type: a bare nullptr beside string literals would keep
    // the type from being deduced.
    for (const char* stored : {static_cast<const char*>(nullptr), "0", "1", "2", "-1"}) {
        for (const bool deviceDefault : {false, true}) {
            SCOPED_TRACE(std::string(stored ? stored : "absent") +
                         (deviceDefault ? ", a phone" : ", a desktop"));
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            std::string prefs = "# tovrin store 1\n";
            if (stored)
                prefs += std::string("int vibration ") + stored + "\n";
            std::ofstream(folder / "prefs.txt") << prefs;
            GameSession s(options);
            // Set before the first frame and before the panel opens, so that the caption can
            // follow the device when nothing is stored.
            s.world().haptics().SetOnByDefault(deviceDefault);
            s.Frame();
            ASSERT_EQ(s.Click("SettingsButton"), "");
            // The panel is compared with the motor's own state, not with a fixed answer for each
            // stored value. If the motor is on, the caption must go from ON to OFF, otherwise from
            // OFF to ON.
            const bool before = VibrationOn(s.world());
            EXPECT_EQ(Caption(s, "SettingsVibrationButton"), before ? "ON" : "OFF");
            ASSERT_EQ(s.Click("SettingsVibrationButton"), "");
            EXPECT_EQ(VibrationOn(s.world()), !before) << "one press turns the motor around";
            EXPECT_EQ(Caption(s, "SettingsVibrationButton"), before ? "OFF" : "ON");
        }
    }
}

TEST_F(SettingsPanelTest, SoundAndMusicAreTheTitlesTogglesFromThePauseScreenToo) {
    GameSession s(options);
    s.Frame();
    ASSERT_EQ(s.Click("PlayButton"), "");
    // The game must be aiming before it is paused. The limit makes a game that never gets there
    // fail instead of waiting for ever.
    ASSERT_TRUE(s.Until([&] { return s.Aiming(); }, 10));
    ASSERT_EQ(s.Click("PauseButton"), "");
    ASSERT_EQ(s.Click("PauseSettingsButton"), "");
    ASSERT_TRUE(PanelShown(s));
    ASSERT_EQ(s.Click("SettingsSoundButton"), "");
    EXPECT_EQ(s.world().audio().listenerVolume(), 0);
    // These toggles show their state by their picture, not by a caption, so the sprite's name is
    // what is compared.
    auto sprite = [&](const char* button) {
        return s.scene().FindButton(button)->gameObject().GetComponent<engine::Image>()->sprite->name;
    };
    // The volume must change with the press itself, while the icon is given a frame to follow.
    s.Frame();
    EXPECT_EQ(sprite("SettingsSoundButton"), "button_sound_off");
    ASSERT_EQ(s.Click("SettingsMusicButton"), "");
    s.Frame();
    EXPECT_EQ(sprite("SettingsMusicButton"), "button_music_off");
    ASSERT_EQ(s.Click("SettingsCloseButton"), "");
    EXPECT_TRUE(s.scene().uiManager->pause->gameObject().activeInHierarchy()) << "back on the pause screen";
    // The title's own buttons show the same state as soon as the title shows again.
    ASSERT_EQ(s.Click("PauseMainMenuButton"), "");
    EXPECT_EQ(sprite("MuteButton"), "button_sound_off");
    EXPECT_EQ(sprite("MuteMusicButton"), "button_music_off");
}

} // namespace
} // namespace Kelvaro::Tovrin::content
