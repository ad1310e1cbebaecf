// The command-line programs with hostile input: FIFOs, devices and folders named as files,
// names and tags that carry terminal commands or line ends, empty names, a standard output
// that refuses what it is sent, and outputs that cannot be written whole. Every program
// keeps the same rules; the tables name each program's case.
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

// The lines as `program` says them on standard error.
std::string said(const std::string &program, std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string &line : lines)
        text += program + ": " + line + "\n";
    return text;
}

TEST(HostileFiles, FifosDevicesAndFoldersAreRefusedAtOnceWithTheReason) {
    ScratchDir dir;
    writeSong(dir, "song.mod", testing::smallSong());
    // Opening a FIFO for reading waits until somebody opens it for writing, and here nobody does.
    // There is one for each extension, so that module, options and assembly names each meet one.
    ASSERT_EQ(::mkfifo(dir.file("fifo.mod").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo.CFG").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo.ASM").c_str(), 0600), 0);
    // /dev/zero never ends, so a program that reads to the end of its input would not return.
    // Being a link, it also requires the check to look at the target and not at the link.
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.mod"));
    std::filesystem::create_directory(dir.file("folder.mod"));
    std::filesystem::create_directory(dir.file("folder.ASM"));
    // These strings hide the convert() helper inside this test. The programs are run through
    // shell() instead, because each line names its own program.
    const std::string convert = "warbler-convert", preview = "warbler-preview",
                      buildRom = "warbler-build-rom";
    // The module's name is expected in quotes, while the next helper expects the name of the
    // options file without them. The two messages differ in this, so they cannot share one helper.
    const auto noModule = [](const std::string &program, const std::string &name,
                             const std::string &reason) {
        return said(program, {"Couldn't open inputfile:", "\"" + name + "\"", reason});
    };
    const auto noOptions = [](const std::string &program, const std::string &name,
                              const std::string &reason) {
        return said(program, {"Couldn't open config file:", name, reason});
    };
    // A name without an extension gets the one its place calls for: "-c fifo" meets fifo.CFG, and
    // the ROM build's "fifo" meets fifo.ASM although fifo.mod is there too. "-c folder.mod" keeps
    // the extension it has.
    struct Case {
        std::string line;
        int status;
        std::string err;
    } cases[] = {
        {"\"$CONVERT\" fifo.mod", 3, noModule(convert, "fifo.mod", "Not a regular file")},
        {"\"$CONVERT\" zero.mod", 3, noModule(convert, "zero.mod", "Not a regular file")},
        {"\"$CONVERT\" folder.mod", 3, noModule(convert, "folder.mod", "Is a directory")},
        {"\"$CONVERT\" -c fifo song.mod", 4, noOptions(convert, "fifo.CFG", "Not a regular file")},
        {"\"$CONVERT\" -c folder.mod song.mod", 4,
         noOptions(convert, "folder.mod", "Is a directory")},
        {"\"$PREVIEW\" -w x fifo.mod", 3, noModule(preview, "fifo.mod", "Not a regular file")},
        {"\"$PREVIEW\" -w x zero.mod", 3, noModule(preview, "zero.mod", "Not a regular file")},
        {"\"$PREVIEW\" -w x folder.mod", 3, noModule(preview, "folder.mod", "Is a directory")},
        {"\"$PREVIEW\" -w x -c fifo song.mod", 4,
         noOptions(preview, "fifo.CFG", "Not a regular file")},
        {"\"$BUILDROM\" fifo.mod", 3, noModule(buildRom, "fifo.mod", "Not a regular file")},
        {"\"$BUILDROM\" folder.mod", 3, noModule(buildRom, "folder.mod", "Is a directory")},
        {"\"$BUILDROM\" -c fifo song.mod", 4,
         noOptions(buildRom, "fifo.CFG", "Not a regular file")},
        {"\"$BUILDROM\" fifo", 1,
         said(buildRom, {"cannot read the assembly file \"fifo.ASM\"", "Not a regular file"})},
        {"\"$BUILDROM\" folder.ASM", 1,
         said(buildRom, {"cannot read the assembly file \"folder.ASM\"", "Is a directory"})},
    };
    for (const Case &c : cases) {
        // A program that blocks in open() or read() is stopped, and fails the case.
        const CliRun run = shell(dir, "timeout 20 " + c.line);
        // timeout ends a stopped run with status 124, which is none of the expected values, so a
        // program that hangs fails here after 20 seconds instead of holding up the whole suite.
        EXPECT_EQ(run.status, c.status) << c.line;
        EXPECT_EQ(run.err, c.err) << c.line;
    }
    // Only what the test made itself may be left. The runs with "-w x" must not have created a
    // file either, since their module was refused.
    EXPECT_EQ(testing::folderEntries(dir),
              (std::vector<std::string>{"fifo.ASM", "fifo.CFG", "fifo.mod", "folder.ASM",
                                        "folder.mod", "song.mod", "zero.mod"}));
}

