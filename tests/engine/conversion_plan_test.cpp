#include <gtest/gtest.h>

#include "core/conversion.h"
#include "core/conversion_plan.h"
#include "core/report.h"
#include "core/song_data.h"
#include "fixtures.h"

namespace warbler {
namespace {

using testing::ScratchDir;

// A song converted with `settings` into the song data block, with the plan it was made by.
struct Converted {
    std::vector<std::uint8_t> block;
    ConversionPlan plan;
};

Converted convert(const modbuild::Song &song, const ConversionSettings &settings) {
    ScratchDir dir;
    const std::string name = dir.file("song.mod");
    const std::vector<std::uint8_t> bytes = modbuild::build(song);
    testing::writeFile(name, bytes);
    Module module;
    OptionSet options;
    resetOptions(options);
    EXPECT_EQ(loadModule(name, module, options), LoadResult::ok);
    Converted c;
    c.plan = planFromBytes(module, bytes, options, settings);
    ByteFile file;
    openRead(file, name);
    ConversionState state;
    c.block = songDataBlock(file, module, options, state, &c.plan);
    closeFile(file);
    return c;
}

std::uint16_t word(const std::vector<std::uint8_t> &block, std::size_t pattern, std::size_t row,
                   std::size_t channel) {
    const std::size_t at =
        songOrderBytes + pattern * songPatternBytes + row * songRowBytes + channel * 2;
    return static_cast<std::uint16_t>(block.at(at) | block.at(at + 1) << 8);
}
std::uint8_t level(const std::vector<std::uint8_t> &b, std::size_t p, std::size_t r,
                   std::size_t k) {
    return static_cast<std::uint8_t>(15 - (word(b, p, r, k) & 0x0F));
}
std::uint16_t divider(const std::vector<std::uint8_t> &b, std::size_t p, std::size_t r,
                      std::size_t k) {
    const std::uint16_t w = word(b, p, r, k);
    return static_cast<std::uint16_t>((w >> 8) << 4 | (w >> 4 & 0x0F));
}
std::uint8_t speedByte(const std::vector<std::uint8_t> &b, std::size_t p, std::size_t r) {
    return static_cast<std::uint8_t>(word(b, p, r, 3) >> 8);
}

std::vector<std::int8_t> square(std::size_t length, std::size_t cycle) {
    std::vector<std::int8_t> data(length);
    for (std::size_t i = 0; i < length; ++i)
        data[i] = i % cycle < cycle / 2 ? 100 : -100;
    return data;
}

// Three positions of two patterns that use every effect the settings carry: a break to row 12,
// a jump back, BPM and speed changes, a pattern delay, set volumes and notes of a one-shot
// tone, a looping lead and a drum.
modbuild::Song structuredSong() {
    modbuild::Song song;
    song.name = "plan";
    song.samples[0] = {"lead", 64, 4, 16, square(64, 32)};
    song.samples[1] = {"pluck", 64, 0, 1, square(4000, 40)};
    song.samples[2] = {"snare", 64, 0, 1, modbuild::noiseBurst(3000, 100, 3)};
    song.samples[3] = {"pad", 64, 0, 32, square(64, 16)}; // loops from its first byte
    song.songLength = 3;
    song.order = {0, 1, 0};
    song.at(0, 0, 0) = {428, 1, 0xF, 3};    // speed 3
    song.at(0, 0, 1) = {0, 0, 0xF, 100};    // 100 BPM
    song.at(0, 1, 0) = {0, 0, 0xC, 0x20};   // half volume
    song.at(0, 2, 0) = {0, 0, 0xC, 0x10};   // a quarter
    song.at(0, 4, 1) = {428, 2, 0, 0};      // the one-shot tone
    song.at(0, 4, 3) = {428, 3, 0, 0};      // the drum, on the noise channel
    song.at(0, 8, 2) = {428, 4, 0xE, 0xE1}; // the pad, a row delayed once
    song.at(0, 20, 0) = {0, 0, 0xD, 0x12};  // break to row 12
    song.at(1, 12, 0) = {214, 1, 0, 0};
    song.at(1, 30, 1) = {0, 0, 0xB, 0x00}; // jump back to position 0
    return song;
}

TEST(ConversionPlan, TheDefaultSettingsGiveTheSpecifiedBytes) {
    for (const modbuild::Song &song : {structuredSong(), testing::smallSong(),
                                       testing::squareWaveSong(), testing::songOfPatterns(5)}) {
        ScratchDir dir;
        const std::string name = dir.file("song.mod");
        testing::writeFile(name, modbuild::build(song));
        Module module;
        OptionSet options;
        resetOptions(options);
        ASSERT_EQ(loadModule(name, module, options), LoadResult::ok);
        ByteFile file;
        openRead(file, name);
        ConversionState state;
        const std::vector<std::uint8_t> plain = songDataBlock(file, module, options, state);
        closeFile(file);
        ConversionSettings defaults;
        defaults.format = SongDataFormat::extended; // another format's choice changes nothing here
        EXPECT_EQ(convert(song, defaults).block, plain) << song.name;
        EXPECT_TRUE(isSpecifiedPlan(convert(song, defaults).plan));
    }
}

TEST(ConversionPlan, JumpsGiveTheOrderAsPlayedAndACopyForTheBreakTarget) {
    ConversionSettings settings;
    settings.structure = StructureRule::jumps;
    const Converted c = convert(structuredSong(), settings);
    ASSERT_EQ(plannedPatternCount(c.plan), 3u); // patterns 0 and 1, and 1 from row 12
    EXPECT_EQ(c.plan.patterns[2].source, 1);
    EXPECT_EQ(c.plan.patterns[2].firstRow, 12);
    // Position 0 plays pattern 0, breaks into pattern 1 at row 12 (the copy), which jumps back.
    const std::vector<std::uint8_t> order(c.block.begin(), c.block.begin() + 3);
    EXPECT_EQ(order, (std::vector<std::uint8_t>{0, 2, songEndBit | 0}));
    EXPECT_EQ(c.block.size(), songBlockBytes(3));
    EXPECT_EQ(speedByte(c.block, 0, 20) & patternBreakBit, patternBreakBit);
    EXPECT_EQ(speedByte(c.block, 0, 19) & patternBreakBit, 0);
    // The copy's row 0 is the source's row 12; it leaves after its row 18 (the source's 30).
    EXPECT_EQ(divider(c.block, 2, 0, 0), periodToDivider(214));
    EXPECT_EQ(speedByte(c.block, 2, 18) & patternBreakBit, patternBreakBit);
    EXPECT_EQ(speedByte(c.block, 2, 17) & patternBreakBit, 0);
    EXPECT_EQ(c.plan.breakTargetsLost, 0u);
}

// A lone break in a module whose player ignores break rows (an "M.K." module with nothing a
// later tracker wrote) goes on at row 0, as that player plays it: no copy.
TEST(ConversionPlan, JumpsPlayABreakToRowZeroWhereTheModulesPlayerDoes) {
    modbuild::Song song;
    song.name = "plain";
    song.samples[0] = {"lead", 64, 4, 16, square(64, 32)};
    song.songLength = 2;
    song.order = {0, 1};
    song.at(0, 0, 0) = {428, 1, 0xF, 3};
    song.at(0, 20, 0) = {0, 0, 0xD, 0x12};
    song.at(1, 12, 0) = {214, 1, 0, 0};
    ConversionSettings settings;
    settings.structure = StructureRule::jumps;
    const Converted c = convert(song, settings);
    EXPECT_EQ(plannedPatternCount(c.plan), 2u);
    const std::vector<std::uint8_t> order(c.block.begin(), c.block.begin() + 2);
    EXPECT_EQ(order, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(divider(c.block, 1, 12, 0), periodToDivider(214)) << "pattern 1 from its row 0";
}

TEST(ConversionPlan, BpmGivesEachRowItsTicksWithTheRoundingCarried) {
    ConversionSettings settings;
    settings.tempo = TempoRule::bpm;
    const Converted c = convert(structuredSong(), settings);
    // Speed 3 at 100 BPM is 3.75 ticks of 125 BPM: 4, 4, 3, 4, ...; the delayed row 8 takes
    // twice that, 7.5.
    const std::vector<std::uint8_t> expected = {4, 4, 3, 4, 4, 4, 3, 4, 8, 3, 4, 4};
    for (std::size_t r = 0; r < expected.size(); ++r)
        EXPECT_EQ(speedByte(c.block, 0, r) & rowSpeedBits, expected[r]) << r;
    // Rows 0 to 20 of position 0 (one of them twice), then 12 to 30 of position 1, which
    // jumps back: 41 rows of 3 ticks at 100 BPM.
    EXPECT_NEAR(c.plan.moduleSeconds, 41 * 3 * 2.5 / 100, 1e-9);
}

TEST(ConversionPlan, DecibelsPutHalfTheVolumeSixDecibelsDown) {
    ConversionSettings settings;
    settings.volume = VolumeCurve::decibel;
    const Converted db = convert(structuredSong(), settings);
    const Converted linear = convert(structuredSong(), {});
    EXPECT_EQ(level(db.block, 0, 0, 0), 15);
    EXPECT_EQ(level(db.block, 0, 1, 0), 12); // C20: -6 dB, 3 steps
    EXPECT_EQ(level(db.block, 0, 2, 0), 9);  // C10: -12 dB
    EXPECT_EQ(level(linear.block, 0, 1, 0), 7);
    EXPECT_EQ(level(linear.block, 0, 2, 0), 3);
    // The drum on the noise channel takes its level in decibels too; a tone there, which the
    // noise channel plays as hiss, keeps the linear rule's quieter level.
    modbuild::Song song = structuredSong();
    song.at(0, 10, 3) = {428, 1, 0xC, 0x10};
    song.at(0, 12, 3) = {428, 3, 0xC, 0x10};
    const Converted dbNoise = convert(song, settings);
    const Converted linearNoise = convert(song, {});
    EXPECT_EQ(level(dbNoise.block, 0, 10, 3), level(linearNoise.block, 0, 10, 3));
    EXPECT_GT(level(dbNoise.block, 0, 12, 3), level(linearNoise.block, 0, 12, 3));
    // So does a sound without a pitch that is no drum (a looped noise, as a sampled chord or
    // phrase would be), which a tone channel plays as a square.
    song.samples[4] = {"wash", 64, 1000, 2000, modbuild::noiseBurst(6000, 100, 0)};
    song.at(0, 30, 0) = {428, 5, 0xC, 0x20};
    song.at(0, 34, 0) = {428, 1, 0xC, 0x10};
    const Converted dbWash = convert(song, settings);
    EXPECT_EQ(dbWash.plan.tuning.samples[4].cycle.lengthBytes, 0);
    EXPECT_EQ(level(dbWash.block, 0, 30, 0), level(convert(song, {}).block, 0, 30, 0));
    EXPECT_GT(level(dbWash.block, 0, 30, 0), 0);
    EXPECT_EQ(level(dbWash.block, 0, 34, 0), 9); // the lead, a pitched sound, in decibels
}

TEST(ConversionPlan, AOneShotToneLastsItsSampleAndADrumKeepsItsRow) {
    ConversionSettings settings;
    settings.oneShot = OneShotLength::sample;
    const Converted c = convert(structuredSong(), settings);
    // 4000 bytes at period 428 (8287 a second) last 0.48 s; a row at speed 3 and 100 BPM is
    // 0.075 s, row 8 twice that: rows 4 to 8 reach 0.45 s, and row 9 would end past its middle.
    for (std::size_t r = 4; r <= 8; ++r)
        EXPECT_GT(level(c.block, 0, r, 1), 0) << r;
    EXPECT_EQ(level(c.block, 0, 9, 1), 0);
    EXPECT_GT(level(c.block, 0, 4, 3), 0);
    EXPECT_EQ(level(c.block, 0, 5, 3), 0);  // the drum: its own row only
    EXPECT_GT(level(c.block, 0, 40, 2), 0); // the pad that loops from its start is held
    const Converted plain = convert(structuredSong(), {});
    EXPECT_EQ(level(plain.block, 0, 5, 1), 0);
    EXPECT_EQ(level(plain.block, 0, 9, 2), 0);
}

TEST(ConversionPlan, TuningPutsTheLeadAtItsPitch) {
    ConversionSettings settings;
    settings.tuning = TuningRule::sample;
    const Converted c = convert(structuredSong(), settings);
    const std::uint16_t d = divider(c.block, 0, 0, 0);
    EXPECT_EQ(d, tunedDivider(c.plan.tuning, 0, 428));
    // A 32-byte cycle at period 428 sounds at 259 Hz in the module.
    EXPECT_NEAR(psgPitchHz(d) / std::exp2(c.plan.tuning.octaveShift), modulePitchHz(32, 0, 428),
                psgPitchHz(d) / d);
    EXPECT_EQ(divider(c.block, 0, 8, 2), tunedDivider(c.plan.tuning, 3, 428));
    EXPECT_FALSE(c.plan.tuning.samples[2].pitched); // the drum has no pitch
    // The noise channel's bands keep the period rule.
    EXPECT_EQ(word(c.block, 0, 4, 3), word(convert(structuredSong(), {}).block, 0, 4, 3));
}

// A lead that loops, started in row 0 of pattern 0 and never stopped, with `effects` (row,
// effect, parameter) on channel 1.
modbuild::Song leadWith(std::initializer_list<std::array<std::uint8_t, 3>> effects,
                        std::size_t patterns = 1) {
    modbuild::Song song;
    song.name = "held";
    song.samples[0] = {"lead", 64, 4, 16, square(64, 32)};
    song.songLength = static_cast<std::uint8_t>(patterns);
    for (std::size_t p = 0; p < patterns; ++p)
        song.order[p] = static_cast<std::uint8_t>(p);
    song.at(patterns - 1, 0, 0) = {};
    song.at(0, 0, 0) = {428, 1, 0, 0};
    for (const auto &[row, effect, parameter] : effects)
        song.at(0, row, 1) = {0, 0, effect, parameter};
    return song;
}

ConversionSettings asPlayed() {
    ConversionSettings s;
    s.tempo = TempoRule::bpm;
    s.structure = StructureRule::jumps;
    return s;
}

// The seconds the song data plays once through, at 50 ticks a second: its positions up to
// the end marker, each pattern to its break or its row 63.
double songSeconds(const std::vector<std::uint8_t> &block) {
    long ticks = 0;
    for (std::size_t i = 0; i < songOrderBytes && (block[i] & songEndBit) == 0; ++i)
        for (std::size_t r = 0; r < rowsPerPattern; ++r) {
            const std::uint8_t speed = speedByte(block, block[i], r);
            ticks += speed & rowSpeedBits;
            if ((speed & patternBreakBit) != 0)
                break;
        }
    return static_cast<double>(ticks) / 50.0;
}

std::vector<std::uint8_t> orderOf(const std::vector<std::uint8_t> &block) {
    std::vector<std::uint8_t> order;
    for (std::size_t i = 0; i < songOrderBytes; ++i) {
        order.push_back(block[i]);
        if ((block[i] & songEndBit) != 0)
            break;
    }
    return order;
}

TEST(ConversionPlan, ARowLongerThanARowCanBeHoldsOnOverTheRowsAfterIt) {
    // Speed 31 and the row played three times (EE2): 93 ticks, more than a row's 31.
    const Converted c = convert(leadWith({{0, 0xF, 0x1F}, {1, 0xE, 0xE2}}), asPlayed());
    // Pattern 0 takes 66 rows: a copy of 64 and one of 2 that goes on from it.
    ASSERT_EQ(plannedPatternCount(c.plan), 3u);
    EXPECT_EQ(orderOf(c.block), (std::vector<std::uint8_t>{1, 2, songEndBit | 0}));
    EXPECT_TRUE(c.plan.patterns[2].continues);
    for (std::size_t r = 1; r <= 3; ++r) {
        EXPECT_EQ(speedByte(c.block, 1, r) & rowSpeedBits, 31) << r;
        EXPECT_EQ(word(c.block, 1, r, 0), word(c.block, 1, 1, 0)) << "held: " << r;
    }
    EXPECT_EQ(c.plan.patterns[1].sourceRow[4], 2);
    // The lead sounds on into the second copy, which ends the pattern with a break.
    EXPECT_EQ(divider(c.block, 2, 1, 0), divider(c.block, 1, 0, 0));
    EXPECT_GT(level(c.block, 2, 1, 0), 0);
    EXPECT_EQ(speedByte(c.block, 2, 1), patternBreakBit | 31);
    EXPECT_EQ(c.plan.slowRows, 0u);
    EXPECT_NEAR(songSeconds(c.block), c.plan.moduleSeconds, 1e-9);
    EXPECT_NEAR(c.plan.moduleSeconds, (63 + 3) * 31 * 0.02, 1e-9);
}

TEST(ConversionPlan, APatternLoopPlaysOutInCopies) {
    // Rows 4 to 7 three times: E60 marks row 4, E62 in row 7 goes back twice.
    modbuild::Song song = leadWith({{4, 0xE, 0x60}, {7, 0xE, 0x62}});
    song.at(0, 4, 2) = {214, 1, 0, 0};
    song.at(0, 6, 2) = {320, 1, 0, 0};
    const Converted c = convert(song, asPlayed());
    ASSERT_EQ(plannedPatternCount(c.plan), 3u); // 72 rows: 64 and 8
    EXPECT_EQ(orderOf(c.block), (std::vector<std::uint8_t>{1, 2, songEndBit | 0}));
    for (std::size_t repeat = 0; repeat < 3; ++repeat) {
        EXPECT_EQ(divider(c.block, 1, 4 + 4 * repeat, 2), periodToDivider(214)) << repeat;
        EXPECT_EQ(divider(c.block, 1, 6 + 4 * repeat, 2), periodToDivider(320)) << repeat;
    }
    EXPECT_EQ(c.plan.patterns[1].sourceRow[12], 4);
    EXPECT_EQ(c.plan.patterns[1].sourceRow[16], 8);
    EXPECT_NEAR(songSeconds(c.block), 72 * 6 * 0.02, 1e-9);
    EXPECT_EQ(c.plan.loopsLost, 0u);
    // With structure "patterns" the loop is not followed, as specified.
    ConversionSettings stored = asPlayed();
    stored.structure = StructureRule::patterns;
    EXPECT_NEAR(songSeconds(convert(song, stored).block), 64 * 6 * 0.02, 1e-9);
}

TEST(ConversionPlan, WithoutRoomForCopiesWhatIsLostIsCounted) {
    // 62 patterns fill the ROM: no room for a copy.
    modbuild::Song song = testing::songOfPatterns(61);
    song.samples[0] = {"lead", 64, 0, 16, square(32, 32)};
    song.at(0, 4, 1) = {0, 0, 0xE, 0x60};
    song.at(0, 7, 1) = {0, 0, 0xE, 0x62};
    song.at(0, 8, 1) = {0, 0, 0xF, 0x1F};
    song.at(0, 9, 1) = {0, 0, 0xE, 0xE2};
    const Converted c = convert(song, asPlayed());
    EXPECT_EQ(plannedPatternCount(c.plan), 62u);
    EXPECT_EQ(c.plan.loopsLost, 1u);
    EXPECT_GE(c.plan.slowRows, 1u);
    const std::vector<std::string> lines = planLines(c.plan);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "  1 pattern loop(s) play their rows once: no room for the copies"),
              lines.end());
}

TEST(ConversionPlan, ASongThatComesBackIntoAPatternGoesOnFromACopyOfItsRest) {
    // Position 1 jumps back to position 0 at row 20 (B00 and D20 in one row), in a module
    // whose tag tells a player that goes on at the row a break names.
    modbuild::Song song = leadWith({}, 2);
    song.tag = "M!K!";
    song.at(1, 10, 0) = {0, 0, 0xB, 0x00};
    song.at(1, 10, 1) = {0, 0, 0xD, 0x20};
    const Converted c = convert(song, asPlayed());
    // Pattern 0, pattern 1 to its row 10, pattern 0 from row 20 (a copy), and on with
    // position 1 again.
    EXPECT_EQ(orderOf(c.block), (std::vector<std::uint8_t>{0, 1, 2, songEndBit | 1}));
    EXPECT_EQ(c.plan.patterns[2].source, 0);
    EXPECT_EQ(c.plan.patterns[2].firstRow, 20);
    EXPECT_EQ(speedByte(c.block, 1, 10) & patternBreakBit, patternBreakBit);
}

} // namespace
} // namespace warbler
