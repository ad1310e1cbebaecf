/*
 * Plays the part of a terminal with one global state object. A blocking read takes a press from
 * the script, splits it into codes in a waiting queue and returns these one at a time. Presenting
 * appends a copy of the live screen and cursor to a list that tests read afterwards. As all state
 * is global, resetMemoryConsole has to run between tests, and the start content must be set before
 * consoleOpen copies it to the screen.
 */
#include "ui/memory_console.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <utility>

#include "ui/cp437.h"
#include "ui/status_line.h"

namespace warbler {

namespace {

struct MemoryConsole {
    bool available = true;
    bool open = false;
    ConsoleStart start;
    ScreenBuffer content;
    // The script counts whole presses, the waiting queue single codes: Up is one entry here but
    // two there.
    std::deque<ScriptedKey> script;
    std::deque<std::uint8_t> waiting;
    ConsoleCursor cursor;
    std::vector<PresentedPicture> pictures;
    std::function<void()> scriptUsedUp;
};

MemoryConsole console;

// Up becomes 0 and then 72. Without the leading 0 the reader would take 72 for the letter H.
void queueKey(ScriptedKey key) {
    if (key.extended)
        console.waiting.push_back(keyExtended);
    console.waiting.push_back(key.code);
}

// Joins what cellText returns for each cell, last column included. The result can have more bytes
// than cells, since a character may take several bytes in UTF-8.
template <typename CellText>
std::string rowAs(const ScreenBuffer &buffer, int row, int firstColumn, int lastColumn,
                  CellText cellText) {
    std::string text;
    for (int column = firstColumn; column <= lastColumn; ++column)
        text += cellText(buffer.at(column, row));
    return text;
}

// Only the low four bits count, so a whole attribute gives its foreground: 0x1F gives F, and
// shifted right by four it gives 1, the background.
char hexDigit(int value) {
    return "0123456789ABCDEF"[value & 15];
}

} // namespace

void resetMemoryConsole() {
    // The pictures' room is kept: a fuzz target resets the console for each of millions of
    // runs, and allocating it anew each time would cost more than the run.
    std::vector<PresentedPicture> pictures = std::move(console.pictures);
    // Clearing keeps the capacity. The vector is moved out first because the assignment below
    // replaces every member.
    pictures.clear();
    console = MemoryConsole{};
    console.pictures = std::move(pictures);
    console.content.cells.fill(Cell{' ', 7});
    // The status line and the ticker live outside the console object, so the assignment above does
    // not reach them.
    hideStatusLine();
    setKeyWaitTicker({});
}

// Takes effect at the next consoleOpen; the live screen is not touched here.
void setMemoryConsoleStart(const ConsoleStart &start, const ScreenBuffer &content) {
    console.start = start;
    console.content = content;
}

void setMemoryConsoleAvailable(bool available) {
    console.available = available;
}

bool memoryConsoleIsOpen() {
    return console.open;
}

void scriptKeys(std::initializer_list<ScriptedKey> keys) {
    for (const ScriptedKey &key : keys)
        console.script.push_back(key);
}

// Each byte is one press, so a multi-byte UTF-8 character would arrive as several keys.
void scriptText(std::string_view text) {
    for (char character : text)
        console.script.push_back(ScriptedKey{static_cast<std::uint8_t>(character)});
}

void onScriptUsedUp(std::function<void()> handler) {
    console.scriptUsedUp = std::move(handler);
}

// Bypasses the script: a read that finds these codes returns at once, with no ticker turn and no
// picture.
void typeAhead(std::initializer_list<ScriptedKey> keys) {
    for (const ScriptedKey &key : keys)
        queueKey(key);
}

std::size_t scriptedKeysLeft() {
    return console.script.size();
}
std::size_t waitingCodes() {
    return console.waiting.size();
}

ConsoleCursor memoryCursor() {
    return console.cursor;
}

// The list grows with each present, which can move its elements, so do not hold a reference to one
// picture while the program runs on.
const std::vector<PresentedPicture> &presentedPictures() {
    return console.pictures;
}

std::string rowText(const ScreenBuffer &buffer, int row, int firstColumn, int lastColumn) {
    return rowAs(buffer, row, firstColumn, lastColumn,
                 [](Cell cell) { return utf8Of(cp437ToUnicode(cell.character)); });
}

std::string rowForegrounds(const ScreenBuffer &buffer, int row, int firstColumn, int lastColumn) {
    return rowAs(buffer, row, firstColumn, lastColumn,
                 [](Cell cell) { return std::string(1, hexDigit(cell.attribute)); });
}

std::string rowBackgrounds(const ScreenBuffer &buffer, int row, int firstColumn, int lastColumn) {
    return rowAs(buffer, row, firstColumn, lastColumn,
                 [](Cell cell) { return std::string(1, hexDigit(cell.attribute >> 4)); });
}

std::string windowRowText(const ScreenBuffer &buffer, int row) {
    std::string text = rowText(buffer, row, 1, screenColumns - 2);
    const std::string block = utf8Of(cp437ToUnicode(0xDB));
    // Removes whole UTF-8 characters from the end, as a block is several bytes long. Blocks with
    // text after them stay.
    while (text.ends_with(block))
        text.resize(text.size() - block.size());
    return text;
}

std::string rowText(int row, int firstColumn, int lastColumn) {
    return rowText(screen, row, firstColumn, lastColumn);
}
std::string rowForegrounds(int row, int firstColumn, int lastColumn) {
    return rowForegrounds(screen, row, firstColumn, lastColumn);
}
std::string rowBackgrounds(int row, int firstColumn, int lastColumn) {
    return rowBackgrounds(screen, row, firstColumn, lastColumn);
}

// The console* functions of this backend.

bool consoleOpen(ConsoleStart &start) {
    // On failure neither start nor the screen is changed.
    if (!console.available) {
        std::fputs("memory console: not available\n", stderr);
        return false;
    }
    console.open = true;
    start = console.start;
    screen = console.content;
    console.cursor = ConsoleCursor{console.start.cursorColumn, console.start.cursorRow, true};
    return true;
}

// Pictures, cursor and unread keys remain, so a test can still inspect them after the program has
// closed the console.
void consoleClose() {
    console.open = false;
}

void consolePresent() {
    PresentedPicture picture{screen, console.cursor};
    // The status line is laid over the copy only; the live screen keeps its own cells in that row.
    if (statusLineShown())
        for (int column = 0; column < screenColumns; ++column)
            picture.screen.at(column, statusLineRow) = shownCell(column, statusLineRow);
    console.pictures.push_back(picture);
}

void consolePlaceCursor(int column, int row) {
    console.cursor.column = column;
    console.cursor.row = row;
}

void consoleShowCursor(bool visible) {
    console.cursor.visible = visible;
}

std::uint8_t consoleReadKey() {
    // The ticker runs before presenting, so its drawing is in the picture. The second code of an
    // extended key is already waiting and skips this block, which gives one picture per press.
    if (console.waiting.empty()) {
        runKeyWaitTicker(); // one turn for each key read that waits: the same pictures every run
        consolePresent();
        // The handler gets one call per read and must add to the script, because the check after
        // it looks nowhere else.
        if (console.script.empty() && console.scriptUsedUp)
            console.scriptUsedUp();
        if (console.script.empty()) {
            std::fputs(
                "memory console: the program waits for a key but the key script is used up\n",
                stderr);
            std::abort();
        }
        queueKey(console.script.front());
        console.script.pop_front();
    }
    const std::uint8_t code = console.waiting.front();
    console.waiting.pop_front();
    return code;
}

// Scripted presses do not count, so a loop that discards waiting codes leaves the script intact.
bool consoleKeyWaiting() {
    return !console.waiting.empty();
}

} // namespace warbler
