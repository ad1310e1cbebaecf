/*
 * Checks how a module pattern becomes, row by row, a tone or noise value and a level from 0 to 15
 * for four channels, plus a row speed. A test fills cells of a Bench, whose convert() builds the
 * whole module in memory and hands the bytes of one pattern to convertPatternBytes; value() and
 * level() then read the result. Options have to be set before convert(). The ConversionState lives
 * in the Bench and is not reset between calls, so the running speed, for one, goes on into the
 * next call, and a test that needs a fresh start makes a new Bench.
 */
#include <gtest/gtest.h>

#include "core/pattern.h"
#include "fixtures.h"

namespace warbler {
namespace {

using modbuild::Note;

// One pattern converted on its own, with a module whose samples are set by the test.
struct Bench {
    modbuild::Song song;
    Module module;
    OptionSet options;
    ConversionState state;
    ConvertedPattern out;

    Bench() {
        resetOptions(options);
        // Comes after resetOptions, which would overwrite it. With 15 here the level of a plain
        // note is its sample's own default volume, such as 10 for sample 3.
        options.sampleVolume.fill(15);
        setSample(1, 15, 0); // one-shot
        setSample(2, 15, 4); // looping
        setSample(3, 10, 4); // looping, quieter
        // Touches pattern 0 so that convert() has a pattern to read even in a test that sets no
        // cell.
        song.at(0, 0, 0) = {};
    }
    void setSample(int number, std::uint8_t defaultVolume, std::uint16_t repeatOffset) {
        // Cells number samples from 1 and the arrays from 0: sample 2 is samples[1] here, and
        // sampleVolume[1] or noiseType[1] in the options.
        module.samples[number - 1].defaultVolume = defaultVolume;
        module.samples[number - 1].repeatOffset = repeatOffset;
    }
    Note &cell(std::size_t row, std::size_t channel) { return song.at(0, row, channel); }
    void convert(std::size_t pattern = 0) {
        const std::vector<std::uint8_t> bytes = modbuild::build(song);
        // In a MOD file the patterns follow a 1084-byte header, and a pattern takes 64 rows * 4
        // channels * 4 bytes = 1024, so pattern 1 starts at byte 2108. The pattern must exist in
        // the song, or the pointer would lie past the built bytes.
        convertPatternBytes(bytes.data() + 1084 + 1024 * pattern, pattern, module, options, state,
                            out);
    }
    std::uint16_t value(std::size_t row, std::size_t k) const { return out.channelValue[row][k]; }
    int level(std::size_t row, std::size_t k) const { return out.level[row][k]; }
};

// Inverts periodToDivider by trying periods upwards, so the smallest match wins: 199 gives 357,
// because 356 still yields 198. Returns 0 when no period gives the divider, which callers have to
// check.
std::uint16_t periodFor(std::uint16_t divider) {
    for (std::uint16_t p = 1; p < 4096; ++p)
        if (periodToDivider(p) == divider)
            return p;
    return 0;
}

TEST(PeriodToDivider, ExamplesAndTheWholeRange) {
    // 428 * 8000000 / 14318181 is 239.1, cut to 239. Period 1 gives 0.56 and is raised to 1, while
    // 1833 gives 1024.2 and is held at 1023.
    const std::pair<int, int> cases[] = {{856, 478}, {428, 239},   {214, 119},  {113, 63},
                                         {1, 1},     {1833, 1023}, {4095, 1023}};
    for (auto [period, divider] : cases)
        EXPECT_EQ(periodToDivider(static_cast<std::uint16_t>(period)), divider) << period;
    for (std::uint32_t p = 1; p < 4096; ++p) {
        // The ull suffix makes the product 64 bits wide; in 32 bits it would wrap from period 537
        // on.
        const std::uint32_t exact = std::clamp<std::uint32_t>(p * 8000000ull / 14318181, 1, 1023);
        ASSERT_EQ(periodToDivider(static_cast<std::uint16_t>(p)), exact) << p;
    }
}

TEST(ConvertPattern, WorkedRowAndSetVolume) {
    Bench b;
    b.cell(0, 0) = {428, 1};
    // Set volume works on a scale of 64: 15 * 32 / 64 is 7.5, cut to level 7.
    b.cell(0, 1) = {428, 1, 0x0C, 32};
    b.cell(0, 2) = {428, 1, 0x0C, 200}; // above 64: full volume
    b.convert();
    EXPECT_EQ(b.value(0, 0), 239);
    EXPECT_EQ(b.level(0, 0), 15);
    EXPECT_EQ(b.level(0, 1), 7);
    EXPECT_EQ(b.level(0, 2), 15);
    EXPECT_EQ(b.state.effectCounts[setVolumeCount], 2);
    EXPECT_EQ(b.level(1, 0), 0) << "a one-shot note sounds in its own row only";
    EXPECT_EQ(b.value(1, 0), 0);
}

TEST(ConvertPattern, EmptyPatternIsSilentOnEveryMethod) {
    for (std::uint8_t method : {0, 1, 2}) {
        Bench b;
        b.options.noiseFrequencyMethod[0] = method;
        b.convert();
        for (std::size_t r = 0; r < 64; ++r) {
            for (std::size_t k = 0; k < 3; ++k)
                ASSERT_EQ(b.value(r, k) + b.level(r, k), 0);
            ASSERT_EQ(b.level(r, 3), 0);
            ASSERT_EQ(b.value(r, 3), 0) << "method " << int(method) << " row " << r;
            ASSERT_EQ(b.out.rowSpeed[r], 6);
        }
    }
    Bench b; // relative method with a last noise divider of 0
    b.options.noiseFrequencyMethod[0] = 2;
    // The silent row's divider of 0 now equals the last one, and equal dividers give control 1. In
    // the loop above the starting value is larger, which gives 0.
    b.state.lastNoiseDivider = 0;
    b.convert();
    EXPECT_EQ(b.value(0, 3), 1);
}

TEST(ConvertPattern, RowSpeedsBreaksAndCarry) {
    Bench b;
    b.cell(0, 2) = {0, 0, 0x0F, 3};
    b.cell(0, 3) = {0, 0, 0x0F, 4}; // the last channel wins
    // A break adds 0x80 to its row's speed: 4 becomes 0x84 here, and 31 becomes 159 in row 9. Row
    // 10 reads plain 31 again, so the flag does not carry, and rows behind a break are still
    // converted.
    b.cell(5, 3) = {0, 0, 0x0D, 0x10};
    b.cell(6, 0) = {0, 0, 0x0F, 0x20}; // above 31: ignored
    b.cell(7, 1) = {0, 0, 0x0F, 0};
    b.cell(9, 0) = {0, 0, 0x0F, 31};
    b.cell(9, 1) = {0, 0, 0x0D, 0};
    b.convert();
    EXPECT_EQ(b.out.rowSpeed[0], 4);
    EXPECT_EQ(b.out.rowSpeed[5], 0x84);
    EXPECT_EQ(b.out.rowSpeed[6], 4);
    EXPECT_EQ(b.out.rowSpeed[7], 4);
    EXPECT_EQ(b.out.rowSpeed[9], 159);
    EXPECT_EQ(b.out.rowSpeed[10], 31);
    EXPECT_EQ(b.state.runningSpeed, 31);
    // Gives the module a pattern 1 for convert(1) to read. The state is the one the first call
    // left, with runningSpeed at 31.
    b.song.at(1, 0, 0) = {};
    b.convert(1);
    EXPECT_EQ(b.out.rowSpeed[0], 31) << "the speed carries into the next pattern converted";
}

TEST(ConvertPattern, NoiseChannelSourceSwapsChannels) {
    Bench b;
    b.options.noiseChannelSource[0] = 1;
    b.cell(0, 1) = {856, 2};
    b.cell(0, 3) = {428, 2};
    b.convert();
    EXPECT_EQ(b.value(0, 1), 239) << "PSG channel 1 plays module channel 3";
    EXPECT_EQ(b.value(0, 3), 1 | 4) << "the noise channel plays module channel 1 (divider 478)";
    b.options.noiseChannelSource[0] = 9; // out of range from a file: as 3
    b.convert();
    EXPECT_EQ(b.value(0, 1), 478);
}

TEST(ConvertPattern, StandardNoiseBands) {
    const std::pair<int, int> cases[] = {{199, 0}, {200, 1}, {600, 1}, {601, 2}};
    for (auto [divider, control] : cases) {
        Bench b;
        b.module.samples[1].defaultVolume = 15;
        // Type 0 leaves out the white bit (4), so the value is the bare control number.
        b.options.noiseType[1] = 0;
        const std::uint16_t period = periodFor(static_cast<std::uint16_t>(divider));
        ASSERT_NE(period, 0) << divider;
        b.cell(0, 3) = {period, 2};
        b.convert();
        EXPECT_EQ(b.value(0, 3), control) << divider;
    }
}

TEST(ConvertPattern, RelativeNoiseComparesWithTheLastNoiseNote) {
    Bench b;
    // Method 2 gives 0 for a divider below the last noise divider, 1 for an equal one and 2 for a
    // larger one. Row 3 still holds 239, so row 4 compares 956 with that.
    b.options.noiseFrequencyMethod[0] = 2;
    b.options.noiseType[1] = 0;
    b.cell(0, 3) = {856, 2};  // 478, below 512: higher note
    b.cell(2, 3) = {428, 2};  // 239 after 478
    b.cell(4, 3) = {1712, 2}; // 956 after 239: lower note
    b.convert();
    EXPECT_EQ(b.value(0, 3), 0);
    EXPECT_EQ(b.value(1, 3), 1) << "a held note equals itself";
    EXPECT_EQ(b.value(2, 3), 0);
    EXPECT_EQ(b.value(4, 3), 2);
    EXPECT_EQ(b.state.lastNoiseDivider, 956);
}

TEST(ConvertPattern, ChannelTwoMethodFollowsToneChannelTwo) {
    Bench b;
    // Method 1 gives control 3, the rate of tone channel 2, while that channel holds a divider. In
    // row 3 it holds none, so the control falls to 0 and the noise is muted, although a looping
    // note starts there.
    b.options.noiseFrequencyMethod[0] = 1;
    b.cell(0, 2) = {428, 2};
    b.cell(0, 3) = {428, 2};
    b.cell(1, 2) = {0, 0, 0x0C, 0}; // channel 2 still holds its divider at level 0
    b.cell(2, 2) = {428, 1};        // one-shot: silent from row 3
    b.cell(3, 3) = {428, 2};
    b.convert();
    EXPECT_EQ(b.value(0, 3), 3 | 4);
    EXPECT_EQ(b.level(0, 3), 15);
    EXPECT_EQ(b.value(1, 3), 3 | 4);
    EXPECT_EQ(b.value(3, 3), 0 | 4);
    EXPECT_EQ(b.level(3, 3), 0);
}

TEST(ConvertPattern, EqualVolumesAtTheStartOfNewTones) {
    for (std::uint8_t change : {1, 0}) {
        Bench b;
        // When switched on, a new note as loud as the one before loses 4: 15 becomes 11, and 10
        // becomes 6 in row 11. Row 2 stays at 15 because it is compared with 11.
        b.options.changeEqualVolumes = change;
        for (std::size_t r = 0; r < 3; ++r)
            b.cell(r, 0) = {428, 2};
        b.cell(10, 0) = {428, 3};
        b.cell(11, 0) = {428, 3};
        b.convert();
        EXPECT_EQ(b.level(0, 0), 15);
        EXPECT_EQ(b.level(1, 0), change ? 11 : 15);
        EXPECT_EQ(b.level(2, 0), 15) << "a third note compares with the lowered second";
        EXPECT_EQ(b.level(10, 0), 10);
        EXPECT_EQ(b.level(11, 0), change ? 6 : 10);
    }
    Bench b; // below 4 goes to 0
    b.setSample(4, 3, 4);
    b.cell(0, 0) = {428, 4};
    b.cell(1, 0) = {428, 4};
    b.convert();
    EXPECT_EQ(b.level(0, 0), 3);
    EXPECT_EQ(b.level(1, 0), 0);
}

TEST(ConvertPattern, SamplesEndOrLoopAndNotesRestart) {
    Bench b;
    b.cell(0, 0) = {428, 1};
    b.cell(1, 0) = {214}; // after a one-shot note: silent
    // 15 * 16 / 64 is 3.75, cut to 3, and row 2 still holds that level.
    b.cell(0, 1) = {428, 2, 0x0C, 16};
    b.cell(3, 1) = {214};     // after a looping note: restarts it at its default volume
    b.cell(0, 2) = {428, 40}; // no such sample: silent
    b.convert();
    EXPECT_EQ(b.level(1, 0), 0);
    EXPECT_EQ(b.value(1, 0), 0);
    EXPECT_EQ(b.level(2, 1), 3);
    EXPECT_EQ(b.value(2, 1), 239);
    EXPECT_EQ(b.level(3, 1), 15);
    EXPECT_EQ(b.value(3, 1), 119);
    EXPECT_EQ(b.level(0, 2) + b.value(0, 2), 0);
}

TEST(ConvertPattern, VolumeSlides) {
    // The running volume goes from 0 to 255 and shows as floor(15 * volume / 255). Here it runs 0,
    // 19, 313 capped to 255, 223 and 239. Without the cap, row 4 would start from 281 instead of
    // 223.
    Bench b;
    b.cell(0, 0) = {428, 2, 0x0C, 0};  // level 0, divider kept
    b.cell(1, 0) = {0, 0, 0x0A, 0x10}; // +19 at speed 6
    b.cell(2, 0) = {0, 0, 0x0A, 0xF0}; // +294: capped at 255
    b.cell(3, 0) = {0, 0, 0x0E, 0xB8}; // -32
    b.cell(4, 0) = {0, 0, 0x05, 0x12}; // both nibbles: ignored, not counted
    b.cell(5, 0) = {0, 0, 0x06, 0x00}; // counted, no change
    b.cell(6, 0) = {0, 0, 0x0E, 0xA4}; // +16
    b.cell(7, 0) = {0, 0, 0x0E, 0x14}; // another sub-command: nothing
    b.convert();
    EXPECT_EQ(b.value(0, 0), 239);
    EXPECT_EQ(b.level(0, 0), 0);
    EXPECT_EQ(b.level(1, 0), 0) << "a slide shows from the next row on";
    EXPECT_EQ(b.level(2, 0), 1);  // 19
    EXPECT_EQ(b.level(3, 0), 15); // 255
    EXPECT_EQ(b.level(4, 0), 13); // 223
    EXPECT_EQ(b.level(7, 0), 14); // 239
    EXPECT_EQ(b.state.effectCounts[volumeSlideCount], 2);
    EXPECT_EQ(b.state.effectCounts[portamentoSlideCount], 0);
    EXPECT_EQ(b.state.effectCounts[vibratoSlideCount], 1);
    EXPECT_EQ(b.state.effectCounts[fineSlideUpCount], 1);
    EXPECT_EQ(b.state.effectCounts[fineSlideDownCount], 1);

    Bench slow; // speed 1: counted, no change
    slow.cell(0, 0) = {428, 2, 0x0F, 1};
    // Slides act on the ticks after a row's first one, and speed 1 has none.
    slow.cell(1, 0) = {0, 0, 0x0A, 0x0F};
    slow.cell(0, 3) = {0, 0, 0x0A, 0x0F}; // on a silent channel: counted too
    slow.convert();
    EXPECT_EQ(slow.level(2, 0), 15);
    EXPECT_EQ(slow.state.effectCounts[volumeSlideCount], 2);
}

TEST(ConvertPattern, SlideDeltasFollowTheRoundedArithmetic) {
    // Speed 14 (13 ticks after the first) makes delta(1) one less than 51 * 13 / 13.
    Bench b;
    b.cell(0, 0) = {428, 2, 0x0F, 14};
    b.cell(1, 0) = {0, 0, 0x0A, 0x01}; // 255 - 50 = 205
    b.convert();
    EXPECT_EQ(b.level(2, 0), 12); // floor(15 * 205 / 255)
    // Entry m is floor(255 * m / 13), what nibble m takes off over the five ticks of speed 6: for
    // 6 it is 117.7, cut to 117.
    const int speed6[] = {19, 39, 58, 78, 98, 117, 137, 156, 176, 196, 215, 235, 255};
    for (int m = 1; m <= 13; ++m) {
        Bench s;
        s.cell(0, 0) = {428, 2};
        s.cell(1, 0) = {0, 0, 0x0A, static_cast<std::uint8_t>(m)};
        s.convert();
        // For m = 1 this is 15 * 236 / 255 = 13.9, cut to 13; for m = 13 the volume reaches 0. Row
        // 2 is read because a slide shows one row late.
        EXPECT_EQ(s.level(2, 0), 15 * (255 - speed6[m - 1]) / 255) << m;
    }
}

TEST(ConvertPattern, NoiseLongTonesCanBeDisabled) {
    Bench b;
    // Makes even a looping sample end after its own row on the noise channel.
    b.options.disableNoiseLongTones = 1;
    b.cell(0, 3) = {428, 2};
    b.cell(0, 0) = {428, 2};
    b.convert();
    EXPECT_EQ(b.level(0, 3), 15);
    EXPECT_EQ(b.level(1, 3), 0);
    EXPECT_EQ(b.level(1, 0), 15) << "tone channels keep their long tones";
}

TEST(ConvertPattern, SampleVolumeAndNoiseTypeOptions) {
    Bench b;
    b.options.sampleVolume[1] = 7;
    b.options.noiseType[1] = 0;
    b.cell(0, 0) = {428, 2};
    b.cell(0, 3) = {428, 2};
    b.convert();
    EXPECT_EQ(b.level(0, 0), 7);
    EXPECT_EQ(b.value(0, 3), 1) << "periodic noise: no white bit";
    b.options.sampleVolume[1] = 255; // never derived: as 15
    b.convert();
    EXPECT_EQ(b.level(0, 0), 15);
}

} // namespace
} // namespace warbler
