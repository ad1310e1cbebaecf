// What a conversion with the conversion settings needs beyond the options: the tuning, the song
// as it plays (the order list with position jumps and break targets followed, copies of
// patterns that a break enters below their first row, the speed and BPM of every row played),
// each row's ticks from the BPM, and what a note of a sample without a loop sounds like as
// long as it lasts. Made once per conversion from the module's bytes; the song data written
// with it is still in the routine's standard format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/effect_table.h"
#include "core/module_data.h"
#include "core/song_layout.h"
#include "core/tuning.h"
#include "options/settings.h"
#include "options/settings_file.h"

namespace warbler {

// One pattern of the song data: the module's own pattern, or a copy made of its rows in the
// order a visit of the song plays them (from a break's target row, a pattern loop played out,
// a row longer than 31 ticks held over the rows after it, or the rows of a visit at another
// tempo), which may take several patterns one after the other.
struct PlannedPattern {
    std::uint8_t source = 0;   // the module's pattern
    std::uint8_t firstRow = 0; // row 0 of this pattern is this row of the source
    bool played = false;       // the song reaches it
    bool continues = false;    // it goes on from the pattern before it, whose voices sound on
    // Per row of this pattern, as the song first plays it (0 where it is not played):
    std::array<std::uint8_t, rowsPerPattern> sourceRow{}; // the source's row it plays
    std::array<bool, rowsPerPattern> hold{}; // it holds the row before on: a row past 31 ticks
    std::array<std::uint8_t, rowsPerPattern> speed{}; // ticks per row in the module
    std::array<std::uint8_t, rowsPerPattern> tempo{}; // beats per minute
    std::array<std::uint8_t, rowsPerPattern> delay{}; // extra row lengths (EEx)
    std::array<std::uint8_t, rowsPerPattern> ticks{}; // 50 Hz ticks to play it for
    std::array<bool, rowsPerPattern> leavesAfter{};   // the song goes on elsewhere after it
};

// A sample's loudness along its data, to follow a note that lasts its sample.
struct SampleEnvelope {
    bool lasts = false;       // a note of it lasts the sample on a tone channel (not a drum)
    double startLoudness = 0; // mean magnitude over the start, which the
                              // sample volume was measured from
    std::vector<float> blockLoudness; // mean magnitude per envelopeBlockBytes
};
inline constexpr std::size_t envelopeBlockBytes = 128;

struct ConversionPlan {
    ConversionSettings settings;
    Tuning tuning;
    std::vector<PlannedPattern> patterns; // 0..highestPattern the module's, then the copies
    std::array<std::uint8_t, songOrderBytes> order{}; // with its end marker
    std::array<SampleEnvelope, sampleCount> envelopes{};
    std::array<std::uint8_t, sampleCount> headerVolume{}; // 0..64
    std::array<std::int8_t, sampleCount> finetune{};
    std::array<std::uint32_t, sampleCount> lengthBytes{};
    std::array<bool, sampleCount> loops{}; // a repeat length above one word
    // What could not be carried, for the reports:
    std::size_t breakTargetsLost = 0; // break targets played from row 0: no room for a copy
    std::size_t positionsCut = 0;     // positions past the 128 the order list holds
    std::size_t slowRows = 0;         // rows longer than 31 ticks, cut to 31
    std::size_t tempoCopiesLost = 0;  // patterns entered at another tempo without room for a copy
    std::size_t loopsLost = 0;        // pattern loops played once: no room for the copies
    double moduleSeconds = 0;         // the song's length as the module plays it, to its loop
};

// The loudness along each sample of `module` (its bytes in `data`), drums told apart as the
// suggestions tell them.
std::array<SampleEnvelope, sampleCount> sampleEnvelopes(const Module &module,
                                                        const ModuleData &data);

// The plan for converting `module` (its bytes in `data`) with `options` and `settings`;
// `songAddress` is where the song data starts in the ROM, which bounds the copies.
ConversionPlan planConversion(const Module &module, const ModuleData &data,
                              const OptionSet &options, const ConversionSettings &settings,
                              std::uint32_t songAddress);

// planConversion with room for `room` patterns in the song data (the module's and the
// copies; at most 128): for a song that does not lie in the generated program's ROM, as a
// song of a sound bank, which the game driver pages.
ConversionPlan planWithRoom(const Module &module, const ModuleData &data, const OptionSet &options,
                            const ConversionSettings &settings, std::size_t room);

// planConversion from the module file's bytes, the song data placed where the options put it.
ConversionPlan planFromBytes(const Module &module, std::span<const std::uint8_t> fileBytes,
                             const OptionSet &options, const ConversionSettings &settings);

// What the conversion carries with `settings`: the standard table, with what the tempo and
// structure settings carry besides (the BPM and pattern delays, position jumps and break
// targets), for the loss report.
EffectTable plannedEffectTable(const ConversionSettings &settings);

// The lines that say what the plan found and could not carry: per pitched sample its cycle,
// confidence and correction, the song's octave shift and the notes folded, break targets
// without room for a copy, positions cut, rows too slow; empty for the specified settings.
std::vector<std::string> planLines(const ConversionPlan &plan);

// The sample names of the module as a settings file shows them: up to the first zero byte,
// without the blanks at the end.
SampleNames settingsSampleNames(const Module &module);

// True when the plan changes nothing: the song data is the specified one.
bool isSpecifiedPlan(const ConversionPlan &plan);

// The number of patterns in the song data (the module's and the copies).
std::size_t plannedPatternCount(const ConversionPlan &plan);

// The seconds a row of pattern `pattern` (0..) lasts in the module, played as planned (the
// module's speed and BPM where the song plays it, 0 for a row that holds the one before on,
// else `fallbackSpeed` at 125 BPM).
double rowSeconds(const ConversionPlan &plan, std::size_t pattern, std::size_t row,
                  std::uint8_t fallbackSpeed);

} // namespace warbler
