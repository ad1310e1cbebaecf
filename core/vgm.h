// VGM 1.50 for the PSG alone: write bytes at points in time one console frame apart, with a
// loop point and a GD3 tag when wanted. A file is built as the song plays, frame by frame.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/psg_registers.h"

namespace warbler {

inline constexpr std::uint32_t vgmSampleRate = 44100;

// Which calls of the routine play a tick. A MOD's ticks come 50 times a second; on a 60 Hz
// console (NTSC Master System, every Game Gear) the sixth of every six calls only counts, so
// the song keeps the tempo it was written at.
enum class TickPacing : std::uint8_t {
    everyCall, // a 50 Hz console, or the compensation turned off
    fiveOfSix, // a 60 Hz console
};

// How a console paces the song: the PSG runs on the CPU clock, and the player program calls
// the replay routine once per frame.
struct ConsoleTiming {
    std::uint32_t psgClock;       // Hz
    std::uint32_t cyclesPerFrame; // CPU cycles from one frame interrupt to the next
    std::uint8_t framesPerSecond; // the VGM's rate field
    TickPacing pacing;            // which calls of the routine play a tick
};

// 262 lines of 228 cycles at 3.58 MHz: 59.92 frames a second; five calls of six tick.
inline constexpr ConsoleTiming ntscTiming{3579545, 59736, 60, TickPacing::fiveOfSix};
// 313 lines of 228 cycles at 3.55 MHz: 49.70 frames a second; every call ticks.
inline constexpr ConsoleTiming palTiming{3546893, 71364, 50, TickPacing::everyCall};

// 44.1 kHz samples from the start to the end of frame `frames`, rounded down: an NTSC frame
// is 735.95 samples, so frames last 735 or 736 samples as on the console.
std::uint64_t samplesBeforeFrame(std::uint64_t frames, const ConsoleTiming &timing = ntscTiming);

// The tag's texts; the other fields stay empty.
struct Gd3Tag {
    std::u16string trackName;
    std::u16string systemName;
    std::u16string converter; // who or what made the file
};

// A VGM file being written. Waits are gathered and written as few commands as possible.
struct VgmWriter {
    std::vector<std::uint8_t> bytes; // header and the commands so far
    ConsoleTiming timing = ntscTiming;
    std::uint64_t firstFrame = 0;     // the console's number of the file's frame 0
    std::uint64_t frames = 0;         // frames ended so far
    std::uint64_t pendingSamples = 0; // time passed since the last command, not yet written
    std::optional<std::uint32_t> loopOffset;
    std::uint64_t loopFrame = 0;
};

// Starts an empty file at time 0 with the header's fixed fields. Frame 0 of the file is the
// console's frame `firstFrame`, whose length the file's frames follow (735 or 736 samples).
void beginVgm(VgmWriter &writer, const ConsoleTiming &timing, std::uint64_t firstFrame = 0);

// PSG write bytes (or the Game Gear stereo byte) at the current time.
void addPsgWrites(VgmWriter &writer, std::span<const std::uint8_t> writes);
void addStereo(VgmWriter &writer, std::uint8_t stereo);

// Ends the current frame: time moves on to the start of the next one.
void endVgmFrame(VgmWriter &writer);

// The offset at which the next command will stand, the time passed before it written out.
std::uint32_t vgmCommandOffset(VgmWriter &writer);

// After the end the player goes back to `offset` (a command offset from vgmCommandOffset,
// taken at the start time of frame `frame`) and plays on from there, forever.
void setVgmLoop(VgmWriter &writer, std::uint32_t offset, std::uint64_t frame);

// Writes the end command, the tag when given, and the header's sizes, times and offsets;
// returns the file.
std::vector<std::uint8_t> finishVgm(VgmWriter &writer, const Gd3Tag *tag = nullptr);

// A whole file at once: the Game Gear stereo byte first when there is one, then each
// frame's writes followed by one frame's time.
std::vector<std::uint8_t> makeVgm(const std::vector<PsgWrites> &frames,
                                  std::optional<std::uint8_t> stereo,
                                  const ConsoleTiming &timing = ntscTiming);

} // namespace warbler
