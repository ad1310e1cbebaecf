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

} // namespace
} // namespace warbler
