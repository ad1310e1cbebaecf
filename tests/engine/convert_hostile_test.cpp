// warbler-convert with hostile input: FIFOs, devices and folders named as files, names and
// tags that carry terminal commands or line ends, empty names, and a standard output that
// refuses what it is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

#include "cli_run.h"
#include "fixtures.h"

namespace warbler {
namespace {

using testing::CliRun;
using testing::convert;
using testing::ScratchDir;
using testing::shell;
using testing::writeSong;

TEST(HostileFiles, FifosDevicesAndFoldersAreRefusedAtOnceWithTheReason) {
    ScratchDir dir;
    writeSong(dir, "song.mod", testing::smallSong());
    ASSERT_EQ(::mkfifo(dir.file("fifo.mod").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo.CFG").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.mod"));
    std::filesystem::create_directory(dir.file("folder.mod"));
    struct Case {
        const char *args;
        int status;
        const char *err;
    } cases[] = {
        {"fifo.mod", 3,
         "warbler-convert: Couldn't open inputfile:\nwarbler-convert: \"fifo.mod\"\n"
         "warbler-convert: Not a regular file\n"},
        {"zero.mod", 3,
         "warbler-convert: Couldn't open inputfile:\nwarbler-convert: \"zero.mod\"\n"
         "warbler-convert: Not a regular file\n"},
        {"folder.mod", 3,
         "warbler-convert: Couldn't open inputfile:\nwarbler-convert: \"folder.mod\"\n"
         "warbler-convert: Is a directory\n"},
        {"-c fifo song.mod", 4,
         "warbler-convert: Couldn't open config file:\nwarbler-convert: fifo.CFG\n"
         "warbler-convert: Not a regular file\n"},
        {"-c folder.mod song.mod", 4,
         "warbler-convert: Couldn't open config file:\nwarbler-convert: folder.mod\n"
         "warbler-convert: Is a directory\n"},
    };
    for (const Case &c : cases) {
        // A converter that blocks in open() or read() is stopped, and fails the case.
        const CliRun run = convert(dir, c.args, "timeout 20");
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_EQ(run.err, c.err) << c.args;
    }
    EXPECT_EQ(
        testing::folderEntries(dir),
        (std::vector<std::string>{"fifo.CFG", "fifo.mod", "folder.mod", "song.mod", "zero.mod"}));
}

TEST(HostileFiles, MessagesShowControlBytesAsEscapes) {
    ScratchDir dir;
    modbuild::Song song = testing::smallSong();
    song.tag = "\x1b[2J";
    writeSong(dir, "clear.mod", song);
    writeSong(dir, "m\u00e9lodie.mod", song);
    struct Case {
        std::string args;
        int status;
        std::string err;
    } cases[] = {
        {"clear.mod", 3,
         "warbler-convert: Unknown or not supported MOD Tag.\n"
         "warbler-convert: (\"\\x1b[2J\")\n"},
        {"'gone\x1b]0;title\x07\r.mod'", 3,
         "warbler-convert: Couldn't open inputfile:\n"
         "warbler-convert: \"gone\\x1b]0;title\\x07\\x0d.mod\"\n"
         "warbler-convert: No such file or directory\n"},
        // UTF-8 stays readable; a C1 control (U+009B, a CSI to some terminals) and a byte
        // that is not UTF-8 do not.
        {"'\u00e9t\u00e9\u009b\xff.mod'", 3,
         "warbler-convert: Couldn't open inputfile:\n"
         "warbler-convert: \"\u00e9t\u00e9\\xc2\\x9b\\xff.mod\"\n"
         "warbler-convert: No such file or directory\n"},
        {"'-\x1b[5m'", 2,
         "warbler-convert: unknown option -\\x1b[5m\nTry 'warbler-convert --help'.\n"},
    };
    for (const Case &c : cases) {
        const CliRun run = convert(dir, c.args);
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_EQ(run.err, c.err) << c.args;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\x1b'), 0) << c.args;
    }
    EXPECT_EQ(convert(dir, "-q m\u00e9lodie.mod").err,
              "warbler-convert: Unknown or not supported MOD Tag.\n"
              "warbler-convert: (\"\\x1b[2J\")\n");
}

TEST(HostileFiles, AnEmptyNameIsAUsageError) {
    ScratchDir dir;
    writeSong(dir, "song.mod", testing::smallSong());
    struct Case {
        const char *line;
        const char *what;
    } cases[] = {
        {"\"$CONVERT\" -c '' song.mod", "-c"},
        {"\"$CONVERT\" --options= song.mod", "--options"},
        {"\"$CONVERT\" -o '' song.mod", "-o"},
        {"\"$CONVERT\" --output '' song.mod", "--output"},
        {"\"$CONVERT\" --name= - <song.mod", "--name"},
        {"\"$CONVERT\" ''", "MODULE"},
        {"\"$WARBLER\" ''", "MODULE"},
    };
    for (const Case &c : cases) {
        const CliRun run = shell(dir, c.line);
        const std::string program =
            std::string(c.line).starts_with("\"$W") ? "warbler" : "warbler-convert";
        EXPECT_EQ(run.status, 2) << c.line;
        EXPECT_EQ(run.err, program + ": empty name given for " + c.what + "\nTry '" + program +
                               " --help'.\n")
            << c.line;
        EXPECT_EQ(testing::folderEntries(dir), std::vector<std::string>{"song.mod"}) << c.line;
    }
}

TEST(HostileFiles, AStandardOutputThatRefusesWritesFailsTheRun) {
    ScratchDir dir;
    writeSong(dir, "song.mod", testing::smallSong());
    const std::string refused = "Couldn't write to standard output:\n";
    struct Case {
        const char *line;
        int status;
        std::string err;
    } cases[] = {
        {"\"$CONVERT\" song.mod >/dev/full", 1,
         "warbler-convert: " + refused + "warbler-convert: No space left on device\n"},
        {"\"$CONVERT\" --help >/dev/full", 1,
         "warbler-convert: " + refused + "warbler-convert: No space left on device\n"},
        {"\"$CONVERT\" --version >/dev/full", 1,
         "warbler-convert: " + refused + "warbler-convert: No space left on device\n"},
        {"\"$WARBLER\" --help >/dev/full", 1,
         "warbler: " + refused + "warbler: No space left on device\n"},
        {"\"$WARBLER\" --version >/dev/full", 1,
         "warbler: " + refused + "warbler: No space left on device\n"},
        {"\"$CONVERT\" -q -o - song.mod >/dev/full", 1,
         "warbler-convert: There was an error while creating the output file.\n"},
        {"\"$CONVERT\" -q song.mod >/dev/full", 0, ""},
    };
    for (const Case &c : cases) {
        const CliRun run = shell(dir, c.line);
        EXPECT_EQ(run.status, c.status) << c.line;
        EXPECT_EQ(run.err, c.err) << c.line;
    }
}

TEST(HostileNames, NoNameEndsALineOfTheAssemblyFile) {
    ScratchDir dir;
    const std::string odd = "a\r.incbin \"secret\"\n\x1b[1m\".mod";
    writeSong(dir, odd, testing::smallSong());
    writeSong(dir, "plain.mod", testing::smallSong());
    ASSERT_EQ(convert(dir, "-q -o odd.ASM '" + odd + "'").status, 0);
    ASSERT_EQ(convert(dir, "-q -o plain.ASM plain.mod").status, 0);
    const std::string text = testing::readText(dir.file("odd.ASM"));
    const std::string plain = testing::readText(dir.file("plain.ASM"));
    const auto lines = [](const std::string &t) { return std::count(t.begin(), t.end(), '\n'); };
    EXPECT_EQ(lines(text), lines(plain));
    EXPECT_NE(text.find("; Original MOD file: \"a?.incbin \"secret\"??[1m\".mod\"\r\n"),
              std::string::npos);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
}

// The song name's bytes in the built image, whatever they are: tools/build-rom assembles
// what the converter wrote with GNU as.
TEST(HostileNames, TheRomHoldsExactlyTheSongNamesBytes) {
    ScratchDir dir;
    modbuild::Song song = testing::smallSong();
    song.name = std::string("a\"b\\c\r\nd\x1b[0m\x7f\xff;\x01\tZ\x80\x00", 20);
    writeSong(dir, "song.mod", song);
    ASSERT_EQ(convert(dir, "-q song.mod").status, 0);
    const CliRun built = shell(dir, "'" + testing::sourceDir() + "/tools/build-rom' song.ASM");
    ASSERT_EQ(built.status, 0) << built.err;
    const std::vector<std::uint8_t> image = testing::readFile(dir.file("song.sms"));
    ASSERT_GE(image.size(), 0x7F80u + 21);
    std::string name(image.begin() + 0x7F80, image.begin() + 0x7F80 + 21);
    std::string expected = song.name;
    expected[19] = ' '; // a zero byte of the name is a blank
    EXPECT_EQ(name, expected + std::string(1, '\0'));
}

} // namespace
} // namespace warbler
