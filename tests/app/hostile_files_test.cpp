// The interactive program with files that are not what they seem: FIFOs, devices and
// folders where a file is read, an options file saved under the module's name, outputs that
// exist but cannot be opened, and a conversion that fails over an existing output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "scripted_run.h"
#include "tests/engine/unprivileged.h"

namespace warbler {
namespace {

// Up from the first entry wraps to "Quit"; the menu keeps the last command highlighted.
constexpr int upToSaveOptions = 3;
// Going up from "Convert" the highlight passes "Quit", "About", "Save options" and "Load options";
// the separators don't count. A new menu entry between these changes both numbers.
constexpr int upToLoadOptions = 4;

// The text of the box's row from column 2 on, as long as `text`.
std::string boxText(const ScreenBuffer &box, int row, const std::string &text) {
    // The last column is inclusive, hence the -1: a text of 10 bytes covers columns 2 to 11. The
    // length is counted in bytes, so this fits only text with one byte per cell.
    return rowText(box, row, 2, 2 + static_cast<int>(text.size()) - 1);
}

void press(const ScriptedKey &key, int times) {
    for (int i = 0; i < times; ++i)
        scriptKeys({key});
}

// Opening a FIFO for reading normally waits for a writer, and /dev/zero never ends, so a program
// that simply opened and read these names would hang here instead of failing a check. The single
// Enter closes the error box, after which the program must end with status 0.
TEST_F(ScriptedRun, AFifoADeviceOrAFolderAsModuleGetsTheOpenMessage) {
    ASSERT_EQ(::mkfifo(dir.file("fifo.mod").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder.mod"));
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.mod"));
    for (const std::string &name :
         {dir.file("fifo.mod"), dir.file("zero.mod"), dir.file("folder.mod")}) {
        // Three sessions run in one test. Setting up again and using a new Session keeps each
        // round's script and pictures apart, so the box found below belongs to the current name.
        SetUp();
        Session fresh;
        scriptKeys({pressEnter});
        EXPECT_EQ(runWarbler(fresh, name), 0) << name;
        const ScreenBuffer &box = firstShownWith(11, "Couldn't open inputfile:");
        EXPECT_EQ(boxText(box, 12, "\"" + name + "\""), "\"" + name + "\"");
        expectRestored();
    }
}

TEST_F(ScriptedRun, LoadOptionsRefusesAFifoAndKeepsTheOptions) {
    const std::string name = song(testing::smallSong());
    ASSERT_EQ(::mkfifo(dir.file("opts.CFG").c_str(), 0600), 0);
    press(pressUp, upToLoadOptions);
    scriptKeys({pressEnter});
    scriptText(dir.file("opts.CFG"));
    scriptKeys({pressEnter, pressEnter});
    // The second Enter above closed the error box with "Load options" still highlighted; three
    // Downs pass "Save options" and "About" to "Quit".
    press(pressDown, 3);
    scriptKeys({pressEnter});
    EXPECT_EQ(runWarbler(session, name), 0);
    const ScreenBuffer &box = firstShownWith(11, "Couldn't open config file:");
    EXPECT_EQ(boxText(box, 12, dir.file("opts.CFG")), dir.file("opts.CFG"));
    EXPECT_EQ(session.document.options.vdpCode, 2) << "the defaults stay";
    expectRestored();
}

TEST_F(ScriptedRun, SaveOptionsNeverReplacesTheModule) {
    const std::string name = song(testing::smallSong());
    const std::vector<std::uint8_t> module = testing::readFile(name);
    // The link has a different name but leads to the same file, so comparing the typed text with
    // the module's name would not be enough to refuse it.
    std::filesystem::create_symlink(name, dir.file("link.mod"));
    for (const std::string &typed : {name, dir.file("link.mod")}) {
        SetUp();
        Session fresh;
        press(pressUp, upToSaveOptions);
        scriptKeys({pressEnter});
        scriptText(typed);
        scriptKeys({pressEnter, pressEnter, pressDown, pressDown, pressEnter});
        EXPECT_EQ(runWarbler(fresh, name), 0);
        const ScreenBuffer &box = firstShownWith(11, "The output file would be the module");
        EXPECT_EQ(boxText(box, 12, "\"" + typed + "\""), "\"" + typed + "\"");
        // The refusal has to come before the overwrite question: no picture of the whole session
        // may show that title, not even briefly.
        for (const PresentedPicture &picture : presentedPictures())
            EXPECT_EQ(rowText(picture.screen, 10, 25, 41).find("Overwrite"), std::string::npos);
        EXPECT_EQ(testing::readFile(name), module);
        expectRestored();
    }
}

TEST_F(ScriptedRun, AnOutputThatExistsButCannotBeOpenedIsStillAskedAbout) {
    const std::string name = song(testing::smallSong());
    // A bound socket leaves a name in the folder that open() can't open. The question must
    // therefore depend on whether the name exists, not on whether opening it works.
    const int asmSocket = testing::bindSocket(dir.file("out.ASM"));
    const int cfgSocket = testing::bindSocket(dir.file("opts.CFG"));
    scriptKeys({pressEnter});
    scriptText(dir.file("out"));
    scriptKeys({pressEnter, 'n'});
    // "n" returns to the menu with "Convert" still highlighted, so the count from the first entry
    // holds here too.
    press(pressUp, upToSaveOptions);
    scriptKeys({pressEnter});
    scriptText(dir.file("opts"));
    scriptKeys({pressEnter, 'n', pressDown, pressDown, pressEnter});
    EXPECT_EQ(runWarbler(session, name), 0);
    EXPECT_EQ(rowText(firstShownWith(12, "The outputfile already exists."), 10, 25, 41),
              "Overwrite warning");
    EXPECT_EQ(rowText(firstShownWith(12, "The config file already exists."), 10, 25, 41),
              "Overwrite warning");
    ::close(asmSocket);
    ::close(cfgSocket);
    expectRestored();
}

TEST_F(ScriptedRun, AnUnreadableOutputIsAskedAbout) {
    const std::string name = song(testing::smallSong());
    testing::writeFile(dir.file("out.ASM"), {'o', 'l', 'd'});
    ::chmod(dir.file("out.ASM").c_str(), 0);
    scriptKeys({pressEnter});
    scriptText(dir.file("out"));
    scriptKeys({pressEnter, 'n', pressUp, pressEnter});
    // Root may read a file whatever its mode, so the session has to run without that privilege.
    // The openRead check first proves that the file really can't be read; otherwise the test would
    // pass without testing anything.
    testing::runUnprivileged(dir, [&] {
        ByteFile unreadable;
        EXPECT_FALSE(openRead(unreadable, dir.file("out.ASM")));
        EXPECT_EQ(runWarbler(session, name), 0);
        firstShownWith(12, "The outputfile already exists.");
        expectRestored();
    });
}

// Convert and Save options share the command-line programs' rules for outputs, with their
// own messages: a read-only file is refused after the question, a dangling link is written
// through to its target.
TEST_F(ScriptedRun, AReadOnlyOutputIsRefusedAndADanglingLinkWrittenThrough) {
    const std::string name = song(testing::smallSong());
    scriptKeys({pressEnter});
    scriptText(dir.file("out"));
    // "y" accepts overwriting, the next Enter closes the error box, and the last one chooses
    // "Convert" again for the second name.
    scriptKeys({pressEnter, 'y', pressEnter, pressEnter});
    scriptText(dir.file("link"));
    // No "y" here: the link's target doesn't exist yet, so no question is expected. The second
    // Enter closes the statistics.
    scriptKeys({pressEnter, pressEnter});
    press(pressUp, upToSaveOptions);
    scriptKeys({pressEnter});
    scriptText(dir.file("opts"));
    scriptKeys({pressEnter, 'y', pressEnter, pressEnd, pressEnter});
    testing::runUnprivileged(dir, [&] {
        for (const char *file : {"out.ASM", "opts.CFG"}) {
            testing::writeFile(dir.file(file), {'o', 'l', 'd'});
            ::chmod(dir.file(file).c_str(), 0444);
        }
        // The target is relative and so resolves in the link's own folder, where made.ASM must
        // appear.
        std::filesystem::create_symlink("made.ASM", dir.file("link.ASM"));
        EXPECT_EQ(runWarbler(session, name), 0);
        const ScreenBuffer &asmBox = firstShownWith(11, "Couldn't open output file:");
        EXPECT_EQ(boxText(asmBox, 12, "\"" + dir.file("out.ASM") + "\""),
                  "\"" + dir.file("out.ASM") + "\"");
        firstShownWith(11, "Couldn't open config file:");
        EXPECT_EQ(testing::readText(dir.file("out.ASM")), "old");
        EXPECT_EQ(testing::readText(dir.file("opts.CFG")), "old");
        // Had the output been put in place of the name, link.ASM would now be a regular file. It
        // must still be a link, with the text in its target.
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.ASM")));
        EXPECT_TRUE(testing::readText(dir.file("made.ASM")).starts_with(";")) << "the program";
        expectRestored();
    });
}

TEST_F(ScriptedRun, AFailedConversionLeavesTheOldOutputAsItWas) {
    // Without samples nothing past the header is read at start-up; the patterns are missing.
    std::vector<std::uint8_t> bytes = modbuild::build(testing::smallSong());
    // Sample headers start at byte 20 and take 30 bytes each, 22 of them the name, so the two
    // length bytes of sample i are at 42 + 30 * i and the byte after.
    for (std::size_t i = 0; i < 31; ++i)
        bytes[42 + 30 * i] = bytes[43 + 30 * i] = 0;
    // The header is 1084 bytes and a pattern 1024, so the file ends 100 bytes into the second
    // pattern. The conversion thus fails partway, after a complete first pattern.
    bytes.resize(1084 + 1024 + 100);
    testing::writeFile(dir.file("song.mod"), bytes);
    testing::writeFile(dir.file("out.ASM"), {'o', 'l', 'd'});
    scriptKeys({pressEnter});
    scriptText(dir.file("out"));
    // After "y" one Enter closes the error box and another the statistics, which appear after a
    // failed conversion too; then Up wraps to "Quit".
    scriptKeys({pressEnter, 'y', pressEnter, pressEnter, pressUp, pressEnter});
    EXPECT_EQ(runWarbler(session, dir.file("song.mod")), 0);
    firstShownWith(11, "There was an error while creating the output file.");
    EXPECT_EQ(testing::readText(dir.file("out.ASM")), "old");
    // The exact listing also shows that the failed conversion leaves no partial or temporary file
    // behind.
    EXPECT_EQ(testing::folderEntries(dir), (std::vector<std::string>{"out.ASM", "song.mod"}));
    expectRestored();
}

} // namespace
} // namespace warbler
