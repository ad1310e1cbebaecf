// The selection list: a framed, vertically scrolling list with one highlighted entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/keys.h"

namespace warbler {

inline constexpr std::size_t listEntryLimit = 56;

struct SelectionList {
    std::array<std::string, 128> entries; // at most 56 characters each
    std::uint8_t x = 0;                   // frame's left column
    std::uint8_t top = 0;                 // frame's top row
    std::uint8_t bottom = 0;              // frame's bottom row
    std::uint8_t current = 0;             // the highlighted entry
    std::uint8_t last = 0;                // index of the last entry
    std::uint8_t width = 0;               // of the longest entry, set by computeListWidth
};

// Stores an entry text, cut to 56 characters.
void setEntry(SelectionList &list, std::size_t index, std::string_view text);

// width := the longest of entries 0..last.
void computeListWidth(SelectionList &list);

// The entry on the list's first row: the highlight stands in the middle row unless that
// would show rows past either end of the list.
int firstShownEntry(const SelectionList &list);

// Draws the rows inside the frame, one entry each from firstShownEntry on, padded to the
// width: black on light grey, the highlighted entry light grey on black.
void drawList(const SelectionList &list);

// Moves the highlight for the extended key `code`: Up and Down one entry, wrapping around at
// the ends; PgUp and PgDn by the number of visible rows, stopping at the first and the last
// entry; Home and End to the first and the last entry. With `skipSeparators` a separator
// landed on is passed in the same direction. False, and nothing moved, for any other code.
bool moveHighlight(SelectionList &list, std::uint8_t code, bool skipSeparators);

// What a list does with the keys that move nothing and choose nothing: `onKey` (when set)
// gets each of them with the list as it is; whatever it draws it takes away again.
struct ListKeyHandler {
    void (*onKey)(void *context, KeyPress key) = nullptr;
    void *context = nullptr;
};

// Shows the list and lets Up, Down, PgUp, PgDn, Home and End move the highlight, skipping
// separators, until Enter; the screen is put back and `current` returned. Esc is ignored;
// every other key goes to `other`.
std::uint8_t runList(SelectionList &list, ListKeyHandler other = {});

} // namespace warbler
