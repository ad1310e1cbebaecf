// One cell of a module pattern: the one decoder of its four bytes, and the effect it names,
// told apart as far as anything that reads the cells treats the forms of an effect apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/module.h"

namespace warbler {

inline constexpr std::size_t moduleChannels = 4;

// A cell's four bytes b0..b3: the sample number's high nibble and period bits 8-11, period
// bits 0-7, the sample number's low nibble and the effect, the parameter.
struct PatternCell {
    std::uint16_t period = 0;      // 0 = no note
    std::uint8_t sampleNumber = 0; // 0 = none; 1..31 name a sample, higher numbers none
    std::uint8_t effect = 0;       // 0..15
    std::uint8_t parameter = 0;

    std::uint8_t high() const { return static_cast<std::uint8_t>(parameter >> 4); }  // x
    std::uint8_t low() const { return static_cast<std::uint8_t>(parameter & 0x0F); } // y
};

// The cell at `row` (0..63) and module channel `channel` (0..3) of a pattern's 1024 bytes.
PatternCell cellAt(std::span<const std::uint8_t, patternBytes> pattern, std::size_t row,
                   std::size_t channel);

// What a cell's effect and parameter ask for. The forms of one effect that the conversion
// treats differently are told apart: a volume slide with both nibbles set, a break with a
// target row, and Fxx by what its parameter sets.
enum class CellEffect : std::uint8_t {
    none,                      // 000
    arpeggio,                  // 0xy, xy not 0
    portamentoUp,              // 1xx
    portamentoDown,            // 2xx
    tonePortamento,            // 3xx
    vibrato,                   // 4xy
    tonePortamentoVolumeSlide, // 5xy, x or y 0
    tonePortamentoDoubleSlide, // 5xy, x and y not 0
    vibratoVolumeSlide,        // 6xy, x or y 0
    vibratoDoubleSlide,        // 6xy, x and y not 0
    tremolo,                   // 7xy
    panning,                   // 8xx
    sampleOffset,              // 9xx
    volumeSlide,               // Axy, x or y 0
    doubleVolumeSlide,         // Axy, x and y not 0
    positionJump,              // Bxx
    setVolume,                 // Cxx
    patternBreak,              // D00
    breakToRow,                // Dxy, xy not 0: to row 10x + y of the next position
    filter,                    // E0x: the Amiga's output filter
    finePortamentoUp,          // E1x
    finePortamentoDown,        // E2x
    glissando,                 // E3x
    vibratoWaveform,           // E4x
    finetune,                  // E5x
    patternLoop,               // E6x: E60 marks the row, E6x with x not 0 goes back x times
    tremoloWaveform,           // E7x
    finePanning,               // E8x
    retrigger,                 // E9x
    fineVolumeSlideUp,         // EAx
    fineVolumeSlideDown,       // EBx
    noteCut,                   // ECx
    noteDelay,                 // EDx
    patternDelay,              // EEx
    invertLoop,                // EFx
    setSpeed,                  // F01..F1F: ticks per row
    setTempo,                  // F20..FFF: beats per minute
    speedZero,                 // F00
    count
};
inline constexpr std::size_t cellEffectCount = static_cast<std::size_t>(CellEffect::count);

// The effect of a cell with `effect` (0..15) and `parameter`.
CellEffect effectOf(std::uint8_t effect, std::uint8_t parameter);

inline CellEffect effectOf(const PatternCell &cell) {
    return effectOf(cell.effect, cell.parameter);
}

// Pattern break and break to a row: the pattern ends after the cell's row.
inline bool breaksPattern(CellEffect effect) {
    return effect == CellEffect::patternBreak || effect == CellEffect::breakToRow;
}

} // namespace warbler
