// The file helpers with what a file system holds besides regular files, files replaced only
// whole, modules in memory, and the printable form of messages.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "fixtures.h"
#include "unprivileged.h"
#include "util/command_line.h"
#include "util/files.h"

namespace warbler {
namespace {

using testing::ScratchDir;

TEST(FileKinds, OnlyRegularFilesAreReadAndNothingBlocks) {
    ScratchDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder"));
    testing::writeFile(dir.file("file"), {1});
    const int socket = testing::bindSocket(dir.file("socket"));
    struct Case {
        std::string name;
        FileKind kind;
        bool exists;
        bool opens;
        int openError;
    } cases[] = {
        {dir.file("file"), FileKind::regular, true, true, 0},
        {dir.file("fifo"), FileKind::other, true, false, notRegularFile},
        {"/dev/zero", FileKind::other, true, false, notRegularFile},
        {dir.file("socket"), FileKind::other, true, false, ENXIO},
        {dir.file("folder"), FileKind::directory, false, false, EISDIR},
        {dir.file("none"), FileKind::none, false, false, ENOENT},
        {dir.file(std::string(250, 'x')), FileKind::none, false, false, ENAMETOOLONG},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fileKind(c.name), c.kind) << c.name;
        EXPECT_EQ(fileExists(c.name), c.exists) << c.name;
        ByteFile file;
        EXPECT_EQ(openRead(file, c.name), c.opens) << c.name;
        if (!c.opens) {
            EXPECT_EQ(file.openError, c.openError) << c.name;
        }
    }
    EXPECT_EQ(openFailureReason(notRegularFile), "Not a regular file");
    EXPECT_EQ(openFailureReason(ENOENT), "No such file or directory");

