// player/trillo.s and player/trillox.s, the routines for SDCC games: each committed file is
// what the tool makes of its routine (the game driver, TRILLOX.INC), its C header declares
// only entry points it has, and sdasz80 turns it into the very bytes GNU as makes of the
// routine. The song-only files of both dialects hold the song data block, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/song_data.h"
#include "rom_build.h"
#include "tests/engine/fixtures.h"
#include "tools/trillo_sdas.h"

using namespace warbler;
using namespace warbler::testing;

namespace {

std::string trilloInc() {
    return readText(sourceDir() + "/player/TRILLO.INC");
}

// The game driver, the source of trillo.s, with its game calls' RAM at `gameRam`.
std::string trilloGame(const std::string &gameRam = "$C00B") {
    std::string routine = readText(sourceDir() + "/player/TRILLO_GAME.INC");
    const std::string line = "TRILLO_GAME_RAM = $C00B\n";
    const std::size_t at = routine.find(line);
    if (at != std::string::npos)
        routine.replace(at, line.size(), "TRILLO_GAME_RAM = " + gameRam + "\n");
    return routine;
}

// Runs the program in `dir`; "" when it exits with 0, else what it printed.
std::string run(const std::vector<std::string> &arguments, const ScratchDir &dir) {
    const ProgramRun result = runProgram(arguments, dir.path.string());
    return result.exitStatus == 0 ? "" : arguments[0] + ": " + result.output;
}

std::vector<std::uint8_t> slice(const std::vector<std::uint8_t> &bytes, std::size_t from,
                                std::size_t length) {
    if (from + length > bytes.size())
        return {};
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(from + length)};
}

std::string trilloX() {
    return readText(sourceDir() + "/player/TRILLOX.INC");
}

// The names of the functions `header` declares ("void trillo_play(void)": "trillo_play").
std::vector<std::string> declaredFunctions(const std::string &header) {
    std::vector<std::string> names;
    for (std::size_t at = header.find(" __sdcccall(1);"); at != std::string::npos;
         at = header.find(" __sdcccall(1);", at + 1)) {
        const std::size_t open = header.rfind('(', header.rfind(')', at));
        const std::size_t start = header.find_last_of(" *", open - 1) + 1;
        names.push_back(header.substr(start, open - start));
    }
    return names;
}

struct Routine {
    const char *source; // in player/
    const char *output; // in player/, with its C header beside it
    std::string (*text)();
};

const Routine routines[] = {
    {"TRILLO_GAME.INC", "trillo.s", [] { return trilloGame(); }},
    {"TRILLOX.INC", "trillox.s", trilloX},
};

TEST(TrilloSdas, EachCommittedFileIsWhatTheToolMakesOfItsRoutine) {
    for (const Routine &routine : routines) {
        const SdasTranslation made =
            translateTrilloToSdas(routine.text(), {routine.source, routine.output});
        ASSERT_EQ(made.error, "") << routine.source;
        const std::string committed = readText(sourceDir() + "/player/" + routine.output);
        EXPECT_TRUE(made.text == committed)
            << "player/" << routine.output << " is stale: build/tools/make-trillo-s player/"
            << routine.source << " player/" << routine.output;
        std::string header = routine.output;
        header.replace(header.size() - 1, 1, "h");
        const std::vector<std::string> functions =
            declaredFunctions(readText(sourceDir() + "/player/" + header));
        EXPECT_GE(functions.size(), 3u) << header;
        for (const std::string &function : functions)
            EXPECT_NE(committed.find("\n_" + function + "::\n"), std::string::npos)
                << header << " declares " << function << ", which " << routine.output << " lacks";
    }
    EXPECT_EQ(translateTrilloToSdas(trilloInc()).error, "") << "TRILLO.INC translates too";
}

// A routine built in code with what the game driver lacks: indexed operands of both index
// registers and signs, "$" in a jump, a RAM block whose size is an expression of constants
// defined after it, and the including program's RAM it names.
constexpr const char *fixtureRoutine = "FIX_RAM_BYTES = 2 * FIX_WIDTH + 1\n"
                                       "FIX_WIDTH = 3\n"
                                       "TRILLO_INITIATE_NEW_SONG:\n"
                                       "  ld (FIX_RAM), hl\n"
                                       "  ld a, (ix+FIX_WIDTH)\n"
                                       "  ld (iy-2), a\n"
                                       "  ld (ix + FIX_WIDTH + 1), $7F\n"
                                       "  add a, (IX-FIX_WIDTH)\n"
                                       "  jr nc, $+3\n"
                                       "  inc a\n"
                                       "TRILLO_PLAY_NEXT_NOTE:\n"
                                       "  djnz $-2\n"
                                       "  ld a, (iy)\n"
                                       "  jp (ix)\n"
                                       "TRILLO_TOGGLE_SOUND:\n"
                                       "  ld hl, FIX_RAM + FIX_RAM_BYTES - 1\n"
                                       "  ret\n";

