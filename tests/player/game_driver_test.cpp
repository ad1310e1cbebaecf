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
#include "played_frames.h"
#include "replay/game_model.h"
#include "rom_build.h"
#include "test_modules.h"
#include "tests/engine/fixtures.h"

using namespace warbler;
using namespace warbler::testing;

namespace {

constexpr std::uint16_t mailbox = 0xC100; // calls of this frame: kind + 1, a, b; 0 ends
constexpr std::uint16_t readyFlag = 0xC111;
constexpr std::uint16_t results = 0xC112;   // the song's state, whether an effect plays
constexpr std::uint8_t gamePage = 5;        // the page the program keeps in slot 2
constexpr std::uint16_t pagedSong = 0x817F; // bank 2, its patterns from $8200 on
// A bound that catches a tick gone astray; the goal for a game's music and effect is measured
// by the benchmark (tools/bench-game-driver).
constexpr std::uint64_t tickBudget = 2000;

// The program: vectors, the frame interrupt calling the tick, a main loop that waits for the
// frame, runs the mailbox's calls and notes the two queries.
constexpr const char *program = R"(TRILLO_PATTERN_ADDRESS  = $C000
TRILLO_SONG_START       = $C002
TRILLO_SONG_POSITION    = $C004
TRILLO_PATTERN_POSITION = $C005
TRILLO_CURRENT_SPEED    = $C006
TRILLO_SPEED_COUNTER    = $C007
TRILLO_SOUND_DISABLED   = $C008
MAILBOX = $C100
FRAME = $C110
READY = $C111
RESULTS = $C112
.org $0000
  di
  im 1
  ld sp, $dff0
  jp START
.org $0038
  push af
  push bc
  push de
  push hl
  in a, ($BF)
  call TRILLO_PLAY_NEXT_NOTE
  ld hl, FRAME
  inc (hl)
  pop hl
  pop de
  pop bc
  pop af
  ei
  reti
.org $0066
  retn
START:
  xor a
  ld ($FFFC), a
  ld ($FFFD), a
  inc a
  ld ($FFFE), a
  ld a, 5
  ld ($FFFF), a
  ld a, $60
  out ($BF), a
  ld a, $81
  out ($BF), a
  xor a
  ld (MAILBOX), a
  ld (FRAME), a
  ld hl, BANK
  call TRILLO_START_BANK
  ei
  ld a, 1
  ld (READY), a
LOOP:
  ld a, (FRAME)
  ld b, a
WAIT:
  ld a, (FRAME)
  cp b
  jr z, WAIT
  ld ix, MAILBOX
NEXT:
  ld a, (ix+0)
  or a
  jr z, DONE
  ld c, a
  ld a, (ix+1)
  ld l, (ix+2)
  call DISPATCH
  inc ix
  inc ix
  inc ix
  jr NEXT
DONE:
  xor a
  ld (MAILBOX), a
  call TRILLO_SONG_STATE
  ld (RESULTS), a
  call TRILLO_EFFECT_PLAYING
  ld (RESULTS + 1), a
  jr LOOP
DISPATCH:
  dec c
  jp z, TRILLO_PLAY_SONG
  dec c
  jp z, TRILLO_STOP_SONG
  dec c
  jp z, TRILLO_PAUSE_SONG
  dec c
  jp z, TRILLO_RESUME_SONG
  dec c
  jp z, TRILLO_FADE_OUT
  dec c
  jp z, TRILLO_SET_VOLUME
  dec c
  jp z, TRILLO_PLAY_EFFECT
  dec c
  jp z, TRILLO_TOGGLE_SOUND
  ret
.include "TRILLO_GAME.INC"
)";

// Effects built here: a falling tone on channel 2, a noise burst whose control changes, and a
// tone on channel 0 with noise; each a few rows.
std::vector<SoundEffect> testEffects() {
    return {
        {0x04, 3, 0x52, 0x06, 2, 0x91, 0x07, 4, 0xA3, 0x08, 0},
        {0x08, 2, 0x40, 1, 0x62, 3, 0x63, 2, 0x18, 0},
        {0x09, 5, 0x20, 0x03, 0x51, 2, 0x45, 0x04, 0x31, 0},
    };
}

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

