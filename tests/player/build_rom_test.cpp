// warbler-build-rom: the song-size limit, the choice of TRILLO.INC, awkward file names, the
// completed header, the warnings, the one step from a module, and the command line.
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

// Bytes and characters are compared as integers, so the ASCII markers used here match wherever
// they start in the image. An empty text would be found at the start of a non-empty image, so
// callers pass a real marker.
bool contains(const std::vector<std::uint8_t> &image, std::string_view text) {
    return std::search(image.begin(), image.end(), text.begin(), text.end()) != image.end();
}

// Converts `song` into dir/song.ASM.
void convert(const ScratchDir &dir, const modbuild::Song &song) {
    // The module has to be on disk before the converter runs, and the converter gets a bare name
    // because the scratch directory is its working directory. The ASSERT needs a function that
    // returns void, which is why the path of song.ASM is not handed back.
    writeFile(dir.file("song.mod"), modbuild::build(song));
    ASSERT_EQ(runProgram({converterProgram(), "-q", "song.mod"}, dir.path.string()).exitStatus, 0);
}

TEST(BuildRom, TheLargestSongThatFitsBuildsAndOneMorePatternIsAClearError) {
    // The program before the song takes a few hundred bytes, so 62 patterns fit below the
    // header at $7F80 and 63 do not.
    ScratchDir dir;
    // The argument is the number of the last pattern, counted from 0: 61 makes the 62 patterns
    // that fit, and 62 below makes the 63 that do not.
    const BuiltRom fits = buildRom(dir.path.string(), songOfPatterns(61), {});
    ASSERT_EQ(fits.failure, "");
    // A song that fills the space below the header still gives an image of the full 64 KB, as even
    // the one-pattern songs in this suite do.
    EXPECT_EQ(fits.image.size(), 0x10000u);

    // A fresh directory, so that a song.sms found after the failing run could not be one left by
    // the build that succeeded.
    ScratchDir big;
    convert(big, songOfPatterns(62));
    const ProgramRun run = runProgram({buildRomProgram(), "song.ASM"}, big.path.string());
    EXPECT_EQ(run.exitStatus, 1);
    // The message is searched for its three facts one by one: the header address that was reached,
    // the size that limits the song, and the reason. Its wording between them may change without
    // failing the test.
    EXPECT_NE(run.output.find("$7F80"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("32 KB"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("too long"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(big.file("song.sms"))) << "no broken image is left";
}

TEST(BuildRom, TheExtendedSongHasTheSameLimitOfItsOwnSize) {
    // 63 patterns of one note each are too many in the standard format and a small extended
    // song; 80 patterns of a note in every cell are too many in both.
    ScratchDir dir;
    // Both modules go straight to the ROM builder, since --format is an option of the conversion
    // it does itself. The sparse song is one pattern beyond the standard limit tested above, so
    // its success shows that the extended format was really used.
    writeFile(dir.file("sparse.mod"), modbuild::build(songOfPatterns(62)));
    writeFile(dir.file("dense.mod"), modbuild::build(denseSong(79)));
    const ProgramRun sparse =
        runProgram({buildRomProgram(), "--format", "extended", "sparse.mod"}, dir.path.string());
    EXPECT_EQ(sparse.exitStatus, 0) << sparse.output;
    EXPECT_EQ(readFile(dir.file("sparse.sms")).size(), 0x10000u);
    const ProgramRun dense =
        runProgram({buildRomProgram(), "--format", "extended", "dense.mod"}, dir.path.string());
    EXPECT_EQ(dense.exitStatus, 1);
    // The message is matched in two pieces because the end address between them depends on the
    // size of the encoded song. The part after the address still pins the limit, $7F80.
    EXPECT_NE(dense.output.find("\"dense.mod\": the song data runs up to $"), std::string::npos)
        << dense.output;
    EXPECT_NE(dense.output.find(", past the ROM header at $7F80: it is "), std::string::npos)
        << dense.output;
    EXPECT_FALSE(fs::exists(dir.file("dense.sms"))) << "no broken image is left";
}

TEST(BuildRom, NamesWithBlanksDashesAndShellCharactersAreJustNames) {
    ScratchDir dir;
    convert(dir, songOfPatterns(1));
    // The image built under a plain name is the reference for the odd names below: a name may
    // change where the image goes but not one byte of it. The lambda uses EXPECT because a fatal
    // gtest assertion cannot stand in a function that returns a value; the size check after it
    // stops the test instead.
    const std::vector<std::uint8_t> plain = [&] {
        EXPECT_EQ(runProgram({buildRomProgram(), "song.ASM"}, dir.path.string()).exitStatus, 0);
        return readFile(dir.file("song.sms"));
    }();
    ASSERT_EQ(plain.size(), 0x10000u);

    // One directory name holds a leading dash, blanks, a command substitution, backquotes, a
    // semicolon, both kinds of quotes and a star. If a shell ever expanded it, a file named pwned
    // or pwned2 would appear in the working directory, and the last check looks for both.
    const fs::path odd = dir.path / "a folder" / "-x $(touch pwned) `touch pwned2`;'\" *";
    fs::create_directories(odd);
    fs::copy_file(dir.file("song.ASM"), odd / "-my song.ASM");
    // Without -o the image goes beside the song, not into the working directory: this run starts
    // in dir.path, yet the result is expected in the odd folder, with .ASM replaced by .sms.
    const ProgramRun byDefault =
        runProgram({buildRomProgram(), "--", (odd / "-my song.ASM").string()}, dir.path.string());
    EXPECT_EQ(byDefault.exitStatus, 0) << byDefault.output;
    EXPECT_EQ(readFile((odd / "-my song.sms").string()), plain);

    // Here the working directory is the odd folder itself, so the song argument begins with a dash
    // and needs the "--" before it. The value of -o begins with a dash too and must be taken as a
    // name, with $HOME left as it is written.
    const ProgramRun relative =
        runProgram({buildRomProgram(), "-o", "-out $HOME.sms", "--", "-my song.ASM"}, odd.string());
    EXPECT_EQ(relative.exitStatus, 0) << relative.output;
    EXPECT_EQ(readFile((odd / "-out $HOME.sms").string()), plain);
    // Both directories are searched because each of the two runs had a different one as its
    // working directory.
    EXPECT_FALSE(fs::exists(dir.path / "pwned") || fs::exists(odd / "pwned") ||
                 fs::exists(dir.path / "pwned2") || fs::exists(odd / "pwned2"));
}

TEST(BuildRom, ATrilloIncBesideTheFileIsTakenOverOurs) {
    ScratchDir dir;
    convert(dir, songOfPatterns(0));
    // The first build has no TRILLO.INC beside the song and must lack the marker. Only then does
    // finding BESIDE in the second image prove that the local file was read.
    ASSERT_EQ(runProgram({buildRomProgram(), "song.ASM"}, dir.path.string()).exitStatus, 0);
    EXPECT_FALSE(contains(readFile(dir.file("song.sms")), "BESIDE"));

    std::string routine = readText(sourceDir() + "/player/TRILLO.INC");
    // The local routine is the real one with a marker appended, so the program still assembles
    // with all its entry points, and the marker's bytes land in the image.
    writeFile(dir.file("TRILLO.INC"), [&] {
        const std::string text = routine + ".text \"BESIDE\"\r\n";
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }());
    const ProgramRun run =
        runProgram({buildRomProgram(), "song.ASM", "-o", "beside.sms"}, dir.path.string());
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(contains(readFile(dir.file("beside.sms")), "BESIDE"));
}

TEST(BuildRom, ARoutineThatLacksAnEntryPointGivesNoImage) {
    ScratchDir dir;
    convert(dir, songOfPatterns(0));
    std::string routine = readText(sourceDir() + "/player/TRILLO.INC");
    // The search includes the colon so that it finds the label's definition and not a mere use of
    // the name.
    const std::size_t at = routine.find("TRILLO_TOGGLE_SOUND:");
    ASSERT_NE(at, std::string::npos);
    // Both names are 20 characters long with their colon, so the label is renamed and nothing else
    // in the routine moves. The program then lacks exactly one entry point, and the error must
    // name that one.
    routine.replace(at, 20, "TRILLO_SWITCH_SOUND:");
    writeFile(dir.file("TRILLO.INC"), std::vector<std::uint8_t>(routine.begin(), routine.end()));
    const ProgramRun run = runProgram({buildRomProgram(), "song.ASM"}, dir.path.string());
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
    // An instruction line has exactly two blanks, a lower-case mnemonic or one of the two data
    // directives, then operands. Operands may not hold a dot, a hash or a backslash, which keeps
    // out local labels, other directives and macro syntax.
    const std::regex instruction(R"(^  ([a-z]+|\.db|\.dw)( [^.#\\]*)?$)");
    // Number forms that only some assemblers accept, such as 0x1F, 1Fh or %01. They need a search
    // of their own because the instruction pattern lets almost any operand through.
    const std::regex foreignNumber(R"((0x|[0-9][0-9A-Fa-f]*[hH]\b|%[01]))");
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string code = line.substr(0, line.find(';'));
        // For a line of blanks or a bare comment, find_last_not_of gives npos, and npos + 1 wraps
        // to 0, so the result is empty and the line is skipped. Likewise a line without ";" is
        // kept whole by the substr above.
        const std::string trimmed = code.substr(0, code.find_last_not_of(' ') + 1);
        if (trimmed.empty())
            continue;
        EXPECT_TRUE(std::regex_match(trimmed, label) || std::regex_match(trimmed, constant) ||
                    std::regex_match(trimmed, instruction))
            << "line " << number << ": " << line;
        EXPECT_FALSE(std::regex_search(trimmed, foreignNumber))
            << "line " << number << ": " << line;
    }
    // An empty routine would pass the loop without one check; the line count rules that out.
    EXPECT_GT(number, 100);
}

// Programs not made by Warbler, with headers worked out by hand: the checksum covers the size
// the size code names, without the 16 header bytes.
TEST(BuildRom, CompletesTheHeaderOfImagesWithKnownSums) {
    // The text fills $7FF0 to $7FF7 and the four words $7FF8 to $7FFF. Words are stored low byte
    // first, so $9900 puts $99 at $7FFF, a wrong size code that the builder has to overwrite.
    const std::string bank0 = ".org $0000\r\n.db $12, $34\r\n"
                              ".org $7FF0\r\n.text \"TMR SEGA\"\r\n.dw 0, 0, 0, $9900\r\n";
    struct Case {
        std::string program;
        std::string image;
        std::vector<std::uint8_t> header; // $7FF8 to $7FFF
    };
    // The checksum stands low byte first in the third and fourth header bytes: $0145 appears as
    // $45, $01. In the last byte the high digit is 4 for .sms and 7 for .gg, in either letter
    // case, and the low digit is C, D or E for 32, 48 or 64 KB. The 64 KB case keeps the sum
    // $0046, so its padding adds nothing.
    const Case cases[] = {
        // 32 KB: $12 + $34 = $0046; the $99 at $7FFF is the header's, replaced.
        {bank0, "a.sms", {0, 0, 0x46, 0x00, 0, 0, 0, 0x4C}},
        // 48 KB: $FF at $BFFF counts too: $0145.
        {bank0 + ".org $BFFF\r\n.db $FF\r\n", "b.sms", {0, 0, 0x45, 0x01, 0, 0, 0, 0x4D}},
        {bank0 + ".org $BFFF\r\n.db $FF\r\n", "c.GG", {0, 0, 0x45, 0x01, 0, 0, 0, 0x7D}},
        // 64 KB as Warbler lays it out.
        {bank0 + ".org $10000\r\n", "d.gg", {0, 0, 0x46, 0x00, 0, 0, 0, 0x7E}},
    };
    ScratchDir dir;
    for (const Case &c : cases) {
        writeFile(dir.file("known.ASM"), {c.program.begin(), c.program.end()});
        const ProgramRun run =
            runProgram({buildRomProgram(), "known.ASM", "-o", c.image}, dir.path.string());
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        const std::vector<std::uint8_t> image = readFile(dir.file(c.image));
        // This must end the test when the image is too short, since the iterators below would
        // otherwise point past its end.
        ASSERT_GE(image.size(), 0x8000u) << c.image;
        EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 0x7FF8, image.begin() + 0x8000),
                  c.header)
            << c.image;
    }
}

