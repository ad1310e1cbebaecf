// Where a row's pattern breaks and position jumps send the song, as the module's players
// play them (libopenmpt's rules, which follow the tracker the module was made with): the one
// rule of every walk that follows breaks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/module_data.h"
#include "core/pattern_cell.h"

namespace warbler {

// Whether the module's player goes on at the row a pattern break names (Dxy: row 10x + y)
// rather than at row 0. Always for the tags "M!K!", "FLT4" and "4CHN". For "M.K." only when
// a cell of any stored pattern, played or not, with or without a note, shows a tracker after
// the one that ignored the row: 7xy, 8xx or 9xx (any parameter), E02..EFF, F20..FFF, a
// period of 1..110 or 882..4094, or when one pattern holds two breaks or more.
bool honoursBreakRows(const Module &module, const ModuleData &data);

// What a walk follows of a row's breaks and jumps.
struct BreakRules {
    bool jumps = false;      // Bxx goes on at its position (else the walk ignores it)
    bool targetRows = false; // Dxy goes on at its row (else at row 0), as honoursBreakRows
                             // says the module's player does
};

// Where the song goes after a row.
struct RowExit {
    bool leaves = false;      // a break or a jump: the rest of the pattern is not played
    bool jumped = false;      // a jump named the position
    std::size_t position = 0; // the position it goes on at (may lie past the song's end)
    std::uint8_t row = 0;     // and the row there, 0..63
};

// The exit of the row with `cells` (in channel order) at position `position` under `rules`:
// the cells act in channel order, a break setting the row (10x + y, 0 above 63) and a jump
// the position and row 0, the last of each winning; with target rows followed, a pattern
// delay (EEx, x not 0) in the row moves the row one further, into the position after when
// it passes row 63.
RowExit rowExit(const std::array<PatternCell, moduleChannels> &cells, std::size_t position,
                BreakRules rules);

} // namespace warbler
