// The parts of a channel's stream (extended/layout.h) as the encoder builds them: what one
// read of the routine sets, laid out as the head byte and the fields it names, and the rows
// the last row part skips, which grow with each empty row after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "extended/streams.h"

namespace warbler::extended {

// What a part sets, each when given.
struct Part {
    std::optional<StreamItem> note; // a tone note (ItemKind::note) or the noise control
    std::optional<std::uint8_t> level;
    std::optional<std::uint8_t> volume;      // sent with the level
    Stream effect;                           // the effect byte and its parameters; empty: none
    std::optional<std::uint8_t> attenuation; // sent with the level
    std::optional<std::uint16_t> divider;    // with its fraction
    std::uint8_t fraction = 0;
    std::optional<std::uint8_t> position;

    // Nothing to read.
    bool empty() const;
};

// Appends `part` to `stream` with the wait `wait` to the next part (0: none); returns the
// place of its head byte, whose skip bits are 0.
std::size_t appendPart(Stream &stream, const Part &part, std::uint8_t wait);

// One more row skipped after the row part whose head is at `head`: false when its head
// holds no more (7 rows with fields, 63 without).
bool skipOneMore(Stream &stream, std::size_t head);

} // namespace warbler::extended
