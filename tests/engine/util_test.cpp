/*
 * Checks the text helpers, the completion of file names, and the byte and text files. Failures
 * that a disk rarely gives are provoked through ioFaultPlan, a global that names which coming
 * operation is to fail, so a test sets it just before the operations it means and clears it
 * afterwards. A failure stays on the open file until the close reports it. Output whose writing or
 * closing failed must not appear under its name, which the tests check by reading the folder or
 * the earlier file.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "util/files.h"
#include "util/text.h"

namespace warbler {
namespace {

using testing::ScratchDir;

TEST(Text, NumbersAndRuns) {
    // A std::uint8_t is a character type to the standard streams; here it must come out as a
    // number.
    EXPECT_EQ(intToText(static_cast<std::uint8_t>(200)), "200");
    EXPECT_EQ(intToText(-1), "-1");
    EXPECT_EQ(intToText(-32768), "-32768");
    EXPECT_EQ(wordToText(65535), "65535");
    EXPECT_EQ(wordToText(0), "0");
    EXPECT_EQ(longToText(65665), "65665");
    // Written as a subtraction because 2147483648 does not fit an int, so the literal with a minus
    // sign would have a wider type.
    EXPECT_EQ(longToText(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(repeatChar(0, ' '), "");
    EXPECT_EQ(repeatChar(255, ' '), std::string(255, ' '));
    // The blanks are split evenly and an odd one is dropped: 30 - 5 = 25 gives 12 on each side, so
    // the result is 29 characters long, not 30.
    EXPECT_EQ(centerText("About", 30), std::string(12, ' ') + "About" + std::string(12, ' '));
    EXPECT_EQ(centerText("V1.8", 31), std::string(13, ' ') + "V1.8" + std::string(13, ' '));
    EXPECT_EQ(minutesText(0), "0:00.0");
    // Tenths are cut off, not rounded: 9.99 stays below ten seconds and 83.46 gives 23.4. Minutes
    // run on past 59, so 6000 seconds are 100:00.0.
    EXPECT_EQ(minutesText(9.99), "0:09.9");
    EXPECT_EQ(minutesText(83.46), "1:23.4");
    EXPECT_EQ(minutesText(6000), "100:00.0");
}

TEST(FileNames, CompletionKeepsWhatWasTypedAndAddsTheDefault) {
    struct Case {
        const char *typed;
        const char *expected;
    } cases[] = {
        {"song", "song.MOD"},
        {"C:\\MODS\\song.mod", "C:\\MODS\\song.mod"},
        {"song.", "song."},
        {"C:song", "C:song.MOD"},
        {"verylongname.mod", "verylongname.mod"}, // no 8.3 cuts on this host
        {"a.b.mod", "a.b.mod"},
        {"tune.xm2", "tune.xm2"},
        {"mods/song", "mods/song.MOD"},
        {"my.mods/song", "my.mods/song.MOD"}, // a dot in a folder is not an extension
        {"../song", "../song.MOD"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(completeFileName(c.typed, ".MOD"), c.expected) << c.typed;
}

TEST(FileNames, InputFallsBackToTheLowerCaseExtension) {
    ScratchDir dir;
    testing::writeFile(dir.file("song.mod"), {1});
    EXPECT_EQ(completeInputFileName(dir.file("song"), ".MOD"), dir.file("song.mod"));
    // With both spellings present the capital one wins; the lower-case name is only the fallback.
    testing::writeFile(dir.file("song.MOD"), {1});
    EXPECT_EQ(completeInputFileName(dir.file("song"), ".MOD"), dir.file("song.MOD"));
    // Neither exists: the name keeps the capital extension, so the message shows it.
    EXPECT_EQ(completeInputFileName(dir.file("none"), ".CFG"), dir.file("none.CFG"));
    // A name typed with an extension is never changed.
    EXPECT_EQ(completeInputFileName(dir.file("SONG.MOD"), ".MOD"), dir.file("SONG.MOD"));
}

TEST(Files, OpenRefusesDirectoriesEmptyAndOverlongNames) {
    ScratchDir dir;
    ByteFile file;
    EXPECT_FALSE(fileExists(dir.path.string()));
    EXPECT_FALSE(openRead(file, dir.path.string()));
    EXPECT_FALSE(openRead(file, ""));
    EXPECT_FALSE(fileExists(""));
    const std::string longName = dir.file(std::string(250, 'x'));
    EXPECT_FALSE(createWrite(file, longName));
    testing::writeFile(dir.file("a"), {1, 2});
    EXPECT_TRUE(fileExists(dir.file("a")));
}

TEST(Files, SameFileThroughAnotherName) {
    ScratchDir dir;
    testing::writeFile(dir.file("song.mod"), {1});
    // The same content as song.mod, so a comparison of bytes would wrongly call the two one file.
    testing::writeFile(dir.file("other.mod"), {1});
    std::filesystem::create_symlink(dir.file("song.mod"), dir.file("link.mod"));
    EXPECT_TRUE(isSameFile(dir.file("song.mod"), dir.file("link.mod")));
    EXPECT_TRUE(isSameFile(dir.file("song.mod"), dir.path.string() + "/./song.mod"));
    EXPECT_FALSE(isSameFile(dir.file("song.mod"), dir.file("other.mod")));
    EXPECT_FALSE(isSameFile(dir.file("song.mod"), dir.file("absent.mod")));
}

TEST(Files, ShortReadFailsKeepsTheBytesAndZeroesTheRest) {
    ScratchDir dir;
    testing::writeFile(dir.file("a"), {7, 8, 9});
    ByteFile file;
    ASSERT_TRUE(openRead(file, dir.file("a")));
    seekFile(file, 1000); // past the end is not a failure
    EXPECT_FALSE(file.failed);
    seekFile(file, 0);
    // Filled with ones so that the zeroes expected in the last two places must have been written
    // by the read.
    std::uint8_t buffer[5] = {1, 1, 1, 1, 1};
    EXPECT_EQ(readBytes(file, buffer, 5), 3u);
    EXPECT_TRUE(file.failed);
    const std::uint8_t expected[5] = {7, 8, 9, 0, 0};
    EXPECT_TRUE(std::equal(buffer, buffer + 5, expected));
}

TEST(Files, AFailureMarksTheFileLaterOperationsStillRunAndTheCloseReportsIt) {
    ScratchDir dir;
    testing::writeFile(dir.file("a"), {1, 2, 3, 4});
    ByteFile file;
    ASSERT_TRUE(openRead(file, dir.file("a")));
    std::uint8_t byte = 0;
    readBytes(file, &byte, 1);
    EXPECT_FALSE(file.failed);
    // Makes the next file operation fail. The refused read does not move the position, so the read
    // after it gets the second byte, 2.
    ioFaultPlan = {1, 0};
    readBytes(file, &byte, 1);
    EXPECT_TRUE(file.failed);
    readBytes(file, &byte, 1); // carried out all the same
    EXPECT_EQ(byte, 2) << "the refused read took nothing";
    EXPECT_TRUE(file.failed) << "a later success does not clear it";
    // Cleared before the close, so that its false result comes from the earlier failure and not
    // from a new one.
    ioFaultPlan = {};
    EXPECT_FALSE(closeFile(file));
    EXPECT_FALSE(closeFile(file)) << "a file that is not open";
    // An earlier failure has no influence on the next open.
    EXPECT_TRUE(openRead(file, dir.file("a")));
    EXPECT_FALSE(file.failed);
    EXPECT_TRUE(closeFile(file));

    // The close itself can fail; the file is closed all the same, and what was written
    // does not take the name.
    ASSERT_TRUE(createWrite(file, dir.file("b")));
    writeBytes(file, "xy", 2);
    // Set after the write, so that the first operation it counts is the close.
    ioFaultPlan = {1, 0};
    EXPECT_FALSE(closeFile(file));
    ioFaultPlan = {};
    // The handle is released even by a failed close, and can be used for the next open.
    EXPECT_EQ(file.descriptor, -1);
    EXPECT_EQ(testing::folderEntries(dir), std::vector<std::string>{"a"});
    ASSERT_TRUE(createWrite(file, dir.file("b")));
    writeBytes(file, "xy", 2);
    EXPECT_TRUE(closeFile(file));
    EXPECT_EQ(testing::readText(dir.file("b")), "xy");
}

TEST(Files, TextSinksWriteCrLfToAFileOrToMemory) {
    ScratchDir dir;
    TextFile file;
    ASSERT_TRUE(createText(file, dir.file("out.ASM")));
    TextSink sink = fileSink(file);
    writeAsmText(sink, "ld a, ");
    writeAsmLine(sink, "1");
    writeAsmLine(sink, "");
    // A sink made from a file passes the text on and leaves its own memory empty; a plain
    // TextSink, as below, collects it there.
    EXPECT_TRUE(sink.memory.empty());
    EXPECT_TRUE(closeText(file));
    EXPECT_EQ(testing::readText(dir.file("out.ASM")), "ld a, 1\r\n\r\n");

    TextSink memory;
    writeAsmText(memory, "ld a, ");
    writeAsmLine(memory, "1");
    writeAsmLine(memory, "");
    EXPECT_EQ(memory.memory, "ld a, 1\r\n\r\n");
}

TEST(Files, TextFileCloseReportsEveryFailure) {
    ScratchDir dir;
    // A full device refuses the text when the close empties the buffer into it.
    TextFile file;
    ASSERT_TRUE(createText(file, "/dev/full"));
    writeText(file, "x\r\n");
    EXPECT_FALSE(file.failed) << "still in the buffer";
    EXPECT_FALSE(closeText(file));

    // A refused write, and a refused close, each make the close report a failure; the
    // writes after a refused one still run, and the file that had the name stays whole.
    testing::writeFile(dir.file("t.ASM"), {'o', 'l', 'd'});
    // The two writes are operations 1 and 2 and the close is 3, so each of them fails once. The
    // count of 3 shows that the steps after a failure are still carried out.
    for (const std::uint64_t failAt : {1, 2, 3}) {
        ASSERT_TRUE(createText(file, dir.file("t.ASM")));
        ioFaultPlan = {failAt, 0};
        writeText(file, "a");
        writeText(file, "b");
        EXPECT_FALSE(closeText(file)) << failAt;
        EXPECT_EQ(ioFaultPlan.performed, 3u) << failAt;
        // The plan is global and has to be cleared before other file operations and the next
        // round.
        ioFaultPlan = {};
        EXPECT_EQ(testing::readText(dir.file("t.ASM")), "old") << failAt;
    }
    ASSERT_TRUE(createText(file, dir.file("t.ASM")));
    writeText(file, "ab");
    EXPECT_TRUE(closeText(file));
    EXPECT_EQ(testing::readText(dir.file("t.ASM")), "ab");
    // Only the finished file is left; the three failed rounds have left nothing else in the
    // folder.
    EXPECT_EQ(testing::folderEntries(dir), std::vector<std::string>{"t.ASM"});
}

} // namespace
} // namespace warbler
