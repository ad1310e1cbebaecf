// The game driver (player/TRILLO_GAME.INC) on the emulated console against its model
// (replay/game_model), frame by frame: a small program in assembly plays a sound bank of two
// songs (one in the fixed ROM, one paged across banks 2 and 3) and three effects, and makes
// the game calls a script gives it through a mailbox in RAM, after the tick of the frame, as
// a game's main loop does.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console.h"
#include "driver_program.h"
#include "played_frames.h"
#include "replay/game_model.h"
#include "rom_build.h"
#include "test_modules.h"
#include "tests/engine/fixtures.h"

using namespace warbler;
using namespace warbler::testing;

namespace {

constexpr std::uint16_t pagedSong = 0x817F; // bank 2, its patterns from $8200 on
// A bound that catches a tick gone astray; the goal for a game's music and effect is measured
// by the benchmark (tools/bench-game-driver).
constexpr std::uint64_t tickBudget = 2000;

std::string dataLines(const std::vector<std::uint8_t> &bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
        text += "  .db ";
        for (std::size_t k = i; k < std::min(bytes.size(), i + 16); ++k)
            text += (k == i ? "" : ", ") + std::to_string(bytes[k]);
        text += "\n";
    }
    return text;
}

struct BuiltDriver {
    std::string failure;
    SoundBank bank;
    std::vector<std::uint8_t> image;
};

BuiltDriver buildDriver(const ScratchDir &dir) {
    BuiltDriver built;
    const std::string work = dir.path.string();
    built.failure = writeSongAndOptions(work, speedChanges(), {});
    if (!built.failure.empty())
        return built;
    writeFile(dir.file("far.mod"), modbuild::build(acrossBanks()));
    for (const char *name : {"song", "far"}) {
        const ProgramRun run =
            runProgram({converterProgram(), "-q", "-c", "player.cfg", "--song-only", "-o",
                        std::string(name) + ".inc", std::string(name) + ".mod"},
                       work);
        if (run.exitStatus != 0) {
            built.failure = run.output;
            return built;
        }
        built.bank.songs.push_back(
            {0, songDataFromAsm(readText(dir.file(std::string(name) + ".inc")))});
    }
    built.bank.effects = driverTestEffects();
    std::string bank =
        "BANK:\n  .db 2, 3\n  .dw EFFECTS\n  .db 0, 0\n  .dw SONG_A\n  .db 0, 2\n  .dw " +
        std::to_string(pagedSong) + "\nEFFECTS:\n  .dw FX0, FX1, FX2\n";
    for (std::size_t e = 0; e < built.bank.effects.size(); ++e)
        bank += "FX" + std::to_string(e) + ":\n" + dataLines(built.bank.effects[e]);
    bank += "SONG_A:\n" + dataLines(built.bank.songs[0].data);
    bank += ".org " + std::to_string(pagedSong) + "\n" + dataLines(built.bank.songs[1].data);
    bank += ".org $1FFFF\n  .db 0\n";
    const std::string source = driverProgram("BANK", bank);
    writeFile(dir.file("driver.asm"), {source.begin(), source.end()});
    const std::string routine = readText(sourceDir() + "/player/TRILLO_GAME.INC");
    writeFile(dir.file("TRILLO_GAME.INC"), {routine.begin(), routine.end()});
    built.image = assembleWithGnuAs(work, "driver.asm", {"TRILLO_GAME.INC"}, built.failure);
    return built;
}

using K = GameCallKind;

// Two songs, three effects, priorities, pause, resume, volume, fade, once, stop and the sound
// toggle, in the order a game might make them.
const std::vector<GameCall> script = {
    {1, K::playSong, 0, 0},   {30, K::effect, 0, 5},    {33, K::effect, 1, 2},
    {60, K::effect, 1, 7},    {61, K::effect, 2, 7},    {100, K::volume, 8, 0},
    {150, K::pause, 0, 0},    {170, K::effect, 2, 3},   {200, K::resume, 0, 0},
    {205, K::effect, 0, 1},   {260, K::fadeOut, 90, 0}, {300, K::volume, 15, 0},
    {400, K::playSong, 1, 1}, {402, K::effect, 1, 4},   {420, K::volume, 11, 0},
    {500, K::effect, 0, 9},   {560, K::stop, 0, 0},     {561, K::effect, 2, 0},
    {600, K::playSong, 1, 0}, {650, K::toggle, 0, 0},   {660, K::effect, 0, 0},
    {700, K::toggle, 0, 0},   {720, K::fadeOut, 0, 0},  {730, K::playSong, 9, 0},
    {731, K::effect, 7, 0},   {740, K::playSong, 0, 1}, {745, K::fadeOut, 40, 0},
};
constexpr std::size_t scriptFrames = 900;

class GameDriver : public ::testing::TestWithParam<emu::VideoSystem> {};

TEST_P(GameDriver, PlaysEveryFrameAsTheModelSays) {
    ScratchDir dir;
    const BuiltDriver built = buildDriver(dir);
    ASSERT_EQ(built.failure, "");
    ASSERT_EQ(built.image.size(), 0x20000u);
    ASSERT_GT(built.bank.songs[1].data.size() + pagedSong - 0x8000, 0x4000u)
        << "the paged song runs into bank 3";
    const TickPacing pacing = pacingOn(GetParam());
    const DriverRun run = runDriver(built.image, GetParam(), script, scriptFrames);
    GameStates states;
    EXPECT_EQ(
        firstDifference(run.played, gameFrames(built.bank, scriptFrames, script, pacing, &states)),
        "");
    for (std::size_t n = 1; n < scriptFrames; ++n) {
        ASSERT_EQ(run.states[n - 1], static_cast<std::uint8_t>(states.song[n])) << "frame " << n;
        ASSERT_EQ(run.effects[n - 1], states.effect[n] ? 1 : 0) << "frame " << n;
    }
    EXPECT_EQ(run.pageChanged, "") << "the program's page in slot 2 after each call";
    EXPECT_FALSE(run.timing.othersChanged) << "IX, IY or the other register set changed";
    EXPECT_LE(run.timing.worstTStates, tickBudget);
    std::printf("game driver tick, call included: worst %llu T-states\n",
                static_cast<unsigned long long>(run.timing.worstTStates));
}

INSTANTIATE_TEST_SUITE_P(Consoles, GameDriver,
                         ::testing::Values(emu::VideoSystem::ntsc, emu::VideoSystem::pal));

} // namespace
