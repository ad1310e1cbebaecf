// The replay rules of the standard format, checked on hand-written song data through the seam:
// the writes of every tick, and the rows, loops and end the model tells.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "replay/replay.h"
#include "song_block.h"

using namespace warbler;
using namespace warbler::testing;

namespace {

// One byte for each of the four channels: bit 7 marks a latch, bits 5 and 6 pick the channel, and
// attenuation 15 turns it off. The tests compare whole write lists, so the order of the bytes
// counts as well as their values.
const PsgWrites silence{0x9F, 0xBF, 0xDF, 0xFF};

// Every row of every pattern marked in tone 0's divider (pattern * 64 + row), with the
// given speed and a break in the rows listed.
std::vector<std::uint8_t>
markedSong(const std::vector<std::uint8_t> &order, std::size_t patterns,
           const std::vector<std::pair<std::size_t, std::size_t>> &breaks = {}) {
    // The marker goes into a 10-bit divider, so it stays unambiguous up to marker 1023, which is
    // pattern 15, row 63. Every row gets speed 1, so without further changes each tick starts a
    // new row.
    std::vector<std::uint8_t> song = songBlock(order, patterns);
    for (std::size_t p = 0; p < patterns; ++p) {
        for (std::size_t r = 0; r < 64; ++r) {
            bool brk = false;
            // Breaks are pairs of pattern and row, not of song position: a pattern that the order
            // list names twice breaks at the same row both times.
            for (const auto &b : breaks)
                brk = brk || (b.first == p && b.second == r);
            setRow(
                song, p, r,
                {toneWord(static_cast<unsigned>(p * 64 + r), 0), 15, 15, noiseWord(0, 15, 1, brk)});
        }
    }
    return song;
}

// What each frame played: "p:r" for a row, "-" for the silence, "" for nothing.
std::vector<std::string> playedRows(const std::vector<PsgWrites> &frames) {
    // Gives exactly one entry per frame, so an index into the result is the frame's index.
    std::vector<std::string> rows;
    for (const PsgWrites &w : frames) {
        // A first byte of 0x8n latches the low four bits of tone 0's divider, and the next byte
        // carries the upper six. With 0x82, 0x04 the marker is 2 + 64 = 66, told as "1:2". Only
        // these two bytes are read, so a row is still recognised when a toggle's silence follows
        // it in the same frame.
        if (w.size() >= 2 && (w[0] & 0xF0) == 0x80) {
            const unsigned marker = (w[0] & 0x0F) | w[1] << 4;
            rows.push_back(std::to_string(marker / 64) + ":" + std::to_string(marker % 64));
        } else {
            // Writes that are neither a row nor the exact silence become "?", which matches no
            // expected entry and so fails the comparison.
            rows.push_back(w == silence ? "-" : w.empty() ? "" : "?");
        }
    }
    return rows;
}

// Drops frame 0, which holds the writes of the start, so index t is tick t + 1. The list must not
// be empty, because begin() + 1 would then be out of range.
std::vector<std::string> ticksOf(const std::vector<std::string> &rows) {
    return {rows.begin() + 1, rows.end()};
}

// A song played through the seam call by call. Each tick is told from its events as
// playedRows tells a frame from its writes ("p:r" the pattern and row of the row started,
// "-" the end, "" nothing), and its writes are held to the same telling.
struct Model {
    ReplaySong song;
    ReplayPlayer player;
    // Kept between calls so that a test can look at the writes or the loop of the latest tick
    // after tick() has returned.
    TickEvents events;

