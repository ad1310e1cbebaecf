// tools/build-rom: the song-size limit, the choice of TRILLO.INC, awkward file names and
// the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "rom_build.h"
#include "tests/engine/fixtures.h"

using namespace warbler;
using namespace warbler::testing;
namespace fs = std::filesystem;

namespace {

// A module whose highest pattern is `highestPattern`, each pattern with a note.
modbuild::Song songOfPatterns(std::uint8_t highestPattern) {
    modbuild::Song song;
    song.name = "size test";
    song.samples[0] = {"lead", 64, 8, 8, std::vector<std::int8_t>(64, 40)};
    song.songLength = static_cast<std::uint8_t>(highestPattern + 1);
    for (std::uint8_t p = 0; p <= highestPattern; ++p) {
        song.order[p] = p;
        song.at(p, 0, 0) = {static_cast<std::uint16_t>(200 + p), 1, 0, 0};
    }
    return song;
}

bool contains(const std::vector<std::uint8_t> &image, std::string_view text) {
    return std::search(image.begin(), image.end(), text.begin(), text.end()) != image.end();
}

// Converts `song` into dir/song.ASM.
void convert(const ScratchDir &dir, const modbuild::Song &song) {
    writeFile(dir.file("song.mod"), modbuild::build(song));
    ASSERT_EQ(runProgram({converterProgram(), "-q", "song.mod"}, dir.path.string()).exitStatus, 0);
}

TEST(BuildRom, TheLargestSongThatFitsBuildsAndOneMorePatternIsAClearError) {
    // The program before the song takes a few hundred bytes, so 62 patterns fit below the
    // header at $7F80 and 63 do not.
    ScratchDir dir;
    const BuiltRom fits = buildRom(dir.path.string(), songOfPatterns(61), {});
    ASSERT_EQ(fits.failure, "");
    EXPECT_EQ(fits.image.size(), 0x10000u);

    ScratchDir big;
    convert(big, songOfPatterns(62));
    const ProgramRun run = runProgram({buildRomScript(), "song.ASM"}, big.path.string());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.output.find("$7F80"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("32 KB"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("too long"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(big.file("song.sms"))) << "no broken image is left";
}

TEST(BuildRom, NamesWithBlanksDashesAndShellCharactersAreJustNames) {
    ScratchDir dir;
    convert(dir, songOfPatterns(1));
    const std::vector<std::uint8_t> plain = [&] {
        EXPECT_EQ(runProgram({buildRomScript(), "song.ASM"}, dir.path.string()).exitStatus, 0);
        return readFile(dir.file("song.sms"));
    }();
    ASSERT_EQ(plain.size(), 0x10000u);

    const fs::path odd = dir.path / "a folder" / "-x $(touch pwned) `touch pwned2`;'\" *";
    fs::create_directories(odd);
    fs::copy_file(dir.file("song.ASM"), odd / "-my song.ASM");
    const ProgramRun byDefault =
        runProgram({buildRomScript(), "--", (odd / "-my song.ASM").string()}, dir.path.string());
    EXPECT_EQ(byDefault.exitStatus, 0) << byDefault.output;
    EXPECT_EQ(readFile((odd / "-my song.sms").string()), plain);

    const ProgramRun relative =
        runProgram({buildRomScript(), "-o", "-out $HOME.sms", "--", "-my song.ASM"}, odd.string());
    EXPECT_EQ(relative.exitStatus, 0) << relative.output;
    EXPECT_EQ(readFile((odd / "-out $HOME.sms").string()), plain);
    EXPECT_FALSE(fs::exists(dir.path / "pwned") || fs::exists(odd / "pwned") ||
                 fs::exists(dir.path / "pwned2") || fs::exists(odd / "pwned2"));
}

TEST(BuildRom, ATrilloIncBesideTheFileIsTakenOverOurs) {
    ScratchDir dir;
    convert(dir, songOfPatterns(0));
    ASSERT_EQ(runProgram({buildRomScript(), "song.ASM"}, dir.path.string()).exitStatus, 0);
    EXPECT_FALSE(contains(readFile(dir.file("song.sms")), "BESIDE"));

    std::string routine = readText(sourceDir() + "/player/TRILLO.INC");
    writeFile(dir.file("TRILLO.INC"), [&] {
        const std::string text = routine + ".text \"BESIDE\"\r\n";
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }());
    const ProgramRun run =
        runProgram({buildRomScript(), "song.ASM", "-o", "beside.sms"}, dir.path.string());
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(contains(readFile(dir.file("beside.sms")), "BESIDE"));
}

TEST(BuildRom, ARoutineThatLacksAnEntryPointGivesNoImage) {
    ScratchDir dir;
    convert(dir, songOfPatterns(0));
    std::string routine = readText(sourceDir() + "/player/TRILLO.INC");
    const std::size_t at = routine.find("TRILLO_TOGGLE_SOUND:");
    ASSERT_NE(at, std::string::npos);
    routine.replace(at, 20, "TRILLO_SWITCH_SOUND:");
    writeFile(dir.file("TRILLO.INC"), std::vector<std::uint8_t>(routine.begin(), routine.end()));
    const ProgramRun run = runProgram({buildRomScript(), "song.ASM"}, dir.path.string());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.output.find("TRILLO_TOGGLE_SOUND"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(dir.file("song.sms")));
}

// Our routine is read unchanged by TASM-style assemblers and GNU as alike: labels with ":",
// "NAME = value", only ".db" and ".dw" among the directives, "$" hex or decimal, no macros.
TEST(TrilloInc, KeepsToTheDialectBothKindsOfAssemblerRead) {
    std::istringstream in(readText(sourceDir() + "/player/TRILLO.INC"));
    const std::regex label(R"(^[A-Z_][A-Z0-9_]*:$)");
    const std::regex constant(R"(^[A-Z_][A-Z0-9_]* = (\$[0-9A-F]+|[0-9]+)$)");
    const std::regex instruction(R"(^  ([a-z]+|\.db|\.dw)( [^.#\\]*)?$)");
    const std::regex foreignNumber(R"((0x|[0-9][0-9A-Fa-f]*[hH]\b|%[01]))");
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string code = line.substr(0, line.find(';'));
        const std::string trimmed = code.substr(0, code.find_last_not_of(' ') + 1);
        if (trimmed.empty())
            continue;
        EXPECT_TRUE(std::regex_match(trimmed, label) || std::regex_match(trimmed, constant) ||
                    std::regex_match(trimmed, instruction))
            << "line " << number << ": " << line;
        EXPECT_FALSE(std::regex_search(trimmed, foreignNumber))
            << "line " << number << ": " << line;
    }
    EXPECT_GT(number, 100);
}

TEST(BuildRom, CommandLineMistakes) {
    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string message;
    };
    const Case cases[] = {
        {{}, 2, "no SONG.ASM given"},
        {{"a.ASM", "b.ASM"}, 2, "only one SONG.ASM may be given"},
        {{"-z"}, 2, "unknown option -z"},
        {{"song.ASM", "-o"}, 2, "-o needs an IMAGE"},
        {{"missing.ASM"}, 1, "cannot read the assembly file \"missing.ASM\""},
    };
    ScratchDir dir;
    for (const Case &c : cases) {
        std::vector<std::string> arguments{buildRomScript()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramRun run = runProgram(arguments, dir.path.string());
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
        EXPECT_NE(run.output.find("build-rom: " + c.message), std::string::npos) << run.output;
    }
    const ProgramRun help = runProgram({buildRomScript(), "--help"}, dir.path.string());
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_TRUE(help.output.starts_with("Usage: build-rom SONG.ASM [-o IMAGE]")) << help.output;
}

} // namespace
