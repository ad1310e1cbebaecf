// The likeness score's pitch-contour part: each channel of the module played solo, by
// libopenmpt and as the PSG version, its pitch tracked every 20 ms (a tick at 125 BPM), and
// the two compared by how the pitch moves from tick to tick. An arpeggio, a slide or a
// vibrato moves the pitch within a row; a conversion that drops it holds the pitch still there,
// which onsets and pitch classes over whole frames barely see.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/module.h"
#include "options/settings.h"
#include "tools/likeness.h"

namespace warbler::audio {

inline constexpr std::size_t moduleChannels = 4;

// Per module channel, the pitch (Hz) of each 20 ms from the start, 0 where it has none,
// whether it sounds there and whether a note starts there (its level rises).
struct ChannelContours {
    std::array<std::vector<double>, moduleChannels> hz;
    std::array<std::vector<bool>, moduleChannels> sounding, starts;
};

// The module file `fileBytes` of `module` with channel `channel` alone: the other channels
// keep only the effects that steer the song (Bxx, Dxx, E6x, EEx, Fxx), no notes or samples.
std::vector<std::uint8_t> soloChannelModule(std::span<const std::uint8_t> fileBytes,
                                            const Module &module, std::size_t channel);

// The contours of the original, each channel solo through libopenmpt, `seconds` long.
bool originalContours(std::span<const std::uint8_t> fileBytes, const Module &module, double seconds,
                      ChannelContours &contours, std::string &error);

// The contours of the PSG version, each channel's solo module converted with `options` and
// `settings` (the whole module's: the routing stays) and played by the replay model at 50
// frames a second, the PSG as its data sheet has it; `seconds` of it.
bool psgContours(std::span<const std::uint8_t> fileBytes, const Module &module,
                 const OptionSet &options, const ConversionSettings &settings, double seconds,
                 ChannelContours &contours, std::string &error);

struct ContourLikeness {
    // -1..1: the correlation of the moves tick by tick, over the ticks in which a channel of
    // the original has a pitch in this tick and the one before; a move is the change in
    // cents, at most 200 either way, none below 8 (the tracker's own wavering), and none
    // where the PSG version is silent in either tick (a note it lost); where it sounds without
    // a pitch (the noise channel) the tick is not judged. 1 when neither side moves, 0 when
    // one alone does. A correlation, so that what no conversion follows (a sample's own
    // wavering) costs every conversion alike instead of hiding what one follows and another
    // drops. The tick after a note's start in the original, and the one after it, are left
    // out, and the move into the start unless it is a new note (a semitone or more): the
    // first ticks of a note are its attack, whose pitch the sample makes, often tens of
    // cents off the note's.
    double agreement = 0;
    // The same over each eighth; the whole song's where fewer than ten ticks move there.
    std::array<double, scoreSegments> segments{};
    int lagTicks = 0;            // the PSG version's delay that matches best
    std::size_t movingTicks = 0; // ticks in which the original moves
};

// Compares the contours; `psgTicksPerOriginalTick` stretches the PSG timeline onto the
// original's (the tempo the conversion does not carry), the delay is searched over two
// ticks either way.
ContourLikeness compareContours(const ChannelContours &original, const ChannelContours &psg,
                                double psgTicksPerOriginalTick);

// The likeness score with the contour part: onsets, pitch classes and contours a third each
// (100 / 3 times the sum of the three correlations), over the whole song and per eighth.
double scoreWithContour(const Likeness &likeness, const ContourLikeness &contour);
double segmentWithContour(const Likeness &likeness, const ContourLikeness &contour,
                          std::size_t segment);

// The contour part of the module file `fileBytes` converted with the faithful preset in
// `format`, over its first `seconds`; false after setting `error`.
bool faithfulContour(const std::vector<std::uint8_t> &fileBytes, SongDataFormat format,
                     double seconds, ContourLikeness &contour, std::string &error);

} // namespace warbler::audio
