// The extended song of a module: the song as its players play it, tick by tick (notes that
// carry on across patterns, slides, vibrato, arpeggio, volume effects, retriggers, cuts and
// delays, loops, breaks, jumps, speed and tempo), as streams for the TRILLOX routine.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/conversion_plan.h"
#include "core/module.h"
#include "extended/cell_encoder.h"
#include "options/options.h"
#include "options/settings.h"

namespace warbler::extended {

struct EncoderSettings {
    bool decibelVolume = false;   // the volume table by decibels, else linear as the levels
    bool oneShotBySample = false; // a one-shot note sounds its sample's length, else its row
    // Per sample, the divider per period unit at finetune 0 (the tuning "sample", which puts
    // the sample's notes at the module's pitch); 0: the period rule.
    std::array<double, sampleCount> dividerPerPeriod{};
    // Per sample, its loudness along its data (with oneShotBySample): a one-shot note on a
    // tone channel lasts its sample only where that loudness lasts, and falls with it. None:
    // every one-shot sample held at its note's level.
    std::optional<std::array<SampleEnvelope, sampleCount>> envelopes;
};

// The encoder's part of the conversion settings: the volume curve and the one-shot length
// (no sample envelopes: those need the module).
EncoderSettings encoderSettingsOf(const ConversionSettings &settings);

// The same with the tuning of `module` (loaded from `fileBytes` with `options`) when the
// settings ask for the tuning "sample", and its sample envelopes with one_shot "sample".
EncoderSettings encoderSettingsFor(const Module &module, std::span<const std::uint8_t> fileBytes,
                                   const OptionSet &options, const ConversionSettings &settings);

struct EncodedSong {
    std::vector<std::uint8_t> bytes;
    std::size_t segments = 0;     // played, loops unrolled
    std::size_t rowsPlayed = 0;   // up to the loop or the end
    bool loops = false;           // the song comes back to a row it played and goes on there
    bool rowLimitReached = false; // the song was cut: it neither ended nor came back
};

// The extended song of `module`, loaded from `fileBytes` with `options` (sample volumes,
// noise types, the noise channel's source and frequencies per pattern, long noise tones).
EncodedSong encodeSong(const Module &module, const OptionSet &options,
                       std::span<const std::uint8_t> fileBytes, const EncoderSettings &settings);

// The same, with what the module plays on each PSG channel in every tick of the walk, up to
// the loop or the end, appended to `targets`.
EncodedSong encodeSongWithTargets(const Module &module, const OptionSet &options,
                                  std::span<const std::uint8_t> fileBytes,
                                  const EncoderSettings &settings,
                                  std::vector<std::array<TickTarget, channels>> *targets);

} // namespace warbler::extended
