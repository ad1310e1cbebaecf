// A program in assembly that plays a sound bank with the game driver (player/TRILLO_GAME.INC)
// as a game's main loop does: vectors, the frame interrupt calling the tick, and a loop that
// waits for each frame, makes the game calls a script has put in a mailbox in RAM, and notes
// the two queries. Written in the TASM style, which asm80 reads as it is and GNU as once
// translated as warbler-build-rom translates it; and run on the emulated console with a
// script of calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "played_frames.h"
#include "replay/game_model.h"

namespace warbler::testing {

inline constexpr std::uint8_t driverGamePage = 5;       // the page it keeps in slot 2
inline constexpr std::uint16_t driverTickCall = 0x003E; // the frame interrupt's call of the tick

// The program: the driver started with the bank at the label `bank`, `.include
// TRILLO_GAME.INC` after its code, then `rest` (the bank's lines, or includes of them).
std::string driverProgram(std::string_view bank, std::string_view rest);

// The Sega header's lines at $7FF0: "TMR SEGA" as bytes and the rest zeros, for
// warbler-build-rom --header (or completeSegaHeader) to complete.
std::string segaHeaderLines();

// Assembles `main` in `dir` with GNU as for Z80 and makes the flat image with objcopy, each
// TASM-style file (`main` and `includes`, all in `dir`) translated first as warbler-build-rom
// translates them (rom/asm_source.h), into the folder `gnu` there. Returns the image, or
// empty with `failure` set.
std::vector<std::uint8_t> assembleWithGnuAs(const std::string &dir, const std::string &main,
                                            const std::vector<std::string> &includes,
                                            std::string &failure);

struct DriverRun {
    PlayedFrames played;
    std::vector<std::uint8_t> states;  // TRILLO_SONG_STATE after each model frame's calls
    std::vector<std::uint8_t> effects; // TRILLO_EFFECT_PLAYING
    std::string pageChanged;           // a frame after which slot 2 was not the program's
    emu::CallTiming timing;
    std::vector<emu::CallRecord> calls; // with `paths`: each measured call and its paths
};

// Runs the program's image until the driver has started, then `frames` model frames, the
// calls of frame n (`calls` in the order of their frames) in the mailbox before the console
// frame that plays tick n. It measures the call at `measured`: the tick's, or the game
// calls' (the label GAME_CALL, whose call reaches the routine's entry point after 14 T-states
// for each kind of call before it in the dispatch). With `paths` (addresses in the routine)
// each measured call's paths are recorded too.
DriverRun runDriver(const std::vector<std::uint8_t> &image, emu::VideoSystem video,
                    const std::vector<GameCall> &calls, std::size_t frames,
                    std::span<const std::uint16_t> paths = {},
                    std::uint16_t measured = driverTickCall);

} // namespace warbler::testing
