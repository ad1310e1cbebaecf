/*
 * Runs a scrolling list in a frame: runList saves the screen, sizes the frame to the longest
 * entry, and then reads keys until Enter, when it restores the screen and returns the highlighted
 * index. moveHighlight changes list.current, and drawList derives the visible part from it through
 * firstShownEntry, so no scroll position is stored. Keys that move nothing go to the caller's
 * handler.
 */
#include "ui/selection_list.h"

#include <algorithm>

#include "ui/console.h"
#include "ui/keys.h"
#include "ui/screen.h"
#include "util/text.h"

namespace warbler {

namespace {

// An entry counts as a separator by its first character alone, the horizontal line code; an empty
// entry is an ordinary one.
bool isSeparator(const SelectionList &list, std::uint8_t index) {
    const std::string &entry = list.entries[index];
    return !entry.empty() && static_cast<std::uint8_t>(entry.front()) == 0xC4;
}

std::uint8_t stepUp(const SelectionList &list, std::uint8_t index) {
    return index == 0 ? list.last : static_cast<std::uint8_t>(index - 1);
}

std::uint8_t stepDown(const SelectionList &list, std::uint8_t index) {
    return index >= list.last ? 0 : static_cast<std::uint8_t>(index + 1);
}

// The frame's own rows do not count: top 2 and bottom 12 leave 9.
int visibleRows(const SelectionList &list) {
    return list.bottom - list.top - 1;
}

} // namespace

void setEntry(SelectionList &list, std::size_t index, std::string_view text) {
    if (index >= list.entries.size())
        return;
    list.entries[index] = std::string(text.substr(0, listEntryLimit));
}

void computeListWidth(SelectionList &list) {
    std::size_t width = 0;
    // Both bounds matter: last may lie beyond the entries, and entries after last do not widen the
    // list.
    for (std::size_t i = 0; i <= list.last && i < list.entries.size(); ++i)
        width = std::max(width, list.entries[i].size());
    list.width = static_cast<std::uint8_t>(width);
}

// Keeps the highlight in the middle where it can. With 9 rows and last 20, current 10 shows
// entries 6 to 14; current 18 would start at 14 and is pulled back to 12, so that entry 20 fills
// the bottom row. A list shorter than the frame comes out negative and starts at 0.
int firstShownEntry(const SelectionList &list) {
    const int rows = visibleRows(list);
    int first = list.current - rows / 2;
    if (first + rows - 1 > list.last)
        first = list.last - (rows - 1);
    return first < 0 ? 0 : first;
}

void drawList(const SelectionList &list) {
    setTextColor(0, 7);
    const int rows = visibleRows(list);
    const int first = firstShownEntry(list);
    for (int i = first; i < first + rows; ++i) {
        static const std::string none;
        const std::string &entry =
            i < static_cast<int>(list.entries.size()) ? list.entries[i] : none;
        if (i == list.current)
            setTextColor(7, 0);
        else
            setTextColor(0, 7);
        // Each row fills the width + 2 cells inside the frame: with width 12, a blank, 5
        // characters and 8 blanks make 14. The minimum keeps the padding from wrapping if an entry
        // is longer than the stored width.
        const std::size_t padding =
            list.width + 1 - std::min<std::size_t>(entry.size(), list.width + 1);
        writeAt(static_cast<std::uint8_t>(list.x + 1),
                static_cast<std::uint8_t>(list.top + 1 + i - first),
                ' ' + entry + repeatChar(static_cast<std::uint8_t>(padding), ' '));
    }
}

bool moveHighlight(SelectionList &list, std::uint8_t code, bool skipSeparators) {
    const int page = visibleRows(list);
    bool upwards = false;
    switch (code) {
    case keyUp:
        list.current = stepUp(list, list.current);
        upwards = true;
        break;
    case keyDown:
        list.current = stepDown(list, list.current);
        break;
    case keyPageUp:
        // Page keys stop at the ends, while the arrow keys wrap round.
        list.current = static_cast<std::uint8_t>(std::max(list.current - page, 0));
        upwards = true;
        break;
    case keyPageDown:
        list.current = static_cast<std::uint8_t>(std::min(list.current + page, int{list.last}));
        break;
    case keyHome:
        list.current = 0;
        break;
    case keyEnd:
        list.current = list.last;
        break;
    default:
        return false;
    }
    // Steps once, in the direction of travel, so separators must not stand next to each other.
    if (skipSeparators && isSeparator(list, list.current))
        list.current = upwards ? stepUp(list, list.current) : stepDown(list, list.current);
    return true;
}

std::uint8_t runList(SelectionList &list, ListKeyHandler other) {
    SavedScreen saved = saveScreen();
    computeListWidth(list);
    drawFrameFilled(list.x, list.top, static_cast<std::uint8_t>(list.x + list.width + 3),
                    list.bottom);
    drawList(list);
    for (KeyPress key = readKeyPress(); key != KeyPress{keyEnter, false}; key = readKeyPress()) {
        // Testing extended first keeps a typed H, which is also code 72, from acting as the up
        // key. After the handler runs, the list is not drawn again here.
        if (key.extended && moveHighlight(list, key.code, true))
            drawList(list);
        else if (other.onKey != nullptr)
            other.onKey(other.context, key);
    }
    restoreScreen(saved);
    return list.current;
}

} // namespace warbler
