/*
 * Keeps one optional row of cells and one ticker as file-level state. Showing a text builds the
 * whole row at once and hiding empties it; shownCell chooses between that row and the screen,
 * whose own cells are never written here.
 */
#include "ui/status_line.h"

#include <array>
#include <optional>

namespace warbler {

namespace {

std::optional<std::array<Cell, screenColumns>> statusCells;
KeyWaitTicker ticker;

} // namespace

void showStatusLine(std::string_view text, std::uint8_t attribute) {
    std::array<Cell, screenColumns> cells;
    // A 3-character text fills columns 0-2 and blanks fill 3-79.
    for (std::size_t column = 0; column < cells.size(); ++column)
        cells[column] =
            Cell{column < text.size() ? static_cast<std::uint8_t>(text[column]) : std::uint8_t{' '},
                 attribute};
    statusCells = cells;
}

void hideStatusLine() {
    statusCells.reset();
}

bool statusLineShown() {
    return statusCells.has_value();
}

Cell shownCell(int column, int row) {
    if (row == statusLineRow && statusCells)
        return (*statusCells)[static_cast<std::size_t>(column)];
    return screen.at(column, row);
}

void setKeyWaitTicker(KeyWaitTicker next) {
    ticker = next;
}

bool runKeyWaitTicker() {
    return ticker.tick != nullptr && ticker.tick(ticker.context);
}

} // namespace warbler
