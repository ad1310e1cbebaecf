// The reports about a module: the effects the conversion does not carry, what the module holds
// (samples, channels, the song data's size and room in the ROM), and the warning when the song
// data will not fit. Texts for a terminal: lines without line ends, the module's names and tag
// as printableText shows code page 437, so that no byte of them controls the terminal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/analysis.h"
#include "core/effect_table.h"

namespace warbler {

// Where a cell sits: the song position that plays it first, its pattern, row and channel.
struct CellPlace {
    std::uint8_t songPosition = 0;
    std::uint8_t pattern = 0;
    std::uint8_t row = 0;
    std::uint8_t channel = 0;
};

inline constexpr std::size_t firstPlacesKept = 3;

struct LostEffectUse {
    std::uint32_t count = 0;
    std::vector<CellPlace> firstPlaces; // at most firstPlacesKept, in song order
};

using LossReport = std::array<LostEffectUse, lostEffectCount>;

// Counts what a conversion described by `effects` loses over the patterns the song plays
// (each pattern once, all its rows), in song order, with the first places of each.
LossReport findLostEffects(const Module &module, const ModuleData &data,
                           const EffectTable &effects = standardEffectTable());

// True when some effect of the report occurs.
bool losesAnything(const LossReport &report);

// How wide the effect names' column is: as wide as the longest name of all (the same in
// every report), or as the longest that occurs (narrower, for a window).
enum class LossColumns : std::uint8_t { fixed, fitted };

// The report's lines: a heading and one line per effect that occurs; one line when none does.
std::vector<std::string> lossReportLines(const LossReport &report,
                                         LossColumns columns = LossColumns::fixed);

// Where the song data lands in the ROM: the program before it depends on the output options.
struct SongFit {
    std::uint32_t songAddress = 0; // the TRILLO_SONG label
    std::uint32_t dataBytes = 0;   // order list and patterns
    std::uint32_t endAddress = 0;  // the first byte after the data
    std::int32_t roomBytes = 0;    // left below the ROM header at $7F80; negative: too many
};
inline constexpr std::uint32_t romHeaderAddress = 0x7F80;

// The TRILLO_SONG address for these output options ($0212 with the defaults) and the room.
SongFit songFit(const Module &module, const OptionSet &options);
// The same for song data of `patterns` patterns (the module's and a conversion's copies).
SongFit songFit(const OptionSet &options, std::size_t patterns);

// The line on the song data's size, where it lies and the room left below the ROM header
// (or how many bytes too many it has).
std::string songRoomLine(const SongFit &fit);

// The warning line when the data runs past the ROM header; nothing when it fits.
std::optional<std::string> songTooLargeWarning(const SongFit &fit);

// A sample's name as the description shows it: between double quotes, without the zero bytes
// that pad it, every byte but printable ASCII as an escape (the names are code page 437).
std::string sampleNameText(const SampleInfo &sample);

// The song data of a conversion other than the standard one, as a description tells of it:
// where it lies and what that conversion loses.
struct SongDescription {
    SongFit fit;
    const EffectTable *effects = nullptr;
};

// The module's description: song, samples (name, length, loop, volume, measured loudness,
// kind), the samples each channel plays, the song data's size and room, and the loss report;
// those of `song` when given, else of the standard format.
std::vector<std::string> infoLines(const Module &module, const ModuleData &data,
                                   const OptionSet &options, const Suggestions &suggestions,
                                   const SongDescription *song = nullptr);

// The standard format's song data as `plan` lays it out (the module's patterns and the
// copies) and the effects its settings carry, which `effects` receives and must outlive it.
struct ConversionPlan;
SongDescription plannedSongDescription(const ConversionPlan &plan, const OptionSet &options,
                                       EffectTable &effects);

} // namespace warbler
