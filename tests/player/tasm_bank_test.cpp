// warbler-bank's TASM-style bank (--dialect tasm) in a game written for a TASM-style
// assembler: its two files included by the driver's test program (tests/player/driver_program)
// with the game driver, assembled by asm80 as they are and by GNU as once translated as
// warbler-build-rom translates them, give one image; it plays on the emulated console as the
// model plays the bank, frame by frame, a song paged across banks 2 and 3 included.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console.h"
#include "driver_program.h"
#include "played_frames.h"
#include "replay/game_model.h"
#include "rom/sega_header.h"
#include "rom_build.h"
#include "test_modules.h"
#include "tests/engine/fixtures.h"

using namespace warbler;
using namespace warbler::testing;
namespace fs = std::filesystem;

namespace {

std::string asm80Program() {
    return sourceDir() + "/.tools/npm/node_modules/.bin/asm80";
}

struct BuiltTasmBank {
    std::string failure;
    std::string bankOutput; // what warbler-bank said
    SoundBank bank;
    std::vector<std::uint8_t> gnuImage;
    std::vector<std::uint8_t> asm80Image;
};

BuiltTasmBank buildTasmBank(const ScratchDir &dir) {
    BuiltTasmBank built;
    const std::string work = dir.path.string();
    built.failure = writeSongAndOptions(work, speedChanges(), {});
    if (!built.failure.empty())
        return built;
    writeFile(dir.file("far.mod"), modbuild::build(acrossBanks()));
    const std::string effects = sourceDir() + "/examples/effects.mod";
    const ProgramRun bank =
        runProgram({binaryDir() + "/app/warbler-bank", "--dialect", "tasm", "-o", "BANK", "-c",
                    "player.cfg", "song.mod", "far.mod@options=player.cfg", "--sfx", effects + ":0",
                    "--sfx", effects + ":1", "--sfx", effects + ":2"},
                   work);
    built.bankOutput = bank.output;
    if (bank.exitStatus != 0) {
        built.failure = "warbler-bank: " + bank.output;
        return built;
    }
    const std::string table = readText(dir.file("BANK.asm"));
    const std::string songs = readText(dir.file("BANK_songs.asm"));
    auto bytes = labelledBytes(table + songs);
    for (const char *song : {"BANK_song0", "BANK_song1"})
        built.bank.songs.push_back({0, bytes[song]});
    for (const char *effect : {"BANK_sfx0", "BANK_sfx1", "BANK_sfx2"})
        built.bank.effects.push_back(bytes[effect]);
    // The table and the effects in the fixed ROM after the program, the Sega header, the
    // songs at their places, the image padded to the 64 KB the summary names.
    const std::string source =
        driverProgram("BANK", ".include BANK.asm\n" + segaHeaderLines() +
                                  ".include BANK_songs.asm\n.org $FFFF\n  .db 0\n");
    writeFile(dir.file("game.asm"), {source.begin(), source.end()});
    fs::copy_file(sourceDir() + "/player/TRILLO_GAME.INC", dir.file("TRILLO_GAME.INC"));
    built.gnuImage = assembleWithGnuAs(
        work, "game.asm", {"TRILLO_GAME.INC", "BANK.asm", "BANK_songs.asm"}, built.failure);
    if (built.gnuImage.empty())
        return built;
    const ProgramRun asm80 = runProgram(
        {asm80Program(), "-m", "Z80", "-t", "bin", "-n", "-o", "asm80.bin", "game.asm"}, work);
    if (asm80.exitStatus != 0) {
        built.failure = "asm80: " + asm80.output;
        return built;
    }
    built.asm80Image = readFile(dir.file("asm80.bin"));
    return built;
}

using K = GameCallKind;

// Both songs, the far one long enough to cross into bank 3 and back from its restart, the
// three effects over them, a fade and a volume.
const std::vector<GameCall> script = {
    {1, K::playSong, 1, 0},   {20, K::effect, 0, 3},    {45, K::effect, 1, 3},
    {70, K::effect, 2, 8},    {72, K::effect, 0, 2},    {140, K::volume, 9, 0},
    {200, K::effect, 1, 0},   {260, K::playSong, 0, 0}, {290, K::effect, 2, 1},
    {330, K::fadeOut, 45, 0}, {400, K::playSong, 1, 1}, {420, K::effect, 0, 15},
};
constexpr std::size_t scriptFrames = 700;

TEST(TasmBank, AssembledByAsm80AndByGnuAsItPlaysAsTheModelSays) {
    ASSERT_TRUE(fs::exists(asm80Program())) << asm80Program() << " is missing: run tools/setup";
    ScratchDir dir;
    const BuiltTasmBank built = buildTasmBank(dir);
    ASSERT_EQ(built.failure, "");
    EXPECT_NE(built.bankOutput.find("SONG_FAR: 17537 bytes in bank 2 to 3"), std::string::npos)
        << built.bankOutput;
    std::vector<std::uint8_t> gnu = built.gnuImage;
    std::vector<std::uint8_t> asm80 = built.asm80Image;
    ASSERT_EQ(gnu.size(), 0x10000u);
    ASSERT_EQ(asm80.size(), gnu.size());
    ASSERT_EQ(completeSegaHeader(gnu, RomRegion::exportMasterSystem), HeaderResult::completed);
    ASSERT_EQ(completeSegaHeader(asm80, RomRegion::exportMasterSystem), HeaderResult::completed);
    EXPECT_TRUE(gnu == asm80) << "the two assemblers' images differ";
    for (const emu::VideoSystem video : {emu::VideoSystem::ntsc, emu::VideoSystem::pal}) {
        const DriverRun run = runDriver(gnu, video, script, scriptFrames);
        GameStates states;
        EXPECT_EQ(firstDifference(run.played, gameFrames(built.bank, scriptFrames, script,
                                                         pacingOn(video), &states)),
                  "")
            << (video == emu::VideoSystem::ntsc ? "NTSC" : "PAL");
        for (std::size_t n = 1; n < scriptFrames; ++n) {
            ASSERT_EQ(run.states[n - 1], static_cast<std::uint8_t>(states.song[n]))
                << "frame " << n;
            ASSERT_EQ(run.effects[n - 1], states.effect[n] ? 1 : 0) << "frame " << n;
        }
        EXPECT_EQ(run.pageChanged, "") << "the program's page in slot 2 after each call";
    }
}

} // namespace
