// The real program on a real terminal: start-up, the module prompt, load failures, the
// control center and its menu, the About box and quitting.
#include <sys/wait.h>

#include "e2e_fixture.h"

namespace warbler::testing {
namespace {

TEST_F(WarblerSession, ModuleFromTheCommandLineShowsTheControlCenterAndQuits) {
    writeSong("song.mod", effectSong());
    startOn("song");
    EXPECT_EQ(terminal.rows(), controlCenterRows("Twenty byte song nam", 4)) << terminal.dump();
    // The cursor is hidden while the menu shows, and quitting must give it back to the shell.
    EXPECT_FALSE(terminal.cursorVisible());
    quit();
    EXPECT_TRUE(terminal.cursorVisible());
}

TEST_F(WarblerSession, ZeroBytesOfTheSongNameShowAsEmptyCells) {
    modbuild::Song song = smallSong();
    // The length is needed: without it the string would end at the first zero byte and the name
    // would be just "ab".
    song.name = std::string("ab\0\0cd", 6);
    writeSong("zero.mod", song);
    startOn("zero.mod");
    // The two zero bytes take a cell each, so "ab  cd" and 14 blanks fill the 20 cells of the
    // name.
    EXPECT_EQ(terminal.rows()[4],
              std::string(11, ' ') + "Song name:   \"ab  cd" + std::string(14, ' ') + "\"");
    quit();
}

TEST_F(WarblerSession, ModuleNameFromThePrompt) {
    writeSong("song.mod", effectSong());
    // The prompt comes when there is no argument, and when the first one begins with "-".
    for (const std::string arguments : {"", "-x song.mod"}) {
        SCOPED_TRACE(arguments);
        // Each round starts the program anew with the highlight on the first menu entry, so the
        // fixture's own count has to go back as well.
        menuIndex = 0;
        start(arguments);
        ASSERT_TRUE(terminal.waitForRow(9, "Input file")) << terminal.dump();
        const std::vector<std::string> rows = terminal.rows();
        EXPECT_EQ(rows[9], "  Input file");
        EXPECT_EQ(rows[11],
                  "  Please type in the filename of the module you want to convert. The standard");
        EXPECT_EQ(rows[12], "  extension is \".MOD\". Just press RETURN if you want to quit.");
        // Column 2 of row 14, under the first letter of the text above.
        EXPECT_EQ(terminal.cursor(), std::make_pair(2, 14));
        EXPECT_TRUE(terminal.cursorVisible());
        // "song" finds song.mod when song.MOD is absent.
        terminal.type("song");
        terminal.press("Enter");
        expectControlCenter();
        EXPECT_EQ(terminal.rows(), controlCenterRows("Twenty byte song nam", 4)) << terminal.dump();
        quit();
        // Clears what this round left behind, so that the next one cannot match old rows.
        terminal.enter("clear");
        ASSERT_TRUE(terminal.waitFor(
            [](const std::vector<std::string> &r) { return r[0] == "$" && r[1].empty(); }));
    }
}

TEST_F(WarblerSession, NoAnswerAtThePromptEndsWithTheTerminalAsItWas) {
    for (const std::string key : {"Enter", "Escape", "C-c"}) {
        SCOPED_TRACE(key);
        terminal.enter("clear");
        ASSERT_TRUE(terminal.waitFor(
            [](const std::vector<std::string> &r) { return r[0] == "$" && r[1].empty(); }));
        // Gives the screen known contents: the command on row 0, its output on row 1 and a fresh
        // prompt on row 2.
        terminal.enter("echo before");
        ASSERT_TRUE(terminal.waitForRow(2, "$"));
        const std::vector<std::string> before = terminal.rows();
        start("");
        ASSERT_TRUE(terminal.waitForRow(9, "Input file")) << terminal.dump();
        // Enter has to come with nothing typed, as a name would be taken as the module to load.
        if (key != "Enter")
            terminal.type("abc"); // cancelled with a name typed
        terminal.press(key);
        // The shell prints this only after the program has ended, so the rows read next are the
        // restored screen.
        ASSERT_TRUE(terminal.waitForText("exit=0")) << terminal.dump();
        const std::vector<std::string> after = terminal.rows();
        // The screen as before, the command line on row 2 that the cursor left at start on
        // row 3, and what follows the program from row 4 on.
        EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 2),
                  std::vector<std::string>(before.begin(), before.begin() + 2));
        EXPECT_EQ(after[2], "$ warbler ; echo exit=$?");
        EXPECT_EQ(after[3], "");
        EXPECT_EQ(after[4], "exit=0");
    }
}

