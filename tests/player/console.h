// An emulated Master System, as much of it as the player program touches: Z80 (libz80ex),
// ROM slots with the mapper, 8 KB RAM, PSG writes logged per frame, the Game Gear stereo
// port, the VDP's registers, control port, V counter and frame interrupt, and the joypad
// port; an NTSC (60 Hz) or a PAL (50 Hz) console.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/psg_registers.h"

struct _z80_cpu_context;

namespace warbler::emu {

inline constexpr std::uint64_t tStatesPerLine = 228;
inline constexpr std::uint8_t joypadIdle = 0xFF; // active low
inline constexpr std::uint8_t joypadButton1 = 0x10;

struct StereoWrite {
    std::size_t frame = 0;
    std::size_t psgWritesBefore = 0; // PSG writes logged before it, all frames counted
    std::uint8_t value = 0;
};

// Timing of one call site: T-states from fetching its `call` until it has returned.
struct CallTiming {
    std::uint16_t callAddress = 0; // 0: nothing measured
    std::size_t calls = 0;
    std::uint64_t worstTStates = 0;
    std::size_t worstCall = 0;  // the number of the call that took them, from 0
    bool interrupted = false;   // an interrupt came during a measured call
    bool othersChanged = false; // IX, IY or the inactive register set differed on return
};

// A measured call: its T-states and which of the watched paths it ran (bit k: the k-th
// address of recordCallPaths was fetched during it).
struct CallRecord {
    std::uint64_t tStates = 0;
    std::uint32_t paths = 0;
};

enum class VideoSystem : std::uint8_t {
    ntsc, // 262 lines a frame, 59,736 T-states: 59.92 Hz
    pal,  // 313 lines a frame, 71,364 T-states: 49.70 Hz
};

// The lines of one frame.
std::uint64_t linesPerFrame(VideoSystem video);

struct Console {
    VideoSystem video = VideoSystem::ntsc; // set before powerOn
    std::vector<std::uint8_t> rom;
    std::array<std::uint8_t, 0x2000> ram{}; // power-up contents: zero
    std::array<std::uint8_t, 3> slotBank{0, 1, 2};
    std::array<std::uint8_t, 16> vdpRegister{};
    std::uint8_t vdpLatch = 0;
    bool vdpLatchFull = false;
    std::uint8_t vdpStatus = 0;
    std::uint8_t joypad = joypadIdle;
    std::uint64_t tStates = 0;
    std::size_t frame = 0;
    std::size_t psgWriteCount = 0;
    std::vector<PsgWrites> psgFrames{1};      // the writes of each frame, the running one last
    std::vector<std::uint64_t> psgWriteTimes; // the T-state of every PSG write, in order
    std::vector<StereoWrite> stereoWrites;
    CallTiming timing;
    std::uint64_t timingStart = 0;
    bool timingRunning = false;
    std::array<std::uint16_t, 6> othersAtCall{};
    std::uint16_t watchedAddress = 0;        // 0: none
    std::vector<std::uint64_t> watchedTimes; // when an instruction there was fetched
    std::array<bool, 0x2000> ramWritten{};
    std::vector<std::uint8_t> pathOf; // per address: 1 + the path's number, 0 none
    std::uint32_t pathsRun = 0;       // of the measured call running
    std::vector<CallRecord> calls;    // with recordCallPaths: every measured call
    _z80_cpu_context *cpu = nullptr;

    Console() = default;
    ~Console();
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;
};

// Powers the console on with `rom` inserted. With `frameInterruptsOn` the VDP starts as boot
// code leaves it (display and frame interrupt enabled, register 1 = $60); otherwise all VDP
// registers are 0 and the program must enable the interrupt itself.
void powerOn(Console &console, std::vector<std::uint8_t> rom, bool frameInterruptsOn);

// Runs one frame (262 or 313 lines of 228 T-states, the overshoot carried over), then raises
// the frame interrupt as the VBlank begins and opens the next frame's PSG log.
void runFrame(Console &console);

// Measures every call made by the `call` instruction at `callAddress` from now on.
void measureCall(Console &console, std::uint16_t callAddress);

// From now on, records every call that measureCall measures with its T-states and which of
// `paths` (at most 32 addresses, each the start of a path of the routine) it ran.
void recordCallPaths(Console &console, std::span<const std::uint16_t> paths);

// Notes the T-state of every fetch of the instruction at `address` from now on.
void watchAddress(Console &console, std::uint16_t address);

// The T-states of a frame on the console.
std::uint64_t tStatesPerFrame(VideoSystem video);

// The address of the `call TRILLO_PLAY_NEXT_NOTE` of a player program: in the interrupt
// handler at $0040 or right after the main loop's "ld d, 1 / call VWAIT"; 0 if none found.
std::uint16_t findPlayCall(const std::vector<std::uint8_t> &rom);

} // namespace warbler::emu
