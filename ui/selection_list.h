// The selection list: a framed, vertically scrolling list with one highlighted entry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace warbler {

inline constexpr std::size_t listEntryLimit = 56;

struct SelectionList {
    std::array<std::string, 128> entries; // at most 56 characters each
    std::uint8_t x = 0;                   // frame's left column
    std::uint8_t top = 0;                 // frame's top row
    std::uint8_t bottom = 0;              // frame's bottom row
    std::uint8_t current = 0;
    std::uint8_t last = 0;
    std::uint8_t width = 0;
    std::int8_t first = 0;
};

// Stores an entry text, cut to 56 characters.
void setEntry(SelectionList &list, std::size_t index, std::string_view text);

// width := the longest of entries 0..last.
void computeListWidth(SelectionList &list);

// Draws every visible row with the highlight on `current`.
void drawList(SelectionList &list);

// Shows the list and lets Up and Down move the highlight, skipping separators, until Enter;
// the screen is put back and `current` returned. Esc is ignored.
std::uint8_t runList(SelectionList &list);

} // namespace warbler
