/*
 * Answers lookups in a loaded module: where a pattern or a sample is first played, and what the
 * analysis suggests for a noise table. patternSpot needs only the order table, while the other two
 * pass the module and its file bytes through moduleData. No state is kept between calls, so each
 * one searches or analyses the song afresh.
 */
#include "app/module_lookups.h"

#include <algorithm>
#include <array>

#include "core/analysis.h"
#include "core/channel_walk.h"
#include "core/module_data.h"

namespace warbler {

namespace {

// `last` is inclusive, so last = 3 copies four entries; the minimum stops a larger `last` at the
// end of the array.
template <std::size_t Entries>
std::vector<Suggestion> firstOf(const std::array<Suggestion, Entries> &suggestions,
                                std::size_t last) {
    return {suggestions.begin(), suggestions.begin() + std::min(last + 1, Entries)};
}

} // namespace

SongSpot patternSpot(const Module &module, std::size_t pattern) {
    for (std::size_t position = 0; position < module.songLength; ++position)
        if (module.orderTable[position] == pattern)
            return {static_cast<std::uint8_t>(position), 0};
    // This equals a hit at position 0, so a caller cannot tell the two apart.
    return {};
}

SongSpot sampleSpot(const Module &module, std::span<const std::uint8_t> moduleFile,
                    std::size_t sample) {
    for (const WalkedRow &walked : walkSong(module, moduleData(module, moduleFile)))
        for (const ChannelNote &note : walked.notes)
            if (note.sample == sample)
                return {walked.place.position, walked.place.row};
    return {};
}

std::vector<Suggestion> analysedValues(const Module &module,
                                       std::span<const std::uint8_t> moduleFile,
                                       const OptionSet &options, OptionTable table,
                                       std::size_t last) {
    // Returned before the analysis runs, as it has no values for this table.
    if (table == OptionTable::sampleVolume)
        return {};
    const Suggestions suggestions =
        suggestSettings(module, moduleData(module, moduleFile), options);
    switch (table) {
    case OptionTable::noiseType:
        return firstOf(suggestions.noiseType, last);
    case OptionTable::noiseChannelSource:
        return firstOf(suggestions.noiseChannelSource, last);
    case OptionTable::noiseFrequencyMethod:
        return firstOf(suggestions.noiseFrequencyMethod, last);
    case OptionTable::sampleVolume:
        break;
    }
    return {};
}

} // namespace warbler
