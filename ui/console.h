// The console under every screen: the 80x25 ScreenBuffer that all drawing writes into, and
// the narrow backend that presents it and delivers keys. Two backends implement the
// console* functions and one is chosen at link time: the terminal (ncursesw) for the
// programs, an in-memory one for tests.
#pragma once

#include <array>
#include <cstdint>

namespace warbler {

inline constexpr int screenColumns = 80;
inline constexpr int screenRows = 25;

struct Cell {
    std::uint8_t character = ' '; // code page 437
    std::uint8_t attribute = 7;   // foreground + 16 * background
    friend bool operator==(const Cell &, const Cell &) = default;
};

// Row-major cells; (column c, row r) is cells[r * 80 + c].
struct ScreenBuffer {
    std::array<Cell, screenColumns * screenRows> cells{};
    Cell &at(int column, int row) { return cells[row * screenColumns + column]; }
    const Cell &at(int column, int row) const { return cells[row * screenColumns + column]; }
};

// The display itself.
extern ScreenBuffer screen;

// What the console showed when the program started.
struct ConsoleStart {
    int cursorColumn = 0;
    int cursorRow = 0;
    std::uint8_t color = 7;
};

// Takes the console; false (with a message on standard error) when there is none that can
// show the screen. Fills `start` and `screen` with what the console shows now.
bool consoleOpen(ConsoleStart &start);

// Gives the console back as it was found, its own content included.
void consoleClose();

// Shows `screen` and the cursor as they are now. Called before every blocking key read and
// after each progress update that is shown without waiting for a key.
void consolePresent();

// The hardware cursor: placed on a cell, shown or hidden.
void consolePlaceCursor(int column, int row);
void consoleShowCursor(bool visible);

// One key code, blocking (presents first). Extended keys arrive as 0 followed by their code.
std::uint8_t consoleReadKey();

// True when a key code is waiting.
bool consoleKeyWaiting();

} // namespace warbler
