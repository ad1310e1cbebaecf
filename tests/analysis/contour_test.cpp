// The likeness score's contour part (tools/contour.h): on the modules of the per-effect check
// it tells an effect the conversion carries (the extended format) from one it drops (the
// standard format plays a row's pitch for the whole row), and it does not take a channel's
// solo for another's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/module.h"
#include "tools/contour.h"
#include "tools/effect_modules.h"
#include "tools/mod_builder.h"
#include "util/files.h"

namespace warbler::audio {
namespace {

double contourOf(const effects::EffectModule &effect, SongDataFormat format) {
    ContourLikeness contour;
    std::string error;
    EXPECT_TRUE(faithfulContour(effect.file, format, 2.0, contour, error)) << error;
    return contour.agreement;
}

bool loaded(const std::vector<std::uint8_t> &file, Module &module) {
    OptionSet options;
    resetOptions(options);
    ByteFile in;
    openMemory(in, file);
    return readModule(in, "module.mod", module, options) == LoadResult::ok;
}

TEST(Contour, TellsACarriedPitchEffectFromADroppedOne) {
    // The effect, and whether it moves the pitch within a row (else nothing moves at all).
    const struct {
        const char *name;
        bool movesPitch;
    } cases[] = {
        {"0xy arpeggio", true},
        {"1xx portamento up", true},
        {"3xx tone portamento", true},
        {"4xy vibrato (sine)", true},
        {"4xy vibrato, E42 square", true},
        {"6xy vibrato + volume slide", true},
        {"7xy tremolo", false},
        {"Cxx set volume", false},
    };
    const std::vector<effects::EffectModule> modules = effects::effectModules();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto it =
            std::find_if(modules.begin(), modules.end(),
                         [&](const effects::EffectModule &m) { return m.name == c.name; });
        ASSERT_NE(it, modules.end());
        const double carried = contourOf(*it, SongDataFormat::extended);
        const double dropped = contourOf(*it, SongDataFormat::standard);
        EXPECT_GT(carried, 0.9);
        if (c.movesPitch)
            EXPECT_LT(dropped, 0.3);
        else
            EXPECT_EQ(dropped, 1.0) << "neither side moves";
    }
}

TEST(Contour, AHeldBassNoteDoesNotMove) {
    // Below 120 Hz the pitch is tracked over two ticks, which hold two or three cycles: a
    // sound that changes a little from cycle to cycle moves the tracked pitch there by some
    // 20 cents from tick to tick, a wavering no conversion follows. Against a PSG version that
    // lost the note, that is no move of the song. The bass: a cycle of 64 bytes that changes a
    // little from one cycle to the next, as a recorded one does.
    modbuild::Song song;
    std::vector<std::int8_t> bass(2048);
    for (std::size_t i = 0; i < bass.size(); ++i)
        bass[i] = static_cast<std::int8_t>(
            std::lround(70 * std::sin(2 * M_PI * static_cast<double>(i) / 64) +
                        35 * std::sin(2 * M_PI * static_cast<double>(i) / 21.1)));
    song.samples[0] = {"bass", 64, 0, 1024, bass};
    song.at(0, 0, 0) = {856, 1, 0, 0}; // 65 Hz
    const std::vector<std::uint8_t> file = modbuild::build(song);
    Module module;
    ASSERT_TRUE(loaded(file, module));
    ChannelContours original;
    std::string error;
    ASSERT_TRUE(originalContours(file, module, 4.0, original, error)) << error;
    const std::size_t ticks = original.hz[0].size();
    ASSERT_GT(std::count_if(original.hz[0].begin(), original.hz[0].end(),
                            [](double hz) { return hz > 50 && hz < 120; }),
              static_cast<long>(ticks / 2))
        << "the bass is tracked";
    ChannelContours lost;
    for (std::size_t c = 0; c < moduleChannels; ++c) {
        lost.hz[c].assign(ticks, 0.0);
        lost.sounding[c].assign(ticks, false);
        lost.starts[c].assign(ticks, false);
    }
    EXPECT_EQ(compareContours(original, lost, 1.0).agreement, 1.0);
}

TEST(Contour, AMoveWithinATickOfTheModulesIsOnTime) {
    // Channel 0's notes change on the module's ticks, channel 1's a tick earlier (a note from a
    // sample with an attack is tracked a tick late in the module): no single delay lines both
    // up, and a tick is the timing's tolerance.
    constexpr std::size_t ticks = 200;
    ChannelContours original, psg;
    for (ChannelContours *side : {&original, &psg})
        for (std::size_t c = 0; c < moduleChannels; ++c) {
            side->hz[c].assign(ticks, c < 2 ? 440.0 : 0.0);
            side->sounding[c].assign(ticks, c < 2);
            side->starts[c].assign(ticks, false);
        }
    for (std::size_t k = 0; k < ticks; ++k) {
        const auto note = [](std::size_t tick) { return tick / 12 % 2 != 0 ? 494.0 : 440.0; };
        original.hz[0][k] = original.hz[1][k] = psg.hz[0][k] = note(k);
        psg.hz[1][k] = note(k + 1);
    }
    EXPECT_GT(compareContours(original, psg, 1.0).agreement, 0.99);
}

TEST(Contour, AChannelsSoloKeepsWhatSteersTheSongAndNothingElseOfTheOthers) {
    modbuild::Song song;
    song.samples[0] = {"lead", 64, 0, 16, std::vector<std::int8_t>(32, 50)};
    song.at(0, 0, 0) = {428, 1, 0x4, 0x44};
    song.at(0, 0, 1) = {320, 1, 0xF, 0x03}; // speed 3: steers the song
    song.at(0, 1, 2) = {254, 1, 0xE, 0x62}; // a pattern loop: steers it too
    song.at(0, 2, 3) = {214, 1, 0xC, 0x20}; // a set volume: the channel's own
    const std::vector<std::uint8_t> file = modbuild::build(song);
    Module module;
    ASSERT_TRUE(loaded(file, module));
    const std::vector<std::uint8_t> solo = soloChannelModule(file, module, 0);
    ASSERT_EQ(solo.size(), file.size());
    const auto cell = [&](std::size_t row, std::size_t channel) {
        const std::size_t at = patternOffset(0) + row * 16 + channel * 4;
        return std::vector<std::uint8_t>(solo.begin() + static_cast<long>(at),
                                         solo.begin() + static_cast<long>(at + 4));
    };
    EXPECT_EQ(cell(0, 0), (std::vector<std::uint8_t>{0x01, 0xAC, 0x14, 0x44}));
    EXPECT_EQ(cell(0, 1), (std::vector<std::uint8_t>{0, 0, 0x0F, 0x03}));
    EXPECT_EQ(cell(1, 2), (std::vector<std::uint8_t>{0, 0, 0x0E, 0x62}));
    EXPECT_EQ(cell(2, 3), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + patternOffset(0), solo.begin()))
        << "the header and the samples stay";
}

} // namespace
} // namespace warbler::audio
