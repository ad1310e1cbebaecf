// What the command-line programs share, held to one table of them: the options they
// all take read and spoken of alike, one --version line, no output ever a file the run reads, and
// no file read further than a module reaches.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>

#include "cli_run.h"
#include "fixtures.h"
#include "util/version.h"

namespace warbler {
namespace {

using testing::CliRun;
using testing::ScratchDir;
using testing::shell;

struct Program {
    std::string name;
    std::string variable; // as testing::shell names it
    std::string run;      // what makes it do something once the module is there
};

const Program programs[] = {
    {"warbler-convert", "$CONVERT", ""},
    {"warbler-preview", "$PREVIEW", "-w x "},
    {"warbler-build-rom", "$BUILDROM", ""},
    {"warbler-bank", "$BANK", "-o bk "},
};

std::string usageError(const Program &program, const std::string &problem) {
    return program.name + ": " + problem + "\nTry '" + program.name + " --help'.\n";
}

// The lines of an option's help in the --help text: its own line (which begins with blanks
// and the option) and those below it that continue it.
std::string helpOf(const std::string &help, const std::string &option) {
    std::size_t start = help.find(option);
    while (start != std::string::npos &&
           help.find_last_not_of(' ', start - 1) != help.rfind('\n', start))
        start = help.find(option, start + 1);
    if (start == std::string::npos)
        return {};
    std::size_t end = help.find('\n', start);
    while (end != std::string::npos && help.compare(end + 1, 8, std::string(8, ' ')) == 0)
        end = help.find('\n', end + 1);
    // The help column differs between the programs; the words do not.
    std::string lines = help.substr(start, end - start);
    std::string words;
    for (const char c : lines)
        if (c != ' ' || (!words.empty() && words.back() != ' '))
            words += c;
    return words;
}

TEST(SharedOptions, EveryProgramReadsAndSpeaksOfThemAlike) {
    ScratchDir dir;
    testing::writeSong(dir, "song.mod", testing::smallSong());
    std::string optionsHelp;
    std::string formatHelp;
    for (const Program &program : programs) {
        const std::string line = "\"" + program.variable + "\" ";
        const bool takesFormat =
            program.name != "warbler-preview" && program.name != "warbler-bank";
        struct Case {
            std::string args;
            int status;
            std::string err;
        } cases[] = {
            {program.run + "song.mod -c", 2, usageError(program, "-c needs a FILE")},
            {program.run + "song.mod --options", 2, usageError(program, "--options needs a FILE")},
            {program.run + "--options= song.mod", 2,
             usageError(program, "empty name given for --options")},
            {program.run + "-c nothing song.mod", 4,
             program.name + ": Couldn't open config file:\n" + program.name + ": nothing.CFG\n" +
                 program.name + ": No such file or directory\n"},
        };
        const Case formatCases[] = {
            {"song.mod --format", 2, usageError(program, "--format needs a NAME")},
            {"--format=tick song.mod", 2,
             usageError(program, "--format takes standard or extended, not \"tick\"")},
        };
        for (const Case &c : cases) {
            const CliRun run = shell(dir, line + c.args);
            EXPECT_EQ(run.status, c.status) << program.name << " " << c.args;
            EXPECT_EQ(run.err, c.err) << program.name << " " << c.args;
        }
        for (const Case &c : formatCases) {
            if (!takesFormat)
                continue;
            const CliRun run = shell(dir, line + c.args);
            EXPECT_EQ(run.status, c.status) << program.name << " " << c.args;
            EXPECT_EQ(run.err, c.err) << program.name << " " << c.args;
        }
        const CliRun version = shell(dir, line + "--version");
        EXPECT_EQ(version.status, 0) << program.name;
        EXPECT_EQ(version.out,
                  "Warbler " + std::string(versionText) + std::string(creditText) + "\n")
            << program.name << ": every program's --version says the same";
        const std::string usage = shell(dir, line + "--help").out;
        const std::string help = helpOf(usage, "-c, --options FILE");
        EXPECT_NE(help, "") << program.name;
        if (optionsHelp.empty())
            optionsHelp = help;
        EXPECT_EQ(help, optionsHelp) << program.name;
        if (takesFormat) {
            const std::string format = helpOf(usage, "--format NAME");
            EXPECT_NE(format, "") << program.name;
            if (formatHelp.empty())
                formatHelp = format;
            EXPECT_EQ(format, formatHelp) << program.name;
        }
    }
    EXPECT_EQ(testing::folderEntries(dir), std::vector<std::string>{"song.mod"});
}

// The module, the options file of -c and the replay routine the ROM build takes are read by
// the run; an output by any of their names, or by a link to one, is refused before anything
// is written.
TEST(SharedOptions, NoOutputIsAFileTheRunReads) {
    ScratchDir dir;
    testing::writeSong(dir, "song.mod", testing::smallSong());
    ASSERT_EQ(
        shell(dir, "\"$CONVERT\" -q --save-options s.CFG --save-settings s.toml song.mod").status,
        0);
    std::filesystem::copy_file(testing::sourceDir() + "/player/TRILLO.INC", dir.file("TRILLO.INC"));
    std::filesystem::create_symlink("s.CFG", dir.file("link.CFG"));
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const std::string &name : testing::folderEntries(dir))
        files[name] = testing::readFile(dir.file(name));
    const auto over = [](const std::string &program, const std::string &read,
                         const std::string &name) {
        return program + ": The output file would be the " + read + " file itself:\n" + program +
               ": \"" + name + "\"\n";
    };
    const auto apart = [](const std::string &output, const std::string &other,
                          const std::string &name) {
        return "warbler-convert: The " + output + " would be the " + other +
               " itself:\nwarbler-convert: \"" + name + "\"\n";
    };
    const std::string convert = "warbler-convert", preview = "warbler-preview";
    struct Case {
        std::string line;
        std::string err;
    } cases[] = {
        {"\"$CONVERT\" -c s.CFG -o s.CFG song.mod", over(convert, "options", "s.CFG")},
        {"\"$CONVERT\" -c s -o link.CFG song.mod", over(convert, "options", "link.CFG")},
        {"\"$CONVERT\" -c s.CFG -o s.CFG - <song.mod", over(convert, "options", "s.CFG")},
        {"\"$CONVERT\" -c s.CFG --suggest --save-options link.CFG song.mod",
         over(convert, "options", "link.CFG")},
        {"\"$CONVERT\" -c s.CFG --save-options song.mod song.mod",
         over(convert, "module", "song.mod")},
        {"\"$CONVERT\" --save-settings song.mod song.mod", over(convert, "module", "song.mod")},
        {"\"$CONVERT\" -c s.CFG --save-settings link.CFG song.mod",
         over(convert, "options", "link.CFG")},
        {"\"$CONVERT\" --settings s.toml -o s.toml song.mod", over(convert, "settings", "s.toml")},
        {"\"$CONVERT\" --settings s.toml --save-settings s.toml song.mod",
         over(convert, "settings", "s.toml")},
        {"\"$CONVERT\" --save-settings song.ASM song.mod",
         apart("settings file", "output file", "song.ASM")},
        {"\"$CONVERT\" --save-options x.CFG --save-settings x.CFG song.mod",
         apart("settings file", "options file", "x.CFG")},
        {"\"$PREVIEW\" -c s.CFG -w s.CFG song.mod", over(preview, "options", "s.CFG")},
        {"\"$PREVIEW\" --settings s.toml -w s.toml song.mod", over(preview, "settings", "s.toml")},
        {"\"$PREVIEW\" -c s.CFG -o link.CFG song.mod", over(preview, "options", "link.CFG")},
        {"\"$BUILDROM\" -c s.CFG -o s.CFG song.mod",
         "warbler-build-rom: the image would be written over \"s.CFG\" itself\n"},
        {"\"$BUILDROM\" --settings s.toml -o s.toml song.mod",
         "warbler-build-rom: the image would be written over \"s.toml\" itself\n"},
        {"\"$BUILDROM\" -o TRILLO.INC song.ASM",
         "warbler-build-rom: the image would be written over \"./TRILLO.INC\" itself\n"},
    };
    for (const Case &c : cases) {
        const CliRun run = shell(dir, c.line);
        EXPECT_EQ(run.status, 2) << c.line;
        EXPECT_EQ(run.err, c.err) << c.line;
        for (const auto &[name, bytes] : files)
            EXPECT_TRUE(testing::readFile(dir.file(name)) == bytes)
                << c.line << ": " << name << " changed";
        EXPECT_EQ(testing::folderEntries(dir).size(), files.size()) << c.line;
    }
}

// The largest peak memory of the programs this test has run, in KB.
long largestChildPeak() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// A module followed by 256 MB of nothing (a sparse file) is read as far as a module reaches
// (4 MB), by every program; a file named otherwise than .mod is looked at as far too before
// the ROM build takes it for a module.
TEST(SharedOptions, AHugeFileIsReadNoFurtherThanAModuleReaches) {
    ScratchDir dir;
    testing::writeSong(dir, "big.mod", testing::smallSong());
    std::filesystem::resize_file(dir.file("big.mod"), std::uintmax_t{256} << 20);
    std::filesystem::create_symlink("big.mod", dir.file("big.bin"));
    constexpr long mostKilobytes = 64 * 1024;
    const char *const lines[] = {
        "\"$CONVERT\" -q --suggest big.mod",
        "\"$CONVERT\" --info big.mod",
        "\"$PREVIEW\" -q -o big.vgm big.mod",
        "\"$BUILDROM\" -o big.sms big.bin",
    };
    for (const char *line : lines) {
        const CliRun run = shell(dir, line);
        EXPECT_EQ(run.status, 0) << line << ": " << run.err;
        EXPECT_LT(largestChildPeak(), mostKilobytes) << "KB at the most, after " << line;
    }
    std::printf("largest peak memory of a program run: %ld KB\n", largestChildPeak());

    // A text as long is no assembly file of a song.
    std::vector<std::uint8_t> text(4195327, ';');
    for (std::size_t i = 79; i < text.size(); i += 80)
        text[i] = '\n';
    testing::writeFile(dir.file("long.ASM"), text);
    const CliRun run = shell(dir, "\"$BUILDROM\" long.ASM");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "warbler-build-rom: the assembly file \"long.ASM\" is longer than 4195326 "
                       "bytes, more than any song's program\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("long.sms")));
}

} // namespace
} // namespace warbler
