// Screen, colours and windows: direct drawing into the ScreenBuffer with one text position
// and one colour, raised frames, and titled windows that save and restore the whole screen.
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
extern std::uint16_t screenBytes;
extern std::uint8_t startCursorColumn;
extern std::uint8_t startCursorRow;
extern std::uint8_t startColor;

// Opens the console and remembers what it showed; false when there is no usable console.
bool initScreen();

void setTextPos(std::uint8_t column, std::uint8_t row);
void setTextColor(std::uint8_t foreground, std::uint8_t background);

// Writes the text from the cell on in textColor, running on into the next row past column
// 79 and dropping what falls off the screen; the position ends just after it.
void writeAt(std::uint8_t column, std::uint8_t row, std::string_view text);
void writeText(std::string_view text);
// As writeText, then back to the column the text began in, one row down.
void writeLine(std::string_view text);
// As writeLine; a text longer than `maximum` shows its first maximum - 3 characters and "...".
void writeLineClipped(std::string_view text, std::uint8_t maximum);

void fillBlock(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
               std::uint8_t attribute);
void drawFrame(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
void drawFrameFilled(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);

SavedScreen saveScreen();
void restoreScreen(SavedScreen &saved); // gives the copy back and frees it

// Screen copies taken by saveScreen (openWindow too) and not yet given back by restoreScreen
// (closeWindow): 0 whenever every window opened has been closed.
std::size_t screenCopiesOut();

void openWindow(Window &window);
void closeWindow(Window &window);
void startWindowText(const Window &window);
void nextWindowLine(const Window &window);

void placeCursor(std::uint8_t column, std::uint8_t row);
void setCursorVisible(bool visible);

} // namespace warbler
