// What a replay model reports: the places of the song, in the module's terms, and what one
// call of a routine's per-frame entry did.
#pragma once

#include <cstdint>
#include <optional>

#include "core/psg_registers.h"

namespace warbler {

// A place in the song, in the terms of the module it came from whatever the song format:
// `position` indexes the module's order list, `pattern` is the module's pattern number
// there, and `row` (0..63) the row of that pattern.
struct SongPlace {
    std::uint8_t position = 0;
    std::uint8_t pattern = 0;
    std::uint8_t row = 0;
    friend bool operator==(const SongPlace &, const SongPlace &) = default;
};

// What happened in one tick, one call of the routine's per-frame entry.
struct TickEvents {
    PsgWrites writes;             // every byte written to the PSG port, in order
    std::optional<SongPlace> row; // the row this tick started, if it started one
    // The song looped after this tick's row: its end sent it back to its restart position,
    // or a position jump to another one. The place of the next row, where it goes on.
    std::optional<SongPlace> looped;
    bool ended = false; // the song fell silent for good with this tick
};

} // namespace warbler
