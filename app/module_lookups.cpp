#include "app/module_lookups.h"

#include <algorithm>
#include <array>

#include "core/analysis.h"
#include "core/module_data.h"
#include "core/song_layout.h"

namespace warbler {

namespace {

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
    return {};
}

SongSpot sampleSpot(const Module &module, std::span<const std::uint8_t> moduleFile,
                    std::size_t sample) {
    const ModuleData data = moduleData(module, moduleFile);
    for (std::size_t position = 0; position < module.songLength; ++position) {
        const auto cells = patternCells(data, module.orderTable[position]);
        for (std::size_t row = 0; row < rowsPerPattern; ++row) {
            bool patternBreak = false;
            for (std::size_t channel = 0; channel < moduleChannels; ++channel) {
                const PatternCell cell = cellAt(cells, row, channel);
                if (cell.sampleNumber == sample + 1 && cell.period != 0)
                    return {static_cast<std::uint8_t>(position), static_cast<std::uint8_t>(row)};
                patternBreak = patternBreak || breaksPattern(effectOf(cell));
            }
            if (patternBreak)
                break;
        }
    }
    return {};
}

std::vector<Suggestion> analysedValues(const Module &module,
                                       std::span<const std::uint8_t> moduleFile,
                                       const OptionSet &options, OptionTable table,
                                       std::size_t last) {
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
