// Reading scripts: every command, comments, and the line of the first bad command.
#include <gtest/gtest.h>

#include <cmath>

#include <string>

#include "app/script.h"

namespace Kelvaro::Tovrin::app {
namespace {

using Kind = ScriptCommand::Kind;

// Thirteen commands come out of fifteen lines: the opening comment and the blank line yield none.
// The script also mixes in a comment after a command, leading spaces and a last line without a
// line end, so each of these is read alongside the commands themselves.
TEST(ScriptParseTest, EveryCommand) {
    const ParsedScript p = ParseScript("# a game\n"
                                       "frames 10\n"
                                       "\n"
                                       "seconds 1.5   # then wait\n"
                                       "wait-aim\n"
                                       "wait-aim 30\n"
                                       "click PlayButton\n"
                                       "  press -1.5 2\n"
                                       "move 0 3.25\n"
                                       "release 1e-1 -4\n"
                                       "shoot -20\n"
                                       "autoshoot 15\n"
                                       "autoshoot 15 7\n"
                                       "dump\n"
                                       "quit");
    ASSERT_EQ(p.error, "");
    // Stops the test here on a wrong count, because the indexes below would otherwise read past
    // the end of the list.
    ASSERT_EQ(p.commands.size(), 13u);
    const auto& c = p.commands;
    EXPECT_EQ(c[0].kind, Kind::Frames);
    EXPECT_EQ(c[0].number, 10);
    EXPECT_EQ(c[0].line, 2);
    EXPECT_EQ(c[1].kind, Kind::Seconds);
    EXPECT_EQ(c[1].number, 1.5);
    EXPECT_EQ(c[1].line, 4);
    // The kept text ends at the command's last word: the trailing comment and the spaces before it
    // are gone.
    EXPECT_EQ(c[1].text, "seconds 1.5");
    EXPECT_EQ(c[2].kind, Kind::WaitAim);
    EXPECT_EQ(c[2].number, 120) << "the default limit";
    EXPECT_EQ(c[3].number, 30);
    EXPECT_EQ(c[4].kind, Kind::Click);
    EXPECT_EQ(c[4].name, "PlayButton");
    EXPECT_EQ(c[5].kind, Kind::Press);
    EXPECT_EQ(c[5].x, -1.5);
    EXPECT_EQ(c[5].y, 2);
    EXPECT_EQ(c[6].kind, Kind::Move);
    EXPECT_EQ(c[7].kind, Kind::Release);
    // The exponent form is accepted: 1e-1 reads as 0.1, compared with a tolerance of a few
    // rounding steps.
    EXPECT_DOUBLE_EQ(c[7].x, 0.1);
    EXPECT_EQ(c[7].y, -4);
    EXPECT_EQ(c[8].kind, Kind::Shoot);
    EXPECT_EQ(c[8].number, -20);
    EXPECT_EQ(c[9].kind, Kind::AutoShoot);
    // The count of turns has its own field beside the angle, so leaving it out gives 100 while a
    // written 7 replaces it.
    EXPECT_EQ(c[9].turns, 100) << "the default number of turns";
    EXPECT_EQ(c[10].turns, 7);
    EXPECT_EQ(c[11].kind, Kind::Dump);
    EXPECT_EQ(c[12].kind, Kind::Quit);
    EXPECT_EQ(c[12].line, 15);
}

// A carriage return before the line end must not stick to the last word, or "2" and "dump" would
// no longer be read as such. Scripts without any command are valid and give an empty list, not an
// error.
TEST(ScriptParseTest, WindowsLineEndsAndEmptyScripts) {
    EXPECT_EQ(ParseScript("").commands.size(), 0u);
    EXPECT_EQ(ParseScript("# nothing\n\n   \n").error, "");
    const ParsedScript p = ParseScript("frames 2\r\ndump\r\n");
    ASSERT_EQ(p.error, "");
    ASSERT_EQ(p.commands.size(), 2u);
    EXPECT_EQ(p.commands[0].number, 2);
}

TEST(ScriptParseTest, TheFirstBadLineRefusesTheScript) {
    struct Case {
        const char* script;
        const char* error;
    };
    // A wrong number of words is answered with the usage, as for "frames 1 2"; the right number
    // with an unusable value is answered with what the value must be, as for "frames 2.5". Command
    // names are case-sensitive, and nan is refused as a coordinate although common number parsers
    // accept it.
    const Case cases[] = {
        {"frames 1\nfly 3\n", "line 2: unknown command 'fly'"},
        {"Frames 1\n", "line 1: unknown command 'Frames'"},
        {"frames\n", "line 1: expected 'frames N'"},
        {"frames 1 2\n", "line 1: expected 'frames N'"},
        {"frames -1\n", "line 1: frames needs a whole number"},
        {"frames 2.5\n", "line 1: frames needs a whole number"},
        {"seconds soon\n", "line 1: seconds needs a number"},
        {"seconds -1\n", "line 1: seconds needs a number"},
        {"wait-aim 0\n", "line 1: wait-aim needs a number of seconds above 0"},
        {"wait-aim 1 2\n", "line 1: expected 'wait-aim [S]'"},
        {"click\n", "line 1: expected 'click NAME'"},
        {"dump\npress 1\n", "line 2: expected 'press X Y'"},
        {"move a b\n", "line 1: move needs a world point"},
        {"release 1 nan\n", "line 1: release needs a world point"},
        {"shoot\n", "line 1: expected 'shoot DEG'"},
        {"shoot 200\n", "line 1: shoot needs an angle"},
        {"shoot left\n", "line 1: shoot needs an angle"},
        {"autoshoot 10 0\n", "line 1: autoshoot needs a number of turns"},
        {"autoshoot 10 x\n", "line 1: autoshoot needs a number of turns"},
        {"dump now\n", "line 1: expected 'dump'"},
        {"# fine\n\nquit 1\n", "line 3: expected 'quit'"},
    };
    for (const Case& c : cases) {
        const ParsedScript p = ParseScript(c.script);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: the message may go on after the expected part.
        EXPECT_EQ(p.error.rfind(c.error, 0), 0u) << c.script << " -> " << p.error;
        // Good lines before the bad one are dropped as well: in "dump\npress 1\n" the dump is not
        // handed back.
        EXPECT_TRUE(p.commands.empty()) << c.script;
    }
}

// The good dump comes first on purpose: had the script run up to its bad line, the output would
// hold that dump.
TEST(ScriptRunTest, ARefusedScriptPlaysNothing) {
    const ScriptResult r = RunScriptText("dump\nshoot north\n", SessionOptions{});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.error.rfind("line 2:", 0), 0u) << r.error;
    EXPECT_TRUE(r.output.empty());
}

// A frame too short to move time on (a wait would never end) or so long that fixed steps are dropped is
// refused before anything plays; the ends of the range play.
TEST(ScriptRunTest, FrameLengthsOutsideTheRangeAreRefused) {
    struct Case {
        float frameSeconds;
        int exitCode;
    };
    // NaN needs its own case because every ordered comparison with it is false, so a check that
    // only asks whether the value is below the minimum or above the maximum would let it through.
    for (const Case c : {Case{1e-30f, 2}, Case{0, 2}, Case{-1, 2}, Case{std::nanf(""), 2}, Case{0.5f, 2},
                         Case{kMinFrameSeconds, 0}, Case{kMaxFrameSeconds, 0}}) {
        SessionOptions options;
        options.frameSeconds = c.frameSeconds;
        const ScriptResult r = RunScriptText("click PlayButton\nwait-aim\ndump\n", options);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.frameSeconds << ": " << r.error;
        if (c.exitCode == 2) {
            EXPECT_NE(r.error.find("a frame must last from 0.0001 to 0.1 s"), std::string::npos) << r.error;
            EXPECT_TRUE(r.output.empty());
        } else {
            // The script's single dump gives one output entry, which shows that the wait before it
            // ended at this frame length.
            EXPECT_EQ(r.output.size(), 1u);
        }
    }
}

} // namespace
} // namespace Kelvaro::Tovrin::app
