/*
 * Gives the four option lists one common form, a span of bytes with a parallel row of flags for
 * values the user set, so that the same code can edit any of them. Applying one value to a list
 * sets the flags, and filling in suggestions clears them. A later fill consults the flags to
 * decide whether it has to ask before overwriting. Comparing options for changes needs a copy
 * taken before the edit.
 */
#include "app/list_tables.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/module_lookups.h"
#include "app/program.h"
#include "app/report_windows.h"
#include "app/session.h"
#include "ui/message_box.h"

namespace warbler {

namespace {

// The table's enum value is the index into the flags, so the enumerators must stay numbered from 0
// and below optionTableCount. The reference lets callers change the flags in place.
std::array<bool, patternSlots> &marksOf(UserChoices &choices, OptionTable table) {
    return choices.set[static_cast<std::size_t>(table)];
}

// What the suggestion key puts into entries 0..last of the table, each value with its
// reason.
struct Suggested {
    // Both lists run in step: values[i] and reasons[i] belong to entry i.
    std::vector<std::uint8_t> values;
    std::vector<std::string> reasons;
};
Suggested suggestedValues(const Document &document, OptionTable table, std::size_t last) {
    Suggested out;
    if (table == OptionTable::sampleVolume) {
        // The last index is inclusive, hence the 1 added to the end: a last index of 30 copies 31
        // volumes.
        out.values.assign(document.measuredVolumes.begin(),
                          document.measuredVolumes.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        out.reasons.assign(out.values.size(), "the loudness measured from the sample");
        return out;
    }
    for (const Suggestion &suggestion :
         analysedValues(document.module, document.moduleBytes, document.options, table, last)) {
        out.values.push_back(suggestion.value);
        out.reasons.push_back(suggestion.reason);
    }
    return out;
}

bool askToReplaceUserValues() {
    Window window = windowAt(24, 10, 55, 14, "Suggestions");
    return askYesNo(window, "It changes values you set.", "Fill in the suggestions? (Y/N)");
}

} // namespace

std::span<const std::uint8_t> tableValues(const OptionSet &options, OptionTable table) {
    switch (table) {
    case OptionTable::sampleVolume:
        return options.sampleVolume;
    case OptionTable::noiseType:
        return options.noiseType;
    case OptionTable::noiseChannelSource:
        return options.noiseChannelSource;
    case OptionTable::noiseFrequencyMethod:
        // The last table is returned after the switch, so the function has a result on every path.
        break;
    }
    return options.noiseFrequencyMethod;
}

std::span<std::uint8_t> tableValues(OptionSet &options, OptionTable table) {
    // as_const selects the const overload; without it this function would call itself without end.
    // Casting the const away below is allowed because the options passed in are not const.
    const std::span<const std::uint8_t> values = tableValues(std::as_const(options), table);
    return {const_cast<std::uint8_t *>(values.data()), values.size()};
}

void markChangedEntries(UserChoices &choices, OptionTable table, const OptionSet &before,
                        const OptionSet &after) {
    const std::span<const std::uint8_t> old = tableValues(before, table);
    const std::span<const std::uint8_t> now = tableValues(after, table);
    // Flags are set but not cleared here, so an entry that kept its value keeps its earlier flag.
    // Setting an entry to the value it already had does not mark it.
    for (std::size_t i = 0; i < now.size(); ++i)
        if (old[i] != now[i])
            marksOf(choices, table)[i] = true;
}

void markEverythingSet(UserChoices &choices) {
    for (auto &marks : choices.set)
        marks.fill(true);
}

bool applyToAll(Document &document, OptionTable table, std::size_t current, std::size_t last) {
    const std::span<std::uint8_t> values = tableValues(document.options, table);
    // With the values 5, 3, 5 and entry 0 current, the list becomes 5, 5, 5 and the result is
    // true. Had all been 5, the result would be false, yet the entries would still be marked.
    const std::uint8_t value = values[current];
    bool changed = false;
    for (std::size_t i = 0; i <= last && i < values.size(); ++i) {
        changed = changed || values[i] != value;
        values[i] = value;
        marksOf(document.userChoices, table)[i] = true;
    }
    return changed;
}

bool fillSuggestions(Document &document, OptionTable table, std::size_t last,
                     std::vector<std::string> &explanation) {
    const Suggested found = suggestedValues(document, table, last);
    const std::vector<std::uint8_t> &suggested = found.values;
    const std::span<std::uint8_t> values = tableValues(document.options, table);
    auto &marks = marksOf(document.userChoices, table);
    bool changes = false;
    bool changesUserValue = false;
    // This pass only compares, so a No leaves values, flags and explanation untouched. A marked
    // entry counts only if its suggestion differs from its value.
    for (std::size_t i = 0; i < suggested.size(); ++i) {
        if (values[i] != suggested[i]) {
            changes = true;
            changesUserValue = changesUserValue || marks[i];
        }
    }
    // The order matters: with nothing to change the question is not asked.
    if (!changes || (changesUserValue && !askToReplaceUserValues()))
        return false;
    // The span looks straight into the document's options, so the old values must be copied before
    // they are overwritten for the explanation to compare both.
    const std::vector<std::uint8_t> before(values.begin(), values.begin() + suggested.size());
    std::copy(suggested.begin(), suggested.end(), values.begin());
    // The flags of entries that already matched are cleared as well: the whole filled range now
    // counts as suggested.
    std::fill(marks.begin(), marks.begin() + static_cast<std::ptrdiff_t>(suggested.size()), false);
    explanation = suggestionLines(document.module, table, before, suggested, found.reasons);
    return true;
}

} // namespace warbler