TEST(BuildRom, WarnsOfTheStereoPortOnAMasterSystemAndOfAProgramWithoutVdpCode) {
    const std::string stereo = "writes the Game Gear stereo port $06";
    const std::string noVdp = "writes no VDP register";
    struct Case {
        const char *what;
        PlayerOptions player;
        std::vector<std::string> warnings;
    };
    PlayerOptions withStereo;
    withStereo.gameGearStereo = 1;
    // The value 1 is the setting that leaves the VDP code out, so this case expects the warning
    // about it.
    PlayerOptions withoutVdp;
    withoutVdp.vdpCode = 1;
    const Case cases[] = {
        {"the default options", {}, {}},
        {"Game Gear stereo", withStereo, {stereo}},
        {"no VDP code", withoutVdp, {noVdp}},
    };
    for (const Case &c : cases) {
        ScratchDir dir;
        const BuiltRom built = buildRom(dir.path.string(), songOfPatterns(0), c.player);
        ASSERT_EQ(built.failure, "") << c.what;
        EXPECT_EQ(built.image.size(), 0x10000u) << c.what << ": still built";
        const std::string tag = "warbler-build-rom: warning: ";
        std::size_t lines = 0;
        // Every warning line is counted, so a warning that nobody expected fails the case just as
        // a missing one does. The search goes on one character after the last hit, which is what
        // makes the loop end.
        for (std::size_t at = built.buildOutput.find(tag); at != std::string::npos;
             at = built.buildOutput.find(tag, at + 1))
            ++lines;
        EXPECT_EQ(lines, c.warnings.size()) << c.what << ": " << built.buildOutput;
        for (const std::string &warning : c.warnings)
            EXPECT_NE(built.buildOutput.find(warning), std::string::npos) << built.buildOutput;
    }
    // A Game Gear image may write its stereo port.
    ScratchDir dir;
    // This build is repeated to leave a song.ASM with stereo writes in the new directory; the run
    // below turns the same file into a .gg image and must print nothing at all.
    ASSERT_EQ(buildRom(dir.path.string(), songOfPatterns(0), withStereo).failure, "");
    const ProgramRun gg =
        runProgram({buildRomProgram(), "song.ASM", "-o", "song.gg"}, dir.path.string());
    EXPECT_EQ(gg.exitStatus, 0);
    EXPECT_EQ(gg.output, "");
}

