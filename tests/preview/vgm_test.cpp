// The VGM writer, the one pass of a song that the preview writes, the register mirror and
// the WAV renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <gme/gme.h>

#include "audio/wav_render.h"
#include "replay/song_pass.h"
#include "tests/audio/signals.h"
#include "tests/engine/fixtures.h"
#include "util/bytes.h"

namespace warbler {
namespace {

using testing::markedSong;
using testing::noiseWord;
using testing::passOf;
using testing::setRow;
using testing::toneWord;

// 882 samples a frame exactly, every call a tick: rows and samples line up without the
// 735/736 rhythm, so that two renders can be compared sample for sample.
constexpr ConsoleTiming evenTiming{3528000, 70560, 50, TickPacing::everyCall};

TEST(Vgm, HeaderAndCommandStream) {
    const std::vector<PsgWrites> frames = {{0x9F, 0xBF}, {}, {0x8E, 0x0F, 0x90}};
    const std::vector<std::uint8_t> vgm = makeVgm(frames, 0xF0);
    ASSERT_GE(vgm.size(), 0x40u);
    EXPECT_EQ(std::string(vgm.begin(), vgm.begin() + 4), "Vgm ");
    EXPECT_EQ(readLe32(vgm.data(), 0x04), vgm.size() - 4);
    EXPECT_EQ(readLe32(vgm.data(), 0x08), 0x150u);
    EXPECT_EQ(readLe32(vgm.data(), 0x0C), 3579545u);
    EXPECT_EQ(readLe32(vgm.data(), 0x14), 0u) << "no tag";
    EXPECT_EQ(readLe32(vgm.data(), 0x18), samplesBeforeFrame(3));
    EXPECT_EQ(readLe32(vgm.data(), 0x1C), 0u) << "no loop";
    EXPECT_EQ(readLe32(vgm.data(), 0x24), 60u);
    EXPECT_EQ(readLe16(vgm.data(), 0x28), 0x0009);
    EXPECT_EQ(vgm[0x2A], 16);
    EXPECT_EQ(readLe32(vgm.data(), 0x34), 0x0Cu);
    const std::vector<std::uint8_t> data(vgm.begin() + 0x40, vgm.end());
    const std::vector<std::uint8_t> expected = {
        0x4F, 0xF0,             // the stereo byte before anything sounds
        0x50, 0x9F, 0x50, 0xBF, // frame 0
        0x61, 0xBF, 0x05,       // frames 0 and 1 as one wait: 735 + 736 samples
        0x50, 0x8E, 0x50, 0x0F, 0x50, 0x90, 0x61, 0xE0, 0x02, 0x66};
    EXPECT_EQ(data, expected);
}

TEST(Vgm, FramesKeepTheConsolesPace) {
    struct Case {
        const char *name;
        ConsoleTiming timing;
        std::uint64_t frames;
        std::uint64_t samples;
    };
    const Case cases[] = {
        // 59736 cycles of the 3.58 MHz clock: 735.95 samples a frame.
        {"NTSC second", ntscTiming, 60, 44156},
        {"NTSC, as many frames as cycles a second", ntscTiming, 3579545, 59736ull * 44100},
        // 71364 cycles of the 3.55 MHz clock: 887.30 samples a frame.
        {"PAL second", palTiming, 50, 44364},
        {"PAL frame", palTiming, 1, 887},
    };
    for (const Case &c : cases)
        EXPECT_EQ(samplesBeforeFrame(c.frames, c.timing), c.samples) << c.name;
    EXPECT_EQ(ntscTiming.pacing, TickPacing::fiveOfSix);
    EXPECT_EQ(palTiming.pacing, TickPacing::everyCall);
    const std::vector<std::uint8_t> pal = makeVgm({{}, {}}, std::nullopt, palTiming);
    EXPECT_EQ(readLe32(pal.data(), 0x0C), 3546893u);
    EXPECT_EQ(readLe32(pal.data(), 0x24), 50u);
    EXPECT_EQ(std::vector<std::uint8_t>(pal.begin() + 0x40, pal.end()),
              (std::vector<std::uint8_t>{0x61, 0xEE, 0x06, 0x66}))
        << "887 + 887 samples";
}

// A file whose frame 0 is a later frame of the console: its frames last as the console's do
// from there, and its loop lasts from the loop's frame to the end in those frames.
TEST(Vgm, AFileFromALaterFrameLoopsInItsOwnFrames) {
    const std::uint64_t first = 1; // then the file's frames last 736, 736, 735 samples
    VgmWriter writer;
    beginVgm(writer, ntscTiming, first);
    for (int frame = 0; frame < 3; ++frame) {
        if (frame == 1)
            setVgmLoop(writer, vgmCommandOffset(writer), 1);
        addPsgWrites(writer, PsgWrites{0x9F});
        endVgmFrame(writer);
    }
    const std::vector<std::uint8_t> vgm = finishVgm(writer);
    const std::uint64_t total = samplesBeforeFrame(4) - samplesBeforeFrame(1);
    EXPECT_EQ(readLe32(vgm.data(), 0x18), total);
    EXPECT_EQ(readLe32(vgm.data(), 0x20), samplesBeforeFrame(4) - samplesBeforeFrame(2))
        << "the loop: the file's frames 1 and 2";
}

TEST(SongPass, LengthRules) {
    struct Case {
        const char *name;
        std::vector<std::uint8_t> order;
        std::size_t patterns;
        std::uint64_t frameLimit;
        PassEnd end;
        std::uint64_t frames; // frame 0 is the start, then one row a frame
        std::optional<std::uint64_t> loopFrame;
        std::uint8_t loopPosition;
    };
    const Case cases[] = {
        {"restart at position 1 of 3", {0, 1, 2, 0x81}, 3, 0, PassEnd::looped, 1 + 192, 65, 1},
        {"restart at the last position", {0, 1, 2, 0x82}, 3, 0, PassEnd::looped, 1 + 192, 129, 2},
        {"one position restarting itself", {0, 0x80}, 1, 0, PassEnd::looped, 1 + 64, 1, 0},
        {"restart position at the end marker",
         {0, 1, 0x82},
         2,
         0,
         PassEnd::ended,
         1 + 128 + 1,
         std::nullopt,
         0},
        {"cut by the limit", {0, 1, 2, 0x81}, 3, 100, PassEnd::cut, 100, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        const SongPass pass = passOf(markedSong(c.order, c.patterns), evenTiming, c.frameLimit);
        EXPECT_EQ(pass.end, c.end) << c.name;
        EXPECT_EQ(pass.frames, c.frames) << c.name;
        EXPECT_EQ(pass.loopFrame, c.loopFrame) << c.name;
        const std::vector<std::uint8_t> &vgm = pass.vgm;
        EXPECT_EQ(readLe32(vgm.data(), 0x18), samplesBeforeFrame(c.frames, evenTiming)) << c.name;
        if (!c.loopFrame) {
            EXPECT_EQ(readLe32(vgm.data(), 0x1C), 0u) << c.name;
            continue;
        }
        const RowMark *loopRow = nullptr;
        for (const RowMark &mark : pass.rows)
            if (mark.frame == *c.loopFrame)
                loopRow = &mark;
        ASSERT_NE(loopRow, nullptr) << c.name;
        EXPECT_EQ(loopRow->position, c.loopPosition) << c.name;
        EXPECT_EQ(loopRow->row, 0) << c.name;
        EXPECT_EQ(readLe32(vgm.data(), 0x1C) + 0x1C, loopRow->loopEntry) << c.name;
        EXPECT_EQ(readLe32(vgm.data(), 0x20),
                  samplesBeforeFrame(c.frames - *c.loopFrame, evenTiming))
            << c.name;
    }

    // A one-position song whose only row breaks to the next position plays that row forever.
    std::vector<std::uint8_t> oneRow = markedSong({0, 0x80}, 1);
    setRow(oneRow, 0, 0, {toneWord(5, 0), 15, 15, noiseWord(0, 15, 3, true)});
    const SongPass single = passOf(oneRow, evenTiming);
    EXPECT_EQ(single.end, PassEnd::looped);
    EXPECT_EQ(single.frames, 4u);
    EXPECT_EQ(single.loopFrame, std::optional<std::uint64_t>(1));
}

// The rendered sound of the writes the routine makes in `frames` frames, with no loop. The
// file runs a little longer: the player ends a file without a loop abruptly.
std::vector<std::int16_t> romRender(const std::vector<std::uint8_t> &song, std::size_t frames) {
    const std::vector<PsgWrites> writes =
        replayFrames(standardSong(song), frames + 4, {}, TickPacing::everyCall);
    std::string error;
    std::vector<std::int16_t> pcm = renderVgm(makeVgm(writes, std::nullopt, evenTiming),
                                              samplesBeforeFrame(frames + 4, evenTiming), error);
    pcm.resize(2 * samplesBeforeFrame(frames, evenTiming));
    return pcm;
}

TEST(SongPass, TheLoopPlaysOnAsTheRoutineDoes) {
    // The restart row's noise control equals the row before it the first time round but not
    // the second (the routine writes it only then), and the other way round.
    struct Case {
        const char *name;
        unsigned firstPattern, restartRow, lastRow;
    };
    for (const Case c : {Case{"written only the second time", 4, 4, 6},
                         Case{"written only the first time", 6, 4, 4}}) {
        std::vector<std::uint8_t> song = markedSong({0, 1, 0x81}, 2, 2, c.firstPattern);
        for (std::size_t r = 0; r < 64; ++r)
            setRow(song, 1, r,
                   {toneWord(300, 3), toneWord(static_cast<unsigned>(100 + r), 5), 15,
                    noiseWord(r == 63 ? c.lastRow : c.restartRow, 2, 2)});
        const SongPass pass = passOf(song, evenTiming);
        ASSERT_EQ(pass.end, PassEnd::looped) << c.name;
        const std::size_t frames = 3 * pass.frames; // the loop taken twice
        std::string error;
        const std::vector<std::int16_t> looped =
            renderVgm(pass.vgm, samplesBeforeFrame(frames, evenTiming), error);
        const std::vector<std::int16_t> rom = romRender(song, frames);
        ASSERT_EQ(looped.size(), rom.size()) << c.name << error;
        std::size_t firstDifference = 0;
        while (firstDifference < rom.size() && looped[firstDifference] == rom[firstDifference])
            ++firstDifference;
        EXPECT_EQ(firstDifference, rom.size())
            << c.name << ": differs from second " << firstDifference / 2 / 44100.0;
    }
}

TEST(SongPass, TagAndLoopReadBackByAPlayer) {
    const Gd3Tag tag{u"Twenty byte song nam", u"Sega Master System", u"Warbler"};
    const SongPass pass = passOf(markedSong({0, 1, 2, 0x81}, 3), palTiming, 0, &tag);
    Music_Emu *emu = nullptr;
    ASSERT_EQ(gme_open_data(pass.vgm.data(), static_cast<long>(pass.vgm.size()), &emu, 44100),
              nullptr);
    gme_info_t *info = nullptr;
    ASSERT_EQ(gme_track_info(emu, &info, 0), nullptr);
    EXPECT_STREQ(info->song, "Twenty byte song nam");
    EXPECT_STREQ(info->system, "Sega Master System");
    EXPECT_STREQ(info->dumper, "Warbler");
    EXPECT_EQ(info->length, -1) << "a looping file has no end";
    // Lengths in milliseconds: 65 frames before the loop, 128 in it.
    const auto milliseconds = [](std::uint64_t frames) {
        return static_cast<double>(samplesBeforeFrame(frames, palTiming)) / 44.1;
    };
    EXPECT_NEAR(info->intro_length, milliseconds(65), 1.0);
    EXPECT_NEAR(info->loop_length, milliseconds(193) - milliseconds(65), 1.0);
    gme_free_info(info);
    gme_delete(emu);
}

TEST(PsgRegisters, FollowTheWritesAndRestoreThem) {
    PsgRegisters registers;
    // Tone 1 divider $2A5 (latch $A5, data $2A), tone 0 attenuation 3, noise white rate 2
    // then its attenuation 7; a data byte after an attenuation latch sets it whole.
    applyPsgWrites(registers, {0xA5, 0x2A, 0x93, 0xE6, 0xF7, 0xD1, 0x09});
    EXPECT_EQ(registers.toneDivider[1], 0x2A5);
    EXPECT_EQ(registers.attenuation[0], 3);
    EXPECT_EQ(registers.attenuation[2], 9);
    EXPECT_EQ(registers.attenuation[3], 7);
    EXPECT_TRUE(registers.noiseControlWritten);
    EXPECT_EQ(registers.noiseControl, 6);
    EXPECT_EQ(restoringWrites(registers),
              (PsgWrites{0x80, 0x00, 0x93, 0xA5, 0x2A, 0xBF, 0xC0, 0x00, 0xD9, 0xE6, 0xF7}));

    PsgRegisters copy;
    applyPsgWrites(copy, restoringWrites(registers));
    EXPECT_EQ(restoringWrites(copy), restoringWrites(registers));
    EXPECT_EQ(restoringWrites(PsgRegisters{}),
              (PsgWrites{0x80, 0x00, 0x9F, 0xA0, 0x00, 0xBF, 0xC0, 0x00, 0xDF, 0xFF}))
        << "no noise control before one is written";
}

TEST(Wav, RendersAToneAndWritesItAsItGoes) {
    // Tone 0 at divider 254 (440 Hz) at full volume for one second.
    std::vector<PsgWrites> frames(60);
    frames[0] = {0x8E, 0x0F, 0x90, 0xBF, 0xDF, 0xFF};
    const std::vector<std::uint8_t> vgm = makeVgm(frames, std::nullopt);
    const std::uint64_t samples = samplesBeforeFrame(60);
    std::string error;
    const std::vector<std::int16_t> pcm = renderVgm(vgm, samples, error);
    ASSERT_EQ(pcm.size(), 2 * samples) << error;
    int crossings = 0;
    double energy = 0;
    for (std::size_t i = 2; i < pcm.size(); i += 2) {
        energy += double(pcm[i]) * pcm[i];
        if ((pcm[i - 2] < 0) != (pcm[i] < 0))
            ++crossings;
    }
    EXPECT_GT(std::sqrt(energy / (pcm.size() / 2)), 1000.0);
    EXPECT_NEAR(crossings / 2.0, 440.0, 15.0);

    testing::ScratchDir dir;
    ByteFile file;
    ASSERT_TRUE(createWrite(file, dir.file("tone.wav")));
    ASSERT_EQ(writeWav(file, vgm, samples, error), WavResult::ok);
    ASSERT_TRUE(closeFile(file));
    const std::vector<std::uint8_t> wav = testing::readFile(dir.file("tone.wav"));
    ASSERT_EQ(wav.size(), wavHeaderBytes + 4 * samples);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(readLe32(wav.data(), 4), wav.size() - 8);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(readLe16(wav.data(), 22), 2);
    EXPECT_EQ(readLe32(wav.data(), 24), 44100u);
    EXPECT_EQ(readLe32(wav.data(), 40), 4 * samples);
    for (std::size_t i = 0; i < pcm.size(); i += 997)
        ASSERT_EQ(static_cast<std::int16_t>(readLe16(wav.data(), wavHeaderBytes + 2 * i)), pcm[i])
            << "value " << i;
}

} // namespace
} // namespace warbler
