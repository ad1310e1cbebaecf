/*
 * Words two reports as lists of lines: what a conversion loses from a module, and what the
 * suggestions changed in an option table. showLossWindow reads the module file, has
 * lossWindowLines build the text and shows it; suggestionLines only returns its lines to the
 * caller. Neither line builder touches the screen, and what they need comes in as arguments.
 */
#include "app/report_windows.h"

#include "extended/effect_table.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "app/file_names.h"
#include "app/session.h"
#include "core/conversion_plan.h"
#include "core/module_data.h"
#include "core/report.h"
#include "extended/effect_table.h"
#include "extended/song_fit.h"
#include "ui/message_box.h"
#include "ui/text_window.h"

namespace warbler {

namespace {

// A value of the table as the explanation names it.
std::string valueName(OptionTable table, std::uint8_t value) {
    constexpr std::array<std::string_view, 3> methods = {
        "standard frequencies", "channel 2 frequencies", "relative frequencies"};
    switch (table) {
    case OptionTable::sampleVolume:
        return "volume " + std::to_string(value);
    case OptionTable::noiseType:
        return value == 0   ? "periodic noise"
               : value == 1 ? "white noise"
                            : "noise type " + std::to_string(value);
    case OptionTable::noiseChannelSource:
        return "channel " + std::to_string(value);
    case OptionTable::noiseFrequencyMethod:
        break;
    }
    // Only the frequency methods get here. Value 1 gives "channel 2 frequencies"; a value past the
    // three names, such as 3, gives "method 3" and doesn't read beyond the array.
    return value < methods.size() ? std::string(methods[value]) : "method " + std::to_string(value);
}

// "Sample 3 "name"" or "Pattern 3": the entry as its list numbers it.
std::string entryName(const Module &module, OptionTable table, std::size_t index) {
    // Returning here for the pattern tables keeps a pattern's index from being used on
    // module.samples.
    if (table == OptionTable::noiseChannelSource || table == OptionTable::noiseFrequencyMethod)
        return "Pattern " + std::to_string(index + 1);
    const auto &name = module.samples[index].name;
    // Zero bytes and blanks at the end of the name are padding and are dropped. A name of nothing
    // else leaves length 0, and the text is then just "Sample 3" for index 2, without quotes.
    std::size_t length = name.size();
    while (length > 0 && (name[length - 1] == 0 || name[length - 1] == ' '))
        --length;
    std::string text = "Sample " + std::to_string(index + 1);
    if (length > 0)
        text += " \"" + std::string(name.begin(), name.begin() + length) + "\"";
    return text;
}

// Gives "1 sample", "2 samples" or "0 patterns". suggestionLines cuts the text by position, so the
// count has to stay in front with one space after it.
std::string entries(std::size_t count, OptionTable table) {
    const bool samples = table == OptionTable::sampleVolume || table == OptionTable::noiseType;
    return std::to_string(count) + (samples ? " sample" : " pattern") + (count == 1 ? "" : "s");
}

} // namespace

std::vector<std::string> lossWindowLines(const Module &module,
                                         std::span<const std::uint8_t> moduleFile,
                                         const OptionSet &options,
                                         const ConversionSettings &settings) {
    const ModuleData data = moduleData(module, moduleFile);
    // The room and the losses of the song format the settings name. With conversion settings
    // the song data of the standard format holds the plan's copies too, and the plan's
    // settings carry more effects.
    EffectTable plannedEffects{};
    // Stays empty for the standard format when isSpecifiedConversion holds; songFit and the
    // standard effect table then serve below. plannedEffects is declared outside the branches
    // because the description holds a pointer to its effects, which is still followed after the
    // branch has ended.
    std::optional<SongDescription> song;
    if (settings.format == SongDataFormat::extended)
        song = SongDescription{extended::extendedSongFit(module, moduleFile, options, settings),
                               &extended::extendedEffectTable()};
    else if (!isSpecifiedConversion(settings))
        song = plannedSongDescription(
            planConversion(module, data, options, settings, songFit(module, options).songAddress),
            options, plannedEffects);
    // The room line comes first, then a blank line, then the loss report.
    std::vector<std::string> lines = {songRoomLine(song ? song->fit : songFit(module, options)),
                                      ""};
    const EffectTable &effects = song ? *song->effects : standardEffectTable();
    for (std::string &line :
         lossReportLines(findLostEffects(module, data, effects), LossColumns::fitted))
        lines.push_back(std::move(line));
    return lines;
}

void showLossWindow(const Document &document) {
    // The module in the document is not enough for the report: lossWindowLines also needs the
    // bytes of the file, so nothing is shown but the error box when they can't be read.
    std::vector<std::uint8_t> bytes;
    if (!readModuleBytes(document.module.fileName, bytes)) {
        showError("Couldn't open input file:", fileNameForScreen(document.module.fileName));
        return;
    }
    showTextWindow("What the conversion loses",
                   lossWindowLines(document.module, bytes, document.options, document.settings));
}

std::vector<std::string> suggestionLines(const Module &module, OptionTable table,
                                         std::span<const std::uint8_t> before,
                                         std::span<const std::uint8_t> after,
                                         std::span<const std::string> reasons) {
    std::vector<std::size_t> changed;
    // Stops at the shorter of the two spans, so an entry without a counterpart doesn't count as
    // changed.
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] != after[i])
            changed.push_back(i);
    // An entry beyond the end of `reasons` has an empty reason, so the caller may pass fewer
    // reasons than entries, or none.
    const auto reasonOf = [&](std::size_t i) { return i < reasons.size() ? reasons[i] : ""; };
    // One reason for all of them (the measured volumes) is said once, not on every line.
    const bool oneReason = changed.size() > 1 && std::ranges::all_of(changed, [&](std::size_t i) {
                               // front() is reached only with two or more changes, because the
                               // size test before it ends the expression otherwise.
                               return reasonOf(i) == reasonOf(changed.front());
                           });

    std::vector<std::string> lines = {"The suggestions changed " + entries(changed.size(), table) +
                                      ", numbered as the list numbers them:"};
    // Reasons that are all empty count as one reason too; the line is then left out, and so are
    // the brackets below.
    if (oneReason && !reasonOf(changed.front()).empty())
        lines.push_back("All for one reason: " + reasonOf(changed.front()) + ".");
    lines.emplace_back();
    for (const std::size_t i : changed) {
        // A volume is named once, as in "Sample 3: volume 40 -> 52", while the other tables name
        // both values, as in "Pattern 3: channel 1 -> channel 2".
        std::string line = entryName(module, table, i) + ": " + valueName(table, before[i]) +
                           " -> " +
                           (table == OptionTable::sampleVolume ? std::to_string(after[i])
                                                               : valueName(table, after[i]));
        if (!oneReason && !reasonOf(i).empty())
            line += " (" + reasonOf(i) + ")";
        lines.push_back(line);
    }
    // With 31 entries and 3 changes this is 28; at 0 no closing line is added. For exactly one,
    // substr(2) cuts "1 " from "1 sample", which gives "The other sample kept its value."
    const std::size_t kept = before.size() - changed.size();
    if (kept == 1)
        lines.insert(lines.end(),
                     {"", "The other " + entries(kept, table).substr(2) + " kept its value."});
    else if (kept > 1)
        lines.insert(lines.end(),
                     {"", "The other " + entries(kept, table) + " kept their values."});
    return lines;
}

} // namespace warbler
