// The PSG version and the original as streams of sound, rendered a piece at a time.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <utility>

#include "audio/module_stream.h"
#include "audio/playback.h"
#include "audio/wav_render.h"
#include "signals.h"
#include "tests/engine/fixtures.h"
#include "tests/extended/extended_fixtures.h"
#include "util/bytes.h"
#include "util/files.h"

namespace warbler {
namespace {

using namespace warbler::testing;

// Renders `samples` samples in pieces of varying size, as an output asks for them.
std::vector<std::int16_t> renderInPieces(PsgStream &stream, std::size_t samples) {
    std::vector<std::int16_t> out(2 * samples);
    std::size_t done = 0;
    // The piece lengths run 1, 8, 57, 400, 802, 1617, 1325 and so on, always from 1 to 1999. A
    // piece is never zero, so each turn either moves on or ends the loop.
    for (std::size_t piece = 1; done < samples; piece = piece * 7 % 1999 + 1) {
        const std::size_t count = std::min(piece, samples - done);
        // A sample is a left and a right value, so every offset into the buffer is doubled.
        const std::size_t got = renderPsgStream(stream, out.data() + 2 * done, count);
        done += got;
        if (got < count)
            break;
    }
    // When the stream stops short, only what it gave is kept, so a caller can tell from the size.
    out.resize(2 * done);
    return out;
}

PsgStream started(ReplaySong song, std::uint8_t position = 0, std::uint8_t row = 0,
                  const ConsoleTiming &timing = ntscTiming) {
    PsgStream stream;
    std::string error;
    EXPECT_TRUE(startPsgStream(stream, std::move(song), std::nullopt, timing, position, row, error))
        << error;
    return stream;
}

PsgStream started(std::vector<std::uint8_t> song, std::uint8_t position = 0, std::uint8_t row = 0,
                  const ConsoleTiming &timing = ntscTiming) {
    return started(standardSong(std::move(song)), position, row, timing);
}

// The extended song of a module of one pattern that plays round and round, module channel
// 0 (PSG tone 0) holding a note of `period` from row 0 to the end; with `busy`, channel 1
// plays a note of another period in every other row, which puts every part of the song at
// other offsets.
ReplaySong heldNoteSong(std::uint16_t period, bool busy) {
    modbuild::Song song = onePattern();
    song.restartPosition = 0;
    song.samples[0].repeatOffsetWords = 8; // a sample that loops sounds for ever
    song.samples[0].repeatLengthWords = 8;
    song.at(0, 0, 0) = {period, 1};
    for (std::size_t row = 0; busy && row < 64; row += 2)
        song.at(0, row, 1) = {static_cast<std::uint16_t>(160 + 12 * row), 1};
    const LoadedSong loaded = loadSong(song);
    return extendedSong(extended::encodeSong(loaded.module, loaded.options, loaded.file, {}).bytes);
}

TEST(PsgStream, PlaysWhatTheFileHoldsRoundAndRoundItsLoop) {
    const std::vector<std::uint8_t> song = markedSong({0, 1, 2, 0x81}, 3, 2, 5);
    const SongPass pass = passOf(song, ntscTiming);
    ASSERT_EQ(pass.end, PassEnd::looped);
    // Two and a half times the frames of the pass, so 1000 for a pass of 400, takes both
    // renderings past the end of the pass and back into the loop.
    const std::uint64_t samples = samplesBeforeFrame(pass.frames * 5 / 2);
    std::string error;
    const std::vector<std::int16_t> file = renderVgm(pass.vgm, samples, error);
    PsgStream stream = started(song);
    const std::vector<std::int16_t> streamed = renderInPieces(stream, samples);
    ASSERT_EQ(streamed.size(), file.size());
    EXPECT_TRUE(streamed == file);
    EXPECT_FALSE(stream.ended);
}

TEST(PsgStream, StartsAtTheRowAskedFor) {
    // Position 2 holds pattern 1, so a mix-up of position and pattern shows in the checks below.
    const std::vector<std::uint8_t> song = markedSong({0, 2, 1, 0x80}, 3, 6);
    PsgStream stream = started(song, 2, 10);
    setPsgAudible(stream, 0x01); // tone 0 alone, which carries the row's mark
    // An NTSC frame is about 735 samples, so 4000 samples end in the sixth frame. A row lasts six
    // frames here, and row 10 is still the current one when the place is read.
    const std::vector<std::int16_t> sound = renderInPieces(stream, 4000);
    EXPECT_EQ(stream.place.position, 2);
    EXPECT_EQ(stream.place.pattern, 1);
    EXPECT_EQ(stream.place.row, 10);
    // Pattern 1, row 10 has divider 1 + 64 + 10.
    EXPECT_NEAR(frequency(sound, 800, 3000), toneFrequency(75, ntscTiming), 30);

    // A place that holds no pattern starts the song at its beginning.
    PsgStream fallback = started(song, 3, 5);
    // This is under three frames, so the song is still in its first row.
    renderInPieces(fallback, 2000);
    EXPECT_EQ(fallback.place.position, 0);
    EXPECT_EQ(fallback.place.row, 0);
}

TEST(PsgStream, NewSongDataIsHeardFromTheNextRow) {
    const std::vector<std::uint8_t> low = oneVoiceSong({0, 0x80}, 1, 0, 400);
    const std::vector<std::uint8_t> high = oneVoiceSong({0, 0x80}, 1, 0, 100);
    const SongPass pass = passOf(low, ntscTiming);
    std::string error;
    const std::vector<std::int16_t> before = renderVgm(pass.vgm, 44100, error);

    for (const std::size_t heard : {1000u, 9000u, 20000u}) {
        PsgStream stream = started(low);
        std::vector<std::int16_t> sound = renderInPieces(stream, heard);
        replacePsgSong(stream, standardSong(high));
        // The next row is the first one whose tick falls on a frame not yet rendered.
        std::uint64_t nextRow = 0;
        for (const RowMark &mark : pass.rows) {
            if (mark.frame >= stream.frame) {
                nextRow = mark.frame;
                break;
            }
        }
        const std::vector<std::int16_t> after = renderInPieces(stream, 20000);
        sound.insert(sound.end(), after.begin(), after.end());
        const std::size_t change = samplesBeforeFrame(nextRow);
        ASSERT_LT(change, 30000u);
        EXPECT_TRUE(std::equal(sound.begin(), sound.begin() + 2 * change, before.begin()))
            << "heard " << heard << ": the old data up to the next row";
        EXPECT_NEAR(frequency(sound, change + 50, 4000), toneFrequency(100, ntscTiming), 60)
            << "heard " << heard << ": the new data from the next row";
    }
}

TEST(PsgStream, AnotherExtendedSongIsHeardFromTheNextRowAsItPlaysThere) {
    // The routine's offsets in the song playing mean nothing in the other one: it starts
    // at the row, as if it had played up to it.
    const ReplaySong low = heldNoteSong(428, false);
    const ReplaySong high = heldNoteSong(214, true);
    for (const std::size_t heard : {9000u, 30000u}) {
        PsgStream stream = started(low);
        setPsgAudible(stream, 0x01);
        std::vector<std::int16_t> sound = renderInPieces(stream, heard);
        const double lowFrequency = frequency(sound, heard / 2, heard / 3);
        const auto next =
            std::find_if(stream.segment.rows.begin(), stream.segment.rows.end(),
                         [&](const RowMark &mark) { return mark.frame >= stream.frame; });
        ASSERT_NE(next, stream.segment.rows.end());
        const std::size_t change = samplesBeforeFrame(stream.firstFrame + next->frame);
        const SongPlace place{next->position, next->pattern, next->row};
        replacePsgSong(stream, high);
        // 9 s: past the pattern's end (64 rows of 6 ticks at 50 ticks a second), round again.
        const std::vector<std::int16_t> after = renderInPieces(stream, 9 * 44100);
        sound.insert(sound.end(), after.begin(), after.end());
        EXPECT_FALSE(stream.ended);

        PsgStream alone = started(high, place.position, place.row);
        setPsgAudible(alone, 0x01);
        const double highFrequency = frequency(renderInPieces(alone, 6000), 1000, 4000);
        ASSERT_GT(highFrequency, 1.5 * lowFrequency);
        EXPECT_NEAR(frequency(sound, change + 500, 4000), highFrequency, 20) << "heard " << heard;
        EXPECT_NEAR(frequency(sound, sound.size() / 2 - 5000, 4000), highFrequency, 20)
            << "heard " << heard;
    }
}

TEST(PsgStream, MutedChannelsAreSilent) {
    struct Case {
        std::size_t voice;
        ChannelMix mix;
        bool heard;
    };
    // A mix is four mute flags, one per channel, and then the solo channel, if there is one. With
    // channel 3 solo, voice 2 is silent although its own flag is clear.
    const Case cases[] = {
        {0, {}, true},
        {0, {{true, false, false, false}, std::nullopt}, false},
        {1, {{true, false, false, false}, std::nullopt}, true},
        {2, {{false, false, false, false}, 3}, false},
        {3, {{false, false, false, true}, 3}, true}, // a solo channel sounds, muted or not
        {3, {{false, false, false, true}, std::nullopt}, false},
    };
    for (const Case &c : cases) {
        PsgStream stream = started(oneVoiceSong({0, 0x80}, 1, c.voice, 200));
        setPsgAudible(stream, audibleChannels(c.mix));
        const std::vector<std::int16_t> sound = renderInPieces(stream, 20000);
        // The window runs from sample 5000 to the last one rendered. Comparing the two truth
        // values makes a voice that sounds when it should be silent fail as well.
        EXPECT_EQ(rms(sound, 5000, 15000) > 500, c.heard)
            << "voice " << c.voice << ", audible " << int(audibleChannels(c.mix));
    }
}

TEST(PsgStream, PlaysOnFromOneSegmentToTheNext) {
    // A segment holds 600 frames here (ten minutes at one frame a second), 12 s of sound.
    const ConsoleTiming shortSegments{palTiming.psgClock, palTiming.cyclesPerFrame, 1,
                                      TickPacing::everyCall};
    // The checks below look for a cut at frame 600; with another limit they would pass over the
    // wrong place.
    ASSERT_EQ(segmentFrameLimit(shortSegments), 600u);
    const std::vector<std::uint8_t> song = markedSong({0, 1, 2, 3, 0x80}, 4, 3);
    PsgStream stream = started(song, 0, 0, shortSegments);
    setPsgAudible(stream, 0x01);
    std::vector<SongPlace> places;
    std::vector<std::int16_t> sound;
    // One frame is rendered per turn, so places[frame] is the place as it stands after that frame.
    // The piece lengths are differences of running totals, so rounding a frame to whole samples
    // never adds up to a drift.
    for (std::uint64_t frame = 0; frame < 900; ++frame) {
        const std::vector<std::int16_t> piece =
            renderInPieces(stream, samplesBeforeFrame(frame + 1, shortSegments) -
                                       samplesBeforeFrame(frame, shortSegments));
        sound.insert(sound.end(), piece.begin(), piece.end());
        places.push_back(stream.place);
    }
    // Frame 1 + 3k plays row k: the rows go on through the cut at frame 600.
    for (std::uint64_t frame = 1; frame < 900; ++frame) {
        // Frame 600 gives row 199, which is row 7 of position 3, and frame 601 starts row 200.
        // Frame 769 gives row 256, where the remainder by 4 brings the position back to 0.
        const std::uint64_t row = (frame - 1) / 3;
        EXPECT_EQ(places[frame].position, row / 64 % 4) << "frame " << frame;
        EXPECT_EQ(places[frame].row, row % 64) << "frame " << frame;
    }
    for (std::uint64_t frame = 590; frame < 620; ++frame) {
        const std::size_t from = samplesBeforeFrame(frame, shortSegments);
        // The order is 0, 1, 2, 3, so pattern and position agree and the divider is one more than
        // the running row: 200 at frame 600, 201 at frame 601.
        const unsigned divider = static_cast<unsigned>(1 + (frame - 1) / 3);
        // 887 samples are about one frame at this timing, so each frame is measured by itself and
        // a gap at the cut cannot hide among its neighbours.
        EXPECT_GT(rms(sound, from, 887), 1000) << "frame " << frame;
        // Neighbouring rows differ by only about half a percent in pitch here, so this check shows
        // that the right tone goes on; the exact row is checked by the places above.
        EXPECT_NEAR(frequency(sound, from, 887), toneFrequency(divider, shortSegments),
                    toneFrequency(divider, shortSegments) * 0.1)
            << "frame " << frame;
    }
}

// Two minutes of notes, one every eight rows at speed 6 with silence between, in 16 song
// positions; the song then ends.
std::vector<std::uint8_t> longNoteSong() {
    std::vector<std::uint8_t> order;
    for (std::uint8_t p = 0; p < 16; ++p)
        order.push_back(p % 4);
    order.push_back(0x80 | 16); // the end, going on from itself: silence
    std::vector<std::uint8_t> song = songBlock(order, 4);
    for (std::size_t p = 0; p < 4; ++p)
        for (std::size_t r = 0; r < 64; ++r) {
            const unsigned divider = static_cast<unsigned>(150 + 20 * p + r / 8);
            const std::uint16_t tone = r % 8 == 0   ? toneWord(divider, 0)
                                       : r % 8 == 4 ? toneWord(divider, 15)
                                                    : 0;
            setRow(song, p, r, {tone, 15, 15, noiseWord(0, 15, 6)});
        }
    return song;
}

// The WAV file keeps the VGM's time, as the console does: its length is the VGM's, and every
// note starts where the VGM starts it, within a sample per second of song (libgme at 44.1 kHz
// is 500 ppm fast at NTSC and 201 ppm slow at PAL: 2700 and 1070 samples after two minutes).
TEST(Wav, KeepsTheTimeOfTheVgmFile) {
    const std::vector<std::uint8_t> song = longNoteSong();
    for (const ConsoleTiming &timing : {ntscTiming, palTiming}) {
        const std::string name = timing.framesPerSecond == 60 ? "NTSC" : "PAL";
        const SongPass pass = passOf(song, timing);
        ASSERT_EQ(pass.end, PassEnd::ended) << name;
        const std::uint64_t samples = readLe32(pass.vgm.data(), 0x18);
        ASSERT_EQ(samples, samplesBeforeFrame(pass.frames, timing)) << name;
        ASSERT_GT(samples, 110u * 44100) << name;

        ScratchDir dir;
        ByteFile file;
        ASSERT_TRUE(createWrite(file, dir.file("song.wav")));
        std::string error;
        ASSERT_EQ(writeWav(file, pass.vgm, samples, error), WavResult::ok) << error;
        ASSERT_TRUE(closeFile(file));
        const std::vector<std::uint8_t> wav = readFile(dir.file("song.wav"));
        ASSERT_EQ(wav.size(), wavHeaderBytes + 4 * samples) << name;
        std::vector<std::int16_t> sound((wav.size() - wavHeaderBytes) / 2);
        for (std::size_t i = 0; i < sound.size(); ++i)
            sound[i] = static_cast<std::int16_t>(readLe16(wav.data(), wavHeaderBytes + 2 * i));

        // How late each note starts against the VGM, the first one's lateness (the few
        // samples the band-limited step takes to pass the threshold) taken off.
        std::vector<std::pair<double, double>> drifts; // seconds, samples
        std::optional<double> firstLate;
        for (const RowMark &mark : pass.rows) {
            if (mark.row % 8 != 0)
                continue;
            // The VGM starts the note at the start of the frame whose tick plays the row; the
            // search begins in the silence before it.
            const std::uint64_t due = samplesBeforeFrame(mark.frame, timing);
            const std::uint64_t from = due > 4000 ? due - 4000 : 0;
            const std::vector<std::int16_t> after(
                sound.begin() + 2 * from,
                sound.begin() + 2 * std::min<std::uint64_t>(from + 8000, samples));
            const double late = static_cast<double>(onset(after, 1000) + from) - due;
            if (!firstLate)
                firstLate = late;
            drifts.emplace_back(static_cast<double>(due) / 44100, late - *firstLate);
        }
        ASSERT_EQ(drifts.size(), 16u * 8) << name;
        EXPECT_NEAR(*firstLate, 4, 4) << name;
        double worst = 0;
        for (const auto &[seconds, drift] : drifts) {
            EXPECT_LE(std::abs(drift), std::max(1.0, seconds))
                << name << ": the note at " << seconds << " s";
            if (seconds > 10)
                worst = std::max(worst, std::abs(drift) / seconds);
        }
        std::printf("%s: %.1f s, the last note %+.0f samples off; the farthest %.3f samples a "
                    "second from the VGM's time\n",
                    name.c_str(), drifts.back().first, drifts.back().second, worst);
        RecordProperty(name + " samples a second", std::to_string(worst));
    }
}

TEST(ModuleStream, PlaysTheModuleFromAPlace) {
    const std::vector<std::uint8_t> file = readFile(sourceDir() + "/examples/demo.mod");
    ModuleStream stream;
    std::string error;
    ASSERT_TRUE(openModuleStream(stream, file, error)) << error;
    std::vector<std::int16_t> sound(2 * 44100);
    EXPECT_EQ(renderModuleStream(stream, sound.data(), 44100), 44100u);
    EXPECT_GT(rms(sound, 0, 44100), 500);
    // The place is read straight after the seek, with nothing rendered in between.
    seekModuleStream(stream, 2, 16);
    EXPECT_EQ(modulePlace(stream).position, 2);
    EXPECT_EQ(modulePlace(stream).row, 16);
    // The order table of a MOD file starts at byte 952, after a 20-byte title, 31 sample headers
    // of 30 bytes, the song length and the restart byte.
    EXPECT_EQ(modulePlace(stream).pattern, file[952 + 2]);

    // 100 bytes are far fewer than the header of a MOD file needs.
    const std::vector<std::uint8_t> junk(100, 0x55);
    ModuleStream refused;
    EXPECT_FALSE(openModuleStream(refused, junk, error));
    EXPECT_FALSE(error.empty());
}

// The original with the PSG version's mix: each PSG channel muted or left out silences the
// module channel the conversion gives it in the pattern playing. Every module channel holds
// a tone of its own; pattern 0 leaves the channels in place (noise source 3), pattern 1 puts
// module channel 1 on the noise channel and module channel 3 on tone 2.
TEST(ModuleStream, TheMixSilencesTheModuleChannelsTheConversionRoutesThere) {
    modbuild::Song song = squareWaveSong();
    song.songLength = 2;
    song.order = {0, 1};
    song.patterns.clear();
    constexpr std::array<std::uint16_t, 4> periods = {428, 320, 254, 190};
    for (std::size_t pattern = 0; pattern < 2; ++pattern)
        for (std::size_t channel = 0; channel < 4; ++channel)
            song.at(pattern, 0, channel) = {periods[channel], 1, 0xF, 1}; // speed 1: 1.28 s
    const std::vector<std::uint8_t> file = modbuild::build(song);
    NoiseSources sources = unmovedNoiseSources();
    sources[1] = 1;
    const auto heardChannels = [&](const std::vector<std::int16_t> &sound, std::size_t from) {
        std::string heard;
        for (std::size_t c = 0; c < 4; ++c) {
            const double level = toneLevel(sound, from, 8820, 3546895.0 / 32 / periods[c]);
            heard += level > 2000 ? static_cast<char>('0' + c) : level < 500 ? '-' : '?';
        }
        return heard;
    };

    const struct {
        const char *name;
        ChannelMix mix;
        const char *pattern0; // the module channels heard, by number
        const char *pattern1;
    } cases[] = {
        {"all", {}, "0123", "0123"},
        {"tone 1 muted", {{true, false, false, false}, std::nullopt}, "-123", "-123"},
        {"tone 2 muted", {{false, true, false, false}, std::nullopt}, "0-23", "012-"},
        {"the noise muted", {{false, false, false, true}, std::nullopt}, "012-", "0-23"},
        {"tone 2 alone", {{}, 1}, "-1--", "---3"},
        {"the noise alone", {{}, 3}, "---3", "-1--"},
    };
    for (const auto &c : cases) {
        ModuleStream stream;
        std::string error;
        setModuleMix(stream, sources, audibleChannels(c.mix));
        ASSERT_TRUE(openModuleStream(stream, file, error)) << error;
        // From pattern 0 on into pattern 1, in pieces as an output asks for them.
        std::vector<std::int16_t> sound(2 * 44100 * 2);
        for (std::size_t at = 0; at < 88200; at += playbackBufferSamples)
            renderModuleStream(stream, sound.data() + 2 * at,
                               std::min<std::size_t>(playbackBufferSamples, 88200 - at));
        EXPECT_EQ(heardChannels(sound, 22050), c.pattern0) << c.name << ", pattern 0";
        EXPECT_EQ(heardChannels(sound, 66150), c.pattern1) << c.name << ", pattern 1";

        // Started in pattern 1, and with the mix changed while it plays.
        seekModuleStream(stream, 1, 0);
        renderModuleStream(stream, sound.data(), 22050);
        EXPECT_EQ(heardChannels(sound, 4410), c.pattern1) << c.name << ", from pattern 1";
        setModuleMix(stream, sources, 0x0F);
        renderModuleStream(stream, sound.data(), 22050);
        EXPECT_EQ(heardChannels(sound, 4410), "0123") << c.name << ", all again";
    }
}

} // namespace
} // namespace warbler
