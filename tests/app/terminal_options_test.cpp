// The option screens and the options file on a real terminal: each editor changes its
// option, the two value inputs with their messages, save and load, and the older file form.
#include "e2e_fixture.h"

namespace warbler::testing {
namespace {

// Offsets of the options file's fields.
constexpr std::size_t noiseTypeAt = 255, sampleVolumeAt = 286, sourceAt = 317, methodAt = 445,
                      vdpCodeAt = 573;

// A row of a list editor: the frame from column `x`, the entry, then the help text.
std::string editorRow(std::size_t x, const std::string &entry, const std::string &help,
                      std::size_t helpGap = 1) {
    // An empty help text drops the gap too, so the expected row ends at the frame without trailing
    // blanks.
    return std::string(x, ' ') + "\u2502 " + entry + " \u2502" +
           (help.empty() ? "" : std::string(helpGap, ' ') + help);
}

std::string sampleName(const std::string &name) {
    // Pads to the 22 cells of the name column: "looping lead" has 12 characters and gets 10
    // blanks. A name may have at most 22, because the subtraction is unsigned and a longer one
    // would ask for a huge string and throw.
    return name + std::string(22 - name.size(), ' ');
}

std::string outputLabel(const std::string &label) {
    // Pads to 48 cells, and no label may be longer, for the same reason. "Don't change equal
    // volumes at start of new tones" fills all 48 and gets no blanks.
    return label + std::string(48 - label.size(), ' ');
}

struct OptionsSession : WarblerSession {
    // Each test begins with the program already running on song.mod, so it has to leave through
    // quit() itself.
    void SetUp() override {
        writeSong("song.mod", effectSong());
        startOn("song");
    }

    // Enter on the sample volume of the highlighted sample, `typed` and `finish` there.
    void typeVolume(const std::string &typed, const std::string &finish = "Enter") {
        // The "Sample volumes" list must be open. Waiting for the box keeps the typed characters
        // from reaching the list instead. The box is not awaited to close, since a refused answer
        // brings up a message first; callers check what follows. A failed ASSERT here leaves only
        // this helper, not the test.
        terminal.press("Enter");
        ASSERT_TRUE(terminal.waitForRow(12, "Set sample volume")) << terminal.dump();
        // With nothing typed, only the finishing key is sent, which is how the blank answer is
        // tried.
        if (!typed.empty())
            terminal.type(typed);
        terminal.press(finish);
    }

