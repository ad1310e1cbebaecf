/*
 * Draws text, frames and windows into the global screen in memory; no function here presents it,
 * so a change shows when the console next does. Text goes through writeAt, which uses textColor
 * and moves the pen, while fillBlock sets cells itself and leaves both alone. Windows nest through
 * whole-screen copies and must be closed in the reverse order of opening, because closeWindow puts
 * back everything as it was at its own openWindow. initScreen comes before any drawing, since
 * consoleOpen can overwrite the screen.
 */
#include "ui/screen.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "util/text.h"

namespace warbler {

ScreenBuffer screen;

std::uint8_t textColumn = 0;
std::uint8_t textRow = 0;
std::uint8_t textColor = 7;
std::uint8_t startCursorColumn = 0;
std::uint8_t startCursorRow = 0;
std::uint8_t startColor = 7;

namespace {

constexpr std::uint8_t fullBlock = 0xDB;
constexpr char cornerTopLeft = '\xDA';
constexpr char cornerTopRight = '\xBF';
constexpr char cornerBottomLeft = '\xC0';
constexpr char cornerBottomRight = '\xD9';
constexpr char lineHorizontal = '\xC4';
constexpr char lineVertical = '\xB3';

// White on light grey is 15 + 16 x 7 = 127. The foreground must stay below 16, or it spills into
// the background.
constexpr std::uint8_t colorOf(std::uint8_t foreground, std::uint8_t background) {
    return static_cast<std::uint8_t>(foreground + 16 * background);
}

constexpr std::uint8_t frameLight = colorOf(15, 7);
constexpr std::uint8_t frameDark = colorOf(8, 7);

// Goes up in saveScreen and down in restoreScreen; a copy destroyed in another way stays counted.
std::size_t copiesOut = 0;

} // namespace

bool initScreen() {
    ConsoleStart start;
    if (!consoleOpen(start))
        return false;
    textColor = start.color;
    startColor = textColor;
    startCursorColumn = static_cast<std::uint8_t>(start.cursorColumn);
    startCursorRow = static_cast<std::uint8_t>(start.cursorRow);
    setCursorVisible(false);
    return true;
}

void setTextPos(std::uint8_t column, std::uint8_t row) {
    textColumn = column;
    textRow = row;
}

void setTextColor(std::uint8_t foreground, std::uint8_t background) {
    textColor = colorOf(foreground, background);
}

void writeAt(std::uint8_t column, std::uint8_t row, std::string_view text) {
    // The pen's column may pass 79 while its row stays. After 15 characters from column 70 of row
    // 3 the pen is at column 85, and writeText goes on at cell 3 x 80 + 85 = 325, which is row 4,
    // column 5, right behind the text.
    textColumn = static_cast<std::uint8_t>(column + text.size());
    textRow = row;
    // No clipping at the right edge: the text runs on into the next row, and only what
    // would fall past the last cell of the screen is dropped.
    std::size_t offset = std::size_t{row} * screenColumns + column;
    for (char character : text) {
        if (offset >= screen.cells.size())
            break;
        screen.cells[offset++] = Cell{static_cast<std::uint8_t>(character), textColor};
    }
}

void writeText(std::string_view text) {
    writeAt(textColumn, textRow, text);
}

void writeLine(std::string_view text) {
    // writeAt leaves the pen behind the text, so the starting column is kept to line up the next
    // line.
    const std::uint8_t column = textColumn;
    writeAt(textColumn, textRow, text);
    textColumn = column;
    ++textRow;
}

void writeLineClipped(std::string_view text, std::uint8_t maximum) {
    if (text.size() <= maximum) {
        writeLine(text);
        return;
    }
    // With maximum 76, a text of 80 characters becomes its first 73 and the dots, 76 in all. The
    // test for 3 keeps the length from going negative.
    std::string clipped(text.substr(0, maximum < 3 ? 0 : maximum - 3));
    clipped += "...";
    writeLine(clipped);
}

void fillBlock(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
               std::uint8_t attribute) {
    // The limits keep at() on the grid, and reversed corners fill nothing. A full block covers its
    // cell, so the colour seen is the attribute's foreground: 7 here matches text written on
    // background 7.
    const int lastColumn = std::min<int>(x2, screenColumns - 1);
    const int lastRow = std::min<int>(y2, screenRows - 1);
    for (int row = y1; row <= lastRow; ++row)
        for (int column = x1; column <= lastColumn; ++column)
            screen.at(column, row) = Cell{fullBlock, attribute};
}

void drawFrame(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2) {
    // From x1 = 0 to x2 = 79 there are 78 line cells; with the left corner they cover columns 0 to
    // 78, and the right corner is written apart in its own colour.
    const std::uint8_t inner = x2 > x1 ? static_cast<std::uint8_t>(x2 - x1 - 1) : 0;
    const std::string line = repeatChar(inner, lineHorizontal);
    textColor = frameLight;
    writeAt(x1, y1, cornerTopLeft + line);
    textColor = frameDark;
    writeAt(x2, y1, std::string(1, cornerTopRight));
    writeAt(x1, y2, cornerBottomLeft + line);
    writeAt(x2, y2, std::string(1, cornerBottomRight));
    for (int row = y1 + 1; row < y2; ++row) {
        textColor = frameLight;
        writeAt(x1, static_cast<std::uint8_t>(row), std::string(1, lineVertical));
        textColor = frameDark;
        writeAt(x2, static_cast<std::uint8_t>(row), std::string(1, lineVertical));
    }
}

void drawFrameFilled(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2) {
    drawFrame(x1, y1, x2, y2);
    fillBlock(static_cast<std::uint8_t>(x1 + 1), static_cast<std::uint8_t>(y1 + 1),
              static_cast<std::uint8_t>(x2 - 1), static_cast<std::uint8_t>(y2 - 1), 7);
}

SavedScreen saveScreen() {
    ++copiesOut;
    return std::make_unique<ScreenBuffer>(screen);
}

void restoreScreen(SavedScreen &saved) {
    // A copy already given back stops here, so closing a window twice neither changes the screen
    // nor lowers copiesOut again.
    if (!saved)
        return;
    screen = *saved;
    saved.reset();
    --copiesOut;
}

std::size_t screenCopiesOut() {
    return copiesOut;
}

void openWindow(Window &window) {
    // The copy must be taken before the first fill. Opening a window that is still open would
    // replace its older copy and leave copiesOut one too high.
    window.savedScreen = saveScreen();
    fillBlock(window.x1, window.y1, window.x2, window.y1, 9);
    fillBlock(window.x1, static_cast<std::uint8_t>(window.y1 + 1), window.x2, window.y2, 7);
    setTextColor(15, 9);
    writeAt(static_cast<std::uint8_t>(window.x1 + 1), window.y1, window.title);
}

void closeWindow(Window &window) {
    restoreScreen(window.savedScreen);
}

void startWindowText(const Window &window) {
    setTextPos(static_cast<std::uint8_t>(window.x1 + 1), static_cast<std::uint8_t>(window.y1 + 2));
    setTextColor(0, 7);
}

void nextWindowLine(const Window &window) {
    setTextPos(static_cast<std::uint8_t>(window.x1 + 1), static_cast<std::uint8_t>(textRow + 1));
}

void placeCursor(std::uint8_t column, std::uint8_t row) {
    consolePlaceCursor(column, row);
    consoleShowCursor(true);
}

// A cursor made visible stands on the first cell until it is placed; hiding it leaves the
// place alone, since the console can hide it outright instead of parking it off the grid.
void setCursorVisible(bool visible) {
    if (visible)
        consolePlaceCursor(0, 0);
    consoleShowCursor(visible);
}

} // namespace warbler
