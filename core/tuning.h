// The pitch each note plays at: by the fixed period rule, or as the module plays it, from each
// sample's measured cycle length and finetune, with the whole song moved up by the octaves that
// place its notes best in the PSG's range (the lowest that do not fit fold up by octaves). Per
// sample, one factor turns a period into a divider, so that slides and vibrato in periods scale
// the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/module_data.h"
#include "core/sample_pitch.h"
#include "options/settings.h"

namespace warbler {

// A MOD sample plays at this many bytes a second divided by the period (the PAL Amiga's clock,
// as libopenmpt plays MODs); the PSG's tone is its clock / (32 x divider).
inline constexpr double amigaClock = 3546895.0;
inline constexpr double psgClock = 3579545.0;
inline constexpr std::uint16_t lowestDivider = 1;
inline constexpr std::uint16_t highestDivider = 1023; // 109.35 Hz, the PSG's lowest tone
// The period rule's divider per period unit: 8,000,000 / 14,318,181.
inline constexpr double periodRuleFactor = 8000000.0 / 14318181.0;
// Players keep periods at or above the highest note's, B-3.
inline constexpr double highestNotePeriod = 113.0;

struct SampleTuning {
    SampleCycle cycle;           // what the analysis measured
    double dividerPerPeriod = 0; // the tuned divider of period 1, finetune, song shift and
                                 // correction folded in; 0 = the period rule, unchanged
    bool pitched = false;        // the cycle is used: the sample plays at its own pitch
    std::size_t notes = 0;       // notes the tone channels play with it
    std::size_t foldedNotes = 0; // of those, notes still below the PSG's range, folded up
    std::uint16_t lowestPeriod = 0, highestPeriod = 0; // of its notes; 0 without notes
};

struct Tuning {
    TuningRule rule = TuningRule::period;
    int octaveShift = 0; // the whole song moved up by, in octaves (tuning "sample")
    std::array<SampleTuning, sampleCount> samples{};
};

// The cycle of sample `sample` (0..30) as the analysis measures it.
SampleCycle sampleCycle(const Module &module, const ModuleData &data, std::size_t sample);

// The tuning of the module's notes: with the rule "period" every factor is 0 (the rule as it
// is) unless a correction moves it; with "sample" each pitched sample's factor puts its notes
// at the module's pitch, the song moved up by the whole octaves that leave the fewest of its
// notes out of place: below the PSG's range (folded up by octaves) against above 1.5 kHz,
// where the square turns shrill and the dividers lose the pitch, an octave there costing as
// much as two folded. The notes the song plays on the tone channels, as `options` route them
// and `settings`' structure plays the song, count as often as they play. Deterministic.
Tuning computeTuning(const Module &module, const ModuleData &data, const OptionSet &options,
                     const ConversionSettings &settings);

// The tuning the analysis suggests, with its reason: "sample" when the song plays pitched
// samples, which the period rule moves off the module's pitch each by its own amount (the
// reason says by how much); undecided when it plays none.
struct TuningSuggestion {
    TuningRule rule = TuningRule::period;
    bool decided = false;
    std::string reason;
};
TuningSuggestion suggestTuning(const Module &module, const ModuleData &data,
                               const OptionSet &options);

// The divider per period unit of sample `sample` in effect: its tuned factor, or the period
// rule's.
double dividerPerPeriod(const Tuning &tuning, std::size_t sample);

// The divider of a note of sample `sample` (255 = none) at `period` (1..4095): the period rule
// where the factor is 0, otherwise the period times the factor, folded up by octaves while
// above the PSG's range, rounded to the nearest divider and kept within 1..1023.
std::uint16_t tunedDivider(const Tuning &tuning, std::uint8_t sample, std::uint16_t period);

// The pitch in Hz at which the module plays a note of a sample with cycle `cycleBytes` and
// finetune `finetune` (-8..7) at `period`.
double modulePitchHz(double cycleBytes, int finetune, std::uint16_t period);

// The pitch in Hz of a PSG divider (1..1023).
double psgPitchHz(std::uint16_t divider);

} // namespace warbler
