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

std::vector<std::int16_t> handedOver(MemoryOutput &out) {
    std::lock_guard guard(out.lock);
    return out.values;
}

std::size_t samplesHanded(MemoryOutput &out) {
    std::lock_guard guard(out.lock);
    return out.values.size() / 2;
}

// Waits until `seconds` more of sound have been handed over; returns the samples handed.
std::size_t playOn(MemoryOutput &out, double seconds) {
    const std::size_t until = samplesHanded(out) + static_cast<std::size_t>(seconds * 44100);
    EXPECT_TRUE(waitFor([&] { return samplesHanded(out) >= until; }));
    return samplesHanded(out);
}

struct Engine {
    MemoryOutput out;
    Playback playback;
    Engine() {
        out.speed = 8; // eight seconds of sound a second
        std::string notice;
        EXPECT_TRUE(openPlayback(playback, memoryOutput(out), notice)) << notice;
    }
};

PlaybackSong demoSong() {
    Module module;
    OptionSet options;
    resetOptions(options);
    EXPECT_EQ(loadModule(sourceDir() + "/examples/demo.mod", module, options), LoadResult::ok);
    PlaybackSong song;
    EXPECT_EQ(makePlaybackSong(module, options, ntscTiming, song), SongBlockResult::ok);
    EXPECT_FALSE(song.moduleFile.empty());
    return song;
}

PlaybackSong blockSong(std::vector<std::uint8_t> block) {
    PlaybackSong song;
    song.block = standardSong(std::move(block));
    return song;
}

TEST(Playback, WithoutASoundDeviceOneLineAndNothingElse) {
    MemoryOutput out;
    out.refuseWith = "Connection refused";
    Playback playback;
    std::string notice;
    EXPECT_FALSE(openPlayback(playback, memoryOutput(out), notice));
    EXPECT_EQ(notice, "no sound output: Connection refused");
    startPlayback(playback, blockSong(markedSong({0, 0x80}, 1)), 0, 0);
    setPlaybackSource(playback, SoundSource::original);
    replacePlaybackSong(playback, {});
    EXPECT_FALSE(isPlaying(playback));
    EXPECT_FALSE(heardPlace(playback).playing);
    stopPlayback(playback);
    EXPECT_EQ(out.writes, 0u);
}

TEST(Playback, PlaysFromThePlaceAskedForAndStops) {
    Engine engine;
    PlaybackSong song = demoSong();
    PsgStream reference;
    std::string error;
    ASSERT_TRUE(startPsgStream(reference, song.block, song.stereo, song.timing, 1, 0, error));
    startPlayback(engine.playback, std::move(song), 1, 0);
    EXPECT_TRUE(isPlaying(engine.playback)) << "at once, before any sound";
    playOn(engine.out, 1.0);
    const std::vector<std::int16_t> handed = handedOver(engine.out);
    std::vector<std::int16_t> expected(handed.size());
    renderPsgStream(reference, expected.data(), handed.size() / 2);
    EXPECT_TRUE(handed == expected) << "the PSG version from position 1";

    const HeardPlace heard = heardPlace(engine.playback);
    EXPECT_TRUE(heard.playing);
    EXPECT_EQ(heard.source, SoundSource::psg);
    EXPECT_TRUE(heard.originalAvailable);
    EXPECT_EQ(heard.place.position, 1);
    EXPECT_GT(heard.seconds, 0.5);
    EXPECT_LT(heard.seconds, static_cast<double>(handed.size() / 2) / 44100)
        << "what the output still holds is not heard yet";

    stopPlayback(engine.playback);
    EXPECT_FALSE(isPlaying(engine.playback));
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard guard(engine.out.lock);
        return engine.out.flushes == 1;
    }));
    const std::size_t stoppedAt = samplesHanded(engine.out);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(samplesHanded(engine.out), stoppedAt) << "nothing after the stop";
}

TEST(Playback, ASongThatEndsStopsByItself) {
    Engine engine;
    startPlayback(engine.playback, blockSong(markedSong({0, 0x81}, 1)), 0, 0);
    ASSERT_TRUE(waitFor([&] { return !isPlaying(engine.playback); }));
    const std::vector<std::int16_t> handed = handedOver(engine.out);
    // 64 rows at 50 ticks a second, then the silence.
    EXPECT_NEAR(static_cast<double>(handed.size() / 2) / 44100, 64 / 49.93, 0.05);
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
        const std::size_t at = playOn(engine.out, 0.3);
        return rms(handedOver(engine.out), at - 4410, 4410);
    };
    EXPECT_GT(recentLoudness(), 1000);
    ChannelMix mix;
    mix.solo = 3;
    setPlaybackChannels(engine.playback, mix);
    EXPECT_LT(recentLoudness(), 50) << "the noise alone: silent";
    mix.solo.reset();
    mix.muted[1] = true;
    setPlaybackChannels(engine.playback, mix);
    EXPECT_GT(recentLoudness(), 1000) << "tone 0 sounds again";
    replacePlaybackSong(engine.playback, standardSong(oneVoiceSong({0, 0x80}, 1, 1, 200)));
    EXPECT_LT(recentLoudness(), 50) << "the new song plays tone 1, which is muted";
    replacePlaybackSong(engine.playback, standardSong(oneVoiceSong({0, 0x80}, 1, 2, 200)));
    EXPECT_GT(recentLoudness(), 1000) << "and then tone 2";
}

TEST(Playback, TheOriginalFromTheSamePlace) {
    Engine engine;
    PlaybackSong song = demoSong();
    ModuleStream reference;
    std::string error;
    ASSERT_TRUE(openModuleStream(reference, song.moduleFile, error));
    seekModuleStream(reference, 2, 0);

    setPlaybackSource(engine.playback, SoundSource::original);
    startPlayback(engine.playback, song, 2, 0);
    playOn(engine.out, 0.5);
    const std::vector<std::int16_t> handed = handedOver(engine.out);
    std::vector<std::int16_t> expected(handed.size());
    for (std::size_t at = 0; at < handed.size() / 2; at += playbackBufferSamples)
        renderModuleStream(reference, expected.data() + 2 * at, playbackBufferSamples);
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
        ASSERT_TRUE(waitFor([&] { return heardPlace(engine.playback).source == source; }));
        const SongPlace after = heardPlace(engine.playback).place;
        EXPECT_EQ(after.position, before.position);
        EXPECT_NEAR(after.row, before.row, 2);
    }
    EXPECT_GT(rms(handedOver(engine.out), samplesHanded(engine.out) - 8820, 8820), 500);

    // Without module bytes there is no original: the PSG version plays on.
    song.moduleFile.clear();
    startPlayback(engine.playback, song, 0, 0);
    ASSERT_TRUE(waitFor([&] { return heardPlace(engine.playback).source == SoundSource::psg; }));
    EXPECT_FALSE(heardPlace(engine.playback).originalAvailable);
}

} // namespace
} // namespace warbler