TEST(HostileFiles, MessagesShowControlBytesAsEscapes) {
    ScratchDir dir;
    modbuild::Song song = testing::smallSong();
    // Four bytes, the length of a tag, which clear the screen on a terminal that receives them
    // raw.
    song.tag = "\x1b[2J";
    writeSong(dir, "clear.mod", song);
    writeSong(dir, "m\u00e9lodie.mod", song);
    writeSong(dir, "song.mod", testing::smallSong());
    // The name carries an escape sequence that sets a window title, the BEL that ends it and a
    // carriage return. Single quotes bring it through the shell unchanged, with its semicolon.
    const std::string gone = "'gone\x1b]0;title\x07\r.mod'";
    // The same name as a message must show it: each control byte becomes \x and two lower-case hex
    // digits, so the carriage return is \x0d. Printable characters between them stay as they are.
    const std::string goneShown = "\"gone\\x1b]0;title\\x07\\x0d.mod\"";
    const std::string missing = "No such file or directory";
    const auto tagRefused = [](const std::string &program) {
        return said(program, {"Unknown or not supported MOD Tag.", "(\"\\x1b[2J\")",
                              "a tag Warbler does not know; it reads M.K., M!K!, FLT4 and 4CHN"});
    };
    // The "Try" line is added outside said() because it does not begin with the program's name.
    const auto unknownOption = [](const std::string &program) {
        return said(program, {"unknown option -\\x1b[5m"}) + "Try '" + program + " --help'.\n";
    };
    const std::string convert = "warbler-convert", preview = "warbler-preview",
                      buildRom = "warbler-build-rom";
    struct Case {
        std::string line;
        int status;
        std::string err;
    } cases[] = {
        {"\"$CONVERT\" clear.mod", 3, tagRefused(convert)},
        {"\"$CONVERT\" " + gone, 3,
         said(convert, {"Couldn't open inputfile:", goneShown, missing})},
        // UTF-8 stays readable; a C1 control (U+009B, a CSI to some terminals) and a byte
        // that is not UTF-8 do not.
        {"\"$CONVERT\" '\u00e9t\u00e9\u009b\xff.mod'", 3,
         said(convert,
              {"Couldn't open inputfile:", "\"\u00e9t\u00e9\\xc2\\x9b\\xff.mod\"", missing})},
        {"\"$CONVERT\" '-\x1b[5m'", 2, unknownOption(convert)},
        {"\"$CONVERT\" -q m\u00e9lodie.mod", 3, tagRefused(convert)},
        {"\"$PREVIEW\" -w x clear.mod", 3, tagRefused(preview)},
        {"\"$PREVIEW\" -w x " + gone, 3,
         said(preview, {"Couldn't open inputfile:", goneShown, missing})},
        {"\"$PREVIEW\" -w x -c 'c\x1b[1m' song.mod", 4,
         said(preview, {"Couldn't open config file:", "c\\x1b[1m.CFG", missing})},
        {"\"$PREVIEW\" '-\x1b[5m'", 2, unknownOption(preview)},
        {"\"$BUILDROM\" clear.mod", 3, tagRefused(buildRom)},
        {"\"$BUILDROM\" " + gone, 3,
         said(buildRom, {"Couldn't open inputfile:", goneShown, missing})},
        {"\"$BUILDROM\" '-\x1b[5m'", 2, unknownOption(buildRom)},
    };
    for (const Case &c : cases) {
        const CliRun run = shell(dir, c.line);
        EXPECT_EQ(run.status, c.status) << c.line;
        EXPECT_EQ(run.err, c.err) << c.line;
        // This looks at the output alone. The comparison above would also pass if an escape byte
        // had slipped into an expected string by mistake.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\x1b'), 0) << c.line;
    }

    // What the assembler says names the user's file, escaped too.
    testing::writeFile(dir.file("bad\x1b[1m.ASM"), {' ', 'l', 'd', ' ', 'a', ',', '(', '\n'});
    const CliRun assembled = shell(dir, "\"$BUILDROM\" 'bad\x1b[1m.ASM'");
    EXPECT_EQ(assembled.status, 1);
    // Only the first and the last line are fixed, as the wording between them belongs to the
    // assembler and may differ from one release to another.
    EXPECT_TRUE(assembled.err.starts_with(said(buildRom, {"bad\\x1b[1m.ASM: Assembler messages:"})))
        << assembled.err;
    EXPECT_TRUE(assembled.err.ends_with(said(buildRom, {"assembling \"bad\\x1b[1m.ASM\" failed"})))
        << assembled.err;
    EXPECT_EQ(std::count(assembled.err.begin(), assembled.err.end(), '\x1b'), 0);
}

