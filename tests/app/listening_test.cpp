// Listening in the interactive program on the in-memory console and the in-memory sound
// output: where the play keys start, what the channel and A/B keys hand to the engine, the
// song following a changed option, and the state the key window tells.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/list_tables.h"
#include "app/listening.h"
#include "app/listening_status.h"
#include "audio/memory_output.h"
#include "audio/song_block.h"
#include "scripted_run.h"
#include "tests/analysis/analysis_fixture.h"
#include "tests/audio/signals.h"
#include "ui/memory_console.h"

namespace warbler {
namespace {

using testing::waitFor;

// Three positions playing patterns 2, 0 and 1; pattern 3 is in the file but not in the song.
// Sample 2 sounds first at position 0, row 3; sample 3 at position 1, row 7 (its note after
// the break in pattern 2 is never played); sample 4 is named without a note in pattern 0
// on a silent channel and first played at position 2, row 20; sample 1 at position 2, row 0;
// sample 5 never; sample 6 is named alone and played by a note without a number at position
// 2, row 40; sample 7 named alone at row 50 is taken up there by the note of sample 1.
// Samples 3 to 7 loop; sample 8, which has no data, sounds nowhere.
modbuild::Song placesSong() {
    modbuild::Song song = testing::smallSong();
    for (std::size_t i = 2; i < 7; ++i)
        song.samples[i] = {"looping", 64, 0, 8, std::vector<std::int8_t>(16, 30)};
    song.songLength = 3;
    song.order = {2, 0, 1, 3};
    song.patterns.clear();
    song.at(3, 0, 0) = {428, 5, 0, 0};
    song.at(2, 3, 1) = {428, 2, 0, 0};
    song.at(2, 10, 3) = {0, 0, 0xD, 0};
    song.at(2, 12, 0) = {428, 3, 0, 0};
    song.at(0, 1, 2) = {0, 4, 0, 0};
    song.at(0, 7, 2) = {214, 3, 0, 0};
    song.at(1, 0, 0) = {428, 1, 0, 0};
    song.at(1, 20, 3) = {856, 4, 0, 0};
    song.at(1, 30, 1) = {0, 6, 0, 0};
    song.at(1, 40, 1) = {428, 0, 0, 0};
    song.at(1, 50, 0) = {0, 7, 0, 0};
    song.at(1, 60, 0) = {428, 8, 0, 0};
    return song;
}

TEST(PlayKeys, PatternAndSampleSpots) {
    testing::ScratchDir dir;
    const std::vector<std::uint8_t> bytes = modbuild::build(placesSong());
    testing::writeFile(dir.file("places.mod"), bytes);
    Module module;
    OptionSet options;
    resetOptions(options);
    ASSERT_EQ(loadModule(dir.file("places.mod"), module, options), LoadResult::ok);

    const struct {
        std::size_t pattern;
        SongSpot spot;
    } patterns[] = {{2, {0, 0}}, {0, {1, 0}}, {1, {2, 0}}, {3, {0, 0}}};
    for (const auto &c : patterns)
        EXPECT_EQ(patternSpot(module, c.pattern), c.spot) << "pattern " << c.pattern;

    const struct {
        std::size_t sample;
        SongSpot spot;
    } samples[] = {{1, {0, 3}},  {2, {1, 7}},  {3, {2, 20}}, {0, {2, 0}}, {4, {0, 0}},
                   {5, {2, 40}}, {6, {2, 50}}, {7, {0, 0}},  {30, {0, 0}}};
    for (const auto &c : samples)
        EXPECT_EQ(sampleSpot(module, bytes, c.sample), c.spot) << "sample " << c.sample;
    // A file cut short inside its first pattern: what is missing has no notes.
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + patternOffset(0) + 40);
    EXPECT_EQ(sampleSpot(module, cut, 1), (SongSpot{0, 0}));
    EXPECT_EQ(sampleSpot(module, cut, 3), (SongSpot{0, 0}));
}

// A session on a loaded module whose sound goes to the in-memory output, without a screen.
struct Listener : ::testing::Test {
    testing::ScratchDir dir;
    MemoryOutput out;
    Session session;

