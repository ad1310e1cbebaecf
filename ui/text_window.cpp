/*
 * Wraps long lines into rows and shows them in a scrolling window. showTextWindow wraps once, then
 * loops: drawView paints the rows from view.first on, a key is read, and scroll either moves
 * view.first for the next repaint or turns the key down, which closes the window. view.first stays
 * between 0 and lastFirst.
 */
#include "ui/text_window.h"

#include <algorithm>
#include <cstdint>

#include "ui/console.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace warbler {

namespace {

constexpr std::uint8_t firstTextRow = 3;
constexpr std::uint8_t hintRow = 22;
constexpr std::uint8_t bodyColor = 7;

std::size_t leadingBlanks(std::string_view line) {
    const std::size_t at = line.find_first_not_of(' ');
    return at == std::string_view::npos ? line.size() : at;
}

// Where a line longer than `room` breaks: at the last gap of two blanks or more (between
// columns) that starts in the second half of the room, else at its last blank there; npos
// without one. A break inside the leading blanks would leave a row of nothing but blanks.
std::size_t breakAt(std::string_view line, std::size_t room) {
    const std::size_t lead = leadingBlanks(line);
    std::size_t blank = std::string_view::npos;
    // Scans from the right, so the latest suitable gap wins. Index `room` itself is tried because
    // a blank there is not printed: with room 10, "alpha beta gamma" breaks at 10 and "alpha beta"
    // fills the row. The line must not be empty, or size() - 1 would wrap around.
    for (std::size_t at = std::min(room, line.size() - 1); at > lead; --at) {
        if (line[at] != ' ')
            continue;
        std::size_t start = at;
        while (start > lead && line[start - 1] == ' ')
            --start;
        const bool gap = start < at || (at + 1 < line.size() && line[at + 1] == ' ');
        // With room 20 a gap starting at 12 is taken (24 > 20), but one at 10 is not.
        if (gap && 2 * start > room)
            return start;
        if (blank == std::string_view::npos)
            blank = at;
    }
    return blank;
}

void wrapLine(std::string_view line, std::size_t width, std::vector<std::string> &rows) {
    // Continuation rows hang two columns deeper than the line's own indent. The cap at half the
    // width leaves them at least one column, so each pass shortens the line.
    const std::size_t indent = std::min(leadingBlanks(line) + 2, width / 2);
    std::string prefix;
    while (line.size() > width - prefix.size()) {
        const std::size_t room = width - prefix.size();
        std::size_t cut = breakAt(line, room);
        if (cut == std::string_view::npos)
            cut = room;
        std::string_view head = line.substr(0, cut);
        while (!head.empty() && head.back() == ' ')
            head.remove_suffix(1);
        rows.push_back(prefix + std::string(head));
        line.remove_prefix(cut);
        line.remove_prefix(std::min(leadingBlanks(line), line.size()));
        prefix.assign(indent, ' ');
    }
    rows.push_back(prefix + std::string(line));
}

struct View {
    std::vector<std::string> rows;
    std::size_t first = 0; // the row shown at the top
};

// Rows that all fit give 0, so no scrolling key moves them.
std::size_t lastFirst(const View &view) {
    return view.rows.size() > textWindowRows ? view.rows.size() - textWindowRows : 0;
}

// Moves the view for an extended key; false for a key that does not scroll.
bool scroll(View &view, std::uint8_t code) {
    const std::size_t last = lastFirst(view);
    switch (code) {
    case keyUp:
        view.first -= view.first > 0 ? 1 : 0;
        return true;
    case keyDown:
        view.first = std::min(view.first + 1, last);
        return true;
    case keyPageUp:
        // The subtraction is unsigned; taking off at most view.first stops it at 0.
        view.first -= std::min(view.first, textWindowRows);
        return true;
    case keyPageDown:
        view.first = std::min(view.first + textWindowRows, last);
        return true;
    case keyHome:
        view.first = 0;
        return true;
    case keyEnd:
        view.first = last;
        return true;
    default:
        return false;
    }
}

void drawView(const View &view) {
    // Clears the previous view first, since a shorter row could leave old text beside it.
    fillBlock(1, firstTextRow, static_cast<std::uint8_t>(textWindowColumns),
              static_cast<std::uint8_t>(hintRow), bodyColor);
    setTextColor(0, 7);
    for (std::size_t i = 0; i < textWindowRows && view.first + i < view.rows.size(); ++i)
        writeAt(1, static_cast<std::uint8_t>(firstTextRow + i), view.rows[view.first + i]);
    if (view.rows.size() <= textWindowRows) {
        writeAt(1, hintRow, "Press any key");
        return;
    }
    const std::size_t shownLast = std::min(view.first + textWindowRows, view.rows.size());
    writeAt(1, hintRow,
            "Rows " + std::to_string(view.first + 1) + "-" + std::to_string(shownLast) + " of " +
                std::to_string(view.rows.size()) +
                " (Up, Down, PgUp, PgDn, Home, End); any other key closes");
}

} // namespace

std::vector<std::string> wrapLines(std::span<const std::string> lines, std::size_t width) {
    std::vector<std::string> rows;
    // An empty line still gives one empty row. Width 0 is raised to 1, because wrapLine would
    // never advance without room.
    for (const std::string &line : lines)
        wrapLine(line, std::max<std::size_t>(width, 1), rows);
    return rows;
}

void showTextWindow(std::string_view title, std::span<const std::string> lines) {
    Window window;
    window.x1 = 0;
    window.y1 = 1;
    window.x2 = 79;
    window.y2 = 23;
    window.title = title;
    openWindow(window);
    View view{wrapLines(lines, textWindowColumns)};
    // Drops keys typed before the window opened, which could otherwise close it unread.
    while (consoleKeyWaiting())
        consoleReadKey();
    for (;;) {
        drawView(view);
        const KeyPress key = readKeyPress();
        // The extended test comes first because scroll sees only the code, not which kind of key
        // it belongs to.
        if (!key.extended || !scroll(view, key.code))
            break;
    }
    closeWindow(window);
}

} // namespace warbler