TEST(HostileFiles, AnEmptyNameIsAUsageError) {
    ScratchDir dir;
    writeSong(dir, "song.mod", testing::smallSong());
    // The last field is what the message must call the empty name: the option just as it was
    // typed, short or long, or the word the help uses for the plain argument.
    struct Case {
        const char *line;
        const char *program;
        const char *what;
    } cases[] = {
        {"\"$CONVERT\" -c '' song.mod", "warbler-convert", "-c"},
        {"\"$CONVERT\" --options= song.mod", "warbler-convert", "--options"},
        {"\"$CONVERT\" -o '' song.mod", "warbler-convert", "-o"},
        {"\"$CONVERT\" --output '' song.mod", "warbler-convert", "--output"},
        {"\"$CONVERT\" --name= - <song.mod", "warbler-convert", "--name"},
        {"\"$CONVERT\" ''", "warbler-convert", "MODULE"},
        {"\"$WARBLER\" ''", "warbler", "MODULE"},
        {"\"$PREVIEW\" -w '' song.mod", "warbler-preview", "-w"},
        {"\"$PREVIEW\" --vgm= song.mod", "warbler-preview", "--vgm"},
        {"\"$PREVIEW\" -w x -c '' song.mod", "warbler-preview", "-c"},
        {"\"$PREVIEW\" -w x ''", "warbler-preview", "MODULE"},
        {"\"$BUILDROM\" -o '' song.mod", "warbler-build-rom", "-o"},
        {"\"$BUILDROM\" --options= song.mod", "warbler-build-rom", "--options"},
        {"\"$BUILDROM\" ''", "warbler-build-rom", "SONG"},
    };
    for (const Case &c : cases) {
        const CliRun run = shell(dir, c.line);
        const std::string program = c.program;
        // An empty name is a fault of the command line, status 2. Looking for such a file would
        // end in 3 or 4 and a message with nothing between its quotes.
        EXPECT_EQ(run.status, 2) << c.line;
        EXPECT_EQ(run.err, program + ": empty name given for " + c.what + "\nTry '" + program +
                               " --help'.\n")
            << c.line;
        // Checked inside the loop, so that a stray file is blamed on the command that made it.
        EXPECT_EQ(testing::folderEntries(dir), std::vector<std::string>{"song.mod"}) << c.line;
    }
}

TEST(HostileFiles, AStandardOutputThatRefusesWritesFailsTheRun) {
    ScratchDir dir;
    writeSong(dir, "song.mod", testing::smallSong());
    const std::string refused = "Couldn't write to standard output:\n";
    // /dev/full accepts being opened and refuses the data. Buffered output may meet that refusal
    // only when it is flushed, so a program has to flush and check before it chooses its status.
    // The -q runs that write to a named file send nothing to standard output and therefore
    // succeed.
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
        {"\"$PREVIEW\" --help >/dev/full", 1,
         "warbler-preview: " + refused + "warbler-preview: No space left on device\n"},
        {"\"$PREVIEW\" --version >/dev/full", 1,
         "warbler-preview: " + refused + "warbler-preview: No space left on device\n"},
        {"\"$BUILDROM\" --help >/dev/full", 1,
         "warbler-build-rom: " + refused + "warbler-build-rom: No space left on device\n"},
        {"\"$BUILDROM\" --version >/dev/full", 1,
         "warbler-build-rom: " + refused + "warbler-build-rom: No space left on device\n"},
        {"\"$PREVIEW\" -q -o - song.mod >/dev/full", 1,
         "warbler-preview: Couldn't write the VGM file:\nwarbler-preview: \"-\"\n"
         "warbler-preview: No space left on device\n"},
        {"\"$PREVIEW\" -q -w x.wav song.mod >/dev/full", 0, ""},
        {"\"$CONVERT\" -q -o - song.mod >/dev/full", 1,
         "warbler-convert: There was an error while creating the output file.\n"
         "warbler-convert: No space left on device\n"},
        {"\"$CONVERT\" -q song.mod >/dev/full", 0, ""},
    };
    for (const Case &c : cases) {
        const CliRun run = shell(dir, c.line);
        EXPECT_EQ(run.status, c.status) << c.line;
        // With "-o -" the song itself goes to standard output, and the expected message is the one
        // for that output file, not the general one about standard output.
        EXPECT_EQ(run.err, c.err) << c.line;
    }
}

