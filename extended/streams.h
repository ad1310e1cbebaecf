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
    byte,       // written as it is
    note,       // a tone note: `value` its note word, written as its table index
    instrument, // `value` the attenuation (high byte) and one-shot ticks: a table index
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
};

struct SongPlan {
    std::uint8_t volumeRule = linearVolumes;
    std::vector<Segment> segments;     // in the order played
    std::optional<std::size_t> loopTo; // the segment the song goes on from after the last
};

// Appends the plain bytes `bytes` to `stream`.
void appendBytes(Stream &stream, std::initializer_list<std::uint8_t> bytes);

// The song's bytes: header, note table (the 96 most used notes; a note outside it is written
// as a divider setting and a restart), instrument table (the 16 most used; others written
// out), the streams and segments each stored once, and the play list.
std::vector<std::uint8_t> layOutSong(const SongPlan &plan);

} // namespace warbler::extended
