// A row's reads spread over its first two ticks: the first tick of a row reads every
// channel's row part and writes every note, the second runs every effect, so that when the
// first tick has much to read, what only the second tick needs (an effect, a volume slide,
// the volume, the instrument's attenuation, the wave position) is read at the second tick
// instead. The routine plays the same either way; the costs are the routine's T-states as
// player/TRILLOX.INC spends them, near enough to choose by.
#pragma once

#include <array>

#include "extended/cell_encoder.h"

namespace warbler::extended {

// The first tick's goal: what is read beyond it moves to the second tick where that costs
// less.
inline constexpr int firstTickGoal = 2450;

// Moves what can wait from the row parts of `rows` (PSG channels 0-3, a row of `speed`
// ticks) to parts at the second tick while the first tick costs more than `goal` and the
// move makes the dearer of the two ticks cheaper.
void spreadRow(std::array<RowParts, channels> &rows, int speed, int goal = firstTickGoal);

// The T-states the routine spends at the first tick of a row with these parts, and at the
// second tick.
int firstTickCost(const std::array<RowParts, channels> &rows);
int secondTickCost(const std::array<RowParts, channels> &rows);

} // namespace warbler::extended