// A write that fails on the device (a full disk) gives its reason after the message, as a
// failed open does.
TEST(HostileFiles, AFullDiskIsNamedAfterTheMessageOfEveryOutput) {
    ScratchDir dir;
    writeSong(dir, "song.mod", testing::smallSong());
    // Each link gives the device a name with the extension of one kind of output, so the programs
    // treat it as they would a file of that kind.
    for (const char *name : {"full.ASM", "full.CFG", "full.vgm", "full.wav", "full.sms"})
        std::filesystem::create_symlink("/dev/full", dir.file(name));
    const std::string full = "No space left on device";
    // There is no status field, because every case must end with 1. The case of the options file
    // sends its assembly text to /dev/null, so that saving the options is the only write that can
    // fail.
    struct Case {
        const char *line;
        std::string err;
    } cases[] = {
        {"\"$CONVERT\" -q -o full.ASM song.mod",
         said("warbler-convert", {"There was an error while creating the output file.", full})},
        {"\"$CONVERT\" -q -o /dev/null --save-options full.CFG song.mod",
         said("warbler-convert", {"There was an error while creating the config file.", full})},
        {"\"$PREVIEW\" -q -o full.vgm song.mod",
         said("warbler-preview", {"Couldn't write the VGM file:", "\"full.vgm\"", full})},
        {"\"$PREVIEW\" -q -w full.wav song.mod",
         said("warbler-preview", {"Couldn't write the WAV file:", "\"full.wav\"", full})},
        {"\"$BUILDROM\" -o full.sms song.mod",
         said("warbler-build-rom", {"cannot write the image \"full.sms\"", full})},
    };
    for (const Case &c : cases) {
        const CliRun run = shell(dir, c.line);
        EXPECT_EQ(run.status, 1) << c.line;
        // The reason from the system has to be the last line, after the message and, where the
        // message gives one, the file's name.
        EXPECT_EQ(run.err, c.err) << c.line;
    }
}

TEST(HostileFiles, AnExistingOutputIsReplacedOnlyByACompleteWrite) {
    ScratchDir dir;
    // Three patterns make the song long enough for each output to cross the size limit set below.
    writeSong(dir, "song.mod", testing::songOfPatterns(3));
    const std::vector<std::uint8_t> old{'o', 'l', 'd'};
    const auto written = [](const std::string &program, const std::string &kind,
                            const std::string &name) {
        return said(program, {"Couldn't write the " + kind + " file:", "\"" + name + "\"",
                              "File too large"});
    };
    // 2 KB: every one of these files is larger; the write that crosses the limit fails.
    struct Case {
        std::string line;
        const char *output;
        std::string err;
    } cases[] = {
        {"\"$CONVERT\" -q -o old.ASM song.mod", "old.ASM",
         said("warbler-convert",
              {"There was an error while creating the output file.", "File too large"})},
        {"\"$PREVIEW\" -q -o old.vgm song.mod", "old.vgm",
         written("warbler-preview", "VGM", "old.vgm")},
        {"\"$PREVIEW\" -q -w old.wav song.mod", "old.wav",
         written("warbler-preview", "WAV", "old.wav")},
    };
    for (const Case &c : cases) {
        // The old file is written anew for each case, so that its three bytes are there to be lost
        // if a program opens it for writing too early.
        testing::writeFile(dir.file(c.output), old);
        // The limit is set in the shell of this one run and reaches neither the test nor the next
        // case. Crossing it raises SIGXFSZ, which by default ends the process. The expected status
        // and message can only come from a program in which the signal is not fatal and the write
        // returns an error.
        const CliRun run = shell(dir, "ulimit -f 2; " + c.line);
        EXPECT_EQ(run.status, 1) << c.line;
        EXPECT_EQ(run.err, c.err) << c.line;
        EXPECT_EQ(testing::readFile(dir.file(c.output)), old) << c.line;
        // The list holds the old output and the module, so a partly written file under another
        // name would show up here.
        EXPECT_EQ(testing::folderEntries(dir), (std::vector<std::string>{c.output, "song.mod"}))
            << c.line << ": no temporary file is left";
        // Removed so that the list of the next case again holds just one output beside the module.
        std::filesystem::remove(dir.file(c.output));
    }

    // The image too is written beside the old one and renamed over it: a second name of the
    // old file keeps the old bytes, where a write into the file would have changed both.
    testing::writeFile(dir.file("old.sms"), old);
    // Both names now lead to the same bytes on the disk. Renaming a new file over old.sms moves
    // only that name and leaves kept.sms with the old content.
    std::filesystem::create_hard_link(dir.file("old.sms"), dir.file("kept.sms"));
    const CliRun built = shell(dir, "\"$BUILDROM\" -o old.sms song.mod");
    EXPECT_EQ(built.status, 0) << built.err;
    // $10000 is 65536 bytes, so the new image is a full 64 KB and cannot be mistaken for the three
    // old bytes.
    EXPECT_EQ(testing::readFile(dir.file("old.sms")).size(), 0x10000u);
    EXPECT_EQ(testing::readFile(dir.file("kept.sms")), old);
    EXPECT_EQ(testing::folderEntries(dir),
              (std::vector<std::string>{"kept.sms", "old.sms", "song.mod"}));
}

