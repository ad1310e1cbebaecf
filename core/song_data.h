// Song data block: the order list and one 512-byte block per pattern, as the replay
// routine reads it (song_layout.h), written as ".db" and ".dw" lines after the
// "TRILLO_SONG:" label, or made as bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/module.h"
#include "core/pattern.h"
#include "core/song_layout.h"
#include "options/options.h"
#include "util/files.h"

namespace warbler {

// The byte that ends the song in the order list: the end bit with the position to continue
// from (0 for a restart position of 127).
std::uint8_t songEndMarker(const Module &module);

// The order list as the block holds it: the module's 129 entries with the end marker at
// index songLength. The module keeps its own table.
std::array<std::uint8_t, songOrderBytes> songOrderList(const Module &module);

struct ConversionPlan;

// Size of the block in bytes: 129 + 512 per pattern, the module's and, with a `plan`, its
// copies.
std::uint32_t songDataBytes(const Module &module, const ConversionPlan *plan = nullptr);

// The four words of row `row`: tone channels 0..2 and the noise channel.
std::array<std::uint16_t, psgChannels> packRow(const ConvertedPattern &pattern, std::size_t row);

// Called before each pattern is converted, with the pattern number and the highest one.
struct PatternProgress {
    void (*patternStarted)(void *context, std::size_t pattern,
                           std::size_t highestPattern) = nullptr;
    void *context = nullptr;
};

// Writes the order lines and every pattern's lines to `out`, converting the patterns from
// the open module file as it goes; `state` starts afresh and ends with the counts. A plan
// (conversion_plan.h) gives the order list and the patterns with the conversion settings.
void writeSongData(TextSink &out, ByteFile &moduleFile, const Module &module,
                   const OptionSet &options, ConversionState &state,
                   const PatternProgress &progress, const ConversionPlan *plan = nullptr);

// The same block as the bytes the assembled lines hold, for playing it without a ROM. A
// failed read marks the module file.
std::vector<std::uint8_t> songDataBlock(ByteFile &moduleFile, const Module &module,
                                        const OptionSet &options, ConversionState &state,
                                        const ConversionPlan *plan = nullptr);

} // namespace warbler
