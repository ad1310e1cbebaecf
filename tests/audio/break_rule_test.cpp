// The break rule held to libopenmpt: for small modules that break out of a row of position 0,
// the place the rule says the song goes on at is the place libopenmpt plays after that row:
// the row a break names or row 0, by the module's tag and by what its patterns hold (played
// or not, with or without a note), and the rows that breaks, jumps and a pattern delay in
// one row give together.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "audio/module_stream.h"
#include "core/break_rule.h"
#include "loaded_module.h"
#include "tests/engine/fixtures.h"

namespace warbler {
namespace {

using modbuild::Note;
using modbuild::Song;
using testing::LoadedModule;
using testing::loadModuleOf;

// Rows 0 to 3 come before it, so libopenmpt is already playing when it reaches the break, and a
// case has room to put an effect earlier in the pattern.
constexpr std::size_t breakRow = 4; // the row of position 0 that leaves it

// Positions 0, 1, 2, 3 play patterns 0, 1, 2, 3; a note starts at row 0; pattern 5 is stored
// (order entry 6, past the song's end) but never played.
Song flow(const char *tag) {
    Song song;
    song.name = "breaks";
    song.tag = tag;
    modbuild::Sample &s = song.samples[0];
    s = {"square", 64, 0, 16, {}};
    for (int i = 0; i < 32; ++i)
        s.data.push_back(static_cast<std::int8_t>(i < 16 ? 90 : -90));
    song.songLength = 4;
    // Position and pattern numbers agree here, which is why the expected places below carry the
    // same number twice.
    song.order = {0, 1, 2, 3};
    song.order[6] = 5;
    song.at(0, 0, 0) = {428, 1};
    // The cell is empty, so pattern 5 alone gives the rule nothing to judge by; cases write
    // effects into it to show that stored but unplayed patterns count too.
    song.at(5, 63, 0) = {};
    return song;
}

// One module and its two expected answers: `write` changes a fresh `flow(tag)`, `honours` is
// checked against the scan of the module, and `played` against both the rule and libopenmpt.
struct Case {
    const char *what;
    const char *tag;
    std::function<void(Song &)> write;
    bool honours;     // what honoursBreakRows says
    SongPlace played; // where libopenmpt goes on after row 4 of position 0
};

// The parameter's hex digits are read as decimal ones: 0x10 names row 1 * 10 + 0 = 10, not 16.
const Note d10 = {0, 0, 0xD, 0x10};

// Takes any cell, so cases also use it for jumps (B) and delays (EE). Channel order matters within
// the row, and a second call for the same channel replaces the first.
void breakAt(Song &s, Note cell, std::size_t channel = 1) {
    s.at(0, breakRow, channel) = cell;
}

// The first cases vary the tag, the next ones what an M.K. module holds. Those on combined effects
// mostly use M!K!, where the tag alone settles that rows are honoured, so only the arithmetic of
// the row is tested.
const Case cases[] = {
    {"a lone break in an M.K. module", "M.K.", [](Song &s) { breakAt(s, d10); }, false, {1, 1, 0}},
    {"the same in an M!K! module", "M!K!", [](Song &s) { breakAt(s, d10); }, true, {1, 1, 10}},
    {"in a FLT4 module", "FLT4", [](Song &s) { breakAt(s, d10); }, true, {1, 1, 10}},
    {"in a 4CHN module", "4CHN", [](Song &s) { breakAt(s, d10); }, true, {1, 1, 10}},
    {"effects the old tracker had: 0-6, A-C, E00, E01, F1F",
     "M.K.",
     [](Song &s) {
         breakAt(s, d10);
         const std::uint8_t effects[][2] = {{0x0, 0x37}, {0x1, 0x01}, {0x2, 0x01}, {0x3, 0x01},
                                            {0x4, 0x11}, {0x5, 0x01}, {0x6, 0x01}, {0xA, 0x01},
                                            {0xB, 0x03}, {0xC, 0x40}, {0xE, 0x00}, {0xE, 0x01},
                                            {0xF, 0x1F}};
         // One effect to a row, in rows 0 to 12 of pattern 5. As that pattern is never played, the
         // B03 among them cannot change the song's route.
         for (std::size_t i = 0; i < std::size(effects); ++i)
             s.at(5, i, 2) = {0, 0, effects[i][0], effects[i][1]};
     },
     false,
     {1, 1, 0}},
    {"a tremolo with no parameter, before the break",
     "M.K.",
     [](Song &s) {
         breakAt(s, d10);
         s.at(0, 1, 2) = {0, 0, 0x7, 0x00};
     },
     true,
     {1, 1, 10}},
    {"panning in a pattern never played",
     "M.K.",
     [](Song &s) {
         breakAt(s, d10);
         s.at(5, 0, 3) = {0, 0, 0x8, 0x00};
     },
     true,
     {1, 1, 10}},
    {"a sample offset after the break, in a row never played",
     "M.K.",
     [](Song &s) {
         breakAt(s, d10);
         s.at(0, 20, 2) = {0, 0, 0x9, 0x10};
     },
     true,
     {1, 1, 10}},
    {"E02",
     "M.K.",
     [](Song &s) {
         // E01 in the list above leaves the answer at false; one higher turns it.
         breakAt(s, d10);
         s.at(5, 1, 2) = {0, 0, 0xE, 0x02};
     },
     true,
     {1, 1, 10}},
    {"E60, in a later pattern",
     "M.K.",
     [](Song &s) {
         breakAt(s, d10);
         s.at(3, 1, 2) = {0, 0, 0xE, 0x60};
     },
     true,
     {1, 1, 10}},
    {"F20",
     "M.K.",
     [](Song &s) {
         // One past F1F, the highest speed parameter that the list above still allows.
         breakAt(s, d10);
         s.at(5, 1, 2) = {0, 0, 0xF, 0x20};
     },
     true,
     {1, 1, 10}},
    {"periods 111 and 881 with a note",
     "M.K.",
     [](Song &s) {
         breakAt(s, d10);
         s.at(5, 1, 2) = {111, 1};
         s.at(5, 2, 2) = {881, 1};
         // The largest period twelve bits can hold is above 881 as well, yet it leaves the answer
         // at false, unlike 882 further down.
         s.at(5, 3, 2) = {4095, 1};
     },
     false,
     {1, 1, 0}},
    {"period 110 without a sample",
     "M.K.",
     [](Song &s) {
         breakAt(s, d10);
         s.at(5, 1, 2) = {110, 0};
     },
     true,
     {1, 1, 10}},
    {"period 882",
     "M.K.",
     [](Song &s) {
         breakAt(s, d10);
         s.at(5, 1, 2) = {882, 1};
     },
     true,
     {1, 1, 10}},
    {"one break in each of three patterns",
     "M.K.",
     [](Song &s) {
         // Three breaks in the module but no more than one in a pattern: the count is made per
         // pattern, not over the song.
         breakAt(s, d10);
         s.at(1, 12, 0) = {0, 0, 0xD, 0x20};
         s.at(5, 3, 0) = {0, 0, 0xD, 0x30};
     },
     false,
     {1, 1, 0}},
    {"a second break in a pattern never played",
     "M.K.",
     [](Song &s) {
         breakAt(s, d10);
         // Both breaks name row 0, so it is their number that counts and not where they lead.
         s.at(5, 1, 1) = {0, 0, 0xD, 0x00};
         s.at(5, 2, 1) = {0, 0, 0xD, 0x00};
     },
     true,
     {1, 1, 10}},
    {"a second break after the first, in a row never played",
     "M.K.",
     [](Song &s) {
         breakAt(s, d10);
         s.at(0, 40, 2) = {0, 0, 0xD, 0x20};
     },
     true,
     {1, 1, 10}},
    {"two breaks in the row: the last one's row",
     "M.K.",
     [](Song &s) {
         breakAt(s, d10, 0);
         breakAt(s, {0, 0, 0xD, 0x20}, 3);
     },
     true,
     {1, 1, 20}},
    {"rows above 63 go to row 0",
     "M!K!",
     [](Song &s) {
         breakAt(s, {0, 0, 0xD, 0x64});
     },
     true,
     {1, 1, 0}},
    {"the digits as a decimal number: D1A is row 20",
     "M!K!",
     [](Song &s) {
         // 1 * 10 + 10 = 20: the second digit is not held to 9.
         breakAt(s, {0, 0, 0xD, 0x1A});
     },
     true,
     {1, 1, 20}},
    {"a jump, then a break: the jump's position, the break's row",
     "M!K!",
     [](Song &s) {
         breakAt(s, {0, 0, 0xB, 0x02}, 0);
         breakAt(s, {0, 0, 0xD, 0x20}, 2);
     },
     true,
     {2, 2, 20}},
    {"a break, then a jump: row 0",
     "M!K!",
     [](Song &s) {
         // The jump sets the row back to 0 when it is read, so the 20 from the earlier channel is
         // lost; in the case above the break is read last and keeps its row.
         breakAt(s, {0, 0, 0xD, 0x20}, 0);
         breakAt(s, {0, 0, 0xB, 0x02}, 2);
     },
     true,
     {2, 2, 0}},
    {"a break, a jump and a break",
     "M!K!",
     [](Song &s) {
         breakAt(s, {0, 0, 0xD, 0x20}, 0);
         breakAt(s, {0, 0, 0xB, 0x02}, 1);
         breakAt(s, {0, 0, 0xD, 0x10}, 3);
     },
     true,
     {2, 2, 10}},
    {"a jump beside a lone break in an M.K. module",
     "M.K.",
     [](Song &s) {
         // The jump's position holds even where the break's row is ignored.
         breakAt(s, {0, 0, 0xB, 0x02}, 0);
         breakAt(s, {0, 0, 0xD, 0x20}, 2);
     },
     false,
     {2, 2, 0}},
    {"a pattern delay in the row: one row further",
     "M!K!",
     [](Song &s) {
         // The delay's size does not matter: EE2 moves row 10 to 11, by one and not by two.
         breakAt(s, d10);
         breakAt(s, {0, 0, 0xE, 0xE2}, 3);
     },
     true,
     {1, 1, 11}},
    {"even for a break to row 0 and a jump",
     "M!K!",
     [](Song &s) {
         breakAt(s, {0, 0, 0xB, 0x02}, 0);
         breakAt(s, {0, 0, 0xE, 0xE1}, 3);
     },
     true,
     {2, 2, 1}},
    {"past row 63 into the position after",
     "M!K!",
     [](Song &s) {
         // Row 63 of position 1 plus one is 64, past the pattern's end, so the song goes on at row
         // 0 of position 2.
         breakAt(s, {0, 0, 0xD, 0x63});
         breakAt(s, {0, 0, 0xE, 0xE1}, 3);
     },
     true,
     {2, 2, 0}},
    {"EE0 delays nothing",
     "M!K!",
     [](Song &s) {
         breakAt(s, d10);
         breakAt(s, {0, 0, 0xE, 0xE0}, 3);
     },
     true,
     {1, 1, 10}},
};

// The place libopenmpt plays first after row `breakRow` of position 0.
SongPlace placeAfterTheBreak(const std::vector<std::uint8_t> &bytes) {
    ModuleStream stream;
    std::string error;
    // EXPECT, because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_TRUE(openModuleStream(stream, bytes, error)) << error;
    std::vector<std::int16_t> piece(2 * 147); // a sixth of a tick
    // Six pieces a tick, six ticks a row and 64 rows: a whole pattern at the default speed, which
    // bounds the loop if the song never leaves the first rows.
    for (int step = 0; step < 6 * 6 * 64; ++step) {
        // Read before each piece is rendered, in steps much shorter than a row, so the first row
        // after the break is not skipped. A row above `breakRow` in position 0 also ends the
        // search: the break was not taken.
        const SongPlace place = modulePlace(stream);
        if (place.position != 0 || place.row > breakRow)
            return place;
        renderModuleStream(stream, piece.data(), piece.size() / 2);
    }
    // Every case expects position 1 or 2, so running out of steps shows as a mismatch.
    return {};
}

TEST(BreakRule, GoesWhereLibopenmptGoes) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Song song = flow(c.tag);
        c.write(song);
        const LoadedModule m = loadModuleOf(song);
        // The computed answer, not `c.honours`, goes on into `rowExit`, so the scan and the rule
        // are tested together as a walk would use them.
        const bool honours = honoursBreakRows(m.module, m.data);
        EXPECT_EQ(honours, c.honours);
        std::array<PatternCell, moduleChannels> cells{};
        for (std::size_t k = 0; k < moduleChannels; ++k)
            cells[k] = cellAt(patternCells(m.data, 0), breakRow, k);
        const RowExit exit = rowExit(cells, 0, {true, honours});
        // ASSERT, since the position is used as an index into the order table next; a failure here
        // ends the test, with the remaining cases not run.
        ASSERT_TRUE(exit.leaves);
        // `rowExit` gives only position and row; the pattern comes from the order table, to
        // compare with the place libopenmpt reports.
        const SongPlace ruled{static_cast<std::uint8_t>(exit.position),
                              m.module.orderTable[exit.position], exit.row};
        EXPECT_EQ(ruled, c.played) << "the rule";
        EXPECT_EQ(placeAfterTheBreak(m.bytes), c.played) << "libopenmpt";
    }
}

