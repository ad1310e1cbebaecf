// The extended model behind the replay seam: the rows it reports with their places in the
// module, the loop and the end, a start at a place, and a recording of the song into a VGM
// file that loops where the song does.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "extended_fixtures.h"
#include "replay/replay.h"
#include "replay/song_pass.h"

using namespace warbler;
using namespace warbler::testing;
using modbuild::Song;

namespace {

ReplaySong extendedOf(const Song &song) {
    const LoadedSong loaded = loadSong(song);
    return extendedSong(extended::encodeSong(loaded.module, loaded.options, loaded.file, {}).bytes);
}

// Two positions: a pattern loop, a pattern delay and a break in the first (by default to row
// 62, which the module's player honours: its pattern loops show a tracker that does), and a
// song that restarts at position 1.
Song flowSong(std::uint8_t breakParameter = 0x62) {
    Song song = onePattern();
    song.songLength = 2;
    song.restartPosition = 1;
    song.order = {0, 1};
    song.at(0, 0, 0) = {428, 1, 0xF, 0x02};
    song.at(0, 1, 1) = {0, 0, 0xE, 0x60};
    song.at(0, 2, 1) = {0, 0, 0xE, 0x61};
    song.at(0, 3, 2) = {0, 0, 0xE, 0xE1};
    song.at(0, 4, 3) = {0, 0, 0xD, breakParameter};
    song.at(1, 62, 0) = {214, 1};
    return song;
}

struct Played {
    std::vector<std::pair<int, int>> rows; // position, row
    std::optional<SongPlace> looped;
    std::size_t loopedAfterRows = 0;
    bool ended = false;
};

Played play(const ReplaySong &song, std::size_t calls, std::uint8_t position = 0,
            std::uint8_t row = 0) {
    ReplayPlayer player;
    startReplay(player, song, TickPacing::everyCall, position, row);
    Played played;
    TickEvents events;
    for (std::size_t call = 0; call < calls && !played.ended; ++call) {
        tickReplay(player, song, events);
        if (events.row)
            played.rows.emplace_back(events.row->position, events.row->row);
        if (events.looped && !played.looped) {
            played.looped = events.looped;
            played.loopedAfterRows = played.rows.size();
        }
        played.ended = played.ended || events.ended;
    }
    return played;
}

TEST(ExtendedSeam, RowsComeWithTheirPlacesThroughLoopsDelaysAndBreaks) {
    const Played played = play(extendedOf(flowSong()), 200);
    const std::vector<std::pair<int, int>> expected = {{0, 0},  {0, 1},  {0, 2}, {0, 1},
                                                       {0, 2},  {0, 3},  {0, 3}, {0, 4},
                                                       {1, 62}, {1, 63}, {1, 0}, {1, 1}};
    ASSERT_GE(played.rows.size(), expected.size());
    EXPECT_EQ(std::vector(played.rows.begin(), played.rows.begin() + 12), expected);
    // Position 1's end sends the song back to its restart position, 1, row 0.
    ASSERT_TRUE(played.looped);
    EXPECT_EQ(*played.looped, (SongPlace{1, 1, 0}));
    EXPECT_EQ(played.loopedAfterRows, 10u); // 8 rows of position 0, 2 of position 1
    EXPECT_FALSE(played.ended);
}

TEST(ExtendedSeam, ASongWithoutRestartEndsAfterItsLastRow) {
    Song song = onePattern();
    song.at(0, 0, 0) = {428, 1, 0xF, 0x01};
    const Played played = play(extendedOf(song), 1000);
    EXPECT_EQ(played.rows.size(), 64u);
    EXPECT_FALSE(played.looped);
    EXPECT_TRUE(played.ended);
}

TEST(ExtendedSeam, AStartAtAPlacePlaysOnAsTheSongDoesFromThere) {
    const ReplaySong song = extendedOf(flowSong());
    ReplayPlayer player;
    const Played whole = play(song, 400);
    const Played fromRow = play(song, 400 - 6 * 8, 1, 62);
    ASSERT_FALSE(fromRow.rows.empty());
    EXPECT_EQ(fromRow.rows.front(), (std::pair<int, int>{1, 62}));
    startReplay(player, song, TickPacing::everyCall, 1, 62);
    EXPECT_EQ(nextPlace(player, song), (SongPlace{1, 1, 62}));
    // A place the song never plays (position 0 breaks at row 4) starts it at its beginning.
    EXPECT_EQ(play(song, 10, 1, 5).rows.front(), (std::pair<int, int>{1, 5}));
    EXPECT_EQ(play(song, 10, 0, 40).rows.front(), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(whole.rows[8], (std::pair<int, int>{1, 62}));
}

TEST(ExtendedSeam, TheRecordingLoopsWhereTheSongDoes) {
    const ReplaySong song = extendedOf(flowSong(0x00)); // position 1 from its row 0
    ReplayPlayer player;
    PsgRegisters registers;
    const PsgWrites start = startReplay(player, song, TickPacing::everyCall);
    applyPsgWrites(registers, start);
    PassSettings settings;
    settings.timing = palTiming;
    settings.lead = start;
    const SongPass pass = playPass(player, song, registers, settings);
    EXPECT_EQ(pass.end, PassEnd::looped);
    ASSERT_TRUE(pass.loopFrame);
    ASSERT_FALSE(pass.rows.empty());
    EXPECT_EQ(pass.rows.front().position, 0);
    // The end sends the song back to position 1, row 0, which it played before: the file
    // loops there.
    EXPECT_EQ(pass.rows.back().position, 1);
    EXPECT_EQ(pass.rows.back().row, 63);
    const auto first = std::find_if(pass.rows.begin(), pass.rows.end(),
                                    [](const RowMark &m) { return m.position == 1 && m.row == 0; });
    ASSERT_NE(first, pass.rows.end());
    EXPECT_EQ(*pass.loopFrame, first->frame);
}

// The writes of `calls` calls of the per-frame entry with `song`.
std::vector<PsgWrites> callsOf(ReplayPlayer player, const ReplaySong &song, std::size_t calls) {
    std::vector<PsgWrites> writes;
    TickEvents events;
    for (std::size_t call = 0; call < calls; ++call) {
        tickReplay(player, song, events);
        writes.push_back(events.writes);
    }
    return writes;
}

TEST(ExtendedSeam, ASongPutInThePlaceOfAnotherPlaysOnFromTheRowAsItDoesThere) {
    const ReplaySong playing = extendedOf(flowSong());
    Song edited = flowSong();
    edited.at(1, 10, 2) = {300, 1, 0x4, 0x37}; // a vibrato: the song's parts at other offsets
    const ReplaySong other = extendedOf(edited);
    ASSERT_NE(other.bytes.size(), playing.bytes.size());

    // The player as it stands before the tick that starts position 1, row 8.
    ReplayPlayer before;
    startReplay(before, playing, TickPacing::everyCall);
    TickEvents events;
    for (std::size_t call = 0; call < 1000; ++call) {
        ReplayPlayer next = before;
        tickReplay(next, playing, events);
        if (events.row && events.row->position == 1 && events.row->row == 8)
            break;
        before = std::move(next);
    }
    ASSERT_EQ(nextPlace(before, playing), (SongPlace{1, 1, 8}));

    // Other bytes start at the row; the same bytes go on as they were.
    ReplayPlayer replaced = before;
    ReplayPlayer started;
    EXPECT_EQ(replaceReplaySong(replaced, playing, other, TickPacing::everyCall, 1, 8),
              startReplay(started, other, TickPacing::everyCall, 1, 8));
    EXPECT_EQ(callsOf(replaced, other, 600), callsOf(started, other, 600));

    ReplayPlayer kept = before;
    const ReplaySong same = playing;
    EXPECT_TRUE(replaceReplaySong(kept, playing, same, TickPacing::everyCall, 1, 8).empty());
    EXPECT_EQ(callsOf(kept, same, 600), callsOf(before, playing, 600));
}

} // namespace
