// The playback engine on its audio thread, handing its sound to the in-memory output.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/memory_output.h"
#include "audio/module_stream.h"
#include "audio/song_block.h"
#include "signals.h"
#include "tests/engine/fixtures.h"

namespace warbler {
namespace {

using namespace warbler::testing;
using namespace std::chrono_literals;

// Returns a copy made under the lock, because the audio thread may be writing meanwhile. The copy
// stays as it is while the engine plays on, so a test can compare it at leisure.
std::vector<std::int16_t> handedOver(MemoryOutput &out) {
    std::lock_guard guard(out.lock);
    return out.values;
}

// One sample is two values, one for each stereo side: 88200 values are 44100 samples, a second of
// sound.
std::size_t samplesHanded(MemoryOutput &out) {
    std::lock_guard guard(out.lock);
    return out.values.size() / 2;
}

// Waits until `seconds` more of sound have been handed over; returns the samples handed.
std::size_t playOn(MemoryOutput &out, double seconds) {
    // The goal counts from what has been handed over at the call, not from the start of the song:
    // 0.5 seconds asks for 22050 samples more.
    const std::size_t until = samplesHanded(out) + static_cast<std::size_t>(seconds * 44100);
    // A timeout fails the test but does not end it; the count returned is read afresh and may lie
    // beyond the goal.
    EXPECT_TRUE(waitFor([&] { return samplesHanded(out) >= until; }));
    return samplesHanded(out);
}

// The output before the playback, as the lifetime rule of audio/playback.h asks.
struct Engine {
    MemoryOutput out;
    // Members are destroyed in reverse order, so the playback goes first, while the output it
    // writes to still exists.
    Playback playback;
    Engine() {
        out.speed = 8; // eight seconds of sound a second
        openPlayback(playback, memoryOutput(out));
    }
};

// Reads the example module with default options and NTSC timing. The module's own bytes must come
// along with the converted block, as the tests of the original sound need them.
PlaybackSong demoSong() {
    Module module;
    OptionSet options;
    resetOptions(options);
    EXPECT_EQ(loadModule(sourceDir() + "/examples/demo.mod", module, options), LoadResult::ok);
    PlaybackSong song;
    EXPECT_EQ(readPlaybackSong(module, options, ntscTiming, song), SongBlockResult::ok);
    EXPECT_FALSE(song.moduleFile.empty());
    return song;
}

// Fills in the block alone. The module bytes stay empty, so such a song has no original to switch
// to.
PlaybackSong blockSong(std::vector<std::uint8_t> block) {
    PlaybackSong song;
    song.block = standardSong(std::move(block));
    return song;
}

TEST(Playback, WithoutASoundDeviceOneLineAndNothingElse) {
    Engine engine;
    engine.out.refuseWith = "Connection refused";
    EXPECT_EQ(playbackStatus(engine.playback).output, OutputState::closed)
        << "nothing is connected before a start";
    // The start itself returns no result: whether the output opened is learned from
    // awaitPlaybackStart, here within five seconds.
    startPlayback(engine.playback, blockSong(markedSong({0, 0x80}, 1)), 0, 0);
    const PlaybackStatus status = awaitPlaybackStart(engine.playback, 5s);
    EXPECT_EQ(status.output, OutputState::closed);
    EXPECT_EQ(status.problem, "no sound output: Connection refused");
    EXPECT_EQ(status.problems, 1u);
    EXPECT_FALSE(isPlaying(engine.playback));
    EXPECT_FALSE(heardPlace(engine.playback).playing);
    // With the output closed, a change of source, a new song and a stop must all pass without
    // touching it. The counts below prove it: no write, and no second attempt to open.
    setPlaybackSource(engine.playback, SoundSource::original);
    replacePlaybackSong(engine.playback, {}, unmovedNoiseSources());
    stopPlayback(engine.playback);
    // Declared after the engine, the guard is released before the engine is destroyed, so closing
    // the playback can still take this lock.
    std::lock_guard guard(engine.out.lock);
    EXPECT_EQ(engine.out.writes, 0u);
    // The refused attempt counts as an open.
    EXPECT_EQ(engine.out.opens, 1u);
}

TEST(Playback, PlaysFromThePlaceAskedForAndStops) {
    Engine engine;
    PlaybackSong song = demoSong();
    PsgStream reference;
    std::string error;
    // The reference reads the block, stereo and timing before the song is moved into the engine on
    // the next line.
    ASSERT_TRUE(startPsgStream(reference, song.block, song.stereo, song.timing, 1, 0, error));
    startPlayback(engine.playback, std::move(song), 1, 0);
    EXPECT_TRUE(isPlaying(engine.playback)) << "at once, before any sound";
    playOn(engine.out, 1.0);
    const std::vector<std::int16_t> handed = handedOver(engine.out);
    std::vector<std::int16_t> expected(handed.size());
    // Rendered in one call, however the engine divided its own rendering: the values must be equal
    // all the same.
    renderPsgStream(reference, expected.data(), handed.size() / 2);
    EXPECT_TRUE(handed == expected) << "the PSG version from position 1";

    const HeardPlace heard = heardPlace(engine.playback);
    EXPECT_TRUE(heard.playing);
    EXPECT_EQ(heard.source, SoundSource::psg);
    EXPECT_TRUE(heard.originalAvailable);
    EXPECT_EQ(heard.place.position, 1);
    // A second of sound has been handed over, and part of it may still wait in the output, so only
    // half is demanded as heard.
    EXPECT_GT(heard.seconds, 0.5);
    // Counted after the look, as the engine plays on meanwhile.
    EXPECT_LT(heard.seconds, static_cast<double>(samplesHanded(engine.out)) / 44100)
        << "what the output still holds is not heard yet";

    stopPlayback(engine.playback);
    EXPECT_FALSE(isPlaying(engine.playback));
    // isPlaying turns false at once, but the audio thread flushes the output in its own time.
    // Counting before the flush could take a last buffer for sound after the stop.
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard guard(engine.out.lock);
        return engine.out.flushes == 1;
    }));
    const std::size_t stoppedAt = samplesHanded(engine.out);
    // At eight times the speed, 50 ms of further playing would add about 17640 samples, enough to
    // be seen.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(samplesHanded(engine.out), stoppedAt) << "nothing after the stop";
}