// From a module in one step: the same image as converting and then building.
TEST(BuildRom, AModuleIsConvertedAndBuiltInOneStep) {
    ScratchDir dir;
    const std::string work = dir.path.string();
    PlayerOptions player;
    // An option other than the default lets the comparison notice an option file that the one-step
    // run ignores. buildRom leaves song.mod and the option file in the directory, and the runs
    // below read them there.
    player.playerCallMode = 1;
    const BuiltRom twoSteps = buildRom(work, songOfPatterns(3), player);
    ASSERT_EQ(twoSteps.failure, "");

    const ProgramRun oneStep =
        runProgram({buildRomProgram(), "-c", "player", "song.mod", "-o", "one.sms"}, work);
    EXPECT_EQ(oneStep.exitStatus, 0) << oneStep.output;
    EXPECT_EQ(oneStep.output, "");
    EXPECT_EQ(readFile(dir.file("one.sms")), twoSteps.image);

    // The default name, and a module known by its contents whatever its name.
    fs::remove(dir.file("song.sms"));
    // With the earlier image and assembly file gone, the images compared below come from the new
    // runs, and a song.ASM found afterwards could only have been left by them.
    fs::remove(dir.file("song.ASM"));
    // The same bytes under an extension that says nothing: the builder has to recognise the module
    // by its contents and still name the image after the file, tune.sms.
    fs::copy_file(dir.file("song.mod"), dir.file("tune.bin"));
    for (const char *module : {"song.mod", "tune.bin"})
        EXPECT_EQ(runProgram({buildRomProgram(), "--options=player.cfg", module}, work).exitStatus,
                  0);
    EXPECT_EQ(readFile(dir.file("song.sms")), twoSteps.image);
    EXPECT_EQ(readFile(dir.file("tune.sms")), twoSteps.image);
    EXPECT_FALSE(fs::exists(dir.file("song.ASM"))) << "no assembly file is left behind";

    // A TRILLO.INC beside the module is the one taken.
    const std::string routine = readText(sourceDir() + "/player/TRILLO.INC") + ".text \"BESIDE\"\n";
    writeFile(dir.file("TRILLO.INC"), {routine.begin(), routine.end()});
    ASSERT_EQ(runProgram({buildRomProgram(), "song.mod", "-o", "beside.sms"}, work).exitStatus, 0);
    EXPECT_TRUE(contains(readFile(dir.file("beside.sms")), "BESIDE"));
}

