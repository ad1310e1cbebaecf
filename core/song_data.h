// Song data block: the order list and one 512-byte block per pattern, as the replay
// routine reads it, written as ".db" and ".dw" lines after the "TRILLO_SONG:" label.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/pattern.h"

namespace warbler {

// The byte that ends the song in the order list: 128 + the position to continue from.
std::uint8_t songEndMarker(const Module& module);

// Size of the block in bytes: 129 + 512 per pattern.
std::uint32_t songDataBytes(const Module& module);

// The four words of row `row`: tone channels 0..2 and the noise channel.
std::array<std::uint16_t, psgChannels> packRow(const ConvertedPattern& pattern, std::size_t row);

// Called before each pattern is converted, with the pattern number and the highest one.
struct PatternProgress {
    void (*patternStarted)(void* context, std::size_t pattern, std::size_t highestPattern) = nullptr;
    void* context = nullptr;
};

// Stores the end marker into the module's order table, then writes the order lines and
// every pattern's lines through writeAsmLine, converting the patterns from the open module
// file as it goes.
void writeSongData(ByteFile& moduleFile, Module& module, const OptionSet& options,
                   ConversionState& state, const PatternProgress& progress);

// The same block as the bytes the assembled lines hold, for playing it without a ROM.
// Stores the end marker like writeSongData; a failed read sets errorFlag.
std::vector<std::uint8_t> songDataBlock(ByteFile& moduleFile, Module& module, const OptionSet& options,
                                        ConversionState& state);

} // namespace warbler