    // A FIFO without a reader is refused at once, not waited for.
    TextFile text;
    EXPECT_FALSE(createText(text, dir.file("fifo")));
    EXPECT_EQ(text.openError, ENXIO);
    ::close(socket);
}

TEST(FileKinds, ExistenceAndIdentityDoNotNeedARead) {
    ScratchDir dir;
    testing::writeFile(dir.file("locked"), {1});
    std::filesystem::create_symlink(dir.file("locked"), dir.file("link"));
    ::chmod(dir.file("locked").c_str(), 0);
    testing::runUnprivileged(dir, [&] {
        ByteFile file;
        EXPECT_FALSE(openRead(file, dir.file("locked")));
        EXPECT_EQ(file.openError, EACCES);
        EXPECT_TRUE(fileExists(dir.file("locked")));
        EXPECT_TRUE(isSameFile(dir.file("locked"), dir.file("link")));
    });
}

TEST(FileKinds, NamesOfOneFileToBeAreTheSameFile) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("sub"));
    testing::writeFile(dir.file("there"), {1});
    std::filesystem::create_hard_link(dir.file("there"), dir.file("sub/second"));
    std::filesystem::create_symlink("later", dir.file("dangling"));
    std::filesystem::create_symlink("../dangling", dir.file("sub/chain"));
    std::filesystem::create_symlink("loop", dir.file("loop"));
    struct Case {
        std::string first;
        std::string second;
        bool same;
    } cases[] = {
        {dir.file("new"), dir.file("sub/../new"), true},
        {dir.file("new"), dir.file("new2"), false},
        {dir.file("new"), dir.file("sub/new"), false},
        {dir.file("there"), dir.file("sub/second"), true}, // one file, two names
        {dir.file("there"), dir.file("sub/there"), false}, // one exists, one does not
        {dir.file("sub"), dir.file("sub"), false},         // not a regular file
        {dir.file("none/x"), dir.file("none/x"), false},   // no folder to make it in
        // A link is written through to its target, a dangling one too.
        {dir.file("dangling"), dir.file("later"), true},
        {dir.file("sub/chain"), dir.file("sub/../later"), true},
        {dir.file("dangling"), dir.file("sub/later"), false},
        {dir.file("loop"), dir.file("later"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wouldBeSameFile(c.first, c.second), c.same) << c.first << " " << c.second;
}

TEST(WholeFiles, AWrittenFileTakesItsNameOnlyAtASuccessfulClose) {
    ScratchDir dir;
    testing::writeFile(dir.file("old.ASM"), {'o', 'l', 'd'});
    ::chmod(dir.file("old.ASM").c_str(), 0640);
    TextFile file;
    ASSERT_TRUE(createText(file, dir.file("old.ASM")));
    writeText(file, "new");
    EXPECT_EQ(testing::readText(dir.file("old.ASM")), "old") << "untouched until the close";
    EXPECT_EQ(testing::folderEntries(dir).size(), 2u) << "the temporary file beside it";
    EXPECT_TRUE(closeText(file));
    EXPECT_EQ(testing::readText(dir.file("old.ASM")), "new");
    struct stat info {};
    ::stat(dir.file("old.ASM").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the permissions of the file it replaced";

    // Abandoned, or destroyed while open: nothing reaches the name.
    ASSERT_TRUE(createText(file, dir.file("old.ASM")));
    writeText(file, "lost");
    abandonText(file);
    {
        ByteFile bytes;
        ASSERT_TRUE(createWrite(bytes, dir.file("other.CFG")));
        writeBytes(bytes, "x", 1);
    }
    EXPECT_EQ(testing::folderEntries(dir), std::vector<std::string>{"old.ASM"});
    EXPECT_EQ(testing::readText(dir.file("old.ASM")), "new");

    // A link is written through: it stays a link, and its target gets the text.
    std::filesystem::create_symlink("old.ASM", dir.file("link.ASM"));
    ASSERT_TRUE(createText(file, dir.file("link.ASM")));
    writeText(file, "linked");
    EXPECT_TRUE(closeText(file));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.ASM")));
    EXPECT_EQ(testing::readText(dir.file("old.ASM")), "linked");
}

TEST(WholeFiles, AStreamIsWrittenAsItIs) {
    ScratchDir dir;
    const int fd = ::open(dir.file("stream").c_str(), O_WRONLY | O_CREAT, 0600);
    TextFile file;
    ASSERT_TRUE(openTextStream(file, fd));
    writeText(file, "kept");
    abandonText(file);
    EXPECT_EQ(testing::readText(dir.file("stream")), "kept") << "a stream keeps what it got";
    EXPECT_GE(::fcntl(fd, F_GETFD), 0) << "the descriptor stays open";
    EXPECT_TRUE(namesDescriptor(dir.file("stream"), fd));
    EXPECT_FALSE(namesDescriptor(dir.file("none"), fd));
    ::close(fd);
    const int null = ::open("/dev/null", O_WRONLY);
    EXPECT_FALSE(namesDescriptor("/dev/null", null)) << "a shared device mixes anyway";
    ::close(null);
    EXPECT_FALSE(openTextStream(file, 1000));
    EXPECT_EQ(file.openError, EBADF);
}

// A file keeps why its first write or close failed, for the message that says so.
TEST(WholeFiles, TheFirstFailedWriteOrCloseKeepsItsReason) {
    ScratchDir dir;
    ByteFile bytes;
    ASSERT_TRUE(createWrite(bytes, "/dev/full"));
    writeBytes(bytes, "x", 1);
    EXPECT_EQ(bytes.writeError, ENOSPC);
    EXPECT_FALSE(closeFile(bytes));
    EXPECT_EQ(bytes.writeError, ENOSPC) << "kept after the close";
    TextFile text;
    ASSERT_TRUE(createText(text, "/dev/full"));
    writeText(text, "x\r\n");
    EXPECT_EQ(text.writeError, 0) << "still in the buffer";
    EXPECT_FALSE(closeText(text));
    EXPECT_EQ(text.writeError, ENOSPC);

    // A refused write (the fault plan's EIO) is the reason; the later ones do not replace it.
    ASSERT_TRUE(createWrite(bytes, dir.file("a")));
    EXPECT_EQ(bytes.writeError, 0) << "every open starts without one";
    ioFaultPlan = {1, 0};
    writeBytes(bytes, "x", 1);
    ioFaultPlan = {};
    ::close(bytes.descriptor); // the close then fails too, with EBADF
    EXPECT_FALSE(closeFile(bytes));
    EXPECT_EQ(bytes.writeError, EIO);

    // The rename at the close fails when a folder has taken the name meanwhile.
    ASSERT_TRUE(createWrite(bytes, dir.file("b")));
    std::filesystem::create_directories(dir.file("b/inside"));
    EXPECT_FALSE(closeFile(bytes));
    EXPECT_EQ(bytes.writeError, EISDIR);
    EXPECT_EQ(openFailureReason(ENOSPC), "No space left on device");
}

TEST(MemoryFiles, ReadLikeFilesAndShortReadsFail) {
    ByteFile file;
    openMemory(file, {7, 8, 9});
    std::uint8_t buffer[4] = {1, 1, 1, 1};
    seekFile(file, 1);
    EXPECT_EQ(readBytes(file, buffer, 2), 2u);
    EXPECT_EQ(filePosition(file), 3u);
    EXPECT_FALSE(file.failed);
    seekFile(file, 1000); // past the end is not a failure
    EXPECT_FALSE(file.failed);
    seekFile(file, 2);
    EXPECT_EQ(readBytes(file, buffer, 4), 1u);
    EXPECT_TRUE(file.failed);
    const std::uint8_t expected[4] = {9, 0, 0, 0};
    EXPECT_TRUE(std::equal(buffer, buffer + 4, expected));
    writeBytes(file, buffer, 1);
    EXPECT_FALSE(closeFile(file));
    openMemory(file, {1});
    EXPECT_TRUE(closeFile(file));
    EXPECT_FALSE(closeFile(file)) << "no longer open";

    // Standard input is read whole, and only as far as a module can be read: what follows is
    // left in the stream, and whether anything does is known.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "abcdefgh", 8), 8);
    ::close(ends[1]);
    std::vector<std::uint8_t> bytes;
    int error = 0;
    bool more = false;
    EXPECT_TRUE(readWhole(ends[0], 4, bytes, error, &more));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'a', 'b', 'c', 'd'}));
    EXPECT_TRUE(more);
    EXPECT_TRUE(readWhole(ends[0], 2, bytes, error));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'f', 'g'})) << "one byte more was read to know";
    EXPECT_TRUE(readWhole(ends[0], 1, bytes, error, &more));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{'h'});
    EXPECT_FALSE(more) << "the stream ended with what was kept";
    ::close(ends[0]);
    EXPECT_FALSE(readWhole(ends[0], 4, bytes, error));
    EXPECT_EQ(error, EBADF);
}

TEST(Messages, EveryByteThatIsNotPrintableBecomesAnEscape) {
    struct Case {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"plain text ~", "plain text ~"},
        {std::string("M\0K.", 4), "M\\x00K."},
        {"\x1b[2J\r\n\t\x7f", "\\x1b[2J\\x0d\\x0a\\x09\\x7f"},
        {"\u00e9t\u00e9 \u2500 \U0001F3B5", "\u00e9t\u00e9 \u2500 \U0001F3B5"},
        {"\u0085\u009b\u00a0", "\\xc2\\x85\\xc2\\x9b\u00a0"}, // C1 controls, then a blank
        {"\xff\xfe!!", "\\xff\\xfe!!"},
        {"\xc3", "\\xc3"},                   // cut short
        {"\xc0\xaf", "\\xc0\\xaf"},          // an overlong "/"
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"}, // a surrogate
        {"a\\x1b", "a\\x1b"},                // a backslash is printable
    };
    for (const Case &c : cases)
        EXPECT_EQ(printableText(c.bytes), c.shown) << c.shown;
}

} // namespace
} // namespace warbler
