// The conversion settings beside the OptionSet: how pitch, loudness, note lengths, tempo and
// the song's structure are carried, and which song format is written. They live in the
// settings file only (the .CFG file holds the OptionSet alone); every default is the
// conversion as it has always been, byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "options/options.h"

namespace warbler {

// How a note's divider is found: from its period by the fixed rule, or at the pitch the
// module plays it (the sample's measured cycle length, its finetune, the song moved up by
// whole octaves into the PSG's range).
enum class TuningRule : std::uint8_t { period, sample };
// How sample and note volumes become levels: in proportion, or in decibels (2 dB a step).
enum class VolumeCurve : std::uint8_t { linear, decibel };
// How long a note of a sample without a loop sounds: its own row, or as long as the sample
// lasts at the note's rate, following its loudness.
enum class OneShotLength : std::uint8_t { row, sample };
// Ticks per row: the speed alone (Fxx below 32), or the speed and the BPM (Fxx from 32 up).
enum class TempoRule : std::uint8_t { speed, bpm };
// The order list as the module stores it, or as it plays (position jumps and break targets
// followed).
enum class StructureRule : std::uint8_t { patterns, jumps };
// The song data: the routine's standard format, or the extended one.
enum class SongDataFormat : std::uint8_t { standard, extended };

// A sample's pitch moved from what the tuning gives it, in semitones and cents.
struct PitchCorrection {
    std::int8_t semitones = 0; // -48..48
    std::int8_t cents = 0;     // -99..99
    friend bool operator==(const PitchCorrection &, const PitchCorrection &) = default;
};
inline constexpr int correctionSemitoneLimit = 48;
inline constexpr int correctionCentLimit = 99;

struct ConversionSettings {
    SongDataFormat format = SongDataFormat::standard;
    TuningRule tuning = TuningRule::period;
    VolumeCurve volume = VolumeCurve::linear;
    OneShotLength oneShot = OneShotLength::row;
    TempoRule tempo = TempoRule::speed;
    StructureRule structure = StructureRule::patterns;
    std::array<PitchCorrection, sampleCount> correction{}; // sample 1 first
    friend bool operator==(const ConversionSettings &, const ConversionSettings &) = default;
};

// The correction in cents, semitones and cents together.
int correctionCents(const PitchCorrection &correction);

// True when every setting is the conversion's default (the format aside): the song data is
// then the specified one byte for byte.
bool isSpecifiedConversion(const ConversionSettings &settings);

// The preset of --faithful and the program's P key: the settings that measure closer to the
// module, applied over `settings` (the format and the per-sample corrections stay).
void applyFaithfulPreset(ConversionSettings &settings);

// True when the preset's rules are all in force.
bool hasFaithfulPreset(const ConversionSettings &settings);

// The preset's rules back to the defaults; the format and the corrections stay.
void clearFaithfulPreset(ConversionSettings &settings);

// The words of the settings file for each choice, and back (nullopt: not a word of it).
std::string_view settingWord(SongDataFormat value);
std::string_view settingWord(TuningRule value);
std::string_view settingWord(VolumeCurve value);
std::string_view settingWord(OneShotLength value);
std::string_view settingWord(TempoRule value);
std::string_view settingWord(StructureRule value);
std::optional<SongDataFormat> songDataFormatOf(std::string_view word);
std::optional<TuningRule> tuningRuleOf(std::string_view word);
std::optional<VolumeCurve> volumeCurveOf(std::string_view word);
std::optional<OneShotLength> oneShotLengthOf(std::string_view word);
std::optional<TempoRule> tempoRuleOf(std::string_view word);
std::optional<StructureRule> structureRuleOf(std::string_view word);

} // namespace warbler
