// Song data blocks written by hand, for checking the replay rules row by row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/psg_registers.h"
#include "core/song_layout.h"

namespace warbler::testing {

// Comes to the divider shifted up four bits with the attenuation below it: 0x1AB with attenuation
// 5 gives 0x1AB5. Nothing masks the attenuation, so above 15 it would alter the divider's bits.
inline std::uint16_t toneWord(unsigned divider, unsigned attenuation) {
    return static_cast<std::uint16_t>((divider & 0x0F) << 4 | attenuation | (divider >> 4) << 8);
}

// The speed starts at bit 8 and must stay below 128 to keep clear of the break flag in bit 15.
// Control 4, attenuation 15, speed 6 and a break give 0x864F.
inline std::uint16_t noiseWord(unsigned control, unsigned attenuation, unsigned speed,
                               bool patternBreak = false) {
    return static_cast<std::uint16_t>(control << 4 | attenuation | speed << 8 |
                                      (patternBreak ? 0x8000 : 0));
}

// An order list (the rest of the 129 entries 0) and `patterns` silent patterns at speed 1.
inline std::vector<std::uint8_t> songBlock(const std::vector<std::uint8_t> &order,
                                           std::size_t patterns) {
    std::vector<std::uint8_t> bytes(songOrderBytes + songPatternBytes * patterns, 0);
    for (std::size_t i = 0; i < order.size(); ++i)
        bytes[i] = order[i];
    for (std::size_t p = 0; p < patterns; ++p) {
        for (std::size_t r = 0; r < 64; ++r) {
            const std::size_t at = songOrderBytes + songPatternBytes * p + songRowBytes * r;
            for (std::size_t k = 0; k < 3; ++k)
                bytes[at + 2 * k] = 15;
            bytes[at + 6] = 15;
            // With the 15 before it this is noiseWord(0, 15, 1), 0x010F, stored low byte first.
            bytes[at + 7] = 1;
        }
    }
    return bytes;
}

// Replaces the whole row, speed included, so the fourth word has to carry a speed again.
inline void setRow(std::vector<std::uint8_t> &song, std::size_t pattern, std::size_t row,
                   const std::array<std::uint16_t, 4> &words) {
    const std::size_t at = songOrderBytes + songPatternBytes * pattern + songRowBytes * row;
    for (std::size_t k = 0; k < 4; ++k) {
        song[at + 2 * k] = static_cast<std::uint8_t>(words[k]);
        song[at + 2 * k + 1] = static_cast<std::uint8_t>(words[k] >> 8);
    }
}

} // namespace warbler::testing