    void SetUp() override {
        resetMemoryConsole();
        out.speed = 8;
        session.listening.output = memoryOutput(out);
        resetOptions(session.document.options);
    }
    void load(const modbuild::Song &song) {
        testing::writeFile(dir.file("song.mod"), modbuild::build(song));
        ASSERT_EQ(loadModuleKeepingBytes(dir.file("song.mod"), session.document.module,
                                         session.document.options, session.document.moduleBytes),
                  LoadResult::ok);
    }
    std::vector<std::int16_t> handed() {
        std::lock_guard guard(out.lock);
        return out.values;
    }
    std::size_t flushesSoFar() {
        std::lock_guard guard(out.lock);
        return out.flushes;
    }
    // Waits for `seconds` more of sound; the loudness of its last tenth of a second.
    double loudnessAfter(double seconds) {
        std::size_t until = 0;
        {
            std::lock_guard guard(out.lock);
            until = out.values.size() / 2 + static_cast<std::size_t>(seconds * 44100);
        }
        EXPECT_TRUE(waitFor([&] {
            std::lock_guard guard(out.lock);
            return out.values.size() / 2 >= until;
        }));
        const std::vector<std::int16_t> values = handed();
        return testing::rms(values, values.size() / 2 - 4410, 4410);
    }
    void press(std::uint8_t code, PlayFrom from = PlayFrom::songStart, std::size_t current = 0) {
        EXPECT_TRUE(
            listeningKey(session.document, session.listening, {code, false}, from, current));
    }
};

TEST_F(Listener, ThePlayKeyStartsAtThePatternAndStopsAgain) {
    load(placesSong());
    press(' ', PlayFrom::pattern, 0);
    EXPECT_TRUE(isPlaying(session.listening.playback));
    ASSERT_TRUE(waitFor([&] { return handed().size() >= 2 * 4096; }));

    // What was handed over is the PSG version from position 1, where pattern 0 plays.
    PlaybackSong song;
    ASSERT_EQ(makePlaybackSong(session.document.module, session.document.moduleBytes,
                               session.document.options, ntscTiming, song),
              SongBlockResult::ok);
    PsgStream reference;
    std::string error;
    ASSERT_TRUE(startPsgStream(reference, song.block, song.stereo, song.timing, 1, 0, error));
    std::vector<std::int16_t> expected(2 * 4096);
    renderPsgStream(reference, expected.data(), 4096);
    const std::vector<std::int16_t> first = handed();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), first.begin()));

    EXPECT_TRUE(
        listeningKey(session.document, session.listening, {keyF5, true}, PlayFrom::pattern, 0));
    EXPECT_FALSE(isPlaying(session.listening.playback));
    EXPECT_FALSE(
        listeningKey(session.document, session.listening, {'x', false}, PlayFrom::songStart, 0));
    EXPECT_FALSE(
        listeningKey(session.document, session.listening, {keyF1, true}, PlayFrom::songStart, 0));
}

// The module's bytes are read once, at the start: a file changed or removed afterwards
// changes neither what plays (the song data and the place a sample is first played) nor what
// G suggests.
TEST_F(Listener, TheSoundAndTheSuggestionsKeepToTheModuleAsLoaded) {
    load(testing::drumsOnChannelOne());
    const Module &module = session.document.module;
    const std::vector<std::uint8_t> loaded = session.document.moduleBytes;
    PlaybackSong song;
    ASSERT_EQ(makePlaybackSong(module, loaded, session.document.options, ntscTiming, song),
              SongBlockResult::ok);
    const SongSpot hiHat = sampleSpot(module, loaded, 1);
    EXPECT_EQ(hiHat, (SongSpot{0, 4}));
    const std::size_t last = module.highestPattern;
    const std::vector<Suggestion> suggested = analysedValues(
        module, loaded, session.document.options, OptionTable::noiseChannelSource, last);
    ASSERT_EQ(suggested.size(), last + 1);
    EXPECT_EQ(suggested[0].value, 1) << "the drums of channel 1 on the noise channel";

    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "the file removed" : "another song in the file");
        if (removed)
            std::filesystem::remove(dir.file("song.mod"));
        else
            testing::writeFile(dir.file("song.mod"), modbuild::build(testing::squareWaveSong()));
        session.document.options.noiseChannelSource.fill(3); // as when `song` was made
        {
            std::lock_guard guard(out.lock);
            out.values.clear();
        }
        press(' ', PlayFrom::sample, 1);
        ASSERT_TRUE(waitFor([&] { return handed().size() >= 2 * 4096; }));
        const std::size_t flushes = flushesSoFar();
        press(' ');
        // The stop is a message: until the audio thread has taken it (and dropped what the
        // output held) a buffer it was handing over may still arrive, and land in front of
        // the next round's sound.
        ASSERT_TRUE(waitFor([&] { return flushesSoFar() > flushes; }));
        PsgStream reference;
        std::string error;
        ASSERT_TRUE(startPsgStream(reference, song.block, song.stereo, song.timing, hiHat.position,
                                   hiHat.row, error));
        std::vector<std::int16_t> expected(2 * 4096);
        renderPsgStream(reference, expected.data(), 4096);
        const std::vector<std::int16_t> first = handed();
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), first.begin()));

        std::vector<std::string> explanation;
        EXPECT_TRUE(
            fillSuggestions(session.document, OptionTable::noiseChannelSource, last, explanation));
        for (std::size_t p = 0; p <= last; ++p)
            EXPECT_EQ(session.document.options.noiseChannelSource[p], suggested[p].value)
                << "pattern " << p;
    }
}

