#include <gtest/gtest.h>

#include <cstring>

#include "analysis_fixture.h"

namespace warbler {
namespace {

using testing::loadSong;
using testing::noiseBurst;
using testing::sine;

// The rows come in near pairs, so that one trait at a time tips the result. The decaying 2400-byte
// sine is a low drum, while a steady one of the same 120-byte period is a tone. Repeat lengths of
// 0 and 1 word both mean a one-shot; the looping rows start at 16 words.
TEST(MeasureSample, KindsOfSound) {
    const std::vector<std::int8_t> silence(2000, 0);
    const struct {
        const char *what;
        std::vector<std::int8_t> data;
        std::uint16_t repeatLengthWords;
        SampleKind kind;
    } cases[] = {
        // Drums: short and one-shot; a noisy one may ring, a low one has to fade.
        {"snare", noiseBurst(3000), 1, SampleKind::noiseDrum},
        {"ringing cymbal", noiseBurst(12000, 0.5), 1, SampleKind::noiseDrum},
        {"kick", sine(2400, 120.0, 5.0), 1, SampleKind::lowDrum},
        // Tones: anything that loops, is long, is high and pitched, or low and steady.
        {"looping noise", noiseBurst(3000, 0.0), 200, SampleKind::tone},
        {"looping bass", sine(4096, 64.0), 32, SampleKind::tone},
        {"long noise", noiseBurst(40000), 1, SampleKind::tone},
        {"pluck", sine(3000, 12.0, 5.0), 1, SampleKind::tone},
        {"steady low one-shot", sine(3000, 120.0), 0, SampleKind::tone},
        {"chip loop", sine(32, 32.0), 16, SampleKind::tone},
        // Nothing to hear.
        {"no data", {}, 0, SampleKind::empty},
        {"one byte", {std::int8_t{100}}, 0, SampleKind::empty},
        {"silence", silence, 1, SampleKind::empty},
    };
    // The cases share one test body, so the label is what tells which row failed.
    for (const auto &c : cases)
        EXPECT_EQ(measureSample(c.data, c.repeatLengthWords).kind, c.kind) << c.what;
}

TEST(MeasureSample, TraitsBehindTheKind) {
    const SampleTraits snare = measureSample(noiseBurst(3000), 1);
    EXPECT_TRUE(snare.oneShot && snare.shortSample && snare.fastDecay && snare.noisy);
    EXPECT_LT(snare.periodicityPercent, 40);
    const SampleTraits lead = measureSample(sine(2048, 16.0), 32);
    EXPECT_FALSE(lead.oneShot || lead.fastDecay || lead.noisy);
    EXPECT_GE(lead.periodicityPercent, 95);
    EXPECT_NEAR(lead.tailPercent, 100, 10);
    EXPECT_NEAR(lead.crossingsPerMille, 125, 1); // two crossings every 16 bytes
}

// Drums on channel 2 in pattern 0, on channel 0 in pattern 1, none in pattern 2.
modbuild::Song movingDrums() {
    // The kit song has five samples and no notes: 1 snare, 2 hi-hat, 3 kick, 4 lead, 5 bass. Each
    // note below reads as period, sample number, effect, parameter.
    modbuild::Song song = testing::drumKitSong();
    song.songLength = 3;
    song.order = {0, 1, 2};
    for (std::size_t row = 0; row < 64; row += 4) {
        // Rows 0, 8, 16 and so on get the snare and rows 4, 12, 20 the hi-hat, which makes 16 hits
        // on this channel, 8 of each.
        song.at(0, row, 2) = {214, row % 8 == 0 ? std::uint8_t{1} : std::uint8_t{2}, 0, 0};
        song.at(0, row, 3) = {428, 4, 0, 0};
        song.at(1, row, 0) = {428, 3, 0, 0};
        // The offset of two rows puts the snare between the kicks, so the channel mixes a noisy
        // drum with a low one. The reason text for pattern 1 depends on that mix.
        song.at(1, row + 2, 0) = {214, 1, 0, 0};
        song.at(1, row, 3) = {214, 5, 0, 0};
        for (std::size_t c = 0; c < 4; ++c) // tones everywhere
            song.at(2, row, c) = {static_cast<std::uint16_t>(320 + 40 * c),
                                  static_cast<std::uint8_t>(4 + c % 2), 0, 0};
    }
    return song;
}

// Three patterns give three answers from the same options, which shows that the choice is made per
// pattern and not once for the song.
TEST(SuggestSettings, RoutesTheDrumChannelOfEachPattern) {
    const testing::LoadedModule m = loadSong(movingDrums());
    const Suggestions s = suggestSettings(m.module, m.data, m.options);
    ASSERT_EQ(s.patternCount, 3u);
    EXPECT_EQ(s.noiseChannelSource[0].value, 2);
    EXPECT_TRUE(s.noiseChannelSource[0].decided);
    // Both samples are noisy, so the reason can say so. Pattern 1 mixes snare and kick, and its
    // reason falls back to the traits the two share.
    EXPECT_EQ(s.noiseChannelSource[0].reason,
              "channel 2 plays samples 1, 2: short, one-shot, noisy");
    EXPECT_EQ(s.noiseChannelSource[1].value, 0);
    EXPECT_EQ(s.noiseChannelSource[1].reason,
              "channel 0 plays samples 1, 3: short, one-shot drums");
    // No drums: the current choice stands.
    EXPECT_EQ(s.noiseChannelSource[2].value, 3);
    EXPECT_FALSE(s.noiseChannelSource[2].decided);
    EXPECT_EQ(s.noiseChannelSource[2].reason, "channel 3 kept: no channel plays mainly drums here");

    // Index 2 is the kick, the one low drum. Indexes 3 and 4 are the lead and the bass: their 1 is
    // the current option passed through, so a change of the defaults would change these two
    // numbers as well.
    const std::uint8_t types[] = {1, 1, 0, 1, 1}; // white, white, periodic, kept, kept
    for (std::size_t i = 0; i < std::size(types); ++i)
        EXPECT_EQ(s.noiseType[i].value, types[i]) << i;
    EXPECT_EQ(s.noiseType[0].reason, "short, one-shot, noisy: white noise");
    EXPECT_EQ(s.noiseType[2].reason, "short, one-shot, low: periodic noise");
    EXPECT_EQ(s.noiseType[3].reason, "not a drum: kept");
    EXPECT_FALSE(s.noiseType[3].decided);
    // An empty sample slot also gets an entry with a reason, so the table can be read at any slot
    // without checking first whether a sample is there.
    EXPECT_EQ(s.noiseType[10].reason, "empty: kept");
}

// The options are changed after loading and before the analysis, so each expected value can be
// traced either to the user's setting or to a finding. Only the pattern 0 source is overruled,
// because channel 2 has drums there and channel 3 does not.
TEST(SuggestSettings, KeepsTheCurrentChoiceWhereItPlaysDrumsAndTheValuesWhereNothingIsKnown) {
    testing::LoadedModule m = loadSong(movingDrums());
    m.options.noiseChannelSource[2] = 1; // tones only in pattern 2: kept as the user set it
    m.options.noiseType[3] = 0;
    m.options.noiseFrequencyMethod[2] = 1;
    m.options.noiseChannelSource[0] = 3; // channel 3 plays tones in pattern 0
    const Suggestions s = suggestSettings(m.module, m.data, m.options);
    EXPECT_EQ(s.noiseChannelSource[2].value, 1);
    EXPECT_EQ(s.noiseType[3].value, 0);
    EXPECT_EQ(s.noiseFrequencyMethod[2].value, 1);
    EXPECT_EQ(s.noiseChannelSource[0].value, 2);

    // A second drum channel does not take over from the current one.
    modbuild::Song song = movingDrums();
    // A hi-hat on every second row makes 32 hits on channel 1 against 16 on channel 2. The current
    // choice decides which counts: with channel 2 set, its own drums are enough to keep it; with
    // channel 3 set, which plays tones, the busiest drum channel wins.
    for (std::size_t row = 0; row < 64; row += 2)
        song.at(0, row, 1) = {214, 2, 0, 0};
    testing::LoadedModule both = loadSong(song);
    both.options.noiseChannelSource[0] = 2;
    EXPECT_EQ(suggestSettings(both.module, both.data, both.options).noiseChannelSource[0].value, 2);
    both.options.noiseChannelSource[0] = 3;
    EXPECT_EQ(suggestSettings(both.module, both.data, both.options).noiseChannelSource[0].value,
              1); // more hits than channel 2
}

// Out-of-range bytes only an options file brings: each suggestion, decided or kept, is the
// one for the value a conversion reads the byte as, so it is always within its table's range.
TEST(SuggestSettings, OutOfRangeOptionsGiveTheSuggestionsOfTheirMeaning) {
    modbuild::Song song = movingDrums();
    song.songLength = 4;
    song.order = {0, 1, 2, 3};
    for (std::size_t row = 0; row < 64; row += 4) // pattern 3: the drums on channel 3
        song.at(3, row, 3) = {214, row % 8 == 0 ? std::uint8_t{1} : std::uint8_t{2}, 0, 0};
    const testing::LoadedModule m = loadSong(song);
    const struct {
        std::uint8_t source, method, type;
    } bytes[] = {{4, 3, 2}, {255, 255, 255}, {128, 200, 16}};
    OptionSet meaning = m.options;
    meaning.noiseChannelSource.fill(3);
    meaning.noiseFrequencyMethod.fill(0);
    meaning.noiseType.fill(1);
    const Suggestions wanted = suggestSettings(m.module, m.data, meaning);
    ASSERT_TRUE(wanted.noiseChannelSource[3].decided) << "channel 3 kept as the drum channel";
    ASSERT_FALSE(wanted.noiseChannelSource[2].decided);
    for (const auto &b : bytes) {
        OptionSet options = m.options;
        options.noiseChannelSource.fill(b.source);
        options.noiseFrequencyMethod.fill(b.method);
        options.noiseType.fill(b.type);
        const Suggestions s = suggestSettings(m.module, m.data, options);
        const auto same = [](const Suggestion &a, const Suggestion &w) {
            return a.value == w.value && a.decided == w.decided && a.reason == w.reason;
        };
        for (std::size_t p = 0; p < s.patternCount; ++p) {
            EXPECT_TRUE(same(s.noiseChannelSource[p], wanted.noiseChannelSource[p]))
                << int{b.source} << " pattern " << p << ": " << int{s.noiseChannelSource[p].value};
            EXPECT_TRUE(same(s.noiseFrequencyMethod[p], wanted.noiseFrequencyMethod[p]))
                << int{b.method} << " pattern " << p << ": "
                << int{s.noiseFrequencyMethod[p].value};
        }
        for (std::size_t i = 0; i < sampleCount; ++i)
            EXPECT_TRUE(same(s.noiseType[i], wanted.noiseType[i]))
                << int{b.type} << " sample " << i << ": " << int{s.noiseType[i].value};
    }
}

// Whichever channel feeds the noise channel loses its tones, so without drums the cost is counted
// in rows where a tone sounds. The current channel 3 costs 64 rows in each pattern here, and it is
// replaced only where another channel costs less.
TEST(SuggestSettings, WithoutDrumsTheChannelThatLosesLeastAsNoise) {
    modbuild::Song song = testing::drumKitSong();
    song.songLength = 3;
    song.order = {0, 1, 2};
    for (std::size_t p = 0; p < 3; ++p) {
        song.at(p, 0, 3) = {428, 4, 0, 0}; // a lead held through the pattern, on channel 3
        song.at(p, 0, 1) = {320, 5, 0, 0}; // and a held bass
    }
    // Pattern 0: channels 0 and 2 silent. Pattern 1: channel 2 holds the bass too, channel 0
    // a lead for 8 rows. Pattern 2: every channel holds a note.
    song.at(1, 0, 2) = {320, 5, 0, 0};
    // The note starts on row 0 and the set-volume effect with parameter 0 silences row 8 itself,
    // so rows 0 to 7 count: the 8 rows in the reason.
    song.at(1, 0, 0) = {214, 4, 0, 0};
    song.at(1, 8, 0) = {0, 0, 0xC, 0};
    song.at(2, 0, 0) = {428, 4, 0, 0};
    song.at(2, 0, 2) = {428, 4, 0, 0};
    const testing::LoadedModule m = loadSong(song);
    const Suggestions s = suggestSettings(m.module, m.data, m.options);
    // Channel 0 is just as silent in this pattern; the expected choice between the two is channel
    // 2.
    EXPECT_EQ(s.noiseChannelSource[0].value, 2);
    EXPECT_TRUE(s.noiseChannelSource[0].decided);
    EXPECT_EQ(s.noiseChannelSource[0].reason,
              "no channel plays mainly drums here; channel 2 is silent and channel 3 plays 64 "
              "rows of tones");
    EXPECT_EQ(s.noiseChannelSource[1].value, 0);
    EXPECT_EQ(s.noiseChannelSource[1].reason,
              "no channel plays mainly drums here; channel 0 loses least (8 rows of tones) and "
              "channel 3 plays 64 rows of tones");
    // All four channels hold a tone for 64 rows, so a move would gain nothing, and a tie leaves
    // the current choice undecided.
    EXPECT_EQ(s.noiseChannelSource[2].value, 3);
    EXPECT_FALSE(s.noiseChannelSource[2].decided);
    EXPECT_EQ(s.noiseFrequencyMethod[0].reason, "kept: no drums to tell apart");
}

// Eight snares alternate with eight lead notes, so drums are not the main use of channel 1.
// Channel 3 has no notes, so keeping it costs no tones.
TEST(SuggestSettings, AChannelThatAlsoCarriesTonesStaysATone) {
    modbuild::Song song = testing::drumKitSong();
    for (std::size_t row = 0; row < 64; row += 8) {
        song.at(0, row, 1) = {214, 1, 0, 0};     // a snare
        song.at(0, row + 4, 1) = {320, 4, 0, 0}; // and a held lead note
    }
    const testing::LoadedModule m = loadSong(song);
    const Suggestions s = suggestSettings(m.module, m.data, m.options);
    EXPECT_EQ(s.noiseChannelSource[0].value, 3);
    EXPECT_FALSE(s.noiseChannelSource[0].decided);
}

TEST(SuggestSettings, ADrumPartDoubledByAnEchoStaysOnTheChannelWhoseHitsAreHeard) {
    // Channel 3 plays snares with a lead held between them; channel 1 echoes the snares two
    // rows later at a quarter of their volume, and plays nothing else.
    modbuild::Song song = testing::drumKitSong();
    for (std::size_t row = 0; row < 64; row += 8) {
        song.at(0, row, 3) = {214, 1, 0, 0};
        song.at(0, row + 1, 3) = {320, 4, 0, 0};
        song.at(0, row + 2, 1) = {214, 1, 0xC, 0x10};
    }
    const testing::LoadedModule m = loadSong(song);
    const Suggestions s = suggestSettings(m.module, m.data, m.options);
    EXPECT_EQ(s.noiseChannelSource[0].value, 3);
    EXPECT_EQ(s.noiseChannelSource[0].reason,
              "channel 3 kept: channel 1 plays its drums, but no more hits than it does (8 "
              "against 8)");
    // An echo that plays more hits than the channel it echoes takes the noise channel.
    song.at(0, 63, 1) = {214, 1, 0xC, 0x10};
    const testing::LoadedModule more = loadSong(song);
    EXPECT_EQ(suggestSettings(more.module, more.data, more.options).noiseChannelSource[0].value, 1);
}

// Sound alone can mislead, so the number of different pitches a sample is played at can overrule
// the measured kind in both directions: one pitch turns a ringing tone into a drum, and six or
// eight turn a drum-like sample into a tone. Sample 9 shows that three notes at three pitches are
// too little evidence to overrule anything.
TEST(SuggestSettings, TheNotesTellADrumFromAnInstrument) {
    modbuild::Song song = testing::drumKitSong();
    song.samples[5] = {"ringing kick", 64, 0, 1, sine(3000, 120.0)};
    song.samples[6] = {"noisy lead", 64, 0, 1, noiseBurst(3000)};
    song.samples[7] = {"plucked bass", 64, 0, 1, sine(2400, 120.0, 5.0)};
    song.samples[8] = {"three hits", 64, 0, 1, noiseBurst(3000)};
    // The eight periods all differ, so an index range of this table gives an exact count of
    // pitches: eight for sample 7, and six for sample 8 through the modulo.
    const std::uint16_t scale[] = {428, 381, 339, 320, 285, 254, 226, 214};
    for (std::size_t row = 0; row < 8; ++row) {
        song.at(0, row, 0) = {428, 6, 0, 0};        // one note
        song.at(0, row, 1) = {scale[row], 7, 0, 0}; // eight notes
        song.at(0, row, 2) = {scale[row % 6], 8, 0, 0};
        song.at(0, row, 3) = {428, 1, 0, 0}; // a snare, and a fill on three more notes
    }
    for (std::size_t row = 8; row < 11; ++row) {
        // Rows 8 to 10 take scale[1] to scale[3], which are 381, 339 and 320. None repeats the 428
        // of the first eight snares, so the snare ends with 4 pitches over 11 notes.
        song.at(0, row, 3) = {scale[row - 7], 1, 0, 0};
        song.at(0, row, 2) = {scale[row - 8], 9, 0, 0};
    }
    const testing::LoadedModule m = loadSong(song);
    const Suggestions s = suggestSettings(m.module, m.data, m.options);
    // The index is 0-based and the messages print it plus 1, to match the sample numbers in the
    // notes and in the reports.
    const struct {
        std::size_t sample;
        SampleKind kind;
        std::uint8_t noiseType;
        bool decided;
        const char *reason;
    } cases[] = {
        {0, SampleKind::noiseDrum, 1, true, "short, one-shot, noisy: white noise"},
        {5, SampleKind::lowDrum, 0, true, "short, one-shot, low, played at 1 note: periodic noise"},
        {6, SampleKind::tone, 1, false,
         "short and one-shot, but played at 8 notes: not a drum: kept"},
        {7, SampleKind::tone, 1, false,
         "short and one-shot, but played at 6 notes: not a drum: kept"},
        {8, SampleKind::noiseDrum, 1, true,
         "short, one-shot, noisy: white noise"}, // too few to tell
    };
    for (const auto &c : cases) {
        EXPECT_EQ(s.samples[c.sample].kind, c.kind) << c.sample + 1;
        EXPECT_EQ(s.noiseType[c.sample].value, c.noiseType) << c.sample + 1;
        EXPECT_EQ(s.noiseType[c.sample].decided, c.decided) << c.sample + 1;
        EXPECT_EQ(s.noiseType[c.sample].reason, c.reason) << c.sample + 1;
    }
    // The measurement by itself gives a tone, so the lowDrum expected above can only come from the
    // notes.
    EXPECT_EQ(measureSample(song.samples[5].data, 1).kind, SampleKind::tone); // it rings on
    EXPECT_EQ(s.samples[0].notes, 11);
    EXPECT_EQ(s.samples[0].pitches, 4);
    // The two most used pitches cover 9 of the 11 notes, 81.8 percent, and the fraction is
    // dropped.
    EXPECT_EQ(s.samples[0].commonNotesPercent, 81); // 8 + 1 of 11
}

TEST(SuggestSettings, TheNotesCountAsTheSongPlaysThem) {
    // Positions play patterns 2, 1 and 2 again; pattern 0 is never played.
    modbuild::Song song = testing::drumKitSong();
    song.samples[1] = {"hit", 64, 0, 1, noiseBurst(3000)};
    song.songLength = 3;
    song.order = {2, 1, 2};
    const std::uint16_t scale[] = {428, 381, 339, 320, 285, 254, 226, 214};
    for (std::size_t row = 0; row < 4; ++row)
        song.at(2, row, 0) = {428, 1, 0, 0}; // four snares on one note, played twice
    song.at(2, 10, 3) = {0, 0, 0xD, 0};
    for (std::size_t i = 0; i < 8; ++i) {
        song.at(2, 12 + i, 0) = {scale[i], 1, 0, 0}; // after the break: never played
        song.at(0, i, 0) = {scale[i], 1, 0, 0};      // in no position
        song.at(1, i, 1) = {scale[i], 0, 0, 0};      // without a number: the one named before
    }
    song.at(2, 0, 1) = {428, 2, 0, 0}; // names sample 2 on channel 1 before pattern 1
    song.at(0, 0, 1) = {428, 3, 0, 0}; // pattern 0 would name the low drum
    const testing::LoadedModule m = loadSong(song);
    const Suggestions s = suggestSettings(m.module, m.data, m.options);
    EXPECT_EQ(s.samples[0].notes, 4) << "each note once, however often it is played";
    EXPECT_EQ(s.samples[0].pitches, 1);
    EXPECT_EQ(s.samples[0].kind, SampleKind::noiseDrum);
    EXPECT_EQ(s.samples[1].notes, 9);
    EXPECT_EQ(s.noiseType[1].reason, "short and one-shot, but played at 8 notes: not a drum: kept");
    EXPECT_EQ(s.samples[2].notes, 0);
}

// The sounding rows come to 9, 48, 40 and 64 for channels 0 to 3, so channel 0 is the cheapest to
// give up. Counting notes instead of rows would not separate them, as each channel has a single
// note.
TEST(SuggestSettings, TonesCountAsTheConversionPlaysThem) {
    // No drums: the channel whose tones the PSG plays least goes to the noise channel, with
    // slides and set-volume effects as the conversion does them.
    modbuild::Song song = testing::drumKitSong();
    song.at(0, 0, 3) = {428, 4, 0, 0}; // a lead held through the pattern
    song.at(0, 0, 0) = {428, 4, 0, 0}; // faded out at row 8
    // The slide lowers the volume during the row, so row 8 still counts and the total is 9, where
    // a set-volume of 0 on that row would have given 8.
    song.at(0, 8, 0) = {0, 0, 0xA, 0x0F};
    song.at(0, 0, 1) = {428, 4, 0, 0}; // silenced every fourth row and brought back
    for (std::size_t row = 3; row < 64; row += 4) {
        song.at(0, row, 1) = {0, 0, 0xC, 0};
        // The last silenced row is 63, and the row after it would lie outside the pattern.
        if (row + 1 < 64)
            song.at(0, row + 1, 1) = {0, 0, 0xC, 64};
    }
    song.at(0, 0, 2) = {428, 4, 0, 0}; // silenced after 40 rows
    song.at(0, 40, 2) = {0, 0, 0xC, 0};
    const testing::LoadedModule m = loadSong(song);
    const Suggestions s = suggestSettings(m.module, m.data, m.options);
    EXPECT_EQ(s.noiseChannelSource[0].value, 0);
    EXPECT_EQ(s.noiseChannelSource[0].reason,
              "no channel plays mainly drums here; channel 0 loses least (9 rows of tones) and "
              "channel 3 plays 64 rows of tones");
}

// The method is chosen per pattern from the pitches of the drums on the chosen channel. Two drums
// within one band would sound at the same standard noise rate, which is the case where relative
// frequencies help.
TEST(SuggestSettings, RelativeFrequenciesWhereTheStandardBandsCannotTellTheDrumsApart) {
    modbuild::Song song = testing::drumKitSong();
    song.songLength = 2;
    song.order = {0, 1};
    for (std::size_t row = 0; row < 64; row += 4) {
        // Pattern 0: the snare at divider 239 and the hi-hat at 283, both in the middle band.
        song.at(0, row, 3) =
            row % 8 == 0 ? modbuild::Note{428, 1, 0, 0} : modbuild::Note{508, 2, 0, 0};
        // Pattern 1: the snare at 119 and the kick at 478, two bands.
        song.at(1, row, 3) =
            row % 8 == 0 ? modbuild::Note{214, 1, 0, 0} : modbuild::Note{856, 3, 0, 0};
    }
    const testing::LoadedModule m = loadSong(song);
    const Suggestions s = suggestSettings(m.module, m.data, m.options);
    EXPECT_EQ(s.noiseFrequencyMethod[0].value, 2);
    EXPECT_EQ(s.noiseFrequencyMethod[0].reason,
              "channel 3's drums sit at 2 pitches in one standard band: relative frequencies "
              "set them apart");
    EXPECT_EQ(s.noiseFrequencyMethod[1].value, 0);
    EXPECT_FALSE(s.noiseFrequencyMethod[1].decided);
    EXPECT_EQ(s.noiseFrequencyMethod[1].reason, "kept: the standard bands set the drums apart");
}

TEST(ApplySuggestions, ChangesOnlyTheThreeTablesAndListsWhatDiffers) {
    testing::LoadedModule m = loadSong(movingDrums());
    OptionSet before = m.options;
    before.noiseChannelSource[1] = 0; // already what the analysis suggests
    // The song has patterns 0 to 2, so this entry lies past the ones the analysis covers. It has
    // to come through unchanged, like the unrelated fields set below.
    before.noiseChannelSource[100] = 2;
    before.vdpCode = 1;
    before.stereoMask[3] = 0;
    before.sampleVolume[0] = 9;
    const Suggestions s = suggestSettings(m.module, m.data, before);

    const SuggestionChanges changes = changedEntries(s, before);
    // Pattern 0 moves from channel 3 to 2, pattern 1 already matches, and pattern 2 has no drums.
    // Among the samples only the kick differs, going from 1 to 0.
    EXPECT_EQ(changes.noiseChannelSource, std::vector<std::size_t>({0}));
    EXPECT_EQ(changes.noiseType, std::vector<std::size_t>({2}));
    EXPECT_TRUE(changes.noiseFrequencyMethod.empty());
    EXPECT_FALSE(changes.empty());

    OptionSet after = before;
    applySuggestions(s, after);
    OptionSet expected = before;
    expected.noiseChannelSource[0] = 2;
    expected.noiseType[2] = 0;
    // Comparing the whole struct catches a write to any other option, which a check of selected
    // fields would miss. Both sides start as copies of the same set.
    EXPECT_EQ(std::memcmp(&after, &expected, sizeof after), 0);
    // Analysing the result again must suggest nothing new, or repeated use would keep changing the
    // options.
    EXPECT_TRUE(changedEntries(suggestSettings(m.module, m.data, after), after).empty());
}

// The module is loaded from the whole file and then paired with shortened bytes, so its header
// promises more than the bytes hold. moduleData has to limit itself to what is there.
TEST(ModuleData, ACutFileGivesZerosAndShortSamples) {
    modbuild::Song song = testing::drumKitSong();
    std::vector<std::uint8_t> bytes = modbuild::build(song);
    Module module;
    OptionSet options;
    testing::ScratchDir dir;
    testing::writeFile(dir.file("whole.mod"), bytes);
    resetOptions(options);
    ASSERT_EQ(loadModule(dir.file("whole.mod"), module, options), LoadResult::ok);

    // The header takes 1084 bytes and the single pattern 64 rows of 4 channels at 4 bytes, or
    // 1024. The remaining 1000 bytes are the start of the snare's 3000, and the later samples get
    // none.
    const std::size_t cut = 1084 + 1024 + 1000; // into the first sample's data
    bytes.resize(cut);
    const ModuleData data = moduleData(module, bytes);
    EXPECT_EQ(data.patternBytes.size(), 1024u);
    EXPECT_EQ(data.sampleData[0].size(), 1000u);
    EXPECT_TRUE(data.sampleData[1].empty());
    // Repeat lengths are stored in the header, so the lead keeps its 32 words although its sound
    // data is gone.
    EXPECT_EQ(data.repeatLengthWords[3], 32);
    const Suggestions s = suggestSettings(module, data, options);
    EXPECT_EQ(s.samples[1].kind, SampleKind::empty);

    std::vector<std::uint8_t> read;
    EXPECT_TRUE(readWholeFile(dir.file("whole.mod"), read));
    EXPECT_EQ(read, modbuild::build(song));
    std::vector<std::uint8_t> big(150000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i * 7);
    testing::writeFile(dir.file("big.bin"), big);
    EXPECT_TRUE(readWholeFile(dir.file("big.bin"), read));
    EXPECT_EQ(read, big); // more than one read's worth
    // The buffer still holds the 150000 bytes of the previous read, so this also shows that a
    // failed read empties it.
    EXPECT_FALSE(readWholeFile(dir.file("missing.mod"), read));
    EXPECT_TRUE(read.empty());

    // 600 bytes end inside the sample headers. The header of the last sample begins at 20 + 30 *
    // 30 = 920, so its repeat length reads as 0, and the pattern keeps its full size but is filled
    // with zeros.
    const ModuleData header = moduleData(module, std::span(bytes).first(600));
    EXPECT_EQ(header.patternBytes, std::vector<std::uint8_t>(1024, 0));
    EXPECT_EQ(header.repeatLengthWords[30], 0);
}

} // namespace
} // namespace warbler
