// The selection list under any key stream, in the two ways the program uses it: runList (the
// main menu, with separators) and an editor's own loop around drawList (entries changed in
// place). Input: eight bytes that shape the list, then the key codes. When the keys run out,
// Enter ends runList and Esc the editor loop. Checked at every key wait: the frame and the
// rest of the screen untouched, every visible row showing consecutive entries with the
// highlight on the entry a small model of the keys expects (never on a separator in runList),
// the cursor hidden; afterwards the index returned, the screen as before and no window left.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "ui/keys.h"
#include "ui/memory_console.h"
#include "ui/screen.h"
#include "ui/selection_list.h"

using namespace warbler;
using warbler::fuzz::patternedScreen;
using warbler::fuzz::require;
using warbler::fuzz::sameCells;

namespace {

constexpr std::size_t headerBytes = 8;
constexpr char separatorMark = '\xC4';

struct Shape {
    bool runsList = true; // runList, or an editor's loop
    std::vector<std::string> entries;
    int rows = 1;
    std::uint8_t top = 0, x = 0, current = 0;
    int width = 0;
};

bool isSeparator(const std::string &entry) {
    return !entry.empty() && entry.front() == separatorMark;
}

// A list the program could have: entries of 0 to 56 characters, each beginning with its
// index so that rows can be told apart; in runList separators, never first or last and never
// two in a row; the frame on the screen; the highlight not on a separator.
Shape shapeOf(const std::uint8_t *header) {
    Shape shape;
    shape.runsList = (header[0] & 0x80) == 0;
    const int last = header[0] & 0x7F;
    const int spacing = 2 + header[6] % 6;
    for (int i = 0; i <= last; ++i) {
        const bool separator =
            shape.runsList && i > 0 && i < last && (i + header[7]) % spacing == 0;
        const std::size_t length = (header[5] + i * 17u) % (listEntryLimit + 1);
        std::string entry = std::to_string(i) + ':';
        entry.resize(length, static_cast<char>('a' + i % 26));
        if (separator)
            entry.assign(std::max<std::size_t>(length, 1), separatorMark);
        shape.width = std::max(shape.width, static_cast<int>(entry.size()));
        shape.entries.push_back(entry);
    }
    shape.rows = 1 + header[1] % (screenRows - 2);
    shape.top = static_cast<std::uint8_t>(header[2] % (screenRows - 1 - shape.rows));
    shape.x = static_cast<std::uint8_t>(header[3] % (screenColumns - shape.width - 3));
    shape.current = static_cast<std::uint8_t>(header[4] % (last + 1));
    if (isSeparator(shape.entries[shape.current]))
        --shape.current;
    return shape;
}

bool movesHighlight(std::uint8_t code) {
    return code == keyUp || code == keyDown || code == keyPageUp || code == keyPageDown ||
           code == keyHome || code == keyEnd;
}

// The keys as the list reads them, written from its description: Up and Down wrap, PgUp and
// PgDn move by the rows shown and stop at the ends, Home and End go to them, and in runList
// a separator landed on is passed in the same direction; in an editor's loop another key
// rewrites the highlighted entry.
struct ListModel {
    std::vector<std::string> entries;
    std::uint8_t current = 0;
    bool skipsSeparators = true;
    bool extendedNext = false;
    bool ended = false;
    int width = 0;
    int page = 1; // the rows shown