TEST_F(Listener, ChannelKeysAndAChangedOptionChangeTheSound) {
    load(testing::squareWaveSong());
    press(' ');
    EXPECT_GT(loudnessAfter(0.3), 1000) << "tone 1 plays module channel 0";
    press('q');
    EXPECT_LT(loudnessAfter(0.3), 50) << "tone 1 muted";
    press('Q');
    press('f');
    EXPECT_LT(loudnessAfter(0.3), 50) << "the noise alone plays module channel 3: silence";

    // The noise channel takes module channel 0: heard from the next row on.
    session.document.options.noiseChannelSource.fill(0);
    optionsChanged(session.document, session.listening);
    EXPECT_GT(loudnessAfter(0.5), 500) << "the noise plays the note now";
    press('F');
    press('a');
    EXPECT_LT(loudnessAfter(0.3), 50) << "tone 1 plays module channel 3 now";

    EXPECT_EQ(listeningStatus(session.listening)[0], "Sound: playing the PSG version");
    EXPECT_EQ(listeningStatus(session.listening)[1], "PSG channels heard: tone 1");
    press('\t');
    EXPECT_LT(loudnessAfter(0.3), 50)
        << "the original with the same mix: tone 1 alone, and it plays module channel 3";
    EXPECT_EQ(listeningStatus(session.listening)[0], "Sound: playing the original module");
    press('f');
    EXPECT_GT(loudnessAfter(0.3), 300) << "the noise alone: module channel 0 in the original";
    press(' ');
    EXPECT_EQ(listeningStatus(session.listening)[0],
              "Sound: stopped; the play key plays the original module");
}

TEST_F(Listener, AChangedStereoMaskStartsAgainWhereTheSongIs) {
    load(testing::squareWaveSong());
    press(' ', PlayFrom::pattern, 1);
    loudnessAfter(0.3);
    std::size_t flushes = 0;
    {
        std::lock_guard guard(out.lock);
        flushes = out.flushes;
    }
    session.document.options.gameGearStereo = 1;
    session.document.options.stereoMask = {1, 1, 1, 1, 0, 0, 0, 0}; // right only
    optionsChanged(session.document, session.listening);
    EXPECT_EQ(session.listening.stereo, std::optional<std::uint8_t>(0x0F));
    loudnessAfter(0.3);
    const std::vector<std::int16_t> values = handed();
    double left = 0, right = 0;
    for (std::size_t i = values.size() - 8820; i < values.size(); i += 2) {
        left += std::abs(values[i]);
        right += std::abs(values[i + 1]);
    }
    EXPECT_LT(left, right / 20) << "the right channel only";
    EXPECT_GT(right, 0);
    std::lock_guard guard(out.lock);
    EXPECT_EQ(out.flushes, flushes + 1) << "started again";
}

TEST_F(Listener, WithoutSoundOutputThePlayKeyShowsTheNotice) {
    load(testing::squareWaveSong());
    out.refuseWith = "Connection refused";
    ASSERT_TRUE(initScreen());
    scriptKeys({'x'});
    press(' ');
    const ScreenBuffer &box = presentedPictures().back().screen;
    EXPECT_EQ(rowText(box, 9, 2, 14), "Error message");
    EXPECT_EQ(rowText(box, 11, 2, 36), "no sound output: Connection refused");
    EXPECT_EQ(listeningStatus(session.listening)[0], "Sound: no sound output: Connection refused");
    // The other keys still work, on nothing.
    press('w');
    press('\t');
    EXPECT_EQ(out.writes, 0u);
}

