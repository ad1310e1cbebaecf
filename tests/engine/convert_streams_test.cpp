// warbler-convert in pipelines: "-" for standard input and output, output folders, names
// that exist as they are, devices and FIFOs, and the module never its own output.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "cli_run.h"
#include "fixtures.h"

namespace warbler {
namespace {

using testing::CliRun;
using testing::folderEntries;
using testing::ScratchDir;
using testing::shell;

constexpr const char *statistics = "Effect $5:  0\nEffect $6:  0\nEffect $A:  1\nEffect $C:  1\n"
                                   "Effect $EA: 1\nEffect $EB: 0\n\nTRILLO song size: 1153 bytes "
                                   "(1k)\n";

// A folder with song.mod and the text a plain conversion of it writes (header date fixed).
struct Pipeline : ::testing::Test {
    ScratchDir dir;
    std::string text; // of song.mod converted into a file
    void SetUp() override {
        testing::writeFile(dir.file("song.mod"), modbuild::build(testing::smallSong()));
        ASSERT_EQ(run("\"$CONVERT\" -q -o first.ASM song.mod").status, 0);
        text = testing::readText(dir.file("first.ASM"));
        std::filesystem::remove(dir.file("first.ASM"));
    }
    CliRun run(const std::string &line) const {
        return shell(dir, "export SOURCE_DATE_EPOCH=994636800; " + line);
    }
    // The text as it is for a module that goes by `name`.
    std::string textNamed(const std::string &name) const {
        const std::string banner = "; Original MOD file: \"song.mod\"";
        std::string renamed = text;
        return renamed.replace(renamed.find(banner), banner.size(),
                               "; Original MOD file: \"" + name + "\"");
    }
};

TEST_F(Pipeline, TheModuleFromAPipeAndTheTextIntoOne) {
    // The statistics go to standard error: standard output holds only the file.
    CliRun piped = run("cat song.mod | \"$CONVERT\" -o - --name song.mod - | cat");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, text);
    EXPECT_EQ(piped.err, statistics);
    // Without -o a module from standard input goes to standard output.
    piped = run("cat song.mod | \"$CONVERT\" -q - | cat");
    EXPECT_EQ(piped.out, textNamed("-"));
    EXPECT_EQ(piped.err, "");
    piped = run("\"$CONVERT\" -o - song.mod | head -n 2");
    EXPECT_EQ(piped.out, text.substr(0, text.find("\r\n", text.find("\r\n") + 2) + 2));
    EXPECT_EQ(folderEntries(dir), std::vector<std::string>{"song.mod"})
        << "no file named after \"-\"";
}

// A module takes at most its reach of bytes; what follows on standard input is not read, and
// an endless stream ends the reading there too.
TEST_F(Pipeline, StandardInputIsReadNoFurtherThanAModuleReaches) {
    const std::string cut = "warbler-convert: standard input goes on past the 4195326 bytes a "
                            "module can use; the rest was not read\n";
    CliRun piped =
        run("(cat song.mod; head -c 5000000 /dev/zero) | \"$CONVERT\" -o - --name song.mod -");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, text);
    EXPECT_EQ(piped.err, cut + statistics);
    // The writer of an endless stream stops when the pipe closes; timeout ends a program that
    // reads on, and fails the case.
    piped = run("(cat song.mod; cat /dev/zero) | timeout 20 \"$CONVERT\" -q --name song.mod -");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, text);
    EXPECT_EQ(piped.err, "");
    piped = run("timeout 20 \"$CONVERT\" - </dev/zero");
    EXPECT_EQ(piped.status, 3);
    EXPECT_TRUE(piped.err.starts_with(cut)) << piped.err;
    // Exactly as much as a module can use is no more.
    piped = run("(cat song.mod; head -c $((4195326 - $(wc -c <song.mod))) /dev/zero) | "
                "\"$CONVERT\" -o - --name song.mod -");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, text);
    EXPECT_EQ(piped.err, statistics);
    EXPECT_EQ(folderEntries(dir), std::vector<std::string>{"song.mod"});
}