TEST(Playback, ASongThatEndsStopsByItself) {
    Engine engine;
    startPlayback(engine.playback, blockSong(markedSong({0, 0x81}, 1)), 0, 0);
    // Nothing calls stopPlayback here: the end of the song alone must clear the playing state.
    ASSERT_TRUE(waitFor([&] { return !isPlaying(engine.playback); }));
    const std::vector<std::int16_t> handed = handedOver(engine.out);
    // 64 rows at 50 ticks a second, then the silence.
    EXPECT_NEAR(static_cast<double>(handed.size() / 2) / 44100, 64 / 49.93, 0.05);
    // The last 512 samples, about 12 ms, must be close to silence, so the tone does not sound up
    // to the very end.
    EXPECT_LT(rms(handed, handed.size() / 2 - 512, 512), 50);

    // Started again, it plays again.
    startPlayback(engine.playback, blockSong(markedSong({0, 0x81}, 1)), 0, 0);
    EXPECT_TRUE(isPlaying(engine.playback));
    playOn(engine.out, 0.3);
}

TEST(Playback, ChannelsAndSongDataChangeWhatIsHandedOver) {
    Engine engine;
    startPlayback(engine.playback, blockSong(oneVoiceSong({0, 0x80}, 1, 0, 200)), 0, 0);
    const auto recentLoudness = [&] {
        // Lets 13230 samples pass after a change and measures only the last 4410, a tenth of a
        // second, so that sound rendered before the change stays out of the measure.
        const std::size_t at = playOn(engine.out, 0.3);
        return rms(handedOver(engine.out), at - 4410, 4410);
    };
    EXPECT_GT(recentLoudness(), 1000);
    ChannelMix mix;
    mix.solo = 3;
    setPlaybackChannels(engine.playback, mix);
    EXPECT_LT(recentLoudness(), 50) << "the noise alone: silent";
    // The whole mix is handed over each time, so the solo has to be taken back here, or it would
    // go along with the mute.
    mix.solo.reset();
    mix.muted[1] = true;
    setPlaybackChannels(engine.playback, mix);
    EXPECT_GT(recentLoudness(), 1000) << "tone 0 sounds again";
    // The song changes without a new start and the mix is not set again, so the silence shows that
    // the mute outlasts the change of song.
    replacePlaybackSong(engine.playback, standardSong(oneVoiceSong({0, 0x80}, 1, 1, 200)),
                        unmovedNoiseSources());
    EXPECT_LT(recentLoudness(), 50) << "the new song plays tone 1, which is muted";
    // Tone 2 is not muted: hearing it shows that replaced songs do play, and that the silence
    // before came from the mute.
    replacePlaybackSong(engine.playback, standardSong(oneVoiceSong({0, 0x80}, 1, 2, 200)),
                        unmovedNoiseSources());
    EXPECT_GT(recentLoudness(), 1000) << "and then tone 2";
}

