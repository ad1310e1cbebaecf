#include <gtest/gtest.h>

#include "tests/engine/fixtures.h"
#include "tools/likeness.h"
#include "tools/song_measures.h"

namespace warbler::audio {
namespace {

struct Demo {
    std::string name = testing::sourceDir() + "/examples/demo.mod";
    std::vector<std::uint8_t> bytes = testing::readFile(name);
};

TEST(Likeness, TheSameSoundScoresFullAndSilenceScoresNothing) {
    const Demo demo;
    std::vector<float> original;
    int tempo = 0;
    std::string error;
    ASSERT_TRUE(renderOriginal(demo.bytes, 6.0, original, tempo, error)) << error;
    EXPECT_EQ(tempo, 125);
    EXPECT_EQ(original.size(), 6 * featureRate);
    const Features f = features(original);
    const Likeness same = compare(f, f, 1.0);
    EXPECT_NEAR(same.score, 100.0, 0.01);
    EXPECT_EQ(same.lagFrames, 0);
    const Likeness silent = compare(f, features(std::vector<float>(original.size(), 0.0f)), 1.0);
    EXPECT_LT(silent.score, 1.0);
    // Delayed by two frames, the lag search finds it again.
    std::vector<float> late(2 * hopSize, 0.0f);
    late.insert(late.end(), original.begin(), original.end());
    const Likeness delayed = compare(f, features(late), 1.0);
    EXPECT_EQ(delayed.lagFrames, 2.0);
    EXPECT_GT(delayed.score, 95.0);
}

TEST(Likeness, ThePsgVersionOfTheDemoIsAlikeButNotTheSame) {
    const Demo demo;
    std::vector<float> original, psg;
    int tempo = 0;
    std::string error;
    ASSERT_TRUE(renderOriginal(demo.bytes, 6.0, original, tempo, error)) << error;
    Module module;
    OptionSet options;
    resetOptions(options);
    ASSERT_EQ(loadModule(demo.name, module, options), LoadResult::ok);
    ASSERT_TRUE(renderPsg(demo.name, module, options, 7.0, psg, error)) << error;
    const Likeness l = compare(features(original), features(psg), 50.0 / (5.0 / 6.0 * 59.92));
    EXPECT_GT(l.score, 30.0);
    EXPECT_LT(l.score, 95.0);
    EXPECT_GT(l.onset, 0.3);
    // The periods alone set the PSG's pitches: samples with a 32-byte cycle, as the demo's
    // lead and pad have, come out about ten semitones higher.
    EXPECT_EQ(l.transposeSemitones, 10);
}

TEST(Likeness, HissDoesNotMatchTheHarmony) {
    // The original: a C major chord over a drum kit's even spread; one PSG version plays the
    // chord's root, the other only hiss, which spreads its energy over all twelve classes.
    Features original, root, hiss;
    for (std::size_t f = 0; f < 400; ++f) {
        Chroma chord{};
        chord.fill(0.3f);
        chord[0] = chord[4] = chord[7] = 1.3f;
        Chroma c{};
        c[0] = 1.0f;
        Chroma flat{};
        flat.fill(0.5f);
        const float onset = f % 20 == 0 ? 1.0f : 0.0f;
        for (auto [features, chroma] : {std::pair{&original, chord}, {&root, c}, {&hiss, flat}}) {
            features->onset.push_back(onset);
            features->chroma.push_back(chroma);
            features->chromaEnergy.push_back(6.0f);
        }
    }
    const Likeness withRoot = compare(original, root, 1.0);
    const Likeness withHiss = compare(original, hiss, 1.0);
    EXPECT_EQ(withRoot.transposeSemitones, 0);
    EXPECT_GT(withRoot.chroma, 0.5);
    EXPECT_NEAR(withHiss.chroma, 0.0, 1e-6);
    EXPECT_GT(withRoot.score, withHiss.score + 25.0);
}

TEST(Likeness, TheTempoIsTheOneTheFirstRowSets) {
    // The stretch of the PSG timeline rests on it: a song that sets its tempo in its first row
    // plays at that tempo from the start.
    for (const std::uint8_t set : {0, 111, 150}) {
        modbuild::Song song = testing::smallSong();
        song.at(0, 0, 1) = {0, 0, 0x0F, set};
        song.at(0, 1, 2) = {0, 0, 0x0F, 90}; // the next row's change is not the start
        std::vector<float> sound;
        int tempo = 0;
        std::string error;
        ASSERT_TRUE(renderOriginal(modbuild::build(song), 2.0, sound, tempo, error)) << error;
        EXPECT_EQ(tempo, set == 0 ? 125 : set);
        EXPECT_EQ(sound.size(), 2 * featureRate);
    }
}

TEST(SongMeasures, TheSongLastsToTheEndOfTheRowItLoopsOrEndsAfter) {
    // One pattern of 64 rows at speed 6, 7.68 s: the row it loops after lasts its six ticks.
    std::vector<std::uint8_t> block(songBlockBytes(1), 0);
    block[0] = 0;
    block[1] = songEndBit | 0;
    for (std::size_t r = 0; r < rowsPerPattern; ++r)
        block[songPatternOffset(0) + r * songRowBytes + 7] = 6;
    EXPECT_DOUBLE_EQ(psgSongSeconds(block, 100), 7.68);
    // A break after row 9 of a pattern played once, the song ending there: ten rows, 1.2 s.
    block[songPatternOffset(0) + 9 * songRowBytes + 7] = patternBreakBit | 6;
    block[1] = songEndBit | 1; // a marker that sends playback to itself: the end
    EXPECT_DOUBLE_EQ(psgSongSeconds(block, 100), 1.2);
    EXPECT_NEAR(moduleSongSeconds(modbuild::build(testing::squareWaveSong())), 15.36, 1e-9);
}

TEST(Likeness, AModuleLibopenmptCannotReadIsAnError) {
    const std::vector<std::uint8_t> junk(100, 7);
    std::vector<float> sound;
    int tempo = 0;
    std::string error;
    EXPECT_FALSE(renderOriginal(junk, 2.0, sound, tempo, error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace warbler::audio