TEST(HostileNames, NoNameEndsALineOfTheAssemblyFile) {
    ScratchDir dir;
    // The converter quotes the module's name in a comment. Copied raw, the line end would close
    // that comment and the .incbin after it would be assembled as a directive.
    const std::string odd = "a\r.incbin \"secret\"\n\x1b[1m\".mod";
    writeSong(dir, odd, testing::smallSong());
    writeSong(dir, "plain.mod", testing::smallSong());
    // Single quotes keep the line ends, the double quotes and the escape byte of the name together
    // as one argument.
    ASSERT_EQ(convert(dir, "-q -o odd.ASM '" + odd + "'").status, 0);
    ASSERT_EQ(convert(dir, "-q -o plain.ASM plain.mod").status, 0);
    const std::string text = testing::readText(dir.file("odd.ASM"));
    const std::string plain = testing::readText(dir.file("plain.ASM"));
    const auto lines = [](const std::string &t) { return std::count(t.begin(), t.end(), '\n'); };
    // Both files hold the same song, so one extra line could only come from the name.
    EXPECT_EQ(lines(text), lines(plain));
    // Each control byte becomes one question mark: the carriage return gives the first, the line
    // feed and the escape byte the pair. The double quotes stay, as they do no harm inside a
    // comment.
    EXPECT_NE(text.find("; Original MOD file: \"a?.incbin \"secret\"??[1m\".mod\"\r\n"),
              std::string::npos);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
}

// The song name's bytes in the built image, whatever they are: tools/build-rom assembles
// what the converter wrote with GNU as.
TEST(HostileNames, TheRomHoldsExactlyTheSongNamesBytes) {
    ScratchDir dir;
    modbuild::Song song = testing::smallSong();
    // Exactly 20 bytes, the whole width of a module's title field. Among them are the characters
    // that matter in an assembler string or line: quote, backslash, line ends and semicolon. The
    // length is given so that the final zero byte is kept.
    song.name = std::string("a\"b\\c\r\nd\x1b[0m\x7f\xff;\x01\tZ\x80\x00", 20);
    writeSong(dir, "song.mod", song);
    ASSERT_EQ(convert(dir, "-q song.mod").status, 0);
    // The image appears as song.sms beside the assembly file. An ASSERT follows, because without a
    // built image there is nothing to read.
    const CliRun built = shell(dir, "'" + testing::sourceDir() + "/tools/build-rom' song.ASM");
    ASSERT_EQ(built.status, 0) << built.err;
    const std::vector<std::uint8_t> image = testing::readFile(dir.file("song.sms"));
    // Guards the two iterators below, which would run past the end of a shorter image.
    ASSERT_GE(image.size(), 0x7F80u + 21);
    // The name starts at $7F80 and takes 20 bytes, so the 21st byte, at $7F94, is the zero that
    // ends it.
    std::string name(image.begin() + 0x7F80, image.begin() + 0x7F80 + 21);
    std::string expected = song.name;
    // Index 19 is the last byte of the name, the zero given above. Left as it is, it would end the
    // text one character early.
    expected[19] = ' '; // a zero byte of the name is a blank
    // The closing zero is added as a string of length 1, since appending an empty literal would
    // add nothing and the lengths would differ.
    EXPECT_EQ(name, expected + std::string(1, '\0'));
}

} // namespace
} // namespace warbler