TEST_F(Pipeline, OutputNamesAreTakenAsEveryToolTakesThem) {
    std::filesystem::create_directory(dir.file("out"));
    struct Case {
        const char *line;
        const char *written; // the file that holds the text
        const char *name;    // the name the module goes by in it
    } cases[] = {
        {"\"$CONVERT\" -q -o out/ song.mod", "out/song.ASM", "song.mod"},
        {"\"$CONVERT\" -q -o out song.mod", "out/song.ASM", "song.mod"},
        {"\"$CONVERT\" -q -o ./ song.mod", "song.ASM", "song.mod"},
        {"echo old >plain && \"$CONVERT\" -q -o plain song.mod", "plain", "song.mod"},
        {"\"$CONVERT\" -q -o fresh song.mod", "fresh.ASM", "song.mod"},
        {"\"$CONVERT\" -q -o out/ --name in/tune.mod - <song.mod", "out/tune.ASM", "in/tune.mod"},
        {"\"$CONVERT\" -q -o piped.asm - <song.mod", "piped.asm", "-"},
    };
    for (const Case &c : cases) {
        const CliRun done = run(c.line);
        EXPECT_EQ(done.status, 0) << c.line << "\n" << done.err;
        EXPECT_EQ(testing::readText(dir.file(c.written)), textNamed(c.name)) << c.line;
        std::filesystem::remove(dir.file(c.written));
        // Nothing else is written: no temporary file, nothing named after "-" or the folder.
        EXPECT_EQ(folderEntries(dir), (std::vector<std::string>{"out", "song.mod"})) << c.line;
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("out"))) << c.line;
    }

    const CliRun noFolder = run("\"$CONVERT\" -o none/ song.mod");
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_EQ(noFolder.err, "warbler-convert: Couldn't open output file:\n"
                            "warbler-convert: \"none/song.ASM\"\n"
                            "warbler-convert: No such file or directory\n");
    const CliRun unnamed = run("\"$CONVERT\" -o out/ - <song.mod");
    EXPECT_EQ(unnamed.status, 2) << "a folder needs a name for the file";
    EXPECT_EQ(run("\"$CONVERT\" --name x.mod song.mod").status, 2);
}

TEST_F(Pipeline, DevicesAndFifosAreWrittenAsStreams) {
    // Nothing beside the device either (as root, /dev is writable).
    const bool besideBefore = std::filesystem::exists("/dev/null.ASM");
    CliRun done = run("\"$CONVERT\" -o /dev/null song.mod");
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(done.out, statistics);
    EXPECT_EQ(folderEntries(dir), std::vector<std::string>{"song.mod"});
    EXPECT_EQ(std::filesystem::exists("/dev/null.ASM"), besideBefore);
    // Our own standard output by its name: one stream, the statistics beside it.
    done = run("\"$CONVERT\" -o /dev/stdout song.mod | cat");
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(done.out, text);
    EXPECT_EQ(done.err, statistics);
    done = run("\"$CONVERT\" -q -o /dev/stdout song.mod >kept.txt");
    EXPECT_EQ(testing::readText(dir.file("kept.txt")), text);

    // A FIFO waits for its reader, whichever of the two starts first.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    done = run("\"$CONVERT\" -q -o pipe song.mod & cat pipe >got.txt; wait $!");
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(testing::readText(dir.file("got.txt")), text);
    done = run("cat pipe >got.txt & \"$CONVERT\" -q -o pipe song.mod; wait");
    EXPECT_EQ(testing::readText(dir.file("got.txt")), text);
}

TEST_F(Pipeline, TheModuleIsNeverItsOwnOutput) {
    const std::string module = testing::readText(dir.file("song.mod"));
    std::filesystem::create_symlink("song.mod", dir.file("link.ASM"));
    std::filesystem::copy_file(dir.file("song.mod"), dir.file("tune.ASM"));
    const char *lines[] = {
        "\"$CONVERT\" -o song.mod song.mod",
        "\"$CONVERT\" -o link.ASM song.mod",
        "\"$CONVERT\" -o ./ tune.ASM",
        "\"$CONVERT\" -o song.mod - <song.mod",
        "\"$CONVERT\" -o - song.mod 1<>song.mod",
        "\"$CONVERT\" -o /dev/stdout song.mod >>song.mod",
    };
    for (const char *line : lines) {
        const CliRun refused = run(line);
        EXPECT_EQ(refused.status, 2) << line;
        EXPECT_EQ(refused.err.rfind("warbler-convert: The output file would be the module file "
                                    "itself:\n",
                                    0),
                  0u)
            << line << "\n"
            << refused.err;
        EXPECT_EQ(testing::readText(dir.file("song.mod")), module) << line;
    }
}

} // namespace
} // namespace warbler