// 34 patterns of two rows (a break on row 1), so that playback soon crosses from bank 2,
// which holds 31 of them, into bank 3.
modbuild::Song acrossBanks() {
    modbuild::Song song = speedChanges();
    song.songLength = 34;
    song.restartPosition = 3;
    for (std::size_t p = 0; p < 34; ++p) {
        song.order[p] = static_cast<std::uint8_t>(p);
        song.at(p, 0, 0) = {static_cast<std::uint16_t>(200 + 9 * p), 1, 0x0F, 2};
        song.at(p, 0, 3) = {static_cast<std::uint16_t>(p % 2 == 0 ? 113 : 428), 1, 0, 0};
        song.at(p, 1, 1) = {static_cast<std::uint16_t>(300 + 5 * p), 1, 0x0D, 0};
    }
    return song;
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
    built.bank.effects = testEffects();
    std::string source = program;
    source += "BANK:\n  .db 2, 3\n  .dw EFFECTS\n  .db 0, 0\n  .dw SONG_A\n  .db 0, 2\n  .dw " +
              std::to_string(pagedSong) + "\nEFFECTS:\n  .dw FX0, FX1, FX2\n";
    for (std::size_t e = 0; e < built.bank.effects.size(); ++e)
        source += "FX" + std::to_string(e) + ":\n" + dataLines(built.bank.effects[e]);
    source += "SONG_A:\n" + dataLines(built.bank.songs[0].data);
    source += ".org " + std::to_string(pagedSong) + "\n" + dataLines(built.bank.songs[1].data);
    source += ".org $1FFFF\n  .db 0\n";
    writeFile(dir.file("driver.s"), {source.begin(), source.end()});
    const std::string routine = readText(sourceDir() + "/player/TRILLO_GAME.INC");
    writeFile(dir.file("TRILLO_GAME.INC"), {routine.begin(), routine.end()});
    for (const std::vector<std::string> &step :
         {std::vector<std::string>{"z80-unknown-coff-as", "-z80", "-o", "driver.o", "driver.s"},
          std::vector<std::string>{"z80-unknown-coff-objcopy", "-O", "binary", "driver.o",
                                   "driver.bin"}}) {
        const ProgramRun run = runProgram(step, work);
        if (run.exitStatus != 0) {
            built.failure = step[0] + ": " + run.output;
            return built;
        }
    }
    built.image = readFile(dir.file("driver.bin"));
    return built;
}

struct DriverRun {
    PlayedFrames played;
    std::vector<std::uint8_t> states;  // TRILLO_SONG_STATE after each model frame's calls
    std::vector<std::uint8_t> effects; // TRILLO_EFFECT_PLAYING
    std::string pageChanged;           // a frame after which slot 2 was not the program's
    emu::CallTiming timing;
};

// Runs the program until the driver has started, then `frames` model frames, the calls of
// frame n in the mailbox before the console frame that plays tick n.
DriverRun runDriver(const std::vector<std::uint8_t> &image, emu::VideoSystem video,
                    const std::vector<GameCall> &calls, std::size_t frames) {
    DriverRun run;
    emu::Console console;
    console.video = video;
    emu::powerOn(console, image, false);
    emu::measureCall(console, 0x003E); // the frame interrupt's call of the tick
    std::size_t start = 0;
    while (console.ram[readyFlag - 0xC000] == 0 && start < 10) {
        emu::runFrame(console);
        ++start;
    }
    for (std::size_t n = 1; n < frames; ++n) {
        std::size_t at = mailbox - 0xC000;
        for (const GameCall &call : calls) {
            if (call.frame != n)
                continue;
            console.ram[at] = static_cast<std::uint8_t>(static_cast<int>(call.kind) + 1);
            console.ram[at + 1] = call.a;
            console.ram[at + 2] = call.b;
            at += 3;
        }
        console.ram[at] = 0;
        emu::runFrame(console);
        run.states.push_back(console.ram[results - 0xC000]);
        run.effects.push_back(console.ram[results - 0xC000 + 1]);
        if (console.slotBank[2] != gamePage && run.pageChanged.empty())
            run.pageChanged = "frame " + std::to_string(n);
    }
    // The start's writes, then the frames from the first tick on.
    run.played.frames.push_back(console.psgFrames[0]);
    run.played.frames.insert(run.played.frames.end(),
                             console.psgFrames.begin() + static_cast<std::ptrdiff_t>(start),
                             console.psgFrames.end());
    run.timing = console.timing;
    return run;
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
