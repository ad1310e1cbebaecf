/*
 * Writes the --info description of a module and decides the exit status that goes with it.
 * describeModule first prints what the description rests on, which madeWith puts together from the
 * options file's name and the suggestions applied, then the description itself. The small helpers
 * turn stored values into words, and changeLine joins them into one line per changed value. The
 * size check comes last, so a song too large is still described in full before its warning goes to
 * standard error.
 */
#include "app/convert_info.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "app/convert_arguments.h"
#include "core/report.h"
#include "util/command_line.h"

namespace warbler {

namespace {

constexpr int exitTooLarge = 5;

// Only 0 means periodic noise; every other value is named white noise.
std::string noiseTypeName(std::uint8_t value) {
    return value == 0 ? "periodic noise" : "white noise";
}

std::string methodName(std::uint8_t value) {
    constexpr std::array<std::string_view, 3> names = {
        "standard frequencies", "channel 2 frequencies", "relative frequencies"};
    // A value outside the table is named like 0, which keeps the index in range: 2 gives "relative
    // frequencies", 7 gives "standard frequencies".
    return std::string(names[value < names.size() ? value : 0]);
}

// "sample 3 "snare"": a sample as the description numbers and names it.
std::string sampleName(const Module &module, std::size_t index) {
    const std::string name = sampleNameText(module.samples[index]);
    // An empty name arrives as two quotation marks and is left out, so index 0 without a name
    // gives just "sample 1".
    return "sample " + std::to_string(index + 1) + (name == "\"\"" ? "" : " " + name);
}

// "  what: new, was old (reason)".
std::string changeLine(const std::string &what, const std::string &now, const std::string &was,
                       const std::string &reason) {
    return "  " + what + ": " + now + ", was " + was + (reason.empty() ? "" : " (" + reason + ")");
}

// The suggestions' changes from `before`, patterns from 0 as the description numbers them.
std::vector<std::string> suggestionChanges(const Module &module, const Suggestions &applied,
                                           const OptionSet &before) {
    // changedEntries yields the indices whose suggested value differs from `before`, and these
    // index both sides below. `before` must therefore be the options as they were before the
    // suggestions were applied. Pattern numbers are printed as they are, while sampleName adds 1.
    const SuggestionChanges changed = changedEntries(applied, before);
    std::vector<std::string> lines;
    for (const std::size_t p : changed.noiseChannelSource)
        lines.push_back(changeLine("pattern " + std::to_string(p) + " noise channel",
                                   "channel " + std::to_string(applied.noiseChannelSource[p].value),
                                   "channel " + std::to_string(before.noiseChannelSource[p]),
                                   applied.noiseChannelSource[p].reason));
    for (const std::size_t p : changed.noiseFrequencyMethod)
        lines.push_back(changeLine("pattern " + std::to_string(p) + " noise",
                                   methodName(applied.noiseFrequencyMethod[p].value),
                                   methodName(before.noiseFrequencyMethod[p]),
                                   applied.noiseFrequencyMethod[p].reason));
    for (const std::size_t i : changed.noiseType)
        lines.push_back(changeLine(sampleName(module, i), noiseTypeName(applied.noiseType[i].value),
                                   noiseTypeName(before.noiseType[i]),
                                   applied.noiseType[i].reason));
    if (lines.empty())
        lines.emplace_back("  they change nothing");
    return lines;
}

// What the description is made with, when that is more than the module alone.
std::vector<std::string> madeWith(const Module &module, const InfoRequest &request) {
    // An empty result means that the module alone was used, and nothing is printed ahead of the
    // description. Otherwise the lines end with an empty one that separates them from it.
    const std::string file = request.optionsFileName.empty()
                                 ? std::string()
                                 : "the options file " + quoted(request.optionsFileName);
    if (request.applied == nullptr)
        return file.empty() ? std::vector<std::string>{}
                            : std::vector<std::string>{"With " + file + ".", ""};
    std::vector<std::string> lines = {"With " + (file.empty() ? "" : file + ", then ") +
                                      "the noise settings the analysis suggests:"};
    // Reached only when `applied` is set; beforeSuggestions must then be set as well, because it
    // is dereferenced without a test.
    for (std::string &line :
         suggestionChanges(module, *request.applied, *request.beforeSuggestions))
        lines.push_back(std::move(line));
    lines.emplace_back();
    return lines;
}

} // namespace

int describeModule(const Module &module, const ModuleData &data, const OptionSet &options,
                   const InfoRequest &request) {
    printLines(stdout, madeWith(module, request));
    // The suggestions shown in the description are worked out afresh from `options`, independently
    // of request.applied, which only feeds the lines above it.
    printLines(stdout, infoLines(module, data, options, suggestSettings(module, data, options),
                                 request.song));
    // A song format that brings its own description also brings its own fit; without one, the fit
    // is computed for the standard song data.
    const std::optional<std::string> tooLarge =
        songTooLargeWarning(request.song != nullptr ? request.song->fit : songFit(module, options));
    if (!tooLarge)
        return 0;
    sayError(convertProgram, *tooLarge);
    // The warning is written with or without --check; the switch only decides whether the status
    // becomes 5 or stays 0.
    return request.check ? exitTooLarge : 0;
}

} // namespace warbler
