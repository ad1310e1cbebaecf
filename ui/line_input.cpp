/*
 * Edits one line of text in a fixed field: readLine blanks the cells, then loops over key codes,
 * changing a local Field and drawing it again after each edit. The cursor position is an index
 * into the text, from 0 up to its length, and showCursor adds the field's column to it. Extended
 * codes go to handleExtended; the rest are dealt with in the loop itself.
 */
#include "ui/line_input.h"

#include <algorithm>
#include <cstddef>

#include "ui/console.h"
#include "ui/keys.h"
#include "ui/screen.h"
#include "util/text.h"

namespace warbler {

namespace {

struct Field {
    std::uint8_t column;
    std::uint8_t row;
    std::size_t maximum; // the last cell stays free for the cursor
    std::string text;
    std::size_t position = 0;
};

void showCursor(const Field &field) {
    placeCursor(static_cast<std::uint8_t>(field.column + field.position), field.row);
}

// Blanks pad the text to maximum cells, so an erased character does not linger: with maximum 9 and
// 4 characters, 5 blanks follow. The text never outgrows maximum, which keeps the subtraction from
// wrapping.
void redraw(const Field &field) {
    setTextColor(15, 0);
    writeAt(field.column, field.row,
            field.text +
                repeatChar(static_cast<std::uint8_t>(field.maximum - field.text.size()), ' '));
}

void handleExtended(Field &field, std::uint8_t code) {
    switch (code) {
    case keyLeft:
        if (field.position > 0)
            --field.position;
        showCursor(field);
        break;
    case keyRight:
        if (field.position < field.text.size() && field.position < field.maximum)
            ++field.position;
        showCursor(field);
        break;
    case keyHome:
        field.position = 0;
        showCursor(field);
        break;
    case keyEnd:
        field.position = std::min(field.text.size(), field.maximum);
        showCursor(field);
        break;
    case keyDelete:
        if (field.position < field.text.size())
            field.text.erase(field.position, 1);
        redraw(field);
        break;
    default:
        break;
    }
}

} // namespace

std::string readLine(std::uint8_t column, std::uint8_t row, std::uint8_t width) {
    placeCursor(column, row);
    setCursorVisible(false);
    setTextColor(15, 0);
    writeAt(column, row, repeatChar(width, ' '));
    // A width of 0 or 1 gives maximum 0, and then no character is accepted.
    Field field{column, row, width > 0 ? std::size_t{width} - 1 : 0, {}};
    placeCursor(column, row);

    std::uint8_t key = 0;
    do {
        key = consoleReadKey();
        if (key == keyExtended) {
            // key stays 0 here, so a second code that equals 13 or 27 cannot end the loop.
            handleExtended(field, consoleReadKey());
        } else if (key >= 32) {
            if (field.text.size() < field.maximum) {
                field.text.insert(field.position, 1, static_cast<char>(key));
                ++field.position;
                showCursor(field);
                redraw(field);
            }
        } else if (key == keyBackspace) {
            if (field.position > 0) {
                field.text.erase(field.position - 1, 1);
                --field.position;
            }
            showCursor(field);
            redraw(field);
        }
    } while (key != keyEnter && !isEscapeKey(key));

    setCursorVisible(false);
    return key == keyEnter ? field.text : cancelMarker;
}

} // namespace warbler