    explicit Model(ReplaySong played) : song(std::move(played)) {}
    // Comes before the first tick(), as it sets up the player that the ticks then advance. The
    // pacing chosen here holds for the whole run, since tick() passes none.
    PsgWrites start(TickPacing pacing = TickPacing::everyCall) {
        return startReplay(player, song, pacing);
    }
    std::string tick() {
        tickReplay(player, song, events);
        const std::string told =
            events.row ? std::to_string(events.row->pattern) + ":" + std::to_string(events.row->row)
            : events.ended ? "-"
                           : "";
        // The same tick is told twice, once from the events and once from the bytes, and both must
        // agree. During a pause both are empty.
        EXPECT_EQ(playedRows({events.writes})[0], told) << "the writes tell another tick";
        return told;
    }
    // Starts from an empty list, so the result holds the toggle's own writes and none of the last
    // tick's.
    PsgWrites toggle() {
        PsgWrites writes;
        toggleReplaySound(player, writes);
        return writes;
    }
};

// The first tick (from 1) in `ticks` ticks of `song` that tells a loop, and where to; 0 when
// none does.
std::pair<std::size_t, SongPlace> firstLoop(const std::vector<std::uint8_t> &song,
                                            std::size_t ticks) {
    // Plays the song on a model of its own from the start, so the caller's model does not move.
    Model model(standardSong(song));
    model.start();
    for (std::size_t t = 1; t <= ticks; ++t) {
        model.tick();
        if (model.events.looped)
            return {t, *model.events.looped};
    }
    // Ticks count from 1, so a 0 cannot be mistaken for a loop at the first tick.
    return {0, {}};
}

} // namespace

TEST(ReplayModel, StartSilencesAndTheFirstTickPlaysRowZeroOfPositionZero) {
    // Position 0 names pattern 2, so a player that took the position for the pattern number would
    // play the wrong row.
    std::vector<std::uint8_t> song = songBlock({2, 0x80}, 3);
    setRow(song, 2, 0,
           {toneWord(0x3FF, 0), toneWord(0x0FE, 5), toneWord(1, 15), noiseWord(5, 3, 2)});
    const std::vector<PsgWrites> frames = replayFrames(standardSong(song), 3);
    EXPECT_EQ(frames[0], silence);
    // Three bytes per tone, then noise control and noise volume. Divider 0x0FE on tone 1 splits
    // into 0xAE (low nibble E) and 0x0F (0xFE >> 4), and attenuation 5 gives 0xB5.
    EXPECT_EQ(frames[1],
              (PsgWrites{0x8F, 0x3F, 0x90, 0xAE, 0x0F, 0xB5, 0xC1, 0x00, 0xDF, 0xE5, 0xF3}));
    EXPECT_EQ(frames[2], PsgWrites{}); // speed 2: the row lasts two ticks
}

TEST(ReplayModel, ARowLastsAsManyTicksAsItsSpeed) {
    struct Case {
        unsigned speed;
        std::size_t ticks;
    };
    // Speed 0 counts as 256 ticks, not as none.
    for (const Case c : {Case{1, 1}, Case{3, 3}, Case{31, 31}, Case{0, 256}}) {
        std::vector<std::uint8_t> song = markedSong({0, 0x80}, 1);
        setRow(song, 0, 0, {toneWord(0, 0), 15, 15, noiseWord(0, 15, c.speed)});
        // Frame 0 is kept here, so the index equals the tick. 300 frames reach past tick 257,
        // where row 1 starts after a row 0 of speed 0.
        const std::vector<std::string> rows = playedRows(replayFrames(standardSong(song), 300));
        EXPECT_EQ(rows[1], "0:0") << "speed " << c.speed;
        for (std::size_t t = 2; t <= c.ticks; ++t)
            EXPECT_EQ(rows[t], "") << "speed " << c.speed << " tick " << t;
        EXPECT_EQ(rows[c.ticks + 1], "0:1") << "speed " << c.speed;
    }
}

TEST(ReplayModel, TheNoiseControlIsWrittenAtTheStartAndWhenItChanges) {
    std::vector<std::uint8_t> song = songBlock({0, 0x80}, 1);
    // Row 0 asks for control 0 and must still write it, as nothing has been written before. Row 1
    // repeats it, and row 5 returns to 0 after 3, which is a change again.
    const unsigned controls[] = {0, 0, 5, 5, 3, 0};
    for (std::size_t r = 0; r < std::size(controls); ++r)
        setRow(song, 0, r, {15, 15, 15, noiseWord(controls[r], 2, 1)});
    const std::vector<PsgWrites> frames = replayFrames(standardSong(song), 8);
    const PsgWrites expected[] = {{0xE0, 0xF2}, {0xF2},       {0xE5, 0xF2},
                                  {0xF2},       {0xE3, 0xF2}, {0xE0, 0xF2}};
    // Row r plays in frame r + 1, after the start's frame. The noise writes come last in a frame,
    // so they are taken from its end and the tone writes before them are left out.
    for (std::size_t r = 0; r < std::size(expected); ++r)
        EXPECT_EQ(PsgWrites(frames[r + 1].end() - static_cast<std::ptrdiff_t>(expected[r].size()),
                            frames[r + 1].end()),
                  expected[r])
            << "row " << r;
}

