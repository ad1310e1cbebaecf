/*
 * Turns a song plan into the finished bytes of an extended song. Streams keep notes and wave table
 * references as items until the note table is settled: chooseTable counts the notes of the whole
 * plan, then streamBytes writes a note as its table index and a reference as an offset into the
 * song. layOutSong appends front to back to one vector, so a block's offset is the vector's size
 * when the block begins. putWord fills in the header fields as those offsets become known.
 */
#include "extended/streams.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace warbler::extended {

namespace {

// Overwrites two bytes, low byte first: 0x1234 becomes 0x34, 0x12. `out` must already reach at +
// 2.
void putWord(std::vector<std::uint8_t> &out, std::size_t at, std::size_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void pushWord(std::vector<std::uint8_t> &out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The values of `kind` by use, the `size` most used (the smaller first among equals), in
// ascending order.
std::vector<std::uint16_t> chooseTable(const SongPlan &plan, ItemKind kind, std::size_t size) {
    std::map<std::uint16_t, std::size_t> uses;
    for (const Segment &segment : plan.segments)
        for (const Stream &stream : segment.streams)
            for (const StreamItem &item : stream)
                if (item.kind == kind)
                    ++uses[item.value];
    std::vector<std::pair<std::size_t, std::uint16_t>> ranked;
    for (const auto &[divider, count] : uses)
        ranked.emplace_back(count, divider);
    // The map yields values in ascending order and a stable sort keeps that among equal counts,
    // which is the tie rule. With 100 used 5 times, 200 5 times, 300 9 times and size 2, the
    // ranking is 300, 100, 200 and the table 100, 300.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    if (ranked.size() > size)
        ranked.resize(size);
    std::vector<std::uint16_t> notes;
    for (const auto &entry : ranked)
        notes.push_back(entry.second);
    std::sort(notes.begin(), notes.end());
    return notes;
}

// A binary search, so the table must be ascending, as chooseTable leaves it. The returned byte can
// hold positions 0 to 255.
std::optional<std::uint8_t> indexIn(const std::vector<std::uint16_t> &table, std::uint16_t value) {
    const auto found = std::lower_bound(table.begin(), table.end(), value);
    if (found == table.end() || *found != value)
        return std::nullopt;
    return static_cast<std::uint8_t>(found - table.begin());
}

std::vector<std::uint8_t> streamBytes(const Stream &stream, const std::vector<std::uint16_t> &notes,
                                      std::size_t tablesAt) {
    std::vector<std::uint8_t> bytes;
    for (const StreamItem &item : stream) {
        if (item.kind == ItemKind::byte) {
            bytes.push_back(item.byte);
        } else if (item.kind == ItemKind::waveTable) {
            // item.value counts from the start of the wave tables, so adding their place gives the
            // song offset. It takes two bytes where a note takes one.
            const std::size_t at = tablesAt + item.value;
            bytes.push_back(static_cast<std::uint8_t>(at));
            bytes.push_back(static_cast<std::uint8_t>(at >> 8));
        } else {
            bytes.push_back(indexIn(notes, item.value).value_or(0));
        }
    }
    return bytes;
}

} // namespace

void appendBytes(Stream &stream, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes)
        stream.push_back(StreamItem{b, ItemKind::byte, 0});
}

std::vector<std::uint16_t> noteTableOf(const SongPlan &plan) {
    return chooseTable(plan, ItemKind::note, noteTableSize);
}

std::vector<std::uint8_t> layOutSong(const SongPlan &plan) {
    const std::vector<std::uint16_t> notes = noteTableOf(plan);
    std::vector<std::uint8_t> out(headerBytes, 0);
    out[volumeRuleField] = plan.volumeRule;
    putWord(out, noteTableField, out.size());
    for (std::uint16_t note : notes)
        pushWord(out, note);
    const std::size_t tablesAt = out.size();
    out.insert(out.end(), plan.waveTables.begin(), plan.waveTables.end());

    // Each distinct stream once, and each distinct segment.
    std::map<std::vector<std::uint8_t>, std::size_t> stored;
    using Record = std::pair<std::array<std::size_t, segmentStreams>, std::array<std::uint8_t, 4>>;
    // Records wait here until every stream is written, so they follow the last stream in the song.
    std::vector<Record> records;
    for (const Segment &segment : plan.segments) {
        Record full{{}, segment.place};
        auto &record = full.first;
        for (std::size_t s = 0; s < segmentStreams; ++s) {
            const std::vector<std::uint8_t> bytes =
                streamBytes(segment.streams[s], notes, tablesAt);
            // Compared as written bytes, not as items, so equal streams are shared across channels
            // and segments alike.
            const auto found = stored.find(bytes);
            if (found != stored.end()) {
                record[s] = found->second;
                continue;
            }
            record[s] = out.size();
            stored.emplace(bytes, out.size());
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
        records.push_back(full);
    }
    // A repeated segment costs only its play list entry. The key includes the place, so equal
    // streams at another place still get their own record.
    std::map<Record, std::size_t> recordAt;
    std::vector<std::size_t> segmentOffsets;
    for (const auto &record : records) {
        const auto found = recordAt.find(record);
        if (found != recordAt.end()) {
            segmentOffsets.push_back(found->second);
            continue;
        }
        recordAt.emplace(record, out.size());
        segmentOffsets.push_back(out.size());
        for (std::size_t offset : record.first)
            pushWord(out, offset);
        out.insert(out.end(), record.second.begin(), record.second.end());
    }
    const std::size_t playList = out.size();
    putWord(out, playListField, playList);
    for (std::size_t offset : segmentOffsets)
        pushWord(out, offset);
    // Entries are two bytes wide, so a loop to segment 3 points at playList + 6. Without a target,
    // or with one past the last segment, the list gets the end mark.
    if (plan.loopTo && *plan.loopTo < segmentOffsets.size()) {
        pushWord(out, playListLoop);
        pushWord(out, playList + 2 * *plan.loopTo);
    } else {
        pushWord(out, playListEnd);
    }
    return out;
}

} // namespace warbler::extended
