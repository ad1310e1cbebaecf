// Effects made from song data: the rows as the routine plays them, on the channels that sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bank/effect.h"
#include "tests/player/song_block.h"

using namespace warbler;
using namespace warbler::testing;

namespace {

constexpr std::uint16_t silentTone = 15;

TEST(EffectFromSong, RowsOfTheSoundingChannelsMergedAndTheSilenceAtTheEndLeftOut) {
    std::vector<std::uint8_t> song = songBlock({0, 1, 0x80}, 2);
    // Pattern 0: tone 2 and noise; the same values twice (merged), then silence to its end.
    setRow(song, 0, 0, {silentTone, silentTone, toneWord(300, 2), noiseWord(5, 4, 3)});
    setRow(song, 0, 1, {silentTone, silentTone, toneWord(300, 2), noiseWord(5, 4, 2)});
    setRow(song, 0, 2, {silentTone, silentTone, toneWord(250, 6), noiseWord(4, 15, 4, true)});
    // Pattern 1: one more row, then a break; the song ends after it.
    setRow(song, 1, 0, {silentTone, silentTone, toneWord(200, 9), noiseWord(4, 15, 1)});
    setRow(song, 1, 1, {silentTone, silentTone, silentTone, noiseWord(4, 15, 5, true)});
    const EffectMaking made = effectFromSong(song);
    ASSERT_EQ(made.error, "");
    // Each row: its ticks, the number of PSG bytes, the bytes: tone 2's latch, data and
    // attenuation, the noise control when it changes, the noise attenuation.
    EXPECT_EQ(made.effect,
              (SoundEffect{0x0C,                                  // tone 2 and noise
                           5,    5, 0xCC, 0x12, 0xD2, 0xE5, 0xF4, // 3 + 2 ticks, merged
                           4,    5, 0xCA, 0x0F, 0xD6, 0xE4, 0xFF, // the break's row
                           1,    4, 0xC8, 0x0C, 0xD9, 0xFF, 0}))  // the same noise control
        << "bytes: tone 2 is bit 2, noise bit 3; silence after the rows left out";
    const EffectMaking second = effectFromSong(song, 1);
    EXPECT_EQ(second.effect, (SoundEffect{0x04, 1, 3, 0xC8, 0x0C, 0xD9, 0})) << "pattern 1 alone";
}

TEST(EffectFromSong, LongRowsAreSplitAndTheRestartIsNeverFollowed) {
    std::vector<std::uint8_t> song = songBlock({0, 0x80}, 1);
    setRow(song, 0, 0, {toneWord(100, 0), silentTone, silentTone, noiseWord(0, 15, 0)});
    setRow(song, 0, 1, {toneWord(100, 1), silentTone, silentTone, noiseWord(0, 15, 1, true)});
    const EffectMaking made = effectFromSong(song);
    ASSERT_EQ(made.error, "");
    // Speed 0 lasts 256 ticks: 255 and 1 of the same values; then the row of speed 1.
    EXPECT_EQ(made.effect, (SoundEffect{0x01, 255, 3, 0x84, 0x06, 0x90, 1, 3, 0x84, 0x06, 0x90, 1,
                                        3, 0x84, 0x06, 0x91, 0}));
}

TEST(EffectFromSong, WhatCannotBeAnEffectIsRefused) {
    std::vector<std::uint8_t> two = songBlock({0, 0x80}, 1);
    setRow(two, 0, 3, {toneWord(100, 0), silentTone, toneWord(90, 3), noiseWord(0, 15, 1)});
    std::vector<std::uint8_t> three = songBlock({0, 0x80}, 1);
    setRow(three, 0, 0, {toneWord(100, 0), toneWord(80, 5), toneWord(90, 3), noiseWord(0, 15, 1)});
    const std::vector<std::uint8_t> silent = songBlock({0, 0x80}, 1);
    struct Case {
        const std::vector<std::uint8_t> *song;
        std::optional<std::uint8_t> pattern;
        const char *error;
    } cases[] = {
        {&two,
         {},
         "sounds on tone channels 0 and 2: an effect takes one tone channel and the "
         "noise channel at most"},
        {&three,
         {},
         "sounds on tone channels 0, 1 and 2: an effect takes one tone channel and "
         "the noise channel at most"},
        {&silent, {}, "is silent: an effect needs a channel that sounds"},
        {&silent, 1, "has no pattern 1"},
    };
    for (const Case &c : cases) {
        const EffectMaking made = effectFromSong(*c.song, c.pattern);
        EXPECT_EQ(made.error, c.error);
        EXPECT_TRUE(made.effect.empty());
    }
}

} // namespace