TEST(ReplayModel, OrderListBreaksMarkersAndTheEnd) {
    struct Case {
        const char *what;
        std::vector<std::uint8_t> order;
        std::size_t patterns;
        std::vector<std::pair<std::size_t, std::size_t>> breaks;
        std::vector<std::string> ticks; // the first ticks; the last one repeats up to tick 100
        std::size_t loopTick = 0;       // the first tick after which the song loops, if any
        SongPlace loopTo{};             // and where it goes on
    };
    // An entry with bit 7 set is the marker, and its low seven bits are the position to go on
    // from. In {1, 0, 0x81} the marker at position 2 leads back to position 1, and breaks in row 0
    // make each position last one tick, so the loop is told at tick 2. A marker at position 0 that
    // leads forward tells no loop.
    const Case cases[] = {
        {"a break goes to row 0 of the next position",
         {0, 1, 0x82},
         2,
         {{0, 2}, {1, 1}},
         {"0:0", "0:1", "0:2", "1:0", "1:1", "-", ""}},
        {"restart position 1",
         {1, 0, 0x81},
         2,
         {{0, 0}, {1, 0}},
         {"1:0", "0:0", "0:0"},
         2,
         {1, 0, 0}},
        {"song of length 0", {0x80}, 1, {}, {"-", ""}},
        {"length 0, restart 1 plays on from position 1",
         {0x81, 1, 0},
         2,
         {{0, 0}, {1, 0}},
         {"1:0", "0:0"}},
        {"end without restart: the marker points at itself",
         {0, 1, 0x82},
         2,
         {{0, 0}, {1, 0}},
         {"0:0", "1:0", "-", ""}},
    };
    for (const Case &c : cases) {
        const std::vector<std::uint8_t> song = markedSong(c.order, c.patterns, c.breaks);
        const std::vector<std::string> ticks =
            ticksOf(playedRows(replayFrames(standardSong(song), 101)));
        Model model(standardSong(song));
        model.start();
        // The model is ticked once per pass, keeping it in step with the frames. An ASSERT leaves
        // the test at the first mismatch, so later ticks are not compared out of step.
        for (std::size_t t = 0; t < ticks.size(); ++t) {
            ASSERT_EQ(ticks[t], c.ticks[std::min(t, c.ticks.size() - 1)])
                << c.what << ", tick " << t + 1;
            ASSERT_EQ(model.tick(), ticks[t]) << c.what << ", tick " << t + 1 << ", the events";
        }
        const auto [tick, place] = firstLoop(song, 100);
        EXPECT_EQ(tick, c.loopTick) << c.what;
        EXPECT_EQ(place, c.loopTo) << c.what;
    }
}

TEST(ReplayModel, AfterRow63PlaybackGoesOnWithTheNextPosition) {
    // Two patterns of 64 rows at speed 1 fill 128 ticks. The 131 frames add the start, the tick of
    // the end and one quiet tick after it.
    const std::vector<std::string> ticks =
        ticksOf(playedRows(replayFrames(standardSong(markedSong({1, 0, 0x82}, 2)), 131)));
    EXPECT_EQ(ticks[63], "1:63");
    EXPECT_EQ(ticks[64], "0:0");
    EXPECT_EQ(ticks[127], "0:63");
    EXPECT_EQ(ticks[128], "-");
    EXPECT_EQ(ticks[129], "");
}

