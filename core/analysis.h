// The analysis behind the suggested settings: what each sample sounds like (a tone, a low drum,
// a noisy drum), which module channel plays the drums in each pattern, and from that the noise
// routing, noise types and noise frequency methods that fit the module, each with its reason.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/module_data.h"
#include "options/options.h"

namespace warbler {

enum class SampleKind : std::uint8_t {
    empty,     // no data, or only silence
    tone,      // anything that is not a drum, such as a hit played at many notes: it belongs on
               // a tone channel
    lowDrum,   // short, one-shot, low, and fading or kept on one or two notes: a bass drum or a
               // tom; periodic noise
    noiseDrum, // short, one-shot, noisy: a snare, a hi-hat, a cymbal; white noise
};

// What the analysis measured of one sample.
struct SampleTraits {
    SampleKind kind = SampleKind::empty;
    bool oneShot = false;       // the file gives it no loop (a repeat length of one word or less)
    bool shortSample = false;   // short enough to be a hit rather than a note
    bool fastDecay = false;     // its end is far quieter than its loudest part
    bool noisy = false;         // its start does not repeat itself the way a pitched sound does
    bool low = false;           // few zero crossings: a low sound
    int periodicityPercent = 0; // 0..100: best match of the start with itself shifted
    int crossingsPerMille = 0;  // zero crossings per 1000 bytes of the start
    int tailPercent = 0;        // energy of the last quarter, percent of the loudest block
    int notes = 0;              // notes the song plays with it, each written note once
    int pitches = 0;            // the periods of those notes
    int commonNotesPercent = 0; // the share of its notes on its two commonest periods
};

// The sample's traits from its data and its repeat length in words (its notes left at 0).
SampleTraits measureSample(std::span<const std::int8_t> data, std::uint16_t repeatLengthWords);

// Each sample's kind as the suggestions take it: measured, then told by the notes the song
// plays with it (a drum played at many notes is an instrument, a low one-shot tone kept on
// one or two notes a kick or a tom).
std::array<SampleKind, sampleCount> sampleKinds(const Module &module, const ModuleData &data);

// One suggested value with the reason the analysis gives for it.
struct Suggestion {
    std::uint8_t value = 0;
    bool decided = false; // false: the analysis found nothing to go by and keeps the current
                          // value, as a conversion reads it
    std::string reason;
};

// The suggested settings for one module: entries 0..30 of the sample tables and 0..highest
// pattern of the pattern tables are used.
struct Suggestions {
    std::array<SampleTraits, sampleCount> samples{};
    std::array<Suggestion, sampleCount> noiseType{};
    std::array<Suggestion, patternSlots> noiseChannelSource{};
    std::array<Suggestion, patternSlots> noiseFrequencyMethod{};
    std::size_t patternCount = 0; // highestPattern + 1
};

// Analyses the module: `options` gives the current values, which stand where the analysis has
// nothing to go by. Every value is in its table's range (source 0..3, method 0..2, type 0..1):
// an out-of-range byte an options file brought is kept as the value a conversion reads it as.
// Deterministic: the same module and options give the same suggestions.
Suggestions suggestSettings(const Module &module, const ModuleData &data, const OptionSet &options);

// The entries whose suggested value differs from the value in `options`, by table.
struct SuggestionChanges {
    std::vector<std::size_t> noiseChannelSource; // pattern numbers
    std::vector<std::size_t> noiseType;          // sample indexes 0..30
    std::vector<std::size_t> noiseFrequencyMethod;
    bool empty() const {
        return noiseChannelSource.empty() && noiseType.empty() && noiseFrequencyMethod.empty();
    }
};
SuggestionChanges changedEntries(const Suggestions &suggestions, const OptionSet &options);

// Writes the suggested values into the three tables of `options`; changes no other field.
void applySuggestions(const Suggestions &suggestions, OptionSet &options);

// A short name of the kind ("empty", "tone", "low drum", "noisy drum").
std::string_view sampleKindName(SampleKind kind);

} // namespace warbler
