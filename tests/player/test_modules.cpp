/*
 * Builds small module songs in memory, each shaped to bring out certain cases of order, speed,
 * pattern break or restart. A builder starts from withSamples, fills rows with chord and then adds
 * commands with effect. That order matters: chord replaces all four cells of its row, and with
 * them any command set earlier. The table gives the builders names for tests that run through them
 * all, while acrossBanks reworks the song of speedChanges instead of starting afresh.
 */
#include "test_modules.h"

namespace warbler::testing {

using modbuild::Note;
using modbuild::Song;

namespace {

Song withSamples(std::uint8_t songLength, std::uint8_t restartPosition) {
    Song song;
    song.name = "player test";
    song.samples[0] = {"looping", 64, 8, 8, std::vector<std::int8_t>(64, 40)};
    song.samples[1] = {"one-shot", 48, 0, 1, std::vector<std::int8_t>(32, -20)};
    song.samples[2] = {"periodic noise", 40, 4, 4, std::vector<std::int8_t>(32, 30)};
    song.songLength = songLength;
    song.restartPosition = restartPosition;
    return song;
}

// A row of notes on all four channels, the noise channel's period choosing its shift rate.
void chord(Song &song, std::size_t pattern, std::size_t row, std::uint16_t period,
           std::uint8_t sample) {
    // Only this channel takes the caller's sample; the next two play samples 1 and 2 at periods in
    // ratio to it, rounded down: 225 gives 337 and 112.
    song.at(pattern, row, 0) = {period, sample, 0, 0};
    song.at(pattern, row, 1) = {static_cast<std::uint16_t>(period * 3 / 2), 1, 0, 0};
    song.at(pattern, row, 2) = {static_cast<std::uint16_t>(period / 2), 2, 0, 0};
    const std::uint16_t noise[] = {113, 428, 1712};
    // Period and sample depend on the row alone and repeat every six rows: row 4 has 428 with
    // sample 1, row 5 has 1712 with sample 3.
    song.at(pattern, row, 3) = {noise[row % 3], static_cast<std::uint8_t>(row % 2 == 0 ? 1 : 3), 0,
                                0};
}

// Sets a cell's effect, keeping its note.
void effect(Song &song, std::size_t pattern, std::size_t row, std::size_t channel,
            std::uint8_t effect, std::uint8_t parameter) {
    Note &cell = song.at(pattern, row, channel);
    cell.effect = effect;
    cell.parameter = parameter;
}

} // namespace

Song speedChanges() {
    Song song = withSamples(2, 0);
    song.order = {0, 1};
    for (std::size_t row : {0, 4, 10, 12, 20, 40, 50})
        chord(song, 0, row, static_cast<std::uint16_t>(200 + row * 9), 1);
    // Speed 32 and 0 are no speeds: the speed before them goes on.
    const std::pair<std::size_t, std::uint8_t> speeds[] = {{0, 1},     {4, 3},  {10, 31}, {12, 2},
                                                           {20, 0x20}, {30, 0}, {40, 5}};
    // Row 30 has no chord, so its command stands in a cell without a note. The speed 2 of row 12
    // holds through rows 20 and 30 until row 40 sets 5.
    for (const auto &[row, speed] : speeds)
        effect(song, 0, row, 1, 0x0F, speed);
    effect(song, 0, 50, 0, 0x0C, 20);
    for (std::size_t row = 0; row < 64; row += 3)
        chord(song, 1, row, static_cast<std::uint16_t>(900 - row * 10), 3);
    // Speeds 1 to 4 on rows 0, 16, 32 and 48; rows 16 and 32 are no multiples of 3 and so hold a
    // command without notes.
    for (std::size_t row = 0; row < 64; row += 16)
        effect(song, 1, row, 2, 0x0F, static_cast<std::uint8_t>(row / 16 + 1));
    return song;
}

namespace {

// The breaks fall on the first row of pattern 0, on row 10 of pattern 1 and on the last row of
// pattern 2.
Song patternBreaks() {
    Song song = withSamples(4, 127);
    song.order = {0, 1, 2, 1};
    chord(song, 0, 0, 300, 1);
    effect(song, 0, 0, 2, 0x0D, 0);
    for (std::size_t row = 0; row < 12; row += 2)
        chord(song, 1, row, static_cast<std::uint16_t>(400 + row), 1);
    effect(song, 1, 5, 1, 0x0F, 4);
    // Writes the whole cell, with the same note chord gave row 10, so that only the break is new.
    song.at(1, 10, 3) = {428, 1, 0x0D, 0x20};
    for (std::size_t row = 0; row < 64; row += 5)
        chord(song, 2, row, static_cast<std::uint16_t>(150 + row), 3);
    effect(song, 2, 0, 0, 0x0F, 1);
    effect(song, 2, 63, 1, 0x0D, 0);
    return song;
}

// Every tick plays a row that breaks and changes the noise control, and every other tick
// follows the end marker too: the routine's longest path.
} // namespace

Song everyRowBreaks() {
    Song song = withSamples(2, 127);
    song.order = {0, 1};
    chord(song, 0, 0, 500, 1);
    chord(song, 1, 0, 700, 3);
    // Without this both patterns would have chord's row 0 noise, period 113 with sample 1, and the
    // noise control would not change from row to row.
    song.at(1, 0, 3) = {1712, 3, 0, 0};
    effect(song, 0, 0, 1, 0x0F, 1);
    for (std::size_t p : {0, 1})
        effect(song, p, 0, 2, 0x0D, 0);
    return song;
}

namespace {

Song restartPosition() {
    Song song = withSamples(4, 2);
    song.order = {0, 1, 2, 3};
    for (std::size_t p = 0; p < 4; ++p) {
        for (std::size_t row = 0; row < 64; row += 7)
            chord(song, p, row, static_cast<std::uint16_t>(250 + 40 * p + row), 1);
        // Each pattern sets its own speed, 1 to 4, so a restart at the wrong entry shows in the
        // timing as well as in the notes.
        effect(song, p, 0, 1, 0x0F, static_cast<std::uint8_t>(p + 1));
    }
    return song;
}

// Restart at song length + 1: playback goes on through the entries after the song and
// ends past the last one.
Song restartPastTheSong() {
    // None of the three entries names pattern 0, so its notes can sound only once playback has
    // left the song. Its break on row 1 keeps each pass to two rows.
    Song song = withSamples(3, 4);
    song.order = {1, 2, 1};
    chord(song, 0, 0, 320, 1);
    effect(song, 0, 0, 1, 0x0F, 1);
    effect(song, 0, 1, 0, 0x0D, 0);
    chord(song, 1, 3, 450, 3);
    chord(song, 2, 9, 600, 1);
    return song;
}

// Restart at the song length: the marker points at itself, and the song ends.
Song endWithoutRestart() {
    Song song = withSamples(3, 3);
    song.order = {0, 1, 0};
    for (std::size_t p = 0; p < 2; ++p)
        for (std::size_t row = 0; row < 64; row += 5)
            chord(song, p, row, static_cast<std::uint16_t>(220 + 60 * p + row), 1);
    effect(song, 0, 0, 0, 0x0F, 3);
    return song;
}

Song lengthZero() {
    Song song = withSamples(0, 0);
    chord(song, 0, 0, 428, 1);
    return song;
}

} // namespace

Song singlePattern() {
    Song song = withSamples(1, 127);
    song.order = {0};
    for (std::size_t row = 0; row < 64; row += 4)
        chord(song, 0, row, static_cast<std::uint16_t>(180 + 11 * row), 1);
    // From here the last 24 rows take 31 ticks each, 744 in all.
    effect(song, 0, 40, 2, 0x0F, 31);
    return song;
}

// The count in the header has to match: a missing row would leave a null builder at the end, and
// one too many does not compile.
const TestModule testModules[testModuleCount] = {
    {"SpeedChanges", speedChanges},
    {"PatternBreaks", patternBreaks},
    {"EveryRowBreaks", everyRowBreaks},
    {"RestartPosition", restartPosition},
    {"RestartPastTheSong", restartPastTheSong},
    {"EndWithoutRestart", endWithoutRestart},
    {"LengthZero", lengthZero},
    {"SinglePattern", singlePattern},
};

Song acrossBanks() {
    Song song = speedChanges();
    // With 129 bytes of order list and 512 a pattern, 34 patterns make 17537 bytes, more than a
    // 16384-byte bank.
    song.songLength = 34;
    song.restartPosition = 3;
    for (std::size_t p = 0; p < 34; ++p) {
        song.order[p] = static_cast<std::uint8_t>(p);
        // Patterns 0 and 1 still have the speed command 1 that speedChanges put on row 0 in
        // another channel, beside this 2.
        song.at(p, 0, 0) = {static_cast<std::uint16_t>(200 + 9 * p), 1, 0x0F, 2};
        song.at(p, 0, 3) = {static_cast<std::uint16_t>(p % 2 == 0 ? 113 : 428), 1, 0, 0};
        song.at(p, 1, 1) = {static_cast<std::uint16_t>(300 + 5 * p), 1, 0x0D, 0};
    }
    return song;
}

std::vector<SoundEffect> driverTestEffects() {
    return {
        {0x04, 3, 3, 0xC5, 0x06, 0xD2, 2, 3, 0xC9, 0x07, 0xD1, 4, 3, 0xCA, 0x08, 0xD3, 0},
        {0x08, 2, 2, 0xE4, 0xF0, 1, 2, 0xE6, 0xF2, 3, 1, 0xF3, 2, 2, 0xE1, 0xF8, 0},
        {0x09, 5, 5, 0x82, 0x03, 0x90, 0xE5, 0xF1, 2, 5, 0x84, 0x04, 0x95, 0xE3, 0xF1, 0},
    };
}

} // namespace warbler::testing