TEST(ReplayModel, PlaybackRunningPastTheLastEntryEndsTheSong) {
    // Restart position 3 of a song of length 2 leads past the song: positions 3 to 128 play
    // the entries after the marker (pattern 0), then the song ends.
    const std::vector<std::uint8_t> song = markedSong({1, 1, 0x83}, 2, {{0, 0}, {1, 0}});
    const std::vector<std::string> ticks =
        ticksOf(playedRows(replayFrames(standardSong(song), 200)));
    // Breaks in row 0 make every position last one tick. Tick 2 plays position 1, and the marker
    // at position 2 then leads to position 3.
    EXPECT_EQ(firstLoop(song, 200), (std::pair<std::size_t, SongPlace>{2, {3, 0, 0}}))
        << "the marker sends the song on, past its end";
    EXPECT_EQ(ticks[0], "1:0");
    EXPECT_EQ(ticks[1], "1:0");
    // Positions 3 to 128 are 126 entries, one tick each, so the end falls on index 2 + 126 = 128.
    for (std::size_t t = 2; t < 2 + 126; ++t)
        ASSERT_EQ(ticks[t], "0:0") << "tick " << t + 1;
    EXPECT_EQ(ticks[128], "-");
    for (std::size_t t = 129; t < ticks.size(); ++t)
        ASSERT_EQ(ticks[t], "") << "tick " << t + 1;
}

TEST(ReplayModel, ASongOf128PositionsEndsAtTheSpareEntry) {
    std::vector<std::uint8_t> order(129, 0);
    order[127] = 1;
    // The marker sits in entry 128, behind the 128 playable positions, and leads to 127. Pattern 1
    // appears only there, so the repeated position can be told from the others.
    order[128] = 0x80 + 127; // restart at the last position
    const std::vector<std::uint8_t> song = markedSong(order, 2, {{0, 0}, {1, 0}});
    const std::vector<std::string> ticks =
        ticksOf(playedRows(replayFrames(standardSong(song), 140)));
    EXPECT_EQ(firstLoop(song, 140), (std::pair<std::size_t, SongPlace>{128, {127, 1, 0}}));
    EXPECT_EQ(ticks[126], "0:0");
    for (std::size_t t = 127; t < ticks.size(); ++t)
        ASSERT_EQ(ticks[t], "1:0") << "tick " << t + 1;
}

TEST(ReplayModel, TheLastRowLastsItsFullSpeedBeforeTheSilence) {
    std::vector<std::uint8_t> song = markedSong({0, 0x81}, 1, {{0, 1}});
    // The row is written anew with speed 4, so its break has to be given again. It starts at tick
    // 2 and lasts to tick 5, which puts the silence at tick 6, index 5.
    setRow(song, 0, 1, {toneWord(1, 0), 15, 15, noiseWord(0, 15, 4, true)});
    const std::vector<std::string> ticks =
        ticksOf(playedRows(replayFrames(standardSong(song), 1000)));
    EXPECT_EQ(ticks[1], "0:1");
    EXPECT_EQ(ticks[2], "");
    EXPECT_EQ(ticks[4], "");
    EXPECT_EQ(ticks[5], "-");
    for (std::size_t t = 6; t < ticks.size(); ++t)
        ASSERT_EQ(ticks[t], "") << "tick " << t + 1;
}

TEST(ReplayModel, ToggleSilencesAndPausesThenResumesWhereItPaused) {
    std::vector<std::uint8_t> song = markedSong({0, 0x80}, 1);
    setRow(song, 0, 0, {toneWord(0, 0), 15, 15, noiseWord(6, 15, 5)});
    setRow(song, 0, 1, {toneWord(1, 0), 15, 15, noiseWord(6, 15, 1)});
    Model model(standardSong(song));
    EXPECT_EQ(model.start(), silence);
    model.tick(); // row 0 at tick 1, speed 5
    model.tick(); // tick 2
    EXPECT_EQ(model.toggle(), silence);
    EXPECT_TRUE(std::get<TrilloState>(model.player.state).soundOff);
    // Far more calls than row 0 has ticks left: if a paused call counted, row 1 would follow too
    // early after the resume.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(model.tick(), "") << "paused: nothing is played";
    EXPECT_EQ(model.toggle(), PsgWrites{}) << "switching on writes nothing";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(model.tick(), "") << "ticks 3 to 5 of row 0";
    EXPECT_EQ(model.tick(), "0:1");
    // Three writes for each of the three tones and one for the noise volume make 10. An eleventh
    // would be the noise control, which the pause has not made due again.
    EXPECT_EQ(model.events.writes.size(), 10u) << "the same noise control is not written again";
}

