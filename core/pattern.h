// Pattern conversion: one module pattern turned into PSG channel values, levels and row speeds.
#pragma once

#include <array>
#include <cstdint>

#include "core/module.h"
#include "options/options.h"
#include "util/files.h"

namespace warbler {

inline constexpr std::size_t rowsPerPattern = 64;
inline constexpr std::size_t psgChannels = 4; // tone 0..2, noise 3

struct ConvertedPattern {
    std::array<std::array<std::uint16_t, psgChannels>, rowsPerPattern> channelValue{};
    std::array<std::array<std::uint8_t, psgChannels>, rowsPerPattern> level{};
    std::array<std::uint8_t, rowsPerPattern> rowSpeed{}; // bits 0-4 speed, bit 7 break
};

// The six counted effects, in the order of effectCounts.
enum EffectCounter { effect5, effect6, effectA, effectC, effectEA, effectEB, effectCounterCount };

// What one conversion carries from pattern to pattern, in pattern-number order.
struct ConversionState {
    std::uint8_t runningSpeed = 6;
    std::uint16_t lastNoiseDivider = 512;
    std::array<std::int32_t, effectCounterCount> effectCounts{};
};

// The fractional steps of the conversion, each in 64-bit-significand arithmetic with every
// step rounded and the result truncated:
// trunc(125000 / (7159090.5 / (32 * period))) limited to 1..1023, for periods 1..4095;
// equal to floor(period * 8000000 / 14318181) limited the same way.
std::uint16_t periodToDivider(std::uint16_t period);
// The volume change of a slide by `nibble` over `ticks` (0..30) ticks: trunc(m*255/13/5*t).
int slideDelta(int nibble, int ticks);
// A note's level 0..15 from the sample volume (0..15) and the note volume (0..255).
std::uint8_t noteLevel(std::uint8_t sampleVolume, int volume);
// The volume 0..255 a new note starts with, from the sample's default volume (0..15).
std::int16_t noteVolume(std::uint8_t defaultVolume);

// Converts the 1024 pattern bytes (64 rows of 4 cells of 4 bytes) of pattern `pattern`.
void convertPatternBytes(const std::uint8_t *bytes, std::size_t pattern, const Module &module,
                         const OptionSet &options, ConversionState &state, ConvertedPattern &out);

// Reads pattern `pattern` from the open module file and converts it; a failed seek or
// read sets errorFlag and the pattern is converted from what was read (zeros after it).
void convertPattern(ByteFile &moduleFile, std::size_t pattern, const Module &module,
                    const OptionSet &options, ConversionState &state, ConvertedPattern &out);

} // namespace warbler
