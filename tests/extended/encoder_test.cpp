// The extended song against the module it comes from: for a small module of each effect,
// every tick the model plays holds the pitch (within one divider step) and the attenuation
// that the module plays there, and the timing tick for tick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/conversion_plan.h"
#include "core/module_data.h"
#include "core/report.h"
#include "core/song_data.h"
#include "core/tuning.h"
#include "extended/effect_table.h"
#include "extended_fixtures.h"

using namespace warbler;
using namespace warbler::testing;
using modbuild::Note;
using modbuild::Song;

namespace {

// The name must stay unique once its spaces and punctuation are stripped, since the suite builds
// test names that way. The function edits a song that already holds sample 1, the looping square,
// and one empty pattern, so a case states just what differs.
struct EffectCase {
    const char *name;
    std::function<void(Song &)> write; // the cells over onePattern()
};

// Notes on channel 0 with the effect in the rows after them.
const EffectCase effectCases[] = {
    {"plain notes",
     [](Song &s) {
         // The indices are pattern, row, channel; a cell is period, sample number, effect,
         // parameter. Halving the period from 428 to 214 raises the note an octave.
         s.at(0, 0, 0) = {428, 1};
         s.at(0, 4, 0) = {214, 1};
     }},
    {"arpeggio 047",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0x0, 0x47};
         s.at(0, 1, 0) = {0, 0, 0x0, 0x47};
         s.at(0, 2, 0) = {0, 0, 0x0, 0x37};
     }},
    {"portamento up",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0x1, 0x08};
         // At speed 6 a slide moves on five ticks of a row, so each row takes 40 off the period.
         // Twelve rows ask for 480, more than the 428 there is, so the case also runs into the
         // upper pitch limit.
         for (int r = 1; r < 12; ++r)
             s.at(0, r, 0) = {0, 0, 0x1, 0x08};
     }},
    {"portamento down to the end",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1};
         // Each row adds 5 * 32 = 160, so the period passes 856, ProTracker's lowest note, in the
         // third row of the slide. The rows after it keep pushing at the limit.
         for (int r = 1; r < 40; ++r)
             s.at(0, r, 0) = {0, 0, 0x2, 0x20};
     }},
    {"fine portamento",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1};
         // Fine slides move once a row: up 4 to 424, down 3 to 427, then up 15 to 412.
         s.at(0, 1, 0) = {0, 0, 0xE, 0x14};
         s.at(0, 2, 0) = {0, 0, 0xE, 0x23};
         s.at(0, 3, 0) = {0, 0, 0xE, 0x1F};
     }},
    {"tone portamento",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1};
         // The period is a target here, not a new note. Steps of 16 on five ticks give 348, then
         // 268, and row 4 reaches 214; the rows left check that the slide stops there. A zero
         // parameter keeps the speed.
         s.at(0, 2, 0) = {214, 0, 0x3, 0x10};
         for (int r = 3; r < 12; ++r)
             s.at(0, r, 0) = {0, 0, 0x3, 0};
     }},
    {"tone portamento with volume slide",
     [](Song &s) {
         s.at(0, 0, 0) = {320, 1};
         s.at(0, 1, 0) = {428, 0, 0x3, 0x04};
         // Effect 5 goes on with the slide of row 1, 20 periods a row, while the volume falls by
         // 10 a row. The target, 108 away, is reached in row 6 and silence in row 8, so both ends
         // of the combined effect are played.
         for (int r = 2; r < 10; ++r)
             s.at(0, r, 0) = {0, 0, 0x5, 0x02};
     }},
    {"vibrato",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0x4, 0x48};
         for (int r = 1; r < 10; ++r)
             s.at(0, r, 0) = {0, 0, 0x4, 0};
     }},
    {"vibrato ramp and square",
     [](Song &s) {
         // The waveform command takes the row's only effect column, so the vibrato itself can
         // start no earlier than the next row. The same holds for the change to the square in row
         // 3.
         s.at(0, 0, 0) = {428, 1, 0xE, 0x41};
         s.at(0, 1, 0) = {0, 0, 0x4, 0x6F};
         s.at(0, 2, 0) = {0, 0, 0x4, 0};
         s.at(0, 3, 0) = {0, 0, 0xE, 0x42};
         s.at(0, 4, 0) = {254, 1, 0x4, 0x38};
         s.at(0, 5, 0) = {0, 0, 0x4, 0};
     }},
    {"vibrato with volume slide",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0x4, 0x36};
         // Only the volume uses this parameter; speed and depth come from row 0. At 15 a row the
         // volume of 64 is gone in row 5, and the last rows are silent.
         for (int r = 1; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0x6, 0x03};
     }},
    {"tremolo",
     [](Song &s) {
         // Depth 15 swings the volume by up to 59 around 64, so the upper half of the wave is cut
         // off at full volume and the lower half nearly reaches silence.
         s.at(0, 0, 0) = {428, 1, 0x7, 0x4F};
         for (int r = 1; r < 6; ++r)
             s.at(0, r, 0) = {0, 0, 0x7, 0};
     }},
    {"volume slide",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1};
         // The volume loses 20 a row and is at zero by row 4, yet the slide goes on to row 7. The
         // rise after it must start from zero at once, which it would not if the volume had run
         // below zero.
         for (int r = 1; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0xA, 0x04};
         for (int r = 8; r < 12; ++r)
             s.at(0, r, 0) = {0, 0, 0xA, 0x30};
     }},
    {"fine volume and set volume",
     [](Song &s) {
         // The volume goes 32, up 8 to 40, down 15 to 25, then 64, each set once at the start of
         // its row.
         s.at(0, 0, 0) = {428, 1, 0xC, 0x20};
         s.at(0, 1, 0) = {0, 0, 0xE, 0xA8};
         s.at(0, 2, 0) = {0, 0, 0xE, 0xBF};
         s.at(0, 3, 0) = {0, 0, 0xC, 0x40};
     }},
    {"retrigger",
     [](Song &s) {
         // Index 1 is sample number 2. A repeat of one word means no loop, so the 32 bytes are
         // over within a tick and each restart, every 2 ticks and then every 3, is a new sound.
         s.samples[1] = s.samples[0];
         s.samples[1].repeatOffsetWords = 0;
         s.samples[1].repeatLengthWords = 1;
         s.at(0, 0, 0) = {428, 2, 0xE, 0x92};
         s.at(0, 1, 0) = {0, 0, 0xE, 0x93};
     }},
    {"note cut",
     [](Song &s) {
         // The first note is cut at its fourth tick, the second at tick 0, so it is never heard.
         // The plain note in row 4 shows that a cut does not outlast the next note.
         s.at(0, 0, 0) = {428, 1, 0xE, 0xC3};
         s.at(0, 2, 0) = {428, 1, 0xE, 0xC0};
         s.at(0, 4, 0) = {428, 1};
     }},
    {"note delay",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1};
         // The first note sounds on through ticks 0 to 3 before 214 starts. A delay of 9 lies past
         // the row's six ticks, so 320 is never played and 214 holds.
         s.at(0, 1, 0) = {214, 1, 0xE, 0xD4};
         s.at(0, 2, 0) = {320, 1, 0xE, 0xD9};
     }},
    {"pattern loop",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1};
         // Row 1 is marked as the loop's start and row 3 goes back twice, so rows 1 to 3 play
         // three times. With the break in row 4 the song is 11 rows long.
         s.at(0, 1, 0) = {0, 0, 0xE, 0x60};
         s.at(0, 2, 0) = {214, 1};
         s.at(0, 3, 0) = {320, 1, 0xE, 0x62};
         s.at(0, 4, 0) = {0, 0, 0xD, 0};
     }},
    {"pattern delay",
     [](Song &s) {
         // The row is held for two more rounds, 18 ticks in all, and row 2 for one more, 12 ticks.
         // The slide between them shows that the delay does not leak into the next row.
         s.at(0, 0, 0) = {428, 1, 0xE, 0xE2};
         s.at(0, 1, 0) = {0, 0, 0x1, 0x02};
         s.at(0, 2, 0) = {0, 0, 0xE, 0xE1};
         s.at(0, 3, 0) = {0, 0, 0x0D, 0};
     }},
    {"speed and tempo",
     [](Song &s) {
         // Parameters below 0x20 set the ticks per row, here 3 and later 8; 0x96 sets the tempo to
         // 150, which is 60 ticks a second instead of 50.
         s.at(0, 0, 0) = {428, 1, 0xF, 0x03};
         s.at(0, 2, 0) = {214, 1, 0xF, 0x96};
         s.at(0, 4, 0) = {320, 1, 0xF, 0x08};
         s.at(0, 6, 0) = {0, 0, 0xD, 0};
     }},
    {"finetune",
     [](Song &s) {
         // The nibble is signed: 7 tunes up by 7 steps and 8 down by 8, so the same period gives
         // two pitches.
         s.at(0, 0, 0) = {428, 1, 0xE, 0x57};
         s.at(0, 2, 0) = {428, 1, 0xE, 0x58};
     }},
    {"break and jump",
     [](Song &s) {
         // The restart position stays 1 from onePattern(), which now lies inside the song, so this
         // song has a place to go back to.
         s.songLength = 3;
         s.order = {0, 1, 0};
         s.at(0, 0, 0) = {428, 1};
         // A break's parameter is decimal, so 0x12 means row 12. Some trackers ignore it and start
         // at row 0; pattern 1 has a note in either row, so both ways would sound.
         s.at(0, 1, 1) = {0, 0, 0xD, 0x12};
         s.at(1, 12, 0) = {214, 1};
         s.at(1, 13, 0) = {0, 0, 0x3, 0x08};
         s.at(1, 14, 0) = {0, 0, 0xB, 0x02};
         s.at(1, 0, 2) = {320, 1};
     }},
    {"a note carried into the next pattern",
     [](Song &s) {
         s.songLength = 2;
         s.order = {0, 1};
         // The note starts two rows before the pattern's end, and the next pattern has no note of
         // its own: pitch, volume and vibrato memory must survive the change of position.
         s.at(0, 62, 0) = {428, 1, 0x4, 0x44};
         s.at(1, 0, 0) = {0, 0, 0x4, 0};
         s.at(1, 1, 0) = {0, 0, 0x1, 0x04};
         s.at(1, 3, 0) = {0, 0, 0xD, 0};
     }},
    {"all channels",
     [](Song &s) {
         for (std::size_t c = 0; c < 4; ++c) {
             // The periods are 214, 274, 334 and 394. The last three lie between the notes of
             // ProTracker's table, so the arpeggio in row 1 starts from pitches off the table. The
             // cast is needed because braces allow no narrowing.
             s.at(0, 0, c) = {static_cast<std::uint16_t>(214 + 60 * c), 1, 0x4, 0x24};
             s.at(0, 1, c) = {0, 0, 0x0, 0x37};
             s.at(0, 2, c) = {0, 0, 0xA, 0x02};
         }
     }},
};

