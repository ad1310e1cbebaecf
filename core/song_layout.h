// The song data block as the replay routine reads it from TRILLO_SONG on: an order list of
// 129 bytes, then one block of 64 rows per pattern, each row four little-endian words (PSG
// tone channels 0, 1, 2 and the noise channel). The one description of that layout.
#pragma once

#include <cstddef>
#include <cstdint>

namespace warbler {

// Order list: one pattern number per song position (128 positions and a spare entry, which
// the end marker takes when the song uses all 128).
inline constexpr std::size_t songOrderBytes = 129;
inline constexpr std::size_t lastOrderPosition = songOrderBytes - 1;
// A byte with this bit set ends the song; its other bits give the position to go on from.
inline constexpr std::uint8_t songEndBit = 0x80;
inline constexpr std::uint8_t songRestartBits = 0x7F;

// Pattern blocks: 64 rows of 8 bytes, pattern p at songOrderBytes + 512 p.
inline constexpr std::size_t psgChannels = 4; // tone 0..2, noise 3
inline constexpr std::size_t toneChannels = 3;
inline constexpr std::size_t noiseChannel = 3;
inline constexpr std::size_t rowsPerPattern = 64;
inline constexpr std::size_t songRowBytes = 2 * psgChannels;
inline constexpr std::size_t songPatternBytes = songRowBytes * rowsPerPattern;
static_assert(songPatternBytes == 512);

// Offset of pattern `pattern` from the block's start.
constexpr std::size_t songPatternOffset(std::size_t pattern) {
    return songOrderBytes + songPatternBytes * pattern;
}

// Bytes of a block that holds `patterns` patterns.
constexpr std::size_t songBlockBytes(std::size_t patterns) {
    return songPatternOffset(patterns);
}

// Low byte of every word: bits 0-3 the PSG attenuation (15 - level: 0 loudest, 15 silent),
// bits 4-7 the tone divider's bits 0-3 or the noise control value.
inline constexpr std::uint8_t attenuationBits = 0x0F;
inline constexpr unsigned lowValueShift = 4;
inline constexpr std::uint8_t lowDividerBits = 0x0F;
// High byte of a tone word: the divider's bits 4-9, as the PSG takes them in its data byte.
inline constexpr unsigned highDividerShift = 4;

// High byte of the noise word, the row speed byte: ticks per row in bits 0-4 (1..31) and
// the pattern break in bit 7.
inline constexpr std::uint8_t rowSpeedBits = 0x1F;
inline constexpr std::uint8_t patternBreakBit = 0x80;

// The noise control value has the PSG noise register's layout: bits 0-1 the shift rate,
// bit 2 white noise (clear: periodic noise, one pulse per 16 shifts).
inline constexpr std::uint8_t noiseControlBits = 0x07;
inline constexpr std::uint8_t whiteNoiseBit = 0x04;
// Shift rates: fractions of the PSG clock (3579545 Hz on NTSC), or tone channel 2's rate,
// which lets the noise follow a note played there.
inline constexpr std::uint8_t noiseRateHigh = 0;         // clock / 512, 6991 Hz
inline constexpr std::uint8_t noiseRateMiddle = 1;       // clock / 1024, 3496 Hz
inline constexpr std::uint8_t noiseRateLow = 2;          // clock / 2048, 1748 Hz
inline constexpr std::uint8_t noiseRateToneChannel2 = 3; // clock / (32 x tone 2's divider)
inline constexpr std::size_t rateToneChannel = 2;        // the tone channel it follows

} // namespace warbler
