#include "ui/terminal_colors.h"

#include <array>

namespace warbler {

namespace {

// The classic palette is made of the levels 00, 55, AA and FF. In the 256-colour cube
// (levels 00, 5F, 87, AF, D7, FF) 55 is nearest to 5F and AA to AF; the two greys
// (555555, AAAAAA) are nearer to the grey ramp's 585858 (240) and A8A8A8 (248).
constexpr std::array<short, 16> palette256 = {16,  19, 34, 37, 124, 127, 130, 248,
                                              240, 63, 83, 87, 203, 207, 227, 231};

// ANSI numbers red 1 and blue 4, the PC blue 1 and red 4; the PC brown is ANSI yellow.
constexpr std::array<short, 16> paletteAnsi = {0, 4,  2,  6,  1, 5,  3,  7,
                                               8, 12, 10, 14, 9, 13, 11, 15};

} // namespace

short terminalColorIndex(int pcColor, int terminalColors) {
    const std::size_t index = static_cast<std::size_t>(pcColor) & 15;
    if (terminalColors >= 256)
        return palette256[index];
    if (terminalColors >= 16)
        return paletteAnsi[index];
    return static_cast<short>(paletteAnsi[index] & 7);
}

bool brightForegroundNeedsBold(int pcColor, int terminalColors) {
    return terminalColors < 16 && (pcColor & 8) != 0;
}

} // namespace warbler