    void waitUntilClosed(const std::string &boxTitle) {
        ASSERT_TRUE(terminal.waitWhileText(boxTitle)) << terminal.dump();
    }
};

// Every change is checked on the screen, then in the bytes of the saved file, and last in the
// converted song, which must match a batch conversion that reads the same file.
TEST_F(OptionsSession, EachEditorChangesItsOptionAndTheConversionFollows) {
    choose(3);
    ASSERT_TRUE(terminal.waitForRow(1, "Sample volumes")) << terminal.dump();
    typeVolume("7");
    // The volume is right-aligned in two cells, so 7 shows with a blank before it.
    ASSERT_TRUE(terminal.waitForRow(3, "[Vol:  7/15]")) << terminal.dump();
    EXPECT_EQ(terminal.rows()[3],
              editorRow(1, " 1: " + sampleName("looping lead") + " [Vol:  7/15]",
                        "Press RETURN to set the sample"));
    terminal.press("Escape");
    expectControlCenter();

    // The highlight is shared with the volumes: Down goes to sample 2.
    choose(4);
    ASSERT_TRUE(terminal.waitForRow(1, "Periodic/white noise")) << terminal.dump();
    terminal.press("Down");
    terminal.press("Enter");
    // Sample n stands on row n + 2. Row 3 still reading "White noise" shows that Enter toggled
    // sample 2 alone.
    ASSERT_TRUE(terminal.waitForRow(4, "[Periodic noise]")) << terminal.dump();
    EXPECT_EQ(terminal.rows()[3],
              editorRow(1, " 1: " + sampleName("looping lead") + "[ White noise  ]",
                        "Press ENTER to toggle between"));
    EXPECT_EQ(terminal.rows()[4],
              editorRow(1, " 2: " + sampleName("one-shot drum") + "[Periodic noise]",
                        "periodic and white noise"));
    terminal.press("Escape");
    expectControlCenter();

    choose(6);
    ASSERT_TRUE(terminal.waitForRow(1, "Noise channel channels")) << terminal.dump();
    terminal.press("Enter");
    // The Enter before it leaves the highlight where it was: the digit still lands on pattern 1,
    // as row 3 shows here and saved[sourceAt] later.
    terminal.press("1");
    ASSERT_TRUE(terminal.waitForRow(3, "[ Channel 1 ]")) << terminal.dump();
    std::vector<std::string> rows = terminal.rows();
    EXPECT_EQ(rows[3], editorRow(9, "  1: [ Channel 1 ]", "Press a number between 0 and 3 to set"));
    EXPECT_EQ(rows[5], editorRow(9, "  3: [ Channel 3 ]", "for each pattern."));
    // The list ends after pattern 3, so this row is blank inside the frame: 18 cells of entry and
    // a blank on either side make 20.
    EXPECT_EQ(rows[6], std::string(9, ' ') + "\u2502" + std::string(20, ' ') + "\u2502");
    // Ctrl-C closes the list as Escape does and must not end the program.
    terminal.press("C-c");
    expectControlCenter();

    choose(7);
    ASSERT_TRUE(terminal.waitForRow(1, "Noise channel frequencies")) << terminal.dump();
    terminal.press("Down");
    // 0 is outside the 1 to 3 that the help text names; the 3 after it must still set pattern 2,
    // the highlighted one, to relative frequencies.
    terminal.press("0");
    terminal.press("3");
    ASSERT_TRUE(terminal.waitForRow(4, "relative")) << terminal.dump();
    rows = terminal.rows();
    EXPECT_EQ(rows[3],
              editorRow(9, "  1: [ Use standard frequencies  ]", "Press a number between"));
    EXPECT_EQ(rows[4], editorRow(9, "  2: [ Use relative frequencies  ]", "1 and 3 to select the"));
    terminal.press("Escape");
    expectControlCenter();

    choose(1);
    ASSERT_TRUE(terminal.waitForRow(1, "Output options")) << terminal.dump();
    // Five rounds flip entries 1 to 5 and leave the highlight on the sixth, the mask, where Enter
    // opens an input box instead of flipping a switch.
    for (int entry = 0; entry < 5; ++entry) {
        terminal.press("Enter");
        terminal.press("Down");
    }
    terminal.press("Enter");
    ASSERT_TRUE(terminal.waitForRow(10, "Set Game Gear stereo sound mask")) << terminal.dump();
    terminal.type("10000001");
    terminal.press("Enter");
    // The mask is changed last, so once row 8 shows it the rows read next hold all six changes.
    ASSERT_TRUE(terminal.waitForRow(8, "10000001")) << terminal.dump();
    rows = terminal.rows();
    EXPECT_EQ(rows[3], editorRow(5, outputLabel("Don't create any VDP code"), "Press ENTER to"));
    EXPECT_EQ(rows[4], editorRow(5, outputLabel("Call TRILLO routines in VBlank IRQ handler"),
                                 "change an option."));
    EXPECT_EQ(rows[5],
              editorRow(5, outputLabel("Don't change equal volumes at start of new tones"), ""));
    EXPECT_EQ(rows[6],
              editorRow(5, outputLabel("Disable long tones for noise channel"), "Press ESCAPE to"));
    EXPECT_EQ(rows[7], editorRow(5, outputLabel("Enable Game Gear stereo sound"), "exit."));
    EXPECT_EQ(rows[8], editorRow(5, outputLabel(" Game Gear stereo sound mask: 10000001"), ""));
    terminal.press("Escape");
    expectControlCenter();

    optionsFile(10, "opts");
    expectControlCenter();
    const std::vector<std::uint8_t> saved = readFile(dir.file("opts.CFG"));
    // The offsets add up to this size: 31 noise types from 255, 31 volumes from 286, 128 channels
    // from 317, 128 frequency methods from 445 and 13 bytes of output options from 573.
    ASSERT_EQ(saved.size(), 586u);
    EXPECT_EQ(saved[sampleVolumeAt], 7);
    EXPECT_EQ(saved[noiseTypeAt], 1);
    // Periodic noise is stored as 0 and white noise as 1, so the toggled sample 2 holds the 0.
    EXPECT_EQ(saved[noiseTypeAt + 1], 0);
    EXPECT_EQ(saved[sourceAt], 1);
    EXPECT_EQ(saved[sourceAt + 1], 3);
    EXPECT_EQ(saved[methodAt], 0);
    // The methods are stored counted from 0: key 3 became 2, and the untouched pattern 1 holds 0.
    EXPECT_EQ(saved[methodAt + 1], 2);
    // Five switches in screen order, then the eight mask digits, one byte each. The third switch
    // is 0 because its option was turned off.
    EXPECT_EQ(std::vector<std::uint8_t>(saved.begin() + vdpCodeAt, saved.end()),
              (std::vector<std::uint8_t>{1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1}));

    convertTo("edited");
    closeStatistics();
    ASSERT_EQ(batchConvert("-c opts.CFG -o batch song.mod"), 0);
    ASSERT_EQ(batchConvert("-o default song.mod"), 0);
    EXPECT_EQ(withoutDate(text("edited.ASM")), withoutDate(text("batch.ASM")));
    // Guards the comparison above, which would also hold if both conversions ignored the options.
    EXPECT_NE(withoutDate(text("edited.ASM")), withoutDate(text("default.ASM")));
    quit();
}

TEST_F(OptionsSession, SampleVolumeAnswers) {
    choose(3);
    ASSERT_TRUE(terminal.waitForRow(1, "Sample volumes")) << terminal.dump();
    terminal.press("Enter");
    ASSERT_TRUE(terminal.waitForRow(12, "Set sample volume")) << terminal.dump();
    std::vector<std::string> rows = terminal.rows();
    // Each frame character takes three bytes in UTF-8, so the 21 of the top edge are the last 63
    // bytes of the row.
    EXPECT_EQ(rows[11].substr(rows[11].size() - 63), "\u250C" + repeated("\u2500", 19) + "\u2510");
    // Comparing from the found word on leaves out whatever stands to the left of the box's text.
    EXPECT_EQ(rows[14].substr(rows[14].find("The")), "The sample volume \u2502");
    EXPECT_EQ(rows[18].substr(rows[18].find("the loudest.")),
              "the loudest." + std::string(6, ' ') + "\u2502");
    terminal.press("Escape");
    waitUntilClosed("Set sample volume");

    struct Case {
        std::string typed;
        std::string finish;
        std::string message; // empty: none
        std::string shown;   // the volume the entry shows afterwards
    };
    // The cases build on each other: from " 3" on, each refused, cancelled or blank answer must
    // leave the 3 standing. "$F" is read as hexadecimal 15. A leading blank is accepted, a
    // trailing one is not, and "-1" is a number out of range while "-" is no number at all.
    const Case cases[] = {
        {"15", "Enter", "", "15"},
        {"7", "Enter", "", " 7"},
        {"$F", "Enter", "", "15"},
        {" 3", "Enter", "", " 3"},
        {"-1", "Enter", "Number is out of range.", " 3"},
        {"16", "Enter", "Number is out of range.", " 3"},
        {"1a", "Enter", "Corrupt number.", " 3"},
        {"5 ", "Enter", "Corrupt number.", " 3"},
        {"-", "Enter", "Corrupt number.", " 3"},
        {"12", "Escape", "", " 3"},
        {"", "Enter", "", " 3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("typed \"" + c.typed + "\" and " + c.finish);
        typeVolume(c.typed, c.finish);
        if (!c.message.empty()) {
            ASSERT_TRUE(terminal.waitForRow(9, "Error message")) << terminal.dump();
            rows = terminal.rows();
            EXPECT_EQ(rows[11], errorRow(c.message));
            EXPECT_EQ(rows[13], errorRow("Press any key"));
            EXPECT_EQ(rows[15], "\u2514" + repeated("\u2500", 78) + "\u2518");
            terminal.press("Enter");
            waitUntilClosed("Error message");
        }
        // A refused answer ends the input as well: once the message is gone, the box closes
        // without another key.
        waitUntilClosed("Set sample volume");
        ASSERT_TRUE(terminal.waitForRow(3, "[Vol: " + c.shown + "/15]")) << terminal.dump();
    }
    terminal.press("Escape");
    quit();
}

TEST_F(OptionsSession, StereoMaskAnswers) {
    choose(1);
    ASSERT_TRUE(terminal.waitForRow(1, "Output options")) << terminal.dump();
    terminal.press("Up"); // from the first entry to the mask
    struct Case {
        std::string typed;
        std::string finish;
        bool refused;
        std::string shown;
    };
    // Seven digits and a wrong eighth character are both refused. A blank answer keeps the mask
    // without a message. 01100110 is first cancelled and later entered, so only Enter may make it
    // show.
    const Case cases[] = {
        {"10000001", "Enter", false, "10000001"}, {"1111111", "Enter", true, "10000001"},
        {"1111111x", "Enter", true, "10000001"},  {"01100110", "Escape", false, "10000001"},
        {"", "Enter", false, "10000001"},         {"01100110", "Enter", false, "01100110"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("typed \"" + c.typed + "\" and " + c.finish);
        terminal.press("Enter");
        ASSERT_TRUE(terminal.waitForRow(10, "Set Game Gear stereo sound mask")) << terminal.dump();
        EXPECT_EQ(terminal.rows()[12].substr(terminal.rows()[12].find("You")),
                  "You must define each of the     \u2502");
        if (!c.typed.empty())
            terminal.type(c.typed);
        terminal.press(c.finish);
        if (c.refused) {
            ASSERT_TRUE(terminal.waitForRow(9, "Error message")) << terminal.dump();
            EXPECT_EQ(terminal.rows()[11], errorRow("Corrupt stereo mask."));
            terminal.press("Enter");
        }
        waitUntilClosed("Set Game Gear stereo sound mask");
        // Read back from the list, so a refused mask that was stored all the same would fail here.
        ASSERT_TRUE(terminal.waitForRow(8, "sound mask: " + c.shown)) << terminal.dump();
    }
    terminal.press("Escape");
    quit();
}

} // namespace
} // namespace warbler::testing
