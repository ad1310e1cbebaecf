/*
 * Turns each conversion choice into its settings file word and back, and applies, tests and clears
 * the faithful preset. The words sit in one array per choice, indexed by the enumerator's value,
 * and wordOf and valueOf serve all six. Where defaults are needed they come from a fresh
 * ConversionSettings, so the struct's initialisers alone define them.
 */
#include "options/settings.h"

#include <cstddef>

namespace warbler {

namespace {

// The words of each choice, in the order of its enumerators.
constexpr std::array<std::string_view, 2> formatWords = {"standard", "extended"};
constexpr std::array<std::string_view, 2> tuningWords = {"period", "sample"};
constexpr std::array<std::string_view, 2> volumeWords = {"linear", "decibel"};
constexpr std::array<std::string_view, 2> oneShotWords = {"row", "sample"};
constexpr std::array<std::string_view, 2> tempoWords = {"speed", "bpm"};
constexpr std::array<std::string_view, 2> structureWords = {"patterns", "jumps"};

template <typename Enum, std::size_t N>
std::string_view wordOf(const std::array<std::string_view, N> &words, Enum value) {
    // The modulo keeps the index inside the array: with two words, a value of 2 gives the first
    // again.
    return words[static_cast<std::size_t>(value) % N];
}

// The match is exact, case included, and the position found is the enumerator's value. Enum cannot
// be deduced from the arguments, so callers name it.
template <typename Enum, std::size_t N>
std::optional<Enum> valueOf(const std::array<std::string_view, N> &words, std::string_view word) {
    for (std::size_t i = 0; i < N; ++i)
        if (words[i] == word)
            return static_cast<Enum>(i);
    return std::nullopt;
}

} // namespace

// Each part has its own sign: 1 semitone and -30 cents give 70.
int correctionCents(const PitchCorrection &correction) {
    return correction.semitones * 100 + correction.cents;
}

// Taking over the format removes it from the comparison. The corrections still count, so a single
// cent on one sample makes this false.
bool isSpecifiedConversion(const ConversionSettings &settings) {
    ConversionSettings plain;
    plain.format = settings.format;
    return settings == plain;
}

void applyFaithfulPreset(ConversionSettings &settings) {
    settings.tuning = TuningRule::sample;
    settings.volume = VolumeCurve::decibel;
    settings.oneShot = OneShotLength::sample;
    settings.tempo = TempoRule::bpm;
    settings.structure = StructureRule::jumps;
}

// The copy differs from the original only if the preset had to change a rule, so the format and
// corrections cannot affect the answer.
bool hasFaithfulPreset(const ConversionSettings &settings) {
    ConversionSettings preset = settings;
    applyFaithfulPreset(preset);
    return preset == settings;
}

// Must cover the same five fields as applyFaithfulPreset; one left out here would stay in force
// after clearing.
void clearFaithfulPreset(ConversionSettings &settings) {
    const ConversionSettings plain;
    settings.tuning = plain.tuning;
    settings.volume = plain.volume;
    settings.oneShot = plain.oneShot;
    settings.tempo = plain.tempo;
    settings.structure = plain.structure;
}

std::string_view settingWord(SongDataFormat value) {
    return wordOf(formatWords, value);
}
std::string_view settingWord(TuningRule value) {
    return wordOf(tuningWords, value);
}
std::string_view settingWord(VolumeCurve value) {
    return wordOf(volumeWords, value);
}
std::string_view settingWord(OneShotLength value) {
    return wordOf(oneShotWords, value);
}
std::string_view settingWord(TempoRule value) {
    return wordOf(tempoWords, value);
}
std::string_view settingWord(StructureRule value) {
    return wordOf(structureWords, value);
}

std::optional<SongDataFormat> songDataFormatOf(std::string_view word) {
    return valueOf<SongDataFormat>(formatWords, word);
}
std::optional<TuningRule> tuningRuleOf(std::string_view word) {
    return valueOf<TuningRule>(tuningWords, word);
}
std::optional<VolumeCurve> volumeCurveOf(std::string_view word) {
    return valueOf<VolumeCurve>(volumeWords, word);
}
std::optional<OneShotLength> oneShotLengthOf(std::string_view word) {
    return valueOf<OneShotLength>(oneShotWords, word);
}
std::optional<TempoRule> tempoRuleOf(std::string_view word) {
    return valueOf<TempoRule>(tempoWords, word);
}
std::optional<StructureRule> structureRuleOf(std::string_view word) {
    return valueOf<StructureRule>(structureWords, word);
}

} // namespace warbler
