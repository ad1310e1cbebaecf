// The channel walk held to what plays: the sample each channel plays against libopenmpt's
// sound of it, the rows of the standard walk against the rows the replay model plays, and a
// walk that follows jumps, targets and loops against the rows libopenmpt plays.
#include <gtest/gtest.h>

#include "audio/module_stream.h"
#include "core/channel_walk.h"
#include "core/song_data.h"
#include "loaded_module.h"
#include "replay/replay.h"
#include "signals.h"
#include "tests/engine/fixtures.h"

namespace warbler {
namespace {

using modbuild::Note;
using namespace warbler::testing;

constexpr std::size_t rowSamples = 6 * 882; // speed 6 at 125 beats a minute, 44.1 kHz

constexpr std::size_t cycleBytes[] = {32, 16, 32};

// Samples 1 and 2 loop a square wave, of 32 and 16 bytes a cycle: at period 428 they sound
// at 259 and 518 Hz. Sample 3 is 8192 bytes of the first wave, once: a second at period 428.
modbuild::Song squares() {
    modbuild::Song song;
    song.name = "walk";
    for (std::size_t i = 0; i < std::size(cycleBytes); ++i) {
        const bool oneShot = i == 2;
        modbuild::Sample &s = song.samples[i];
        s = {oneShot ? "once" : "loop", 64, 0, oneShot ? std::uint16_t{1} : std::uint16_t{128}, {}};
        for (std::size_t b = 0; b < (oneShot ? 8192u : 256u); ++b)
            s.data.push_back(
                static_cast<std::int8_t>(b / (cycleBytes[i] / 2) % 2 == 0 ? 100 : -100));
    }
    song.songLength = 1;
    song.at(0, 63, 0) = {};
    return song;
}

// The frequency of sample `sample` at period 428.
double squareFrequency(std::size_t sample) {
    return 3546895.0 / 428 / cycleBytes[sample];
}

TEST(ChannelWalk, EachChannelPlaysTheSampleLibopenmptPlays) {
    constexpr std::uint8_t none = ChannelNote::none;
    const struct Case {
        const char *what;
        std::vector<std::pair<std::size_t, Note>> cells; // channel 0, by row
        std::size_t row;                                 // the row looked at
        std::uint8_t sample;                             // what the channel plays there
    } cases[] = {
        {"a note plays its sample", {{0, {428, 1}}}, 8, 0},
        {"a sample number alone: the sounding note takes it up",
         {{0, {428, 1}}, {16, {0, 2}}},
         24,
         1},
        {"a sample number alone on a silent channel plays nothing", {{0, {0, 2}}}, 8, none},
        {"a note without a sample number plays the one named last",
         {{0, {0, 2}}, {16, {428, 0}}},
         24,
         1},
        {"a note with no sample named is silent", {{16, {428, 0}}}, 24, none},
        {"a number above 31 names none: the sounding note falls silent",
         {{0, {428, 1}}, {16, {0, 40}}},
         24,
         none},
        {"and a note without a number after it stays silent",
         {{0, {428, 1}}, {16, {0, 40}}, {20, {428, 0}}},
         24,
         none},
        {"a note with a number above 31 is silent", {{0, {428, 1}}, {16, {428, 40}}}, 24, none},
        {"a tone portamento takes up the sample named, without a new note",
         {{0, {428, 1}}, {16, {428, 2, 0x3, 0x10}}},
         24,
         1},
        {"a tone portamento on a silent channel starts its note",
         {{16, {428, 1, 0x3, 0x10}}},
         24,
         0},
        {"a one-shot note sounds while its data lasts", {{0, {428, 3}}}, 4, 2},
        {"and falls silent when it has run out", {{0, {428, 3}}}, 16, none},
        {"after which a sample number alone plays nothing",
         {{0, {428, 3}}, {16, {0, 1}}},
         24,
         none},
        {"a sample offset starts it further in", {{0, {428, 3, 0x9, 0x10}}}, 6, none},
    };
    for (const Case &c : cases) {
        modbuild::Song song = squares();
        for (const auto &[row, note] : c.cells)
            song.at(0, row, 0) = note;
        const LoadedModule m = loadModuleOf(song);
        const std::vector<WalkedRow> walk = walkSong(m.module, m.data);
        ASSERT_GT(walk.size(), c.row) << c.what;
        EXPECT_EQ(walk[c.row].notes[0].sample, c.sample) << c.what;

        ModuleStream stream;
        std::string error;
        ASSERT_TRUE(openModuleStream(stream, m.bytes, error)) << error;
        std::vector<std::int16_t> sound(2 * rowSamples * (c.row + 4));
        renderModuleStream(stream, sound.data(), sound.size() / 2);
        const std::size_t from = rowSamples * c.row + rowSamples / 2;
        const double level = rms(sound, from, 3 * rowSamples);
        if (c.sample == none) {
            EXPECT_LT(level, 100) << c.what << ": libopenmpt plays something";
        } else {
            EXPECT_GT(level, 1000) << c.what << ": libopenmpt plays nothing";
            EXPECT_NEAR(frequency(sound, from, 3 * rowSamples), squareFrequency(c.sample),
                        0.03 * squareFrequency(c.sample))
                << c.what << ": libopenmpt plays another sample";
        }
    }
}

// Four positions: position 0 breaks to row 16 of position 1 at row 8; pattern 1 loops rows
// 18 to 20 three times over and jumps to position 3 at row 24; pattern 3 jumps back to row
// 2 of position 0 at row 5, with a break beside the jump.
modbuild::Song flowSong() {
    modbuild::Song song = squares();
    song.songLength = 4;
    song.order = {0, 1, 2, 3};
    song.at(0, 0, 0) = {428, 1};
    song.at(0, 8, 1) = {0, 0, 0xD, 0x16};
    song.at(1, 18, 2) = {0, 0, 0xE, 0x60};
    song.at(1, 20, 2) = {0, 0, 0xE, 0x62};
    song.at(1, 24, 3) = {0, 0, 0xB, 0x03};
    song.at(2, 0, 0) = {428, 2};
    song.at(3, 5, 0) = {0, 0, 0xB, 0x00};
    song.at(3, 5, 1) = {0, 0, 0xD, 0x02};
    song.at(3, 63, 0) = {};
    return song;
}

std::vector<SongPlace> placesOf(const std::vector<WalkedRow> &walk) {
    std::vector<SongPlace> places;
    for (const WalkedRow &walked : walk)
        places.push_back(walked.place);
    return places;
}

TEST(ChannelWalk, TheStandardWalkGoesThroughTheRowsTheRomPlays) {
    const LoadedModule m = loadModuleOf(flowSong());
    const std::vector<WalkedRow> walk = walkSong(m.module, m.data);
    const std::vector<SongPlace> walked = placesOf(walk);
    // Breaks to row 0, no jumps, no loops: 9 rows of position 0, 64 of 1 and 2, 6 of 3.
    ASSERT_EQ(walked.size(), 9u + 64 + 64 + 6);
    EXPECT_EQ(walk[9].notes[0].sample, 0) << "the note of position 0 sounds on in position 1";

    OptionSet options;
    resetOptions(options);
    ByteFile file;
    openMemory(file, m.bytes);
    ConversionState state;
    const ReplaySong song = standardSong(songDataBlock(file, m.module, options, state));
    ReplayPlayer player;
    startReplay(player, song, TickPacing::everyCall);
    std::vector<SongPlace> played;
    TickEvents events;
    while (played.size() <= walked.size()) {
        tickReplay(player, song, events);
        if (events.row)
            played.push_back(*events.row);
    }
    EXPECT_EQ(std::vector<SongPlace>(played.begin(), played.end() - 1), walked);
    EXPECT_EQ(played.back(), (SongPlace{0, 0, 0})) << "the song starts again after its end";

    EXPECT_EQ(walkPattern(m.module, m.data, 0).size(), 9u) << "a pattern to its break";
    EXPECT_EQ(walkPattern(m.module, m.data, 1).size(), 64u);
    EXPECT_EQ(walkPattern(m.module, m.data, 1)[0].notes[0].sample, ChannelNote::none)
        << "a pattern on its own starts with every channel silent";
}

// Breaks beside loops, jumps and a pattern delay: position 0 loops rows 2 to 4 once before
// the break beside the loop leaves for row 10 of position 1; there a break to row 5 beside a
// pattern delay goes on at row 6; a jump and a break to row 20 after it go to row 20 of
// position 3, where a break to row 40 and a jump back after it go to row 0 of position 0.
modbuild::Song besideSong() {
    modbuild::Song song = squares();
    song.songLength = 4;
    song.order = {0, 1, 2, 3};
    song.at(0, 0, 0) = {428, 1};
    song.at(0, 2, 2) = {0, 0, 0xE, 0x60};
    song.at(0, 4, 2) = {0, 0, 0xE, 0x61};
    song.at(0, 4, 1) = {0, 0, 0xD, 0x10};
    song.at(1, 12, 0) = {0, 0, 0xD, 0x05};
    song.at(1, 12, 3) = {0, 0, 0xE, 0xE1};
    song.at(2, 8, 0) = {0, 0, 0xB, 0x03};
    song.at(2, 8, 2) = {0, 0, 0xD, 0x20};
    song.at(3, 30, 0) = {0, 0, 0xD, 0x40};
    song.at(3, 30, 1) = {0, 0, 0xB, 0x00};
    return song;
}

TEST(ChannelWalk, AWalkThatFollowsJumpsGoesWhereLibopenmptGoes) {
    EffectTable followed = standardEffectTable();
    for (const CellEffect effect :
         {CellEffect::positionJump, CellEffect::breakToRow, CellEffect::patternLoop})
        followed[static_cast<std::size_t>(effect)].carriage = Carriage::carried;
    const struct {
        modbuild::Song song;
        std::size_t rows;
        SongPlace back; // where the walk comes back to
    } cases[] = {
        // Rows 0-8; 16 and 17, 18-20 three times, 21-24; 0-5; then row 2 of position 0 again.
        {flowSong(), 9u + 2 + 3 * 3 + 4 + 6, {0, 0, 2}},
        // Rows 0-4, 2-4; 10-12; 6-8; 20-30; then row 0 of position 0 again.
        {besideSong(), 5u + 3 + 3 + 3 + 11, {0, 0, 0}},
    };
    for (const auto &c : cases) {
        const LoadedModule m = loadModuleOf(c.song);
        const std::vector<SongPlace> walked = placesOf(walkSong(m.module, m.data, followed));
        ASSERT_EQ(walked.size(), c.rows);

        ModuleStream stream;
        std::string error;
        ASSERT_TRUE(openModuleStream(stream, m.bytes, error)) << error;
        std::vector<SongPlace> played;
        std::vector<std::int16_t> piece(2 * rowSamples / 6);
        while (played.size() <= walked.size()) {
            const SongPlace place = modulePlace(stream);
            if (played.empty() || !(played.back() == place))
                played.push_back(place);
            ASSERT_EQ(renderModuleStream(stream, piece.data(), piece.size() / 2), piece.size() / 2);
        }
        EXPECT_EQ(std::vector<SongPlace>(played.begin(), played.end() - 1), walked);
        EXPECT_EQ(played.back(), c.back) << "where the walk came back to";
    }
}

} // namespace
} // namespace warbler
