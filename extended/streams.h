// The streams of an extended song while the encoder builds it: bytes, with the notes of tone
// channels kept as their dividers until the note table is chosen, and the play list of
// segments; then laid out as the song's bytes (extended/layout.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "extended/layout.h"

namespace warbler::extended {

enum class ItemKind : std::uint8_t {
    byte,      // written as it is
    note,      // a tone note: `value` its note word, written as its table index
    waveTable, // `value` an offset in the plan's wave tables, written as the song's (a word)
};

struct StreamItem {
    std::uint8_t byte = 0;
    ItemKind kind = ItemKind::byte;
    std::uint16_t value = 0;
    friend bool operator==(const StreamItem &, const StreamItem &) = default;
    friend auto operator<=>(const StreamItem &, const StreamItem &) = default;
};

using Stream = std::vector<StreamItem>;

struct Segment {
    std::array<Stream, segmentStreams> streams; // timing, tone 0, 1, 2, noise
    std::array<std::uint8_t, 4> place{};        // its first row: position, pattern, row, and flags
};

struct SongPlan {
    std::uint8_t volumeRule = linearVolumes;
    std::vector<std::uint8_t> waveTables; // the offset tables, 64 bytes each
    std::vector<Segment> segments;        // in the order played
    std::optional<std::size_t> loopTo;    // the segment the song goes on from after the last
};

// Appends the plain bytes `bytes` to `stream`.
void appendBytes(Stream &stream, std::initializer_list<std::uint8_t> bytes);

// The notes of the plan's streams, the noteTableSize most used (the lower first among
// equals), in ascending order: the song's note table.
std::vector<std::uint16_t> noteTableOf(const SongPlan &plan);

// The song's bytes: header, note table (noteTableOf; every note of the streams must be in
// it), the streams and segments each stored once, and the play list.
std::vector<std::uint8_t> layOutSong(const SongPlan &plan);

} // namespace warbler::extended
