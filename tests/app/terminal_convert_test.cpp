// The Convert command on a real terminal: the output prompt, the overwrite question, the
// statistics, the file against the batch converter's, and the failures on the way.
#include <filesystem>

#include "e2e_fixture.h"

namespace warbler::testing {
namespace {

// The batch converter is the reference for both results: its printed statistics are laid out as
// the screen to expect, and its batch.ASM is compared with out.ASM. The two output names differ,
// so neither run meets the other's file.
TEST_F(WarblerSession, ConvertWritesWhatTheBatchConverterWrites) {
    writeSong("song.mod", effectSong());
    startOn("song");
    convertTo("out");
    ASSERT_TRUE(terminal.waitForRow(16, "TRILLO song size:")) << terminal.dump();
    const std::vector<std::string> rows = terminal.rows();

    const std::string statistics =
        commandOutput("cd " + shellQuoted(dir.path.string()) + " && " +
                      shellQuoted(binaryDir() + "/app/warbler-convert") + " -o batch song.mod");
    // rows() returns 25 entries with trailing blanks cut, so comparing whole vectors also proves
    // that every row not filled in below is blank.
    std::vector<std::string> expected(25);
    expected[7] = std::string(17, ' ') + "Converting completed";
    std::size_t row = 9;
    // Each printed line takes one row from row 9 on, indented by 17 columns. A blank line has to
    // stay an empty string, because 17 spaces would never equal a row whose trailing blanks were
    // cut.
    for (std::size_t at = 0; at < statistics.size(); ++row) {
        const std::size_t end = statistics.find('\n', at);
        const std::string line = statistics.substr(at, end - at);
        expected[row] = line.empty() ? "" : std::string(17, ' ') + line;
        at = end + 1;
    }
    // Row starts at 9 and moves once per line, so 17 means eight lines on rows 9 to 16. With no
    // output at all it would still be 9.
    EXPECT_EQ(row, 17u) << statistics;
    // The kilobytes are cut, not rounded: 1665 bytes would round to 2k.
    EXPECT_EQ(expected[16], std::string(17, ' ') + "TRILLO song size: 1665 bytes (1k)");
    EXPECT_EQ(rows, expected) << terminal.dump();

    terminal.press("Enter");
    expectControlCenter();
    EXPECT_EQ(terminal.rows(), controlCenterRows("Twenty byte song nam", 4)) << terminal.dump();
    const std::string written = text("out.ASM");
    // Two empty texts would compare equal below, so this rules that out first.
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(withoutDate(written), withoutDate(text("batch.ASM")));
    quit();
}

TEST_F(WarblerSession, OverwriteQuestionKeepsTheFileUnlessAnsweredY) {
    writeSong("song.mod", effectSong());
    // Content that no conversion produces, so reading "old" back shows that nothing was written.
    writeFile(dir.file("out.ASM"), {'o', 'l', 'd'});
    startOn("song");
    // N, Esc and Ctrl-C leave the file as it was; arrow keys are no answer.
    for (const std::string answer : {"n", "Escape", "C-c", "N"}) {
        SCOPED_TRACE(answer);
        convertTo("out");
        ASSERT_TRUE(terminal.waitForRow(10, "Overwrite warning")) << terminal.dump();
        const std::vector<std::string> rows = terminal.rows();
        EXPECT_EQ(rows[9], std::string(23, ' ') + "\u250C" + repeated("\u2500", 32) + "\u2510");
        // The inside of the frame is 32 columns wide: one blank, 17 characters of title and 14
        // blanks.
        EXPECT_EQ(rows[10], std::string(23, ' ') + "\u2502 Overwrite warning" +
                                std::string(14, ' ') + "\u2502");
        EXPECT_EQ(rows[12], std::string(23, ' ') + "\u2502 The outputfile already exists. \u2502");
        EXPECT_EQ(rows[13], std::string(23, ' ') + "\u2502 Shall it be overwritten? (Y/N) \u2502");
        EXPECT_EQ(rows[15], std::string(23, ' ') + "\u2514" + repeated("\u2500", 32) + "\u2518");
        terminal.press("Down");
        terminal.press(answer);
        expectControlCenter();
        EXPECT_EQ(text("out.ASM"), "old");
    }
    // The four refusals left the file in place, so the question comes up again. The lower-case
    // answer is tried here and the capital Y in the test of failing writes.
    convertTo("out");
    ASSERT_TRUE(terminal.waitForRow(10, "Overwrite warning")) << terminal.dump();
    terminal.press("y");
    closeStatistics();
    ASSERT_EQ(batchConvert("-o batch song.mod"), 0);
    EXPECT_EQ(withoutDate(text("out.ASM")), withoutDate(text("batch.ASM")));
    quit();
}

// Enter is pressed on an empty line, while Escape and Ctrl-C come after a typed name, which has to
// be dropped.
TEST_F(WarblerSession, NoAnswerAtTheOutputPromptWritesNothing) {
    writeSong("song.mod", effectSong());
    startOn("song");
    for (const std::string key : {"Enter", "Escape", "C-c"}) {
        SCOPED_TRACE(key);
        choose(0);
        ASSERT_TRUE(terminal.waitForRow(9, "Output file")) << terminal.dump();
        const std::vector<std::string> rows = terminal.rows();
        EXPECT_EQ(rows[11],
                  "  Please type in the filename of the asm output file. The standard extension");
        EXPECT_EQ(rows[12], "  is \".ASM\". Just press RETURN if you want to abort.");
        if (key != "Enter")
            terminal.type("never");
        terminal.press(key);
        expectControlCenter();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("never.ASM")));
    // An empty name with the standard extension added would give this file.
    EXPECT_FALSE(std::filesystem::exists(dir.file(".ASM")));
    quit();
}

// The cases share one session, each ending in the control center where the next begins. Removing
// the module comes last because the cases before it still need it.
TEST_F(WarblerSession, ConversionFailuresShowTheirMessage) {
    writeSong("song.mod", effectSong());
    // /dev/full can be opened but refuses every write with "no space left", so the failure appears
    // during writing and not on opening.
    std::filesystem::create_symlink("/dev/full", dir.file("full.ASM"));
    startOn("song.mod");

    // The output file cannot be created.
    convertTo("nodir/out");
    ASSERT_TRUE(terminal.waitForRow(9, "Error message")) << terminal.dump();
    EXPECT_EQ(terminal.rows()[11], errorRow("Couldn't open output file:"));
    // The typed name had no extension, so the message shows it with .ASM added; "song.mod" below
    // keeps the one it has.
    EXPECT_EQ(terminal.rows()[12], errorRow("\"nodir/out.ASM\""));
    terminal.press("Enter");
    expectControlCenter();

    // Never over the module itself, whatever the answer would be.
    const std::string moduleBytes = text("song.mod");
    convertTo("song.mod");
    ASSERT_TRUE(terminal.waitForRow(9, "Error message")) << terminal.dump();
    EXPECT_EQ(terminal.rows()[11], errorRow("The output file would be the module file itself:"));
    EXPECT_EQ(terminal.rows()[12], errorRow("\"song.mod\""));
    terminal.press("Enter");
    expectControlCenter();
    EXPECT_EQ(text("song.mod"), moduleBytes);

    // Every write fails: the conversion runs to its end, one message, then the statistics.
    convertTo("full");
    // The link leads to an existing device, so full.ASM counts as existing and the question comes
    // before any write.
    ASSERT_TRUE(terminal.waitForRow(10, "Overwrite warning")) << terminal.dump();
    terminal.press("Y");
    ASSERT_TRUE(terminal.waitForRow(9, "Error message")) << terminal.dump();
    EXPECT_EQ(terminal.rows()[11], errorRow("There was an error while creating the output file."));
    EXPECT_EQ(terminal.rows()[13], errorRow("Press any key"));
    terminal.press("Enter");
    closeStatistics();

    // The module has gone since it was loaded: no output file is left.
    std::filesystem::remove(dir.file("song.mod"));
    convertTo("gone");
    ASSERT_TRUE(terminal.waitForRow(9, "Error message")) << terminal.dump();
    EXPECT_EQ(terminal.rows()[11], errorRow("Couldn't open input file:"));
    EXPECT_EQ(terminal.rows()[12], errorRow("song.mod"));
    terminal.press("Enter");
    expectControlCenter();
    // The complete listing rules out gone.ASM and leftovers of the earlier cases; only the link
    // made at the start remains.
    EXPECT_EQ(folderEntries(dir), std::vector<std::string>{"full.ASM"});
    quit();
}

TEST_F(WarblerSession, TypedCodePageCharactersNameUtf8Files) {
    writeSong("\u00E9t\u00E9.mod", effectSong());
    start("");
    ASSERT_TRUE(terminal.waitForRow(9, "Input file")) << terminal.dump();
    terminal.type("\u00E9t\u00E9");
    // Seeing the name echoed before Enter shows that each accented letter, two bytes in UTF-8,
    // arrived as one character.
    EXPECT_TRUE(terminal.waitForRow(14, "\u00E9t\u00E9")) << terminal.dump();
    terminal.press("Enter");
    expectControlCenter();
    convertTo("r\u00E9sum\u00E9");
    closeStatistics();
    // The path is spelled in UTF-8, so a file named with raw code page bytes would not be found.
    EXPECT_TRUE(std::filesystem::exists(dir.file("r\u00E9sum\u00E9.ASM")));
    quit();
}

} // namespace
} // namespace warbler::testing
