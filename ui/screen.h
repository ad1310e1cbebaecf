// Screen, colours and windows: direct drawing into the ScreenBuffer with one text position
// and one colour, raised frames, and titled windows that save and restore the whole screen.
//
// The pen: textColumn and textRow are where the next writeText goes, textColor the
// attribute (foreground + 16 x background) that every write uses. Only the operations below
// move the pen; drawFrame, openWindow and startWindowText leave the colour changed, so a
// caller sets position and colour before it writes again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/console.h"

namespace warbler {

// A copy of the whole screen.
using SavedScreen = std::unique_ptr<ScreenBuffer>;

struct Window {
    std::uint8_t x1 = 0, y1 = 0; // top-left; row y1 is the title bar
    std::uint8_t x2 = 0, y2 = 0; // bottom-right, inclusive
    std::string title;
    SavedScreen savedScreen; // owned while the window is open
};

extern std::uint8_t textColumn;
extern std::uint8_t textRow;
extern std::uint8_t textColor;
// The cursor and the colour found at start, put back when the program quits.
extern std::uint8_t startCursorColumn;
extern std::uint8_t startCursorRow;
extern std::uint8_t startColor;

// Opens the console and remembers what it showed: the colour, which also becomes textColor,
// and the cursor's cell; hides the cursor. False when there is no usable console.
bool initScreen();

// Moves the pen to the cell; changes no cell.
void setTextPos(std::uint8_t column, std::uint8_t row);
// textColor := foreground + 16 x background.
void setTextColor(std::uint8_t foreground, std::uint8_t background);

// Writes the text from the cell on in textColor, running on into the next row past column
// 79 and dropping what falls off the screen; the pen ends just after it on that row.
void writeAt(std::uint8_t column, std::uint8_t row, std::string_view text);
// writeAt at the pen.
void writeText(std::string_view text);
// As writeText, then the pen goes back to the column the text began in, one row down.
void writeLine(std::string_view text);
// As writeLine; a text longer than `maximum` shows its first maximum - 3 characters and "...".
void writeLineClipped(std::string_view text, std::uint8_t maximum);

// Fills the rectangle (corners inclusive) with full blocks in `attribute`; the pen stays.
void fillBlock(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
               std::uint8_t attribute);
// The raised frame with these corners, its inside untouched: the top line with its left
// corner and the left side white on light grey (15 on 7), the top-right corner, the bottom
// line with both its corners and the right side dark grey on light grey (8 on 7). Leaves
// textColor at 8 on 7.
void drawFrame(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
// drawFrame, then the inside filled with light grey blocks.
void drawFrameFilled(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);

// A copy of the whole screen.
SavedScreen saveScreen();
// Puts the copy back over the whole screen and frees it; nothing happens for an empty one.
void restoreScreen(SavedScreen &saved);

// Screen copies taken by saveScreen (openWindow too) and not yet given back by restoreScreen
// (closeWindow): 0 whenever every window opened has been closed.
std::size_t screenCopiesOut();
// Saves the whole screen into the window, then paints the title bar light blue, the body
// light grey and the title white on light blue from x1 + 1; leaves textColor at 15 on 9.
void openWindow(Window &window);
// Puts back the whole screen as it was when the window was opened.
void closeWindow(Window &window);
// The pen to (x1 + 1, y1 + 2) in black on light grey: one blank row below the title bar.
void startWindowText(const Window &window);
// The pen to the window's text column (x1 + 1), one row below the pen's row.
void nextWindowLine(const Window &window);

// Places the cursor on the cell and shows it.
void placeCursor(std::uint8_t column, std::uint8_t row);
// Shows the cursor on cell (0, 0), or hides it.
void setCursorVisible(bool visible);

} // namespace warbler
