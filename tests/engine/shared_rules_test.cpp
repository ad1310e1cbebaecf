// What the three command-line programs share, held to one table of them: the options they
// all take read and spoken of alike.
#include <gtest/gtest.h>

#include <string>

#include "cli_run.h"
#include "fixtures.h"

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
};

std::string usageError(const Program &program, const std::string &problem) {
    return program.name + ": " + problem + "\nTry '" + program.name + " --help'.\n";
}

// The lines of an option's help in the --help text: its own line and those below it that
// continue it.
std::string helpOf(const std::string &help, const std::string &option) {
    const std::size_t start = help.find(option);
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
    for (const Program &program : programs) {
        const std::string line = "\"" + program.variable + "\" ";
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
        for (const Case &c : cases) {
            const CliRun run = shell(dir, line + c.args);
            EXPECT_EQ(run.status, c.status) << program.name << " " << c.args;
            EXPECT_EQ(run.err, c.err) << program.name << " " << c.args;
        }
        const std::string help = helpOf(shell(dir, line + "--help").out, "-c, --options FILE");
        EXPECT_NE(help, "") << program.name;
        if (optionsHelp.empty())
            optionsHelp = help;
        EXPECT_EQ(help, optionsHelp) << program.name;
    }
    EXPECT_EQ(testing::folderEntries(dir), std::vector<std::string>{"song.mod"});
}

} // namespace
} // namespace warbler
