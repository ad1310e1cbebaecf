/*
 * Decides where playback goes after a row that holds a break or a jump. honoursBreakRows scans the
 * stored patterns once for signs of a newer tracker; its answer belongs in BreakRules::targetRows,
 * which rowExit then applies to one row at a time.
 */
#include "core/break_rule.h"

#include <string_view>

namespace warbler {

namespace {

constexpr std::uint8_t lastRow = rowsPerPattern - 1;
// Periods the tracker that ignored break rows wrote: its three octaves with some room.
constexpr std::uint16_t lowestOldPeriod = 111;
constexpr std::uint16_t highestOldPeriod = 881;
constexpr std::uint16_t noPeriod = 0x0FFF; // read as no note

// A cell that tracker could not have written.
bool newerCell(const PatternCell &cell) {
    if (cell.period != 0 && cell.period != noPeriod &&
        (cell.period < lowestOldPeriod || cell.period > highestOldPeriod))
        return true;
    switch (cell.effect) {
    case 0x7:
    case 0x8:
    case 0x9:
        return true;
    case 0xE:
        return cell.parameter >= 0x02; // E00 and E01 set the filter
    case 0xF:
        return cell.parameter >= 0x20;
    default:
        return false;
    }
}

} // namespace

bool honoursBreakRows(const Module &module, const ModuleData &data) {
    if (std::string_view(module.tag.data(), module.tag.size()) != "M.K.")
        return true;
    for (std::size_t pattern = 0; pattern <= module.highestPattern; ++pattern) {
        const auto cells = patternCells(data, pattern);
        // The count starts again for each pattern, so single breaks in two patterns prove nothing,
        // while two in one row do.
        std::size_t breaks = 0;
        for (std::size_t row = 0; row < rowsPerPattern; ++row)
            for (std::size_t c = 0; c < moduleChannels; ++c) {
                const PatternCell cell = cellAt(cells, row, c);
                if (newerCell(cell))
                    return true;
                if (cell.effect == 0xD && ++breaks == 2)
                    return true;
            }
    }
    return false;
}

RowExit rowExit(const std::array<PatternCell, moduleChannels> &cells, std::size_t position,
                BreakRules rules) {
    RowExit exit;
    exit.position = position + 1;
    bool delayed = false;
    for (const PatternCell &cell : cells) {
        const CellEffect effect = effectOf(cell);
        // A jump clears the row but a break leaves the position alone, so order matters: B05 then
        // D12 goes to position 5, row 12, while D12 then B05 goes to position 5, row 0.
        if (effect == CellEffect::positionJump && rules.jumps) {
            exit.leaves = true;
            exit.jumped = true;
            exit.position = cell.parameter;
            exit.row = 0;
        } else if (breaksPattern(effect)) {
            exit.leaves = true;
            // The two hex digits are read as decimal ones: D32 names row 32, and D64 is past 63
            // and gives row 0.
            const unsigned row = 10u * cell.high() + cell.low();
            exit.row = rules.targetRows && row <= lastRow ? static_cast<std::uint8_t>(row) : 0;
        } else if (effect == CellEffect::patternDelay && cell.low() != 0) {
            delayed = true;
        }
    }
    // This waits until all cells are read, since the delay may stand in any channel. The row is
    // raised inside the condition, only when the tests before it hold: 12 becomes 13, and 63
    // becomes row 0 one position later.
    if (exit.leaves && delayed && rules.targetRows && exit.row++ == lastRow) {
        exit.row = 0;
        ++exit.position;
    }
    return exit;
}

} // namespace warbler