TEST(Playback, TheOriginalFromTheSamePlace) {
    Engine engine;
    PlaybackSong song = demoSong();
    ModuleStream reference;
    std::string error;
    ASSERT_TRUE(openModuleStream(reference, song.moduleFile, error));
    seekModuleStream(reference, 2, 0);

    // Chosen before the start, the source must hold for the start that follows.
    setPlaybackSource(engine.playback, SoundSource::original);
    // The song is copied, not moved, because it is started once more at the end of the test.
    startPlayback(engine.playback, song, 2, 0);
    playOn(engine.out, 0.5);
    const std::vector<std::int16_t> handed = handedOver(engine.out);
    std::vector<std::int16_t> expected(handed.size());
    // The reference is rendered in pieces of playbackBufferSamples; each begins 2 * at values in,
    // as a sample takes two values.
    for (std::size_t at = 0; at < handed.size() / 2; at += playbackBufferSamples)
        renderModuleStream(reference, expected.data() + 2 * at, playbackBufferSamples);
    // Counts up to the first difference, so a failure tells where the two sounds part and not
    // merely that they do.
    std::size_t same = 0;
    while (same < handed.size() && handed[same] == expected[same])
        ++same;
    EXPECT_EQ(same, handed.size()) << "the module from position 2";
    EXPECT_EQ(heardPlace(engine.playback).source, SoundSource::original);

    // Back to the PSG version and again to the original, each time where the other was.
    for (const SoundSource source : {SoundSource::psg, SoundSource::original}) {
        playOn(engine.out, 0.5);
        const SongPlace before = heardPlace(engine.playback).place;
        setPlaybackSource(engine.playback, source);
        // The switch takes effect on the audio thread, so the place is compared only once the new
        // source is the one heard.
        ASSERT_TRUE(waitFor([&] { return heardPlace(engine.playback).source == source; }));
        const SongPlace after = heardPlace(engine.playback).place;
        EXPECT_EQ(after.position, before.position);
        // The song moves on between the two looks, so the row may differ by up to two.
        EXPECT_NEAR(after.row, before.row, 2);
    }
    EXPECT_GT(rms(handedOver(engine.out), samplesHanded(engine.out) - 8820, 8820), 500);

    // Without module bytes there is no original: the PSG version plays on.
    song.moduleFile.clear();
    // The source is still the original, from the last pass of the loop, so only the missing module
    // bytes can bring the PSG version back.
    startPlayback(engine.playback, song, 0, 0);
    ASSERT_TRUE(waitFor([&] { return heardPlace(engine.playback).source == SoundSource::psg; }));
    EXPECT_FALSE(heardPlace(engine.playback).originalAvailable);
}