TEST_F(WarblerSession, LoadFailuresShowTheirMessageAndEnd) {
    // One byte short of the 1084-byte header of a 31-sample module, whose last four bytes are the
    // tag.
    writeFile(dir.file("short.mod"), std::vector<std::uint8_t>(1083, 0));
    modbuild::Song tagged = smallSong();
    tagged.tag = "ABCD";
    writeSong("tag.mod", tagged);
    struct Case {
        std::string arguments;
        std::string line1;
        std::string line2;
        std::size_t line2Length; // in cells
    };
    const Case cases[] = {
        {"missing", "Couldn't open inputfile:", "\"missing.MOD\"", 13},
        {"short.mod", "Inputfile is corrupt.", "", 0},
        {"tag", "Unknown or not supported MOD Tag.", "(\"ABCD\")", 8},
        // A UTF-8 name shows in code page 437, so it reads as typed.
        {"\u00FCber", "Couldn't open inputfile:", "\"\u00FCber.MOD\"", 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        start(shellQuoted(c.arguments));
        ASSERT_TRUE(terminal.waitForRow(9, "Error message")) << terminal.dump();
        const std::vector<std::string> rows = terminal.rows();
        EXPECT_EQ(rows[8], "\u250C" + repeated("\u2500", 78) + "\u2510");
        EXPECT_EQ(rows[9], errorRow("Error message", 13));
        EXPECT_EQ(rows[11], errorRow(c.line1, c.line1.size()));
        // A second message line moves "Press any key" from row 13 to row 14, and the bottom edge
        // of the frame with it.
        const int pressRow = c.line2.empty() ? 13 : 14;
        if (!c.line2.empty()) {
            EXPECT_EQ(rows[12], errorRow(c.line2, c.line2Length));
        }
        EXPECT_EQ(rows[pressRow], errorRow("Press any key", 13));
        EXPECT_EQ(rows[pressRow + 2], "\u2514" + repeated("\u2500", 78) + "\u2518");
        terminal.press("x");
        ASSERT_TRUE(terminal.waitForText("exit=0")) << terminal.dump();
        // Removes "exit=0", which the next case would otherwise find before its own program had
        // ended.
        terminal.enter("clear");
        ASSERT_TRUE(terminal.waitFor(
            [](const std::vector<std::string> &r) { return r[0] == "$" && r[1].empty(); }));
    }
}

TEST_F(WarblerSession, MenuSkipsSeparatorsWrapsAndIgnoresEscape) {
    writeSong("song.mod", effectSong());
    startOn("song");
    // Esc stays; Down from "Output options" lands on "Sample volumes".
    terminal.press("Escape");
    // The highlight starts on "Convert", entry 0. The first Down reaches entry 1, "Output
    // options", and the second skips the separator at 2 and reaches entry 3, the same numbers
    // choose() takes.
    terminal.press("Down");
    terminal.press("Down");
    terminal.press("Enter");
    ASSERT_TRUE(terminal.waitForRow(1, "Sample volumes")) << terminal.dump();
    terminal.press("Escape");
    expectControlCenter();
    // Up twice from "Sample volumes" reaches "Convert", once more wraps to "Quit".
    terminal.press("Up");
    terminal.press("Up");
    terminal.press("Up");
    terminal.press("Enter");
    // These keys moved the highlight without the fixture's count, so the end is awaited here
    // instead of through quit().
    EXPECT_TRUE(terminal.waitForText("exit=0")) << terminal.dump();
}

TEST_F(WarblerSession, AboutBoxAndTheHighlightItLeaves) {
    writeSong("song.mod", effectSong());
    startOn("song");
    choose(12);
    ASSERT_TRUE(terminal.waitForRow(15, "Press any key")) << terminal.dump();
    // All 25 rows are compared, and those not filled in below must be empty: nothing of the
    // control center may show around the box.
    std::vector<std::string> expected(25);
    expected[7] = std::string(25, ' ') + "About";
    expected[9] = std::string(37, ' ') + "Warbler";
    expected[11] = std::string(38, ' ') + "V1.8";
    expected[13] = std::string(30, ' ') + " by the Warbler team";
    expected[15] = std::string(34, ' ') + "Press any key";
    EXPECT_EQ(terminal.rows(), expected) << terminal.dump();
    // Up closes the box like any other key and must not reach the menu as well, or the Enter below
    // would open a different entry.
    terminal.press("Up");
    expectControlCenter();
    // The highlight stayed on "About": Enter opens it again.
    terminal.press("Enter");
    ASSERT_TRUE(terminal.waitForRow(15, "Press any key")) << terminal.dump();
    terminal.press("Enter");
    quit();
}

// Runs the program directly with its input from /dev/null, so neither answer may depend on a
// terminal.
TEST(WarblerCommandLine, HelpAndVersionAnswerWithoutTheScreen) {
    const std::string program = shellQuoted(binaryDir() + "/app/warbler");
    const std::string version = commandOutput(program + " --version </dev/null 2>&1");
    EXPECT_EQ(version, "Warbler V1.8 by the Warbler team\n");
    const std::string help = commandOutput(program + " --help </dev/null 2>&1");
    // rfind from position 0 can match only at the start, so the usage line has to come first.
    EXPECT_EQ(help.rfind("Usage: warbler [MODULE]\n", 0), 0u) << help;
    // An escape byte would mean that terminal control sequences were sent.
    EXPECT_EQ(help.find('\x1b'), std::string::npos);
    EXPECT_EQ(std::system((program + " --help >/dev/null 2>&1 </dev/null").c_str()), 0);
    // Without a terminal there is no screen to start: a message and status 1.
    const std::string noTerminal = commandOutput(program + " song </dev/null 2>&1; echo status=$?");
    // The shell appends the exit status to the captured text, so one string holds both message and
    // status.
    EXPECT_NE(noTerminal.find("terminal"), std::string::npos) << noTerminal;
    EXPECT_NE(noTerminal.find("status=1"), std::string::npos) << noTerminal;
}

} // namespace
} // namespace warbler::testing
