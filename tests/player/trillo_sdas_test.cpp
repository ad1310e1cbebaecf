// player/trillo.s, the routine for SDCC games: the committed file is what the tool makes
// from TRILLO.INC, and sdasz80 turns it into the very bytes GNU as makes of TRILLO.INC. The
// song-only files of both dialects hold the song data block, byte for byte.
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

TEST(TrilloSdas, TheCommittedFileIsWhatTheToolMakesOfTheGameDriver) {
    const SdasTranslation made = translateTrilloToSdas(trilloGame());
    ASSERT_EQ(made.error, "");
    EXPECT_TRUE(made.text == readText(sourceDir() + "/player/trillo.s"))
        << "player/trillo.s is stale: build/tools/make-trillo-s player/TRILLO_GAME.INC "
           "player/trillo.s";
    EXPECT_EQ(translateTrilloToSdas(trilloInc()).error, "") << "TRILLO.INC translates too";
}

// The variables at $C000 on in both, the game calls' right after the seven; trillo.s linked
// so that its routine, after the C entry's "di", starts at $1000 as the game driver does
// after ".org $1000".
TEST(TrilloSdas, SdasMakesTheBytesThatGnuAsMakesOfTheGameDriver) {
    ScratchDir dir;
    const std::string gnu = "TRILLO_PATTERN_ADDRESS  = $C000\nTRILLO_SONG_START       = $C002\n"
                            "TRILLO_SONG_POSITION    = $C004\nTRILLO_PATTERN_POSITION = $C005\n"
                            "TRILLO_CURRENT_SPEED    = $C006\nTRILLO_SPEED_COUNTER    = $C007\n"
                            "TRILLO_SOUND_DISABLED   = $C008\n.org $1000\n"
                            ".include \"TRILLO_GAME.INC\"\n";
    writeFile(dir.file("gnu.s"), {gnu.begin(), gnu.end()});
    const std::string routine = trilloGame("$C009");
    writeFile(dir.file("TRILLO_GAME.INC"), {routine.begin(), routine.end()});
    ASSERT_EQ(run({"z80-unknown-coff-as", "-z80", "-o", "gnu.o", "gnu.s"}, dir), "");
    ASSERT_EQ(run({"z80-unknown-coff-objcopy", "-O", "binary", "gnu.o", "gnu.bin"}, dir), "");
    ASSERT_EQ(run({"sdasz80", "-o", "trillo.rel", sourceDir() + "/player/trillo.s"}, dir), "");
    ASSERT_EQ(run({"sdldz80", "-i", "sdas.ihx", "-b", "_CODE=0x0FFF", "-b", "_TRILLO_RAM=0xC000",
                   "trillo.rel"},
                  dir),
              "");
    ASSERT_EQ(run({"makebin", "sdas.ihx", "sdas.bin"}, dir), "");

    const std::vector<std::uint8_t> gnuImage = readFile(dir.file("gnu.bin"));
    const std::vector<std::uint8_t> sdasImage = readFile(dir.file("sdas.bin"));
    ASSERT_GT(gnuImage.size(), 0x1100u);
    const std::size_t routineBytes = gnuImage.size() - 0x1000;
    EXPECT_EQ(slice(sdasImage, 0x0FFF, 1), std::vector<std::uint8_t>{0xF3}) << "di";
    EXPECT_TRUE(slice(sdasImage, 0x1000, routineBytes) == slice(gnuImage, 0x1000, routineBytes));
    EXPECT_EQ(slice(sdasImage, 0x1000 + routineBytes, 1), std::vector<std::uint8_t>{0xFF})
        << "nothing follows the routine";
}

// What the tool refuses to translate, rather than guess; each row a line of TRILLO.INC.
TEST(TrilloSdas, LinesItCannotTranslateAreRefusedWithTheirNumber) {
    struct Row {
        const char *line;
        const char *error;
    } rows[] = {
        {".text \"x\"", "the directive \".text\""},
        {"  .include \"X.INC\"", "the directive \".include\""},
        {"  jr $", "a lone \"$\" (the location counter is \".\" in sdasz80)"},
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
