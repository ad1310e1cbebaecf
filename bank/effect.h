// Sound effects for the game driver made from songs: the rows of a short module as the replay
// routine plays them (or of one of its patterns), on the one tone channel and/or the noise
// channel they sound on, in the effect layout of replay/game_model.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "replay/game_model.h"

namespace warbler {

struct EffectMaking {
    SoundEffect effect; // empty when it cannot be made
    std::string error;  // why not, as a message's end: "uses tone channels 0 and 2: ..."
};

// The effect of the song data block `song`: its rows from position 0 on as the routine plays
// them until the first end marker (never its restart) or a position played before; or, with
// `pattern`, the rows of that pattern from row 0 to its break or its end. Rows in a row that
// hold the same values are one row of their ticks added up (at most 255 a row); silent rows
// at its end are left out. It takes the channels that sound somewhere in those rows: at most
// one tone channel, and the noise channel. Each row writes what the song's row would write
// on them: the tone's three bytes, the noise control when it changes (and in the first row),
// the noise attenuation.
EffectMaking effectFromSong(std::span<const std::uint8_t> song,
                            std::optional<std::uint8_t> pattern = std::nullopt);

} // namespace warbler
