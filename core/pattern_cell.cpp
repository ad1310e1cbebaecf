/*
 * Unpacks the four bytes of a pattern cell and tells which effect they name. The rules stand in
 * classify, which runs at compile time to fill a table over every effect and parameter; effectOf
 * only looks up the result. A changed rule in classify therefore reaches all callers through the
 * table.
 */
#include "core/pattern_cell.h"

namespace warbler {

namespace {

constexpr std::size_t cellBytes = 4;
constexpr std::size_t rowBytes = cellBytes * moduleChannels;
constexpr std::uint8_t highestSpeed = 31; // set-speed parameters above it are tempos

constexpr CellEffect classify(int effect, int parameter) {
    // Tells 0x24 (both set) from 0x20 or 0x04; only effects 5, 6 and A use it.
    const bool bothNibbles = (parameter >> 4) != 0 && (parameter & 0x0F) != 0;
    using enum CellEffect;
    switch (effect) {
    case 0x0:
        return parameter != 0 ? arpeggio : none;
    case 0x1:
        return portamentoUp;
    case 0x2:
        return portamentoDown;
    case 0x3:
        return tonePortamento;
    case 0x4:
        return vibrato;
    case 0x5:
        return bothNibbles ? tonePortamentoDoubleSlide : tonePortamentoVolumeSlide;
    case 0x6:
        return bothNibbles ? vibratoDoubleSlide : vibratoVolumeSlide;
    case 0x7:
        return tremolo;
    case 0x8:
        return panning;
    case 0x9:
        return sampleOffset;
    case 0xA:
        return bothNibbles ? doubleVolumeSlide : volumeSlide;
    case 0xB:
        return positionJump;
    case 0xC:
        return setVolume;
    case 0xD:
        return parameter != 0 ? breakToRow : patternBreak;
    case 0xE: {
        // Indexed by the parameter's high nibble, so the order is fixed: 0xA3 picks entry 10,
        // fineVolumeSlideUp, and the 3 stays in the cell for low().
        constexpr CellEffect extended[16] = {
            filter,          finePortamentoUp, finePortamentoDown, glissando,
            vibratoWaveform, finetune,         patternLoop,        tremoloWaveform,
            finePanning,     retrigger,        fineVolumeSlideUp,  fineVolumeSlideDown,
            noteCut,         noteDelay,        patternDelay,       invertLoop};
        return extended[parameter >> 4];
    }
    default:
        // Only effect 0xF gets here, as the table is built for 0..15: 0x1F is still a speed, 0x20
        // a tempo.
        return parameter == 0 ? speedZero : parameter <= highestSpeed ? setSpeed : setTempo;
    }
}

// Every effect and parameter classified at compile time: the conversion asks for each cell.
constexpr auto effects = [] {
    std::array<std::array<CellEffect, 256>, 16> table{};
    for (int e = 0; e < 16; ++e)
        for (int p = 0; p < 256; ++p)
            table[static_cast<std::size_t>(e)][static_cast<std::size_t>(p)] = classify(e, p);
    return table;
}();

} // namespace

PatternCell cellAt(std::span<const std::uint8_t, patternBytes> pattern, std::size_t row,
                   std::size_t channel) {
    // Row 2, channel 3 starts at byte 2 * 16 + 3 * 4 = 44; the last cell, row 63 and channel 3, at
    // 1020.
    const std::uint8_t *b = pattern.data() + row * rowBytes + channel * cellBytes;
    // Bytes 11 AC 2C 40 give period 0x1AC = 428, sample 0x12 = 18, effect 0xC, parameter 0x40.
    return {static_cast<std::uint16_t>((b[0] & 0x0F) << 8 | b[1]),
            static_cast<std::uint8_t>((b[0] & 0xF0) | b[2] >> 4),
            static_cast<std::uint8_t>(b[2] & 0x0F), b[3]};
}

CellEffect effectOf(std::uint8_t effect, std::uint8_t parameter) {
    // The mask keeps the first index within 16 rows; a byte parameter cannot leave the 256
    // columns.
    return effects[effect & 0x0F][parameter];
}

} // namespace warbler