struct GnuCase {
    const char *name;
    std::string (*routine)(); // the routine GNU as includes as ROUTINE.INC
    std::string (*sdas)();    // what sdasz80 assembles
    const char *variables;    // GNU as's lines placing the RAM at $C000 on
};

// The variables at $C000 on in both (for the game driver its calls' right after the seven);
// the sdasz80 file linked so that its routine, after the C entry's "di", starts at $1000 as
// the routine does after ".org $1000".
const GnuCase gnuCases[] = {
    {"the game driver", [] { return trilloGame("$C009"); },
     [] { return readText(sourceDir() + "/player/trillo.s"); },
     "TRILLO_PATTERN_ADDRESS  = $C000\nTRILLO_SONG_START       = $C002\n"
     "TRILLO_SONG_POSITION    = $C004\nTRILLO_PATTERN_POSITION = $C005\n"
     "TRILLO_CURRENT_SPEED    = $C006\nTRILLO_SPEED_COUNTER    = $C007\n"
     "TRILLO_SOUND_DISABLED   = $C008\n"},
    {"TRILLOX.INC", trilloX, [] { return readText(sourceDir() + "/player/trillox.s"); },
     "TRILLOX_RAM = $C000\n"},
    {"the fixture", [] { return std::string(fixtureRoutine); },
     [] {
         return translateTrilloToSdas(fixtureRoutine, {"FIX.INC", "fix.s"}).text;
     },
     "FIX_RAM = $C000\n"},
};

TEST(TrilloSdas, SdasMakesTheBytesThatGnuAsMakesOfEachRoutine) {
    for (const GnuCase &test : gnuCases) {
        SCOPED_TRACE(test.name);
        ScratchDir dir;
        const std::string gnu =
            std::string(test.variables) + ".org $1000\n.include \"ROUTINE.INC\"\n";
        writeFile(dir.file("gnu.s"), {gnu.begin(), gnu.end()});
        const std::string routine = test.routine();
        writeFile(dir.file("ROUTINE.INC"), {routine.begin(), routine.end()});
        const std::string sdas = test.sdas();
        ASSERT_NE(sdas, "");
        writeFile(dir.file("routine.s"), {sdas.begin(), sdas.end()});
        ASSERT_EQ(run({"z80-unknown-coff-as", "-z80", "-o", "gnu.o", "gnu.s"}, dir), "");
        ASSERT_EQ(run({"z80-unknown-coff-objcopy", "-O", "binary", "gnu.o", "gnu.bin"}, dir), "");
        ASSERT_EQ(run({"sdasz80", "-o", "routine.rel", "routine.s"}, dir), "");
        ASSERT_EQ(run({"sdldz80", "-i", "sdas.ihx", "-b", "_CODE=0x0FFF", "-b",
                       "_TRILLO_RAM=0xC000", "routine.rel"},
                      dir),
                  "");
        ASSERT_EQ(run({"makebin", "sdas.ihx", "sdas.bin"}, dir), "");

        const std::vector<std::uint8_t> gnuImage = readFile(dir.file("gnu.bin"));
        const std::vector<std::uint8_t> sdasImage = readFile(dir.file("sdas.bin"));
        ASSERT_GT(gnuImage.size(), 0x1010u);
        const std::size_t routineBytes = gnuImage.size() - 0x1000;
        EXPECT_EQ(slice(sdasImage, 0x0FFF, 1), std::vector<std::uint8_t>{0xF3}) << "di";
        EXPECT_TRUE(slice(sdasImage, 0x1000, routineBytes) ==
                    slice(gnuImage, 0x1000, routineBytes));
        EXPECT_EQ(slice(sdasImage, 0x1000 + routineBytes, 1), std::vector<std::uint8_t>{0xFF})
            << "nothing follows the routine";
    }
    const SdasTranslation fixture = translateTrilloToSdas(fixtureRoutine, {"FIX.INC", "fix.s"});
    EXPECT_NE(fixture.text.find("\n  .module fix\n"), std::string::npos);
    EXPECT_NE(fixture.text.find("\n  .area _TRILLO_RAM\nFIX_RAM:                 .ds 7\n\n"),
              std::string::npos)
        << "only the RAM the routine uses, of the size its constants give";
}

