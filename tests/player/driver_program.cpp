/*
 * Builds a Z80 program that plays a song and makes game calls, assembles it and runs it on the
 * emulated console. driverProgram joins the fixed assembly with the caller's song bank and data,
 * assembleWithGnuAs turns the result into an image, and runDriver plays that image frame by frame.
 * The two sides meet in RAM: runDriver writes calls into a mailbox, the program's main loop
 * carries them out after the frame interrupt and then stores its results.
 */
#include "driver_program.h"

#include <filesystem>

#include "rom/asm_source.h"
#include "tests/engine/fixtures.h"
#include "util/process.h"

namespace warbler::testing {

namespace {

// FRAME follows 16 bytes later, at $C110, so one frame has room for five calls of 3 bytes and the
// closing 0.
constexpr std::uint16_t mailbox = 0xC100; // calls of this frame: kind + 1, a, b; 0 ends
constexpr std::uint16_t readyFlag = 0xC111;
constexpr std::uint16_t results = 0xC112; // the song's state, whether an effect plays
constexpr std::uint16_t ramStart = 0xC000;
// Bounds the wait for the ready flag, so that a program that hangs at its start cannot hang the
// test.
constexpr std::size_t mostStartFrames = 10;

// The addresses of MAILBOX, READY and RESULTS must agree with the constants above, through which
// runDriver reaches the same RAM.
constexpr std::string_view programStart = R"(TRILLO_PATTERN_ADDRESS  = $C000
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
)";

// DISPATCH counts the kind down, so the order of its jumps must follow the numbering of GameCall's
// kinds. It jumps rather than calls, so the routine's own ret leads back to the loop behind
// GAME_CALL.
constexpr std::string_view programLoop = R"(  call TRILLO_START_BANK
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
GAME_CALL:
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
.include TRILLO_GAME.INC
)";

} // namespace

std::string driverProgram(std::string_view bank, std::string_view rest) {
    // The bank is loaded into HL between the two halves, just before the call of TRILLO_START_BANK
    // that opens the second.
    return std::string(programStart) + "  ld hl, " + std::string(bank) + "\n" +
           std::string(programLoop) + std::string(rest);
}

std::string segaHeaderLines() {
    return ".org $7FF0\n  .db 84,77,82,32,83,69,71,65\n  .db 0,0,0,0,0,0,0,0\n";
}

std::vector<std::uint8_t> assembleWithGnuAs(const std::string &dir, const std::string &main,
                                            const std::vector<std::string> &includes,
                                            std::string &failure) {
    // The translated sources keep their names in a folder of their own, so includes still resolve
    // and the originals stay untouched.
    const std::string gnu = dir + "/gnu";
    std::filesystem::create_directories(gnu);
    std::vector<std::string> files = includes;
    files.push_back(main);
    for (const std::string &file : files) {
        const std::string text = gnuAsSource(readText(dir + "/" + file));
        writeFile(gnu + "/" + file, {text.begin(), text.end()});
    }
    // The order matters: objcopy reads the image.o that the assembler wrote. The first step to
    // fail fills `failure` and gives an empty image.
    for (const std::vector<std::string> &step :
         {std::vector<std::string>{"z80-unknown-coff-as", "-z80", "-o", "image.o", main},
          std::vector<std::string>{"z80-unknown-coff-objcopy", "-O", "binary", "image.o",
                                   "image.bin"}}) {
        const ProgramRun run = runProgram(step, gnu);
        if (run.exitStatus != 0) {
            failure = step[0] + ": " + run.output;
            return {};
        }
    }
    return readFile(gnu + "/image.bin");
}

DriverRun runDriver(const std::vector<std::uint8_t> &image, emu::VideoSystem video,
                    const std::vector<GameCall> &calls, std::size_t frames,
                    std::span<const std::uint16_t> paths, std::uint16_t measured) {
    DriverRun run;
    emu::Console console;
    console.video = video;
    // Frame interrupts start switched off, so the program has to enable them itself, as it does by
    // writing $60 to register 1.
    emu::powerOn(console, image, false);
    emu::measureCall(console, measured);
    if (!paths.empty())
        emu::recordCallPaths(console, paths);
    std::size_t start = 0;
    while (console.ram[readyFlag - ramStart] == 0 && start < mostStartFrames) {
        emu::runFrame(console);
        ++start;
    }
    std::size_t next = 0; // the first call not yet put in the mailbox
    for (std::size_t n = 1; n < frames; ++n) {
        std::size_t at = mailbox - ramStart;
        // Needs `calls` sorted by frame. The loop starts at frame 1, so a call for frame 0 is
        // passed over without being made.
        for (; next < calls.size() && calls[next].frame <= n; ++next) {
            if (calls[next].frame != n)
                continue;
            console.ram[at] = static_cast<std::uint8_t>(static_cast<int>(calls[next].kind) + 1);
            console.ram[at + 1] = calls[next].a;
            console.ram[at + 2] = calls[next].b;
            at += 3;
        }
        // The 0 goes after the last call, or at the front when there is none, and stops the
        // program before it reads bytes left from earlier frames.
        console.ram[at] = 0;
        emu::runFrame(console);
        run.states.push_back(console.ram[results - ramStart]);
        run.effects.push_back(console.ram[results - ramStart + 1]);
        if (console.slotBank[2] != driverGamePage && run.pageChanged.empty())
            run.pageChanged = "frame " + std::to_string(n);
    }
    // The start's writes, then the frames from the first tick on.
    run.played.frames.push_back(console.psgFrames[0]);
    run.played.frames.insert(run.played.frames.end(),
                             console.psgFrames.begin() + static_cast<std::ptrdiff_t>(start),
                             console.psgFrames.end());
    run.timing = console.timing;
    run.calls = std::move(console.calls);
    return run;
}

} // namespace warbler::testing
