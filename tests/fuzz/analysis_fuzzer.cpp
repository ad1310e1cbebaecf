// The analysis behind the suggestions, on a module loaded from memory and options that may
// hold any byte, as an options file can. Input: the noise channel, noise frequency method and
// noise type bytes (0, 1, 2) and a step (3) that varies them from entry to entry, the output
// switches (4), then the module file. Checked: every suggestion is within its table's range,
// for any byte the options held; a suggestion the analysis did not decide is the current
// value as a conversion reads it; the noise type is decided exactly for the drums; the
// measured traits are within their ranges; the analysis gives the same again; applying the
// suggestions changes only the three tables, the entries of the song's patterns and samples;
// and the module converts with them, keeping the properties of assembly_text.h.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/analysis.h"
#include "core/module.h"
#include "core/module_data.h"
#include "options/options.h"
#include "tests/fuzz/assembly_text.h"
#include "tests/fuzz/fuzz_support.h"
#include "util/files.h"

using namespace warbler;
using warbler::fuzz::require;

namespace {

constexpr std::size_t headerBytes = 5;

void applyHeader(const std::uint8_t *header, OptionSet &options) {
    const auto fill = [&](auto &table, std::uint8_t base) {
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = static_cast<std::uint8_t>(base + i * header[3]);
    };
    fill(options.noiseChannelSource, header[0]);
    fill(options.noiseFrequencyMethod, header[1]);
    fill(options.noiseType, header[2]);
    options.vdpCode = header[4] & 3;
    options.playerCallMode = header[4] >> 2 & 1;
    options.gameGearStereo = header[4] >> 3 & 1;
}

bool sameSuggestion(const Suggestion &a, const Suggestion &b) {
    return a.value == b.value && a.decided == b.decided && a.reason == b.reason;
}

void requireSuggestions(const Suggestions &s, const Module &module, const OptionSet &options) {
    require(s.patternCount == module.highestPattern + 1u, "one suggestion for each pattern");
    for (std::size_t p = 0; p < s.patternCount; ++p) {
        const Suggestion &source = s.noiseChannelSource[p];
        const Suggestion &method = s.noiseFrequencyMethod[p];
        require(source.value <= 3 && method.value <= 2, "a pattern's suggestions are in range");
        require(!source.reason.empty() && !method.reason.empty(), "every suggestion has a reason");
        require(source.decided || source.value == effectiveNoiseChannelSource(options, p),
                "an undecided noise channel is the one the conversion uses");
        require(method.decided || method.value == effectiveNoiseFrequencyMethod(options, p),
                "an undecided method is the one the conversion uses");
        require(!method.decided || method.value == 2,
                "relative frequencies are the one method the analysis decides on");
    }
    for (std::size_t i = 0; i < sampleCount; ++i) {
        const Suggestion &type = s.noiseType[i];
        const SampleTraits &t = s.samples[i];
        const bool drum = t.kind == SampleKind::lowDrum || t.kind == SampleKind::noiseDrum;
        require(type.value <= 1, "a noise type is periodic or white");
        require(type.decided == drum, "the noise type is decided for the drums alone");
        require(type.decided ? type.value == (t.kind == SampleKind::noiseDrum)
                             : type.value == (options.noiseType[i] != 0),
                "a noise type is the drum's, or the one the conversion uses");
        require(t.periodicityPercent >= 0 && t.periodicityPercent <= 100 && t.tailPercent >= 0 &&
                    t.crossingsPerMille >= 0 && t.crossingsPerMille <= 1000 && t.notes >= 0 &&
                    t.pitches >= 0 && t.pitches <= t.notes && t.commonNotesPercent >= 0 &&
                    t.commonNotesPercent <= 100,
                "a sample's traits are within their ranges");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < headerBytes)
        return 0;
    OptionSet options;
    resetOptions(options);
    applyHeader(data, options);
    const std::vector<std::uint8_t> file(data + headerBytes, data + size);
    ByteFile input;
    openMemory(input, file);
    Module module;
    if (readModule(input, "fuzz.mod", module, options) != LoadResult::ok)
        return 0;
    const ModuleData moduleBytes = moduleData(module, file);

    const Suggestions s = suggestSettings(module, moduleBytes, options);
    requireSuggestions(s, module, options);
    const Suggestions again = suggestSettings(module, moduleBytes, options);
    for (std::size_t p = 0; p < s.patternCount; ++p)
        require(sameSuggestion(s.noiseChannelSource[p], again.noiseChannelSource[p]) &&
                    sameSuggestion(s.noiseFrequencyMethod[p], again.noiseFrequencyMethod[p]),
                "the analysis gives the same again");
    for (std::size_t i = 0; i < sampleCount; ++i)
        require(sameSuggestion(s.noiseType[i], again.noiseType[i]),
                "the analysis gives the same again");

    OptionSet applied = options;
    applySuggestions(s, applied);
    OptionSet rest = applied;
    for (std::size_t p = 0; p < s.patternCount; ++p) {
        require(applied.noiseChannelSource[p] <= 3 && applied.noiseFrequencyMethod[p] <= 2,
                "the applied pattern entries are in range");
        rest.noiseChannelSource[p] = options.noiseChannelSource[p];
        rest.noiseFrequencyMethod[p] = options.noiseFrequencyMethod[p];
    }
    rest.noiseType = options.noiseType;
    require(rest == options, "applying changes only the song's entries of the three tables");
    for (std::size_t i = 0; i < sampleCount; ++i)
        require(applied.noiseType[i] <= 1, "the applied noise types are in range");

    const CalendarDate date{2024, 2, 29};
    fuzz::requireConversion(file, module, applied, date);
    return 0;
}
