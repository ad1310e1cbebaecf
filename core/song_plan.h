// How a conversion plan lays the song out in the routine's patterns: from the channel walk,
// either the song as the module plays it (each visit of a position a run of rows, in the
// module's own pattern where it plays as stored, else in copies), or the order list as stored,
// each pattern's rows timed as the song first plays them.
#pragma once

#include <cstddef>

#include "core/conversion_plan.h"

namespace warbler {

// The order list as the song plays it, position jumps, break targets and pattern loops
// followed; `patternRoom` bounds the patterns (the module's and the copies). With `byTempo`
// each row gets the 50 Hz ticks of its speed, delay and BPM, the rounding carried from row to
// row, a row of more than 31 ticks held over the rows after it, and a visit at another tempo
// gets copies of its own. Fills `plan`'s patterns, order list and what could not be carried.
void planSongAsPlayed(const Module &module, const ModuleData &data, std::size_t patternRoom,
                      bool byTempo, ConversionPlan &plan);

// The module's order list, each pattern's rows with the speed, BPM and delay the stored order
// first plays them at, and their ticks (a row of more than 31 ticks plays 31, its excess
// carried to the rows after it within the pattern).
void planPatternsAsStored(const Module &module, const ModuleData &data, ConversionPlan &plan);

// The song's length in seconds as the module plays it (every jump, break target, pattern loop
// and delay followed), to its end or where it comes back to a row it has played.
double songSecondsAsPlayed(const Module &module, const ModuleData &data);

} // namespace warbler
