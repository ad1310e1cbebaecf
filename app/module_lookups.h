// What the listening and suggestion keys look up in the module file itself: where in the song
// a pattern or a sample is first played, and the analysis's suggestions for a noise table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "app/list_tables.h"
#include "core/analysis.h"
#include "core/module.h"
#include "options/options.h"

namespace warbler {

// A row of a song position.
struct SongSpot {
    std::uint8_t position = 0;
    std::uint8_t row = 0;
    friend bool operator==(const SongSpot &, const SongSpot &) = default;
};

// The first song position (0..songLength - 1) that plays `pattern`; the start when none does.
SongSpot patternSpot(const Module &module, std::size_t pattern);

// The first row, in the song as it plays (core/channel_walk.h), at which a channel plays
// sample `sample` (0..30): a note of it, or a sounding note that takes it up. `moduleFile`
// holds the module's bytes (what it lacks reads as empty cells); the start when no row has
// one.
SongSpot sampleSpot(const Module &module, std::span<const std::uint8_t> moduleFile,
                    std::size_t sample);

// What the analysis of the module's bytes `moduleFile` (what they lack reads as empty cells)
// suggests for entries 0..`last` of `table` (the noise types, the noise channel's source or
// its frequency method; with `options` standing where the analysis has nothing to go by),
// each value with its reason. Empty for the sample volumes, which the analysis does not
// suggest.
std::vector<Suggestion> analysedValues(const Module &module,
                                       std::span<const std::uint8_t> moduleFile,
                                       const OptionSet &options, OptionTable table,
                                       std::size_t last);

} // namespace warbler
