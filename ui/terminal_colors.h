// The PC text palette (0 black, 1 blue, ... 6 brown, ... 15 white) in a terminal's colour
// numbers. Pure, so the mapping can be checked without a terminal.
#pragma once

namespace warbler {

// The colour number for a PC colour (0-15) on a terminal with `terminalColors` colours:
// with 256 or more, the fixed colour nearest to the classic RGB value (no theme changes
// it); with 16, the ANSI equivalent; with 8, the ANSI equivalent with bright folded to normal.
short terminalColorIndex(int pcColor, int terminalColors);

// True when a terminal with `terminalColors` colours shows the PC colour as a foreground only
// with its bold (bright) attribute: the bright colours 8-15 where the terminal has fewer than
// 16, so that white stays apart from light grey and dark grey from black.
bool brightForegroundNeedsBold(int pcColor, int terminalColors);

} // namespace warbler
