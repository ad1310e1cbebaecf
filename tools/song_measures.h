// What the scoring tools measure of a song besides its sound: how long it plays, as the PSG
// version and as libopenmpt play it, and whether its instruments agree on a key.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/module_data.h"
#include "options/options.h"

namespace warbler::audio {

// The seconds the song data `block` plays, at 50 ticks a second, until it goes back to an
// earlier place (its loop) or ends; at most `limit`.
double psgSongSeconds(const std::vector<std::uint8_t> &block, double limit);

// libopenmpt's length of the module in `bytes` (to where it would start again); 0 when it
// cannot read it.
double moduleSongSeconds(std::span<const std::uint8_t> bytes);

// True when the pitched samples the song plays sit at pitches that the period rule moves by
// amounts more than half a semitone apart (compared within an octave): its harmony breaks.
bool instrumentsDisagree(const Module &module, const ModuleData &data, const OptionSet &options);

} // namespace warbler::audio