// What the tool refuses to translate, rather than guess; each row a line of TRILLO.INC.
TEST(TrilloSdas, LinesItCannotTranslateAreRefusedWithTheirNumber) {
    struct Row {
        const char *line;
        const char *error;
    } rows[] = {
        {".text \"x\"", "the directive \".text\""},
        {"  .include \"X.INC\"", "the directive \".include\""},
        {"  .dw $", "a lone \"$\" outside an instruction"},
        {"NEXT = $ + 1", "a lone \"$\" outside an instruction"},
        {"  ld a, (ix+(1))", "an index displacement with parentheses"},
        {"NEW_RAM_BYTES = NOT_A_CONSTANT\n  ld a, (NEW_RAM)",
         "the size \"NEW_RAM_BYTES\" of the RAM at \"NEW_RAM\" is no constant of 1 to 8192"},
        {"  ld a, 'x'", "a quoted text"},
        {"LOOP: nop", "neither a label alone on its line nor a constant"},
        {"  ld a, (RAM_START)", "\"RAM_START\" is neither the routine's own nor one of its "
                                "variables"},
        {"TRILLO_SONG_START:", "\"TRILLO_SONG_START\" is defined twice"},
        {"TRILLO_SILENCE:", "\"TRILLO_SILENCE\" is defined twice"},
    };
    const std::string source = trilloInc();
    const std::size_t lines =
        static_cast<std::size_t>(std::count(source.begin(), source.end(), '\n'));
    for (const Row &row : rows) {
        const SdasTranslation made = translateTrilloToSdas(source + row.line + "\n");
        EXPECT_EQ(made.error, std::to_string(lines + 1) + ": " + row.error) << row.line;
    }
    std::string withoutToggle = source;
    withoutToggle.replace(withoutToggle.find("TRILLO_TOGGLE_SOUND:"), 20, "TRILLO_TOGGLE_OFF:");
    EXPECT_EQ(translateTrilloToSdas(withoutToggle).error,
              "the routine lacks one of its three entry points");
}

// The song-only file of each dialect, assembled: the bytes of the song data block, under a
// label the assembler lists, with nothing placed at a fixed address.
TEST(SongOnlyFile, BothDialectsAssembleToTheSongDataBlock) {
    ScratchDir dir;
    ASSERT_EQ(writeSongAndOptions(dir.path.string(), smallSong(), {}), "");
    const std::string convert = converterProgram();
    ASSERT_EQ(run({convert, "-q", "-c", "player.cfg", "-o", "full.ASM", "song.mod"}, dir), "");
    const std::vector<std::uint8_t> block = songDataFromAsm(readText(dir.file("full.ASM")));
    ASSERT_EQ(block.size(), 129u + 2 * 512);

    ASSERT_EQ(run({convert, "-q", "-c", "player.cfg", "--song-only", "--label", "MUSIC", "-o",
                   "tasm.s", "song.mod"},
                  dir),
              "");
    ASSERT_EQ(run({"z80-unknown-coff-as", "-z80", "-o", "tasm.o", "tasm.s"}, dir), "");
    ASSERT_EQ(run({"z80-unknown-coff-objcopy", "-O", "binary", "tasm.o", "tasm.bin"}, dir), "");
    EXPECT_TRUE(readFile(dir.file("tasm.bin")) == block);
    const ProgramRun names = runProgram({"z80-unknown-coff-nm", "tasm.o"}, dir.path.string());
    EXPECT_NE(names.output.find("00000000 t MUSIC"), std::string::npos) << names.output;

    ASSERT_EQ(run({convert, "-q", "-c", "player.cfg", "--song-only", "--dialect=sdas", "-o",
                   "sdas.s", "song.mod"},
                  dir),
              "");
    ASSERT_EQ(run({"sdasz80", "-o", "sdas.rel", "sdas.s"}, dir), "");
    ASSERT_EQ(run({"sdldz80", "-i", "sdas.ihx", "-b", "_CODE=0x4000", "sdas.rel"}, dir), "");
    ASSERT_EQ(run({"makebin", "sdas.ihx", "sdas.bin"}, dir), "");
    EXPECT_TRUE(slice(readFile(dir.file("sdas.bin")), 0x4000, block.size()) == block);
    EXPECT_TRUE(readText(dir.file("sdas.s")).find("\r\n  .area _CODE\r\n\r\nTRILLO_SONG::\r\n") !=
                std::string::npos);
}

} // namespace