// A connection that fails and one lost while playing are kept, and the next start connects
// again.
TEST(Playback, AFailureOfTheOutputIsKeptAndTheNextStartConnectsAgain) {
    Engine engine;
    const PlaybackSong song = blockSong(markedSong({0, 0x80}, 1));
    engine.out.refuseWith = "Connection refused";
    startPlayback(engine.playback, song, 0, 0);
    EXPECT_EQ(awaitPlaybackStart(engine.playback, 5s).problem,
              "no sound output: Connection refused");

    // The audio thread now uses the output too, so its settings are changed through
    // changeMemoryOutput and not by a plain write.
    changeMemoryOutput(engine.out, [](MemoryOutput &out) { out.refuseWith.clear(); });
    startPlayback(engine.playback, song, 0, 0);
    PlaybackStatus status = awaitPlaybackStart(engine.playback, 5s);
    EXPECT_EQ(status.output, OutputState::open);
    EXPECT_EQ(status.problem, "") << "a connection made clears the failure";
    // A connection clears the text of the failure but not the count, which goes on to 2 when the
    // output is lost below.
    EXPECT_EQ(status.problems, 1u);
    EXPECT_TRUE(isPlaying(engine.playback));
    playOn(engine.out, 0.3);

    changeMemoryOutput(engine.out,
                       [](MemoryOutput &out) { out.loseWith = "Connection terminated"; });
    // The loss alone must end the playing, without a call to stopPlayback.
    ASSERT_TRUE(waitFor([&] { return !isPlaying(engine.playback); }));
    status = playbackStatus(engine.playback);
    EXPECT_EQ(status.output, OutputState::closed);
    EXPECT_EQ(status.problem, "the sound stopped: Connection terminated");
    EXPECT_EQ(status.problems, 2u);
    EXPECT_FALSE(heardPlace(engine.playback).playing);
    {
        std::lock_guard guard(engine.out.lock);
        EXPECT_FALSE(engine.out.opened) << "the lost output is closed";
    }

    changeMemoryOutput(engine.out, [](MemoryOutput &out) { out.loseWith.clear(); });
    startPlayback(engine.playback, song, 0, 0);
    EXPECT_EQ(awaitPlaybackStart(engine.playback, 5s).output, OutputState::open);
    playOn(engine.out, 0.3);
    EXPECT_TRUE(isPlaying(engine.playback));
    std::lock_guard guard(engine.out.lock);
    // One open was refused, one was made and then lost, and the last one plays.
    EXPECT_EQ(engine.out.opens, 3u);
}

// An output that never answers, when connecting or in the middle of the song: the start
// waits no longer than asked, and closing breaks off the wait at once.
TEST(Playback, NeverWaitsLongOnAnOutputThatDoesNotAnswer) {
    using Clock = std::chrono::steady_clock;
    for (const bool whilePlaying : {false, true}) {
        // Built here rather than with Engine, because the test closes the playback itself and
        // times it. The output still comes first.
        MemoryOutput out;
        out.speed = 8;
        Playback playback;
        openPlayback(playback, memoryOutput(out));
        const PlaybackSong song = blockSong(markedSong({0, 0x80}, 1));
        if (whilePlaying) {
            startPlayback(playback, song, 0, 0);
            ASSERT_EQ(awaitPlaybackStart(playback, 5s).output, OutputState::open);
            playOn(out, 0.2);
            changeMemoryOutput(out, [](MemoryOutput &o) { o.neverAnswer = true; });
        } else {
            out.neverAnswer = true;
            const Clock::time_point asked = Clock::now();
            startPlayback(playback, song, 0, 0);
            // The wait ends after its 200 ms with the connection still pending, and reports that
            // state instead of a failure.
            EXPECT_EQ(awaitPlaybackStart(playback, 200ms).output, OutputState::connecting);
            EXPECT_LT(Clock::now() - asked, 1s);
            EXPECT_TRUE(isPlaying(playback)) << "the start waits for the connection";
        }
        // Closing is timed only once the output is known to be waiting; otherwise it might come
        // before the wait it has to break off.
        ASSERT_TRUE(waitFor([&] {
            std::lock_guard guard(out.lock);
            return out.waiting;
        })) << (whilePlaying ? "while playing" : "connecting");
        const Clock::time_point closing = Clock::now();
        closePlayback(playback);
        const double seconds = std::chrono::duration<double>(Clock::now() - closing).count();
        EXPECT_LT(seconds, 0.5) << (whilePlaying ? "while playing" : "connecting");
        std::lock_guard guard(out.lock);
        // Holds for both cases: an output that was playing has been closed, and one still
        // connecting has not been left open.
        EXPECT_FALSE(out.opened);
    }
}

} // namespace
} // namespace warbler