TEST(StatusLine, SaysWhatIsHeardWhereInEightyColumns) {
    const auto heardAt = [](std::uint8_t position, std::uint8_t pattern, std::uint8_t row,
                            double seconds) {
        HeardPlace heard;
        heard.playing = true;
        heard.place = {position, pattern, row};
        heard.seconds = seconds;
        return heard;
    };
    ChannelMix muted;
    muted.muted = {false, true, false, true};
    ChannelMix solo = muted;
    solo.solo = 3;
    const struct {
        HeardPlace heard;
        SoundSource source;
        ChannelMix mix;
        std::string text;
    } cases[] = {
        {heardAt(0, 0, 0, 0),
         SoundSource::psg,
         {},
         " PSG version  position 0    pattern 0    row 0   0:00.0    heard 1 2 3 N"},
        {heardAt(3, 17, 42, 83.46), SoundSource::original, muted,
         " Original     position 3    pattern 17   row 42  1:23.4    heard 1 - 3 -"},
        {heardAt(127, 127, 63, 5999.99), SoundSource::psg, solo,
         " PSG version  position 127  pattern 127  row 63  99:59.9   solo noise"},
    };
    for (const auto &c : cases) {
        const std::string text = statusLineText(c.heard, c.source, c.mix);
        EXPECT_EQ(text, c.text);
        EXPECT_LE(text.size(), 80u);
    }
}

TEST_F(ScriptedRun, TheStatusLineStandsOnTheBottomRowWhileTheSoundPlays) {
    out.speed = 8;
    session.listening.output = memoryOutput(out);
    const std::string name = song(testing::squareWaveSong());
    // Play, mute tone 2, solo the noise, stop, F1; play again, and quit while it plays.
    scriptKeys({' ', 'w', 'f', pressF5, pressF1, 'x', ' ', pressEnd, pressEnter});
    EXPECT_EQ(runWarbler(session, name), 0);
    const std::string shownBefore = rowText(before, 24);
    const std::string firstPart = " PSG version  position ";
    const struct {
        std::size_t fromEnd;  // the picture at the key read counted from the end
        std::string channels; // "" for no status line
    } steps[] = {
        {8, ""}, {7, "heard 1 2 3 N"}, {6, "heard 1 - 3 N"}, {5, "solo noise"}, {4, ""}, {3, ""},
        {2, ""}, {1, "solo noise"},    {0, "solo noise"}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.fromEnd);
        const ScreenBuffer &shown = shownBeforeKey(step.fromEnd);
        const std::string bottom = rowText(shown, 24);
        if (step.channels.empty()) {
            EXPECT_EQ(bottom, shownBefore);
            continue;
        }
        EXPECT_EQ(bottom.substr(0, firstPart.size()), firstPart);
        EXPECT_NE(bottom.find("  " + step.channels + " "), std::string::npos) << bottom;
        EXPECT_EQ(rowBackgrounds(shown, 24), std::string(80, '1'));
        for (int row = 0; row < 24; ++row)
            EXPECT_EQ(rowText(shown, row), rowText(shownBeforeKey(8), row)) << "row " << row;
    }
    EXPECT_EQ(rowText(shownBeforeKey(3), 1, 1, 20), "Keys: Control center");
    expectRestored();
    EXPECT_EQ(rowText(presentedPictures().back().screen, 24), shownBefore) << "gone at the end";
}

TEST_F(ScriptedRun, ALostSoundServerTakesTheStatusLineAwayAndF1SaysWhy) {
    out.speed = 8;
    session.listening.output = memoryOutput(out);
    const std::string name = song(testing::squareWaveSong());
    scriptKeys({' '});
    // Once the sound plays, the server goes away; then F1, and the play key connects again.
    bool lost = false;
    onScriptUsedUp([&] {
        if (lost)
            return;
        lost = true;
        changeMemoryOutput(out, [](MemoryOutput &o) { o.loseWith = "Connection terminated"; });
        EXPECT_TRUE(waitFor([&] { return !isPlaying(session.listening.playback); }));
        changeMemoryOutput(out, [](MemoryOutput &o) { o.loseWith.clear(); });
        scriptKeys({pressF1, 'x', ' ', pressEnd, pressEnter});
    });
    EXPECT_EQ(runWarbler(session, name), 0);
    EXPECT_EQ(rowText(shownBeforeKey(5), 24), rowText(before, 24)) << "before the play key";
    EXPECT_NE(rowText(shownBeforeKey(4), 24).find(" PSG version "), std::string::npos);
    const ScreenBuffer &keys = shownBeforeKey(3);
    EXPECT_EQ(rowText(keys, 1, 1, 20), "Keys: Control center");
    EXPECT_EQ(rowText(keys, 16, 1, 47), "Sound: the sound stopped: Connection terminated");
    EXPECT_EQ(rowText(keys, 24), rowText(before, 24)) << "no status line without sound";
    EXPECT_EQ(rowText(shownBeforeKey(2), 24), rowText(before, 24));
    EXPECT_NE(rowText(shownBeforeKey(1), 24).find(" PSG version "), std::string::npos)
        << "playing again";
    expectRestored();
}

} // namespace
} // namespace warbler