TEST(BuildRom, AModuleThatCannotBeConvertedSaysWhyAndNotTheAssemblers) {
    ScratchDir dir;
    modbuild::Song song = songOfPatterns(0);
    // The tag stands for eight channels, so the module is recognised as one and then refused,
    // which is a different path from a file that is no module.
    song.tag = "8CHN";
    writeFile(dir.file("eight.mod"), modbuild::build(song));
    // The same module under another extension. The name does not mark it as a module, so its
    // expected output opens with a line saying why it was not read as assembly.
    writeFile(dir.file("eight.dat"), modbuild::build(song));
    writeFile(dir.file("good.mod"), modbuild::build(songOfPatterns(0)));
    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string output;
    };
    // Status 3 stands for a module that cannot be read or converted and 4 for a missing option
    // file. The last case also shows that a name without an extension is reported with .CFG added.
    const Case cases[] = {
        {{"eight.mod"},
         3,
         "warbler-build-rom: Unknown or not supported MOD Tag.\n"
         "warbler-build-rom: (\"8CHN\")\n"
         "warbler-build-rom: 8 channels; Warbler reads four\n"},
        {{"eight.dat"},
         3,
         "warbler-build-rom: \"eight.dat\" is no text, so no assembly file; as a module:\n"
         "warbler-build-rom: Unknown or not supported MOD Tag.\n"
         "warbler-build-rom: (\"8CHN\")\n"
         "warbler-build-rom: 8 channels; Warbler reads four\n"},
        {{"missing.mod"},
         3,
         "warbler-build-rom: Couldn't open inputfile:\nwarbler-build-rom: \"missing.mod\"\n"
         "warbler-build-rom: No such file or directory\n"},
        {{"good.mod", "-c", "none"},
         4,
         "warbler-build-rom: Couldn't open config file:\nwarbler-build-rom: none.CFG\n"
         "warbler-build-rom: No such file or directory\n"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> arguments{buildRomProgram()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramRun run = runProgram(arguments, dir.path.string());
        EXPECT_EQ(run.exitStatus, c.exitStatus) << c.arguments[0];
        // The whole output is compared, not a part of it, so a further message from the assembler
        // after the real reason would fail the test.
        EXPECT_EQ(run.output, c.output);
    }
    EXPECT_FALSE(fs::exists(dir.file("eight.sms")) || fs::exists(dir.file("good.sms")));
}

TEST(BuildRom, CommandLineMistakes) {
    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string message;
    };
    // Status 2 marks a mistake in the arguments and 1 a file that cannot be read. The name
    // "missing" is reported as missing.ASM, so a bare name is taken as an assembly file.
    const Case cases[] = {
        {{}, 2, "no SONG given"},
        {{"a.ASM", "b.ASM"}, 2, "only one SONG may be given"},
        {{"-z"}, 2, "unknown option -z"},
        {{"song.ASM", "-o"}, 2, "-o needs an IMAGE"},
        {{"song.ASM", "-c"}, 2, "-c needs a FILE"},
        {{"missing.ASM"}, 1, "cannot read the assembly file \"missing.ASM\""},
        {{"missing"}, 1, "cannot read the assembly file \"missing.ASM\""},
        {{"song.ASM", "-c", "player"}, 2, "-c goes with a module, and \"song.ASM\" is an assembly"},
        {{"song.ASM", "-o", "song.ASM"}, 2, "the image would be written over \"song.ASM\" itself"},
    };
    ScratchDir dir;
    // Two bytes of text are enough, because each case that names this file has to fail on its
    // arguments. The content is compared after the loop to show that the refused -o did not
    // overwrite it.
    writeFile(dir.file("song.ASM"), {'x', '\n'});
    for (const Case &c : cases) {
        std::vector<std::string> arguments{buildRomProgram()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramRun run = runProgram(arguments, dir.path.string());
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
        EXPECT_NE(run.output.find("warbler-build-rom: " + c.message), std::string::npos)
            << run.output;
    }
    EXPECT_EQ(readText(dir.file("song.ASM")), "x\n");
    const ProgramRun help = runProgram({buildRomProgram(), "--help"}, dir.path.string());
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_TRUE(help.output.starts_with(
        "Usage: warbler-build-rom [-o IMAGE] [-c FILE] [--format NAME] SONG\n"))
        << help.output;
    const ProgramRun version = runProgram({buildRomProgram(), "--version"}, dir.path.string());
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.output, "Warbler V1.8 by the Warbler team\n");
}

// The script the README calls runs the program of the build folder it is given.
TEST(BuildRom, TheToolsScriptRunsTheBuiltProgram) {
    ScratchDir dir;
    convert(dir, songOfPatterns(0));
    ::setenv("WARBLER_BUILD_DIR", binaryDir().c_str(), 1);
    // The script learns the build folder from WARBLER_BUILD_DIR in the environment it inherits.
    // The variable is removed right after the run so that later tests in this process do not see
    // it.
    const ProgramRun run = runProgram(
        {sourceDir() + "/tools/build-rom", "song.ASM", "-o", "script.sms"}, dir.path.string());
    ::unsetenv("WARBLER_BUILD_DIR");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_EQ(runProgram({buildRomProgram(), "song.ASM"}, dir.path.string()).exitStatus, 0);
    EXPECT_EQ(readFile(dir.file("script.sms")), readFile(dir.file("song.sms")));
}

} // namespace