class EffectTest : public ::testing::TestWithParam<EffectCase> {};

TEST_P(EffectTest, ModelPlaysWhatTheModulePlays) {
    Song song = onePattern();
    GetParam().write(song);
    const LoadedSong loaded = loadSong(song);
    // The encoder's walk through the module fills this with what each tick should sound like; the
    // bytes it returns are then played on their own and compared with it.
    std::vector<std::array<extended::TickTarget, extended::channels>> targets;
    const extended::EncodedSong encoded =
        extended::encodeSongWithTargets(loaded.module, loaded.options, loaded.file, {}, &targets);
    // A call that plays no tick adds nothing, so the limit leaves room for several calls per
    // target. Too low a limit would look like a song that ends early.
    const std::vector<TickRegisters> ticks = modelTicks(encoded.bytes, targets.size() * 4 + 8);
    // A song that loops plays on past the walk's ticks; one that ends plays exactly those.
    if (encoded.loops)
        ASSERT_GT(ticks.size(), targets.size());
    else
        ASSERT_EQ(ticks.size(), targets.size());
    // The size checks above keep the index in range. The assertions stop at the first wrong tick,
    // as one slip in timing would fail all those after it.
    for (std::size_t t = 0; t < targets.size(); ++t) {
        for (std::size_t k = 0; k < extended::channels; ++k) {
            SCOPED_TRACE("tick " + std::to_string(t) + " channel " + std::to_string(k));
            ASSERT_EQ(ticks[t][k].attenuation, targets[t][k].attenuation);
            // Attenuation 15 is silence, where the divider cannot be heard and may differ. The
            // noise channel has no tone divider, and modelTicks() leaves that field unset.
            if (k < extended::toneChannels && targets[t][k].attenuation < 15) {
                ASSERT_LE(std::abs(ticks[t][k].divider - targets[t][k].divider), 1)
                    << ticks[t][k].divider << " for " << targets[t][k].divider;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectTest, ::testing::ValuesIn(effectCases),
                         [](const ::testing::TestParamInfo<EffectCase> &test) {
                             // The test framework accepts no spaces in a test name, so "arpeggio
                             // 047" becomes "arpeggio047".
                             std::string name;
                             for (char c : std::string(test.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name;
                         });

} // namespace

namespace {

// The loss report of the extended format names what it drops, not what it carries.
TEST(ExtendedLossReport, NamesOnlyWhatTheFormatDrops) {
    Song song = onePattern();
    song.at(0, 0, 0) = {428, 1, 0x0, 0x47};
    song.at(0, 1, 0) = {0, 0, 0x4, 0x44};
    song.at(0, 2, 0) = {428, 1, 0x9, 0x10};
    // With no start marked, the loop goes back to row 0 and repeats the arpeggio and the vibrato
    // too. Each is still expected once, so the report counts cells, not playings.
    song.at(0, 3, 1) = {0, 0, 0xE, 0x62};
    song.at(0, 4, 2) = {0, 0, 0x8, 0x40};
    const LoadedSong loaded = loadSong(song);
    const ModuleData data = moduleData(loaded.module, loaded.file);
    // Without a table the search judges by the standard format; the extended table is the only
    // difference between the two reports.
    const LossReport standard = findLostEffects(loaded.module, data);
    const LossReport carried =
        findLostEffects(loaded.module, data, extended::extendedEffectTable());
    const auto count = [](const LossReport &r, LostEffect e) {
        return r[static_cast<std::size_t>(e)].count;
    };
    for (LostEffect e : {LostEffect::arpeggio, LostEffect::vibrato, LostEffect::patternLoop}) {
        EXPECT_EQ(count(standard, e), 1u);
        EXPECT_EQ(count(carried, e), 0u);
    }
    for (LostEffect e : {LostEffect::sampleOffset, LostEffect::panning})
        EXPECT_EQ(count(carried, e), 1u);
}

} // namespace

namespace {

// With the tuning "sample", the extended song plays each note at the pitch the module plays
// it, the divider the tuning gives, and its vibrato around that divider.
TEST(ExtendedTuning, NotesPlayAtTheTunedDividers) {
    Song song = onePattern();
    song.at(0, 0, 0) = {428, 1};
    song.at(0, 1, 0) = {320, 1, 0x4, 0x44};
    const LoadedSong loaded = loadSong(song);
    ConversionSettings settings;
    settings.tuning = TuningRule::sample;
    const extended::EncoderSettings tuned =
        extended::encoderSettingsFor(loaded.module, loaded.file, loaded.options, settings);
    ASSERT_NE(tuned.dividerPerPeriod[0], 0) << "the square wave's cycle is measured";
    const Tuning tuning = computeTuning(loaded.module, moduleData(loaded.module, loaded.file),
                                        loaded.options, settings);
    const std::vector<TickRegisters> ticks = modelTicks(
        extended::encodeSong(loaded.module, loaded.options, loaded.file, tuned).bytes, 20);
    ASSERT_GE(ticks.size(), 12u);
    EXPECT_NEAR(ticks[0][0].divider, tunedDivider(tuning, 0, 428), 1);
    // Row 1 starts at tick 6. Vibrato leaves a row's first tick alone and its sine starts from
    // zero on the next, so tick 8 is the first where the pitch has moved.
    EXPECT_NEAR(ticks[6][0].divider, tunedDivider(tuning, 0, 320), 1) << "the vibrato's row";
    EXPECT_NE(ticks[8][0].divider, ticks[6][0].divider) << "the vibrato moves it";
}

} // namespace

namespace {

// With one_shot = "sample" a one-shot note sounds its sample's length on a tone channel, and
// its row on the noise channel, where a drum's held tail is hiss over the song.
TEST(ExtendedOneShot, ANoteLastsItsSampleOnAToneChannelAndItsRowOnTheNoiseChannel) {
    Song song = onePattern();
    modbuild::Sample &hit = song.samples[1];
    hit = {"hit", 64, 0, 1, {}};
    for (int i = 0; i < 2048; ++i) // 0.25 s at period 428: twelve ticks
        hit.data.push_back(static_cast<std::int8_t>(i % 32 < 16 ? 90 : -90));
    song.at(0, 0, 0) = {428, 2};
    song.at(0, 0, 3) = {428, 2};
    LoadedSong loaded = loadSong(song);
    // The noise channel takes its notes from module channel 3, where the second copy of the hit
    // lies.
    loaded.options.noiseChannelSource.fill(3);
    extended::EncoderSettings settings;
    settings.oneShotBySample = true;
    const std::vector<TickRegisters> ticks = modelTicks(
        extended::encodeSong(loaded.module, loaded.options, loaded.file, settings).bytes, 20);
    ASSERT_GE(ticks.size(), 10u);
    EXPECT_LT(ticks[2][0].attenuation, 15);
    // Row 0 covers ticks 0 to 5, so tick 9 is past the row but within the sample's twelve ticks.
    EXPECT_LT(ticks[9][0].attenuation, 15) << "the tone lasts its sample, past its row";
    EXPECT_LT(ticks[2][extended::noiseChannel].attenuation, 15);
    EXPECT_EQ(ticks[9][extended::noiseChannel].attenuation, 15) << "the noise keeps its row";
}

} // namespace

namespace {

// With one_shot = "sample" and the sample envelopes, a one-shot tone on a tone channel falls
// row by row as its sample's loudness does, to the levels the standard format's rows take, and
// a drum on a tone channel keeps its row there as in the standard format.
TEST(ExtendedOneShot, ADecayingToneFallsAsTheStandardFormatsAndADrumKeepsItsRow) {
    Song song = onePattern();
    modbuild::Sample &pluck = song.samples[1];
    pluck = {"pluck", 64, 0, 1, {}};
    for (int i = 0; i < 6000; ++i) // 0.72 s at period 428: six rows, down some 26 dB
        pluck.data.push_back(static_cast<std::int8_t>(
            std::lround((i % 32 < 16 ? 100 : -100) * std::exp(-3.0 * i / 6000))));
    song.samples[2] = {"snare", 64, 0, 1, modbuild::noiseBurst(3000, 100, 3)};
    // Both notes start together on tone channels, so only the samples can make them differ.
    song.at(0, 0, 0) = {428, 2};
    song.at(0, 0, 1) = {428, 3};
    const LoadedSong loaded = loadSong(song);
    ConversionSettings settings;
    settings.oneShot = OneShotLength::sample;
    settings.volume = VolumeCurve::decibel;
    const ConversionPlan plan = planFromBytes(loaded.module, loaded.file, loaded.options, settings);
    // Envelope indices are sample numbers less one. If the plan judged either sample otherwise,
    // the comparisons below would test nothing of the rule.
    ASSERT_TRUE(plan.envelopes[1].lasts);
    ASSERT_FALSE(plan.envelopes[2].lasts) << "the snare is a drum";
    ByteFile file;
    openMemory(file, loaded.file);
    ConversionState state;
    const std::vector<std::uint8_t> block =
        songDataBlock(file, loaded.module, loaded.options, state, &plan);
    closeFile(file);
    const auto standardAttenuation = [&](std::size_t row, std::size_t channel) {
        // The rows follow the order table, two bytes a channel, with the attenuation in the low
        // four bits of the first: row 2, channel 1 is at songOrderBytes + 2 * songRowBytes + 2.
        // One pattern in the song means no pattern offset.
        const std::size_t at = songOrderBytes + row * songRowBytes + channel * 2;
        return block.at(at) & 0x0F;
    };
    const extended::EncoderSettings encoder =
        extended::encoderSettingsFor(loaded.module, loaded.file, loaded.options, settings);
    const std::vector<TickRegisters> ticks = modelTicks(
        extended::encodeSong(loaded.module, loaded.options, loaded.file, encoder).bytes, 64);
    ASSERT_GE(ticks.size(), 48u);
    // The tone lasts about 36 ticks, so row 5 is its last and is left out; each row is compared at
    // its first tick.
    for (std::size_t row = 0; row < 5; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_EQ(ticks[row * 6][0].attenuation, standardAttenuation(row, 0));
        EXPECT_EQ(ticks[row * 6][1].attenuation, standardAttenuation(row, 1));
    }
    // Equal levels alone would also pass if both formats stayed flat. At tick 24 the sample is
    // down about 17 dB, some eight steps of 2 dB, which clears the bound of 6.
    EXPECT_LT(ticks[0][0].attenuation, 2);
    EXPECT_GT(ticks[24][0].attenuation, 6) << "the tone has fallen";
    EXPECT_LT(ticks[5][1].attenuation, 15);
    EXPECT_EQ(ticks[6][1].attenuation, 15) << "the drum keeps its row";
    EXPECT_EQ(ticks[47][0].attenuation, 15) << "the tone ends with its sample";
}

} // namespace
