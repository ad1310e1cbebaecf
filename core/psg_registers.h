// The PSG's eight registers as a stream of write bytes leaves them, and the writes that set
// them all again: a fresh emulator is brought to the chip's state this way when playback
// changes course in the middle of a song.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace warbler {

// The bytes written to the PSG port, in order.
using PsgWrites = std::vector<std::uint8_t>;

// The `latched` value of the noise control register (channel 3, not its attenuation):
// writing it restarts the noise generator.
inline constexpr std::uint8_t noiseControlRegister = 0x6;

struct PsgRegisters {
    std::array<std::uint16_t, 3> toneDivider{};              // 10 bits each
    std::array<std::uint8_t, 4> attenuation{15, 15, 15, 15}; // tone 0-2, noise; 15 = off
    std::uint8_t noiseControl = 0;                           // bits 0-2
    bool noiseControlWritten = false;                        // since the start
    std::uint8_t latched = 0; // bits 6-4 of the last latch byte: channel and register kind
};

// One write byte: a latch byte (bit 7 set) sets a register's low bits and latches it; a data
// byte sets the latched register's high bits (a divider) or its whole value.
void applyPsgWrite(PsgRegisters &registers, std::uint8_t byte);

// Applies every byte of `writes` in order.
void applyPsgWrites(PsgRegisters &registers, const PsgWrites &writes);

// Writes that bring a chip from any state to `registers`: the three dividers and the four
// attenuations, and the noise control when one was written.
PsgWrites restoringWrites(const PsgRegisters &registers);

} // namespace warbler
