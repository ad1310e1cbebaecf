// What a user reads about the command lines: every program's --help fits a terminal of 80
// columns and names the options its manual page names, and the pages carry the version.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include "cli_run.h"
#include "fixtures.h"
#include "util/version.h"

namespace warbler {
namespace {

using testing::CliRun;
using testing::ScratchDir;
using testing::shell;

struct Program {
    const char *name;     // and the name of its page, app/NAME.1
    const char *variable; // how testing::shell names it
};

constexpr Program programs[] = {
    {"warbler", "$WARBLER"},         {"warbler-convert", "$CONVERT"},
    {"warbler-preview", "$PREVIEW"}, {"warbler-build-rom", "$BUILDROM"},
    {"warbler-bank", "$BANK"},
};

std::string manualPage(const std::string &name) {
    std::ifstream in(testing::sourceDir() + "/app/" + name + ".1");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The page as it reads: "\-" is a dash, "\fB" and the like change only the font.
std::string pageText(const std::string &name) {
    std::string text = std::regex_replace(manualPage(name), std::regex(R"(\\-)"), "-");
    return std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
}

// "-x" and "--long" wherever they stand alone: not the dash of "16-bit" or "z80-unknown".
std::set<std::string> optionsIn(const std::string &text) {
    std::set<std::string> found;
    const std::regex option(R"((^|[^A-Za-z0-9-])(--?[a-z][a-z-]*))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        found.insert((*it)[2]);
    return found;
}

TEST(CommandLineHelp, FitsInEightyColumnsAndNamesWhatThePageNamesAndTheProgramTakes) {
    ScratchDir dir;
    for (const Program &program : programs) {
        const CliRun help = shell(dir, std::string("\"") + program.variable + "\" --help");
        EXPECT_EQ(help.status, 0) << program.name;
        EXPECT_EQ(help.err, "") << program.name;
        std::istringstream lines(help.out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 80u) << program.name << ": " << line;

        const std::set<std::string> named = optionsIn(help.out);
        EXPECT_EQ(named, optionsIn(pageText(program.name))) << program.name;
        EXPECT_TRUE(named.contains("--help") && named.contains("--version")) << program.name;
        // Each one is the program's own: alone it may lack its value or the module, but it is
        // never unknown. (warbler answers only its two at once: any other starts the screen.)
        for (const std::string &option : named) {
            const CliRun alone =
                shell(dir, std::string("\"") + program.variable + "\" " + option + " </dev/null");
            EXPECT_EQ(alone.err.find("unknown option"), std::string::npos)
                << program.name << " " << option << ": " << alone.err;
            if (std::string_view(program.name) == "warbler") {
                EXPECT_EQ(alone.status, 0) << option;
            }
        }
        if (std::string_view(program.name) != "warbler") {
            const CliRun unknown =
                shell(dir, std::string("\"") + program.variable + "\" --no-such-option");
            EXPECT_NE(unknown.err.find("unknown option --no-such-option"), std::string::npos)
                << program.name;
        }
    }
}

// The pages carry the version by hand; the project's version is the one source.
TEST(ManualPages, EachCarriesTheProjectsVersion) {
    for (const Program &program : programs) {
        std::istringstream page(manualPage(program.name));
        std::string title;
        std::getline(page, title);
        std::smatch fields;
        ASSERT_TRUE(std::regex_match(
            title, fields, std::regex(R"re(\.TH (\S+) 1 "\d{4}" "([^"]*)" "User Commands")re")))
            << program.name << ": " << title;
        std::string name = program.name;
        for (char &c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(fields[1], name) << program.name;
        EXPECT_EQ(fields[2], "Warbler " + std::string(versionText)) << program.name;
    }
}

} // namespace
} // namespace warbler
