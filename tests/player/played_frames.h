// A console's PSG writes held to the replay model, frame by frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console.h"
#include "replay/replay.h"

namespace warbler::testing {

// Powers the console on with `image` on `video` and runs `frames` frames, the joypad as
// `pad` gives it per frame (idle without one), measuring the call at `callAddress` (none
// when 0). `frameInterruptsOn` starts the VDP as boot code leaves it (see emu::powerOn).
void playImage(emu::Console &console, const std::vector<std::uint8_t> &image,
               bool frameInterruptsOn, std::uint16_t callAddress, std::size_t frames,
               std::uint8_t (*pad)(std::size_t frame) = nullptr,
               emu::VideoSystem video = emu::VideoSystem::ntsc);

// The console's frames as the model counts them: frame 0 holds the start's writes, frame n
// the n-th call of the tick. Frames before the start's writes (a C game's start code
// clearing RAM) are left out and counted in `bootFrames`; while the start times a frame to
// find the frame rate, frames pass with no writes and no call, left out and counted in
// `startFrames`.
struct PlayedFrames {
    std::vector<PsgWrites> frames;
    std::size_t bootFrames = 0;
    std::size_t startFrames = 0;
};

PlayedFrames playedFrames(const emu::Console &console);

// The first frame in which the console's PSG writes differ from the model's, or "".
std::string firstDifference(const PlayedFrames &played, const std::vector<PsgWrites> &expected);

// When the song's first rows come, against the model's frames `model` (frame 0 the start's
// writes): "" when the first tick's writes come at the frame interrupt that the model's frame
// number says, counted from the first one after `startReturned` (the T-state at which the
// start returned to its caller), and the next row's writes a whole number of frames later,
// as many as the model's frames between them, both within `slack` T-states (the handler's
// way to the call); otherwise what came when, in frames and T-states.
std::string firstRowsOnTime(const emu::Console &console, std::uint64_t startReturned,
                            const std::vector<PsgWrites> &model, std::uint64_t slack = 1000);

// Powers the console on with `image` on `video` (frame interrupts off, as boot code leaves
// the VDP), plays 40 frames noting when the program reaches `resume` (where it goes on after
// the start's call) and tells, as firstRowsOnTime does, whether the first rows came on time
// against the model's first 40 frames `model`; "" when they did.
std::string firstRowsAfterBoot(const std::vector<std::uint8_t> &image, std::uint16_t resume,
                               emu::VideoSystem video, const std::vector<PsgWrites> &model,
                               std::uint64_t slack = 1000);

// The frames firstRowsAfterBoot plays.
inline constexpr std::size_t firstRowFrames = 40;

// A start of the generated program worth timing: the place of the tick call, the console
// and the routine's frame-rate constant (-1 as the routine ships).
struct StartCase {
    int callMode;
    emu::VideoSystem video;
    int frameRate;
};

// Both places of the call on both consoles with the frame rate found, and each fixed rate
// with the tick in the interrupt.
inline constexpr StartCase startCases[] = {
    {1, emu::VideoSystem::ntsc, -1}, {0, emu::VideoSystem::ntsc, -1},
    {1, emu::VideoSystem::pal, -1},  {0, emu::VideoSystem::pal, -1},
    {1, emu::VideoSystem::ntsc, 60}, {1, emu::VideoSystem::pal, 50},
};

// The case as text for a failure message.
std::string startCaseName(const StartCase &c);

// The RAM addresses written outside the first `variableBytes` bytes at $C000, the stack's
// 240 bytes below $DFF0 and the mapper registers at $FFFC-$FFFF (which land in RAM too),
// as text; "" when there are none.
std::string strayRamWrites(const emu::Console &console, std::size_t variableBytes);

// Finding the frame rate times one frame from a line of it: at most two frames.
inline constexpr std::size_t detectionFrames = 2;

// The pacing the routine finds on `video`.
TickPacing pacingOn(emu::VideoSystem video);

// The pacing of a routine built with the frame-rate constant `frameRate` (found at the start
// when it is 0 or below) on `video`.
TickPacing pacingFor(int frameRate, emu::VideoSystem video);

// Where the generated program goes on after the start: the `ei` after "ld hl, TRILLO_SONG /
// call TRILLO_INITIATE_NEW_SONG" in its first 16 KB; 0 if none found.
std::uint16_t afterStartCall(const std::vector<std::uint8_t> &image);

// Button 1 pressed for one frame at 500, held from 900 to 1099, pressed again at 1500.
std::uint8_t buttonScript(std::size_t frame);

// The console frames at which buttonScript presses the button, as the model counts them
// when the start took `startFrames`.
std::vector<std::size_t> buttonToggles(std::size_t startFrames);

} // namespace warbler::testing
