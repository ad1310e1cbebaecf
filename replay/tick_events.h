// What a replay model reports: what one call of a routine's per-frame entry did, with the
// places of the song in the module's terms (SongPlace, core/module.h).
#pragma once

#include <cstdint>
#include <optional>

#include "core/module.h"
#include "core/psg_registers.h"

namespace warbler {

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
