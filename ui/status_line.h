// The status line: one row of text that the console shows over the bottom row of the screen
// while something goes on besides the screens (the sound), and the ticker that keeps it up to
// date while the program waits for a key.
//
// The line is no part of `screen`: windows do not save or restore it, and the screens are
// drawn cell for cell as they always are; the console puts the line over row 24 when it
// presents. Every screen lies in rows 0 to 23, so the line hides none of them.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/console.h"

namespace warbler {

inline constexpr int statusLineRow = screenRows - 1;

// How often a blocking key read that waits gives the ticker a turn.
inline constexpr int keyWaitTickMs = 50;

// Shows `text` (code page 437) on the status line in `attribute`, cut or padded with blanks
// to the 80 columns.
void showStatusLine(std::string_view text, std::uint8_t attribute);

// The status line goes; row 24 shows the screen's own cells again.
void hideStatusLine();

bool statusLineShown();

// The cell the console shows at (column, row): the status line's where it is shown, else
// the screen's.
Cell shownCell(int column, int row);

// Called by the console during a blocking key read: once before it presents the screen, and
// then every keyWaitTickMs while no key comes for as long as it returns true. It may change
// the status line (and nothing else on the screen); the console presents after it.
struct KeyWaitTicker {
    bool (*tick)(void *context) = nullptr;
    void *context = nullptr;
};

// Replaces the ticker; an empty one stops the turns.
void setKeyWaitTicker(KeyWaitTicker ticker);

// Gives the ticker its turn (the backends call it); true when it wants another one later.
bool runKeyWaitTicker();

} // namespace warbler