// A walk that ignores jumps or target rows leaves the row as a break to row 0 would.
TEST(BreakRule, WhatAWalkDoesNotFollowActsAsRowZeroOrNotAtAll) {
    std::array<PatternCell, moduleChannels> cells{};
    cells[0] = {0, 0, 0xB, 0x05};
    cells[1] = {0, 0, 0xD, 0x20};
    cells[2] = {0, 0, 0xE, 0xE1};
    // From position 7 a followed jump gives 5, an ignored one 7 + 1 = 8. Followed rows give 20 + 1
    // = 21 with the delay; ignored ones give 0, and the delay adds nothing.
    const struct {
        BreakRules rules;
        RowExit exit;
    } expected[] = {
        {{true, true}, {true, true, 5, 21}},
        {{true, false}, {true, true, 5, 0}},
        {{false, true}, {true, false, 8, 21}},
        {{false, false}, {true, false, 8, 0}},
    };
    for (const auto &e : expected) {
        const RowExit exit = rowExit(cells, 7, e.rules);
        EXPECT_EQ(exit.leaves, e.exit.leaves);
        EXPECT_EQ(exit.jumped, e.exit.jumped);
        EXPECT_EQ(exit.position, e.exit.position);
        EXPECT_EQ(exit.row, e.exit.row);
    }
    // With the break gone, the jump and the delay remain; neither makes the walk leave the row
    // when jumps are ignored.
    cells[1] = {};
    EXPECT_FALSE(rowExit(cells, 7, {false, true}).leaves) << "an ignored jump alone";
}

} // namespace
} // namespace warbler
