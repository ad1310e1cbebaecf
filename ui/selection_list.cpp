#include "ui/selection_list.h"

#include <algorithm>

#include "ui/console.h"
#include "ui/keys.h"
#include "ui/screen.h"
#include "util/text.h"

namespace warbler {

namespace {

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

} // namespace

void setEntry(SelectionList &list, std::size_t index, std::string_view text) {
    if (index >= list.entries.size())
        return;
    list.entries[index] = std::string(text.substr(0, listEntryLimit));
}

void computeListWidth(SelectionList &list) {
    std::size_t width = 0;
    for (std::size_t i = 0; i <= list.last && i < list.entries.size(); ++i)
        width = std::max(width, list.entries[i].size());
    list.width = static_cast<std::uint8_t>(width);
}

int firstShownEntry(const SelectionList &list) {
    const int rows = list.bottom - list.top - 1;
    int first = list.current - rows / 2;
    if (first + rows - 1 > list.last)
        first = list.last - (rows - 1);
    return first < 0 ? 0 : first;
}

void drawList(const SelectionList &list) {
    setTextColor(0, 7);
    const int rows = list.bottom - list.top - 1;
    const int first = firstShownEntry(list);
    for (int i = first; i < first + rows; ++i) {
        static const std::string none;
        const std::string &entry =
            i < static_cast<int>(list.entries.size()) ? list.entries[i] : none;
        if (i == list.current)
            setTextColor(7, 0);
        else
            setTextColor(0, 7);
        const std::size_t padding =
            list.width + 1 - std::min<std::size_t>(entry.size(), list.width + 1);
        writeAt(static_cast<std::uint8_t>(list.x + 1),
                static_cast<std::uint8_t>(list.top + 1 + i - first),
                ' ' + entry + repeatChar(static_cast<std::uint8_t>(padding), ' '));
    }
}

std::uint8_t runList(SelectionList &list) {
    SavedScreen saved = saveScreen();
    computeListWidth(list);
    drawFrameFilled(list.x, list.top, static_cast<std::uint8_t>(list.x + list.width + 3),
                    list.bottom);
    drawList(list);
    for (std::uint8_t key = consoleReadKey(); key != keyEnter; key = consoleReadKey()) {
        if (key != keyExtended)
            continue;
        const std::uint8_t code = consoleReadKey();
        if (code == keyUp) {
            list.current = stepUp(list, list.current);
            if (isSeparator(list, list.current))
                list.current = stepUp(list, list.current);
        } else if (code == keyDown) {
            list.current = stepDown(list, list.current);
            if (isSeparator(list, list.current))
                list.current = stepDown(list, list.current);
        } else {
            continue;
        }
        drawList(list);
    }
    restoreScreen(saved);
    return list.current;
}

} // namespace warbler
