// The four per-sample and per-pattern option lists as tables of bytes, which of their entries
// hold a value the user set, and the two keys that change a whole list at once: the
// suggestions, and the highlighted value for every entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "options/options.h"

namespace warbler {

struct Document;

enum class OptionTable : std::uint8_t {
    sampleVolume,
    noiseType,
    noiseChannelSource,
    noiseFrequencyMethod,
};
inline constexpr std::size_t optionTableCount = 4;

// Which entries hold a value the user set: in an editor, with the key for every entry, or by
// loading an options file. Suggestions filled in are not the user's.
struct UserChoices {
    std::array<std::array<bool, patternSlots>, optionTableCount> set{};
};

// The table's entries in `options`: 31 for the samples, 128 for the patterns.
std::span<const std::uint8_t> tableValues(const OptionSet &options, OptionTable table);
std::span<std::uint8_t> tableValues(OptionSet &options, OptionTable table);

// Marks the entries of `table` whose value differs between `before` and `after` as set.
void markChangedEntries(UserChoices &choices, OptionTable table, const OptionSet &before,
                        const OptionSet &after);

// Marks every entry of every table as set.
void markEverythingSet(UserChoices &choices);

// The value of entry `current` into entries 0..`last`, all of them then the user's; true
// when a value changed.
bool applyToAll(Document &document, OptionTable table, std::size_t current, std::size_t last);

// The suggested values into entries 0..`last`: for the sample volumes the volumes the loader
// measured, for the other tables what the analysis of the module suggests. When that would
// change an entry the user set, it asks first, and a No changes nothing. True when a value
// changed; `explanation` then holds the lines that say which entries changed and why.
bool fillSuggestions(Document &document, OptionTable table, std::size_t last,
                     std::vector<std::string> &explanation);

} // namespace warbler
