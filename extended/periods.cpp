/*
 * Converts between table notes, periods and PSG dividers, starting from one table for finetune 0;
 * other finetunes are computed from it.
 */
#include "extended/periods.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace warbler::extended {

namespace {

constexpr std::array<int, tableNotes> finetuneZero{
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

} // namespace

int notePeriod(std::size_t note, int finetune) {
    const int base = finetuneZero[std::min(note, tableNotes - 1)];
    if (finetune == 0)
        return base;
    // There are 96 finetune steps to an octave, 8 for each of 12 semitones: note 12 at finetune 7
    // gives 428 * 0.951, rounded to 407.
    return static_cast<int>(std::lround(base * std::exp2(-finetune / 96.0)));
}

std::size_t nearestNote(int period) {
    std::size_t best = 0;
    // The strict comparison keeps the earlier note on a tie: 832 is 24 from both 856 and 808 and
    // gives note 0.
    for (std::size_t n = 1; n < tableNotes; ++n)
        if (std::abs(finetuneZero[n] - period) < std::abs(finetuneZero[best] - period))
            best = n;
    return best;
}

int finetuneOf(std::uint8_t headerByte) {
    const int nibble = headerByte & 0x0F;
    return nibble < 8 ? nibble : nibble - 16;
}

std::uint32_t fixedDivider(double period, double factor) {
    // Half a divider added: the routine plays the whole part, the divider nearest the pitch.
    const double units = std::floor((period * factor + 0.5) * 256.0);
    // The lower bound prevents a divider of 0, the upper one keeps the whole part within ten bits.
    return static_cast<std::uint32_t>(std::clamp(units, 256.0, 1023.0 * 256.0 + 255.0));
}

} // namespace warbler::extended
