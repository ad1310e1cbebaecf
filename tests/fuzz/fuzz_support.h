// What the fuzz targets share: how a broken property is reported (the property on standard
// error, then abort, which libFuzzer records as a crash and keeps with the input that caused
// it), a start screen that shows every stray write, and a fast comparison of screen cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/console.h"

namespace warbler::fuzz {

// Aborts with `property` named when it does not hold.
inline void require(bool holds, const char *property) {
    if (holds)
        return;
    std::fprintf(stderr, "fuzz property broken: %s\n", property);
    std::abort();
}

// A screen whose every cell differs from its neighbours in character and colour, and whose
// colours are never white on black (the line editor's) or the list's black on grey.
inline ScreenBuffer patternedScreen(std::uint8_t seed) {
    ScreenBuffer buffer;
    for (std::size_t i = 0; i < buffer.cells.size(); ++i)
        buffer.cells[i] = Cell{static_cast<std::uint8_t>(i * 7 + seed),
                               static_cast<std::uint8_t>(0x80 | ((i * 13 + seed) % 0x7F))};
    return buffer;
}

// True when the cells `from` to `to` (row-major, `to` excluded) are the same in both; compared
// as bytes, since a run compares millions of them.
inline bool sameCells(const ScreenBuffer &a, const ScreenBuffer &b, std::ptrdiff_t from,
                      std::ptrdiff_t to) {
    static_assert(sizeof(Cell) == 2, "a cell is its character and its attribute");
    return to <= from || std::memcmp(a.cells.data() + from, b.cells.data() + from,
                                     static_cast<std::size_t>(to - from) * sizeof(Cell)) == 0;
}

} // namespace warbler::fuzz