    std::uint8_t last() const { return static_cast<std::uint8_t>(entries.size() - 1); }
    void step(bool up) {
        current =
            up ? (current == 0 ? last() : current - 1) : (current >= last() ? 0 : current + 1);
    }
    void move(std::uint8_t code) {
        const bool up = code == keyUp || code == keyPageUp;
        if (code == keyUp || code == keyDown)
            step(up);
        else if (code == keyPageUp)
            current = static_cast<std::uint8_t>(std::max(current - page, 0));
        else if (code == keyPageDown)
            current = static_cast<std::uint8_t>(std::min(current + page, int{last()}));
        else
            current = code == keyHome ? 0 : last();
        if (skipsSeparators && isSeparator(entries[current]))
            step(up);
    }
    void press(std::uint8_t code) {
        if (extendedNext) {
            extendedNext = false;
            if (movesHighlight(code))
                move(code);
        } else if (code == keyExtended) {
            extendedNext = true;
        } else if (skipsSeparators) {
            ended = code == keyEnter;
        } else if (isEscapeKey(code)) {
            ended = true;
        } else if (code >= 32) {
            entries[current] = std::string(code % (width + 1), static_cast<char>(code));
        }
    }
};

// True when the two screens differ at most in the rectangle (left, top)-(right, bottom).
bool sameOutside(const ScreenBuffer &a, const ScreenBuffer &b, int left, int top, int right,
                 int bottom) {
    const auto at = [](int column, int row) {
        return std::ptrdiff_t{row} * screenColumns + column;
    };
    if (!sameCells(a, b, 0, at(left, top)) ||
        !sameCells(a, b, at(right + 1, bottom), at(0, screenRows)))
        return false;
    for (int row = top; row < bottom; ++row)
        if (!sameCells(a, b, at(right + 1, row), at(left, row + 1)))
            return false;
    return true;
}

// The rows inside the frame show entries first, first + 1, ... with the highlight (light grey
// on black) on `current` and black on light grey elsewhere; the frame and everything outside
// it are as in `framed`.
void requireList(const ScreenBuffer &picture, const ScreenBuffer &framed, const Shape &shape,
                 const ListModel &model) {
    const int left = shape.x + 1, right = shape.x + shape.width + 2;
    const int firstRow = shape.top + 1, lastRow = shape.top + shape.rows;
    require(sameOutside(picture, framed, left, firstRow, right, lastRow),
            "nothing outside the list's rows changes");
    const Cell *cells = picture.cells.data(); // plain reads: a run checks millions of cells
    int highlighted = -1;
    for (int row = 0; row < shape.rows; ++row)
        if (cells[(firstRow + row) * screenColumns + left].attribute == 0x07)
            highlighted = highlighted == -1 ? row : -2;
    require(highlighted >= 0, "exactly one row is highlighted");
    require(!model.skipsSeparators ||
                cells[(firstRow + highlighted) * screenColumns + left + 1].character != 0xC4,
            "the highlight never rests on a separator");
    const int first = model.current - highlighted;
    const int lastFirst = std::max(0, static_cast<int>(model.entries.size()) - shape.rows);
    require(first >= 0 && first <= lastFirst, "the rows show the list without running past it");
    require(highlighted == shape.rows / 2 || first == 0 || first == lastFirst,
            "the highlight sits in the middle row unless the list is scrolled to an end");
    for (int row = 0; row < shape.rows; ++row) {
        const std::size_t index = static_cast<std::size_t>(first + row);
        const std::string *entry = index < model.entries.size() ? &model.entries[index] : nullptr;
        const std::size_t length = entry != nullptr ? entry->size() : 0;
        const std::uint8_t colour = row == highlighted ? 0x07 : 0x70;
        // One blank, the entry, blanks to the full width of the row.
        std::array<Cell, screenColumns> expected{};
        for (std::size_t k = 0; k < static_cast<std::size_t>(shape.width) + 2; ++k)
            expected[k] = Cell{k >= 1 && k <= length ? static_cast<std::uint8_t>((*entry)[k - 1])
                                                     : std::uint8_t{' '},
                               colour};
        require(std::memcmp(cells + (firstRow + row) * screenColumns + left, expected.data(),
                            (static_cast<std::size_t>(shape.width) + 2) * sizeof(Cell)) == 0,
                "every visible row shows its entry");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < headerBytes)
        return 0;
    const Shape shape = shapeOf(data);
    const std::vector<std::uint8_t> keys(data + headerBytes, data + size);

    resetMemoryConsole();
    const ScreenBuffer start = patternedScreen(data[5]);
    setMemoryConsoleStart(ConsoleStart{}, start);
    require(initScreen(), "the memory console opens");
    int closingKeys = 0;
    onScriptUsedUp([&closingKeys, &shape] {
        // A second closing key covers a stream that ends in an extended prefix.
        if (closingKeys++ < 2)
            scriptKeys({shape.runsList ? pressEnter : pressEscape});
    });
    for (const std::uint8_t code : keys)
        scriptKeys({ScriptedKey{code}});

    SelectionList list;
    for (std::size_t i = 0; i < shape.entries.size(); ++i)
        setEntry(list, i, shape.entries[i]);
    list.last = static_cast<std::uint8_t>(shape.entries.size() - 1);
    list.x = shape.x;
    list.top = shape.top;
    list.bottom = static_cast<std::uint8_t>(shape.top + shape.rows + 1);
    list.current = shape.current;
    const std::size_t copiesBefore = screenCopiesOut();

    ListModel model{shape.entries, shape.current, shape.runsList, false,
                    false,         shape.width,   shape.rows};
    std::uint8_t chosen = 0;
    if (shape.runsList) {
        chosen = runList(list);
    } else {
        // An option editor's loop, as the control center's screens run it.
        SavedScreen underList = saveScreen();
        computeListWidth(list);
        drawFrameFilled(list.x, list.top, static_cast<std::uint8_t>(list.x + list.width + 3),
                        list.bottom);
        drawList(list);
        for (ListModel editor = model; !editor.ended;) {
            const std::uint8_t key = consoleReadKey();
            editor.press(key);
            if (key == keyExtended) {
                const std::uint8_t code = consoleReadKey();
                editor.press(code);
                if (!moveHighlight(list, code, false))
                    continue;
            } else if (editor.ended || key < 32) {
                continue;
            } else {
                setEntry(list, list.current, editor.entries[list.current]);
            }
            drawList(list);
        }
        chosen = list.current;
        restoreScreen(underList);
    }

    std::vector<std::uint8_t> pressed = keys;
    const std::uint8_t closing = shape.runsList ? keyEnter : keyEscape;
    pressed.insert(pressed.end(), {closing, closing});
    const std::vector<PresentedPicture> &pictures = presentedPictures();
    require(list.width == shape.width, "the width is the longest entry's length");
    require(!pictures.empty(), "the list waits for a key");
    const ScreenBuffer &framed = pictures.front().screen;
    require(sameOutside(framed, start, shape.x, shape.top, shape.x + shape.width + 3,
                        shape.top + shape.rows + 1),
            "nothing outside the frame changes");
    require(framed.at(shape.x, shape.top) == Cell{0xDA, 0x7F} &&
                framed.at(shape.x + shape.width + 3, shape.top) == Cell{0xBF, 0x78} &&
                framed.at(shape.x, shape.top + shape.rows + 1) == Cell{0xC0, 0x78} &&
                framed.at(shape.x + shape.width + 3, shape.top + shape.rows + 1) ==
                    Cell{0xD9, 0x78},
            "the frame has its corners");
    std::size_t used = 0;
    while (!model.ended) {
        require(used < pictures.size(), "a picture is shown before every key");
        requireList(pictures[used].screen, framed, shape, model);
        require(!pictures[used].cursor.visible, "the cursor stays hidden");
        model.press(pressed[used++]);
    }
    require(used == pictures.size(), "the list ends at the key that ends it, and not before");
    require(chosen == model.current, "the index returned is the highlighted entry");
    require(screen.cells == start.cells, "the screen is put back as it was");
    require(screenCopiesOut() == copiesBefore, "every screen copy is given back");
    resetMemoryConsole(); // frees what the run took, or libFuzzer would look for a leak
    return 0;
}
