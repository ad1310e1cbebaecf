// What each MOD effect becomes in a conversion: carried, partly carried or dropped, how, and
// under which lines of the loss report its losses count. The table is a value: the standard
// conversion has the one below; a conversion that carries more (a setting, another song
// format) describes itself with its own table made from it, and every reader (the loss
// report, the analysis) takes the table of the conversion it speaks of. A test holds each
// table to its conversion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/pattern_cell.h"

namespace warbler {

enum class Carriage : std::uint8_t {
    carried,       // the conversion does what the effect does, row by row
    partlyCarried, // a part of it is carried and the rest dropped (`how` says which)
    dropped,       // the cell converts as if it had no effect
    noSound,       // the module players (libopenmpt among them) play nothing for it either
};

// What the PSG version can lose, one line of the loss report each, in the report's order. An
// effect's losses count under one or two of them; the last is a note's, not an effect's.
enum class LostEffect : std::uint8_t {
    arpeggio,       // 0xy, xy not 0
    portamentoUp,   // 1xx
    portamentoDown, // 2xx
    tonePortamento, // 3xx, and the slide of 5xy
    vibrato,        // 4xy, and the vibrato of 6xy
    tremolo,        // 7xy
    panning,        // 8xx, E8x
    sampleOffset,   // 9xx
    doubleSlide,    // Axy, 5xy, 6xy with both nibbles set: the volume slide is dropped too
    positionJump,   // Bxx
    breakTarget,    // Dxx, xx not 0: the break is kept, its target row is not
    finePortamento, // E1x, E2x
    glissando,      // E3x
    waveform,       // E4x, E7x
    finetune,       // E5x
    patternLoop,    // E6x
    retrigger,      // E9x
    noteCut,        // ECx
    noteDelay,      // EDx
    patternDelay,   // EEx
    invertLoop,     // EFx
    speedZero,      // F00
    tempo,          // Fxx above 31
    lowNotes,       // a period above 1832: below the PSG's lowest tone, played at it
    count
};
inline constexpr std::size_t lostEffectCount = static_cast<std::size_t>(LostEffect::count);

// The loss report's name of a line, at most 52 characters ("3xx/5xy tone portamento").
std::string_view lostEffectName(LostEffect lost);

// One effect in a conversion.
struct EffectEntry {
    std::string_view notation; // as trackers write it: "5xy", "E6x", "F20-FFF"
    std::string_view name;     // "tone portamento with volume slide"
    Carriage carriage = Carriage::dropped;
    std::string_view how; // what the conversion makes of it, one sentence without its stop
    // The loss report's lines its losses count under, LostEffect::count after the last.
    std::array<LostEffect, 2> lost{LostEffect::count, LostEffect::count};
};

using EffectTable = std::array<EffectEntry, cellEffectCount>;

// The conversion into the standard song format (the TRILLO routine's), as it is specified.
const EffectTable &standardEffectTable();

// The entry of `effect` in `table`.
inline const EffectEntry &entryOf(const EffectTable &table, CellEffect effect) {
    return table[static_cast<std::size_t>(effect)];
}

} // namespace warbler