TEST(ReplayModel, AToggleComesAfterTheTickOfItsFrame) {
    const std::vector<std::uint8_t> song = markedSong({0, 0x80}, 1);
    const std::size_t toggles[] = {3, 6};
    const std::vector<PsgWrites> frames = replayFrames(standardSong(song), 9, toggles);
    const std::vector<std::string> rows = playedRows(frames);
    // The tick of frame 3 still plays row 2 before the sound goes off. The tick of frame 6 comes
    // before the switch back on, so it plays nothing and row 3 waits for frame 7.
    EXPECT_EQ(rows, (std::vector<std::string>{"-", "0:0", "0:1", "0:2", "", "", "", "0:3", "0:4"}));
    EXPECT_EQ(PsgWrites(frames[3].end() - 4, frames[3].end()), silence);
}

TEST(ReplayModel, ToggleAfterTheEndStillSilencesAndSwitchesBack) {
    Model model(standardSong(songBlock({0x80}, 1)));
    model.start();
    EXPECT_EQ(model.tick(), "-");
    // The writes of both toggles are joined: the first gives the silence, and the second must add
    // nothing to it.
    PsgWrites writes = model.toggle();
    const PsgWrites on = model.toggle();
    writes.insert(writes.end(), on.begin(), on.end());
    EXPECT_EQ(writes, silence);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(model.tick(), "");
}

TEST(ReplayModel, AtSixtyHertzEverySixthCallOnlyCounts) {
    // Speed 1: every tick plays a row, so the rows show which calls were ticks.
    std::vector<std::uint8_t> song = markedSong({0, 0x80}, 1);
    for (std::size_t r = 0; r < 64; ++r)
        setRow(song, 0, r, {toneWord(static_cast<unsigned>(r), 0), 15, 15, noiseWord(0, 15, 1)});
    // The 13 frames are the start and 12 calls. Calls 6 and 12 play nothing, and the row due then
    // is not lost but comes with the next call.
    const std::vector<std::string> rows =
        ticksOf(playedRows(replayFrames(standardSong(song), 13, {}, TickPacing::fiveOfSix)));
    EXPECT_EQ(rows, (std::vector<std::string>{"0:0", "0:1", "0:2", "0:3", "0:4", "", "0:5", "0:6",
                                              "0:7", "0:8", "0:9", ""}));
    const std::vector<std::string> every = ticksOf(playedRows(replayFrames(standardSong(song), 7)));
    EXPECT_EQ(every, (std::vector<std::string>{"0:0", "0:1", "0:2", "0:3", "0:4", "0:5"}));
}

TEST(ReplayModel, AtSixtyHertzCallsWhileSwitchedOffAreNotCounted) {
    Model model(standardSong(markedSong({0, 0x80}, 1)));
    model.start(TickPacing::fiveOfSix);
    std::vector<std::string> rows;
    for (int i = 0; i < 3; ++i)
        rows.push_back(model.tick());
    model.toggle();
    for (int i = 0; i < 10; ++i)
        rows.push_back(model.tick());
    model.toggle();
    // Had the ten calls been counted, these would be calls 14 to 17 and all four would play a row,
    // as the next one to be left out would be call 18.
    for (int i = 0; i < 4; ++i)
        rows.push_back(model.tick());
    // Three calls, ten uncounted while off, then calls 4 and 5 play and call 6 only counts.
    const std::vector<std::string> expected{"0:0", "0:1", "0:2", "", "",    "",    "", "",   "",
                                            "",    "",    "",    "", "0:3", "0:4", "", "0:5"};
    EXPECT_EQ(rows, expected);
}
