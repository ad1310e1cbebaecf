// Sound out of the speakers: playback through a real sound server, recorded and compared
// with the WAV render of the same song.
#include <gtest/gtest.h>

#include <chrono>
#include <sys/wait.h>
#include <thread>

#include "app/preview_output.h"
#include "audio/song_block.h"
#include "pulse_server.h"
#include "signals.h"

namespace warbler {
namespace {

using namespace warbler::testing;
using namespace std::chrono_literals;

constexpr double minimumCorrelation = 0.95;

struct Demo {
    Module module;
    PlaybackSong song;
    std::vector<std::int16_t> rendered; // the first seconds as the WAV file holds them
    Demo() {
        OptionSet options;
        resetOptions(options);
        EXPECT_EQ(loadModule(sourceDir() + "/examples/demo.mod", module, options), LoadResult::ok);
        EXPECT_EQ(makePlaybackSong(module, options, ntscTiming, song), SongBlockResult::ok);
        std::string error;
        rendered = renderVgm(previewPass(module, song, ntscTiming, 4).vgm, 4 * 44100, error);
    }
};

TEST(SoundServer, TheEngineIsHeardAsTheWavFileHoldsIt) {
    PulseServer server;
    ASSERT_EQ(server.problem, "");
    useServer(server);
    ASSERT_TRUE(server.startRecording()) << server.problem;
    Demo demo;

    PulseOutput pulse;
    Playback playback;
    std::string notice;
    ASSERT_TRUE(openPlayback(playback, pulseOutput(pulse), notice)) << notice;
    std::this_thread::sleep_for(200ms);
    startPlayback(playback, demo.song, 0, 0);
    std::this_thread::sleep_for(2500ms);
    EXPECT_GT(heardPlace(playback).seconds, 2.0);
    stopPlayback(playback);
    std::this_thread::sleep_for(400ms);
    const std::vector<std::int16_t> recorded = server.stopRecording();

    const double r = alignedCorrelation(recorded, demo.rendered, 2.0);
    std::printf("correlation of the recording with the WAV render: %.4f\n", r);
    RecordProperty("correlation", std::to_string(r));
    EXPECT_GE(r, minimumCorrelation);
    ASSERT_GT(recorded.size(), 2u * 44100);
    EXPECT_LT(rms(recorded, recorded.size() / 2 - 8820, 8820), 50) << "silent after the stop";
}

TEST(SoundServer, ThePreviewPlaysAndWithoutAServerSaysSo) {
    PulseServer server;
    ASSERT_EQ(server.problem, "");
    ASSERT_TRUE(server.startRecording()) << server.problem;
    const std::string preview = binaryDir() + "/app/warbler-preview";
    const std::string module = sourceDir() + "/examples/demo.mod";
    const auto run = [&](const std::string &pulseServer, const std::string &wav) {
        const std::string command = "PULSE_SERVER='" + pulseServer + "' PULSE_COOKIE='" +
                                    server.dir.file("cookie") + "' '" + preview +
                                    "' --play -s 2 -w '" + wav + "' '" + module + "' 2>'" +
                                    server.dir.file("stderr.txt") + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    EXPECT_EQ(run(server.address(), server.dir.file("played.wav")), 0)
        << readText(server.dir.file("stderr.txt"));
    std::this_thread::sleep_for(300ms);
    const std::vector<std::int16_t> recorded = server.stopRecording();
    const std::vector<std::uint8_t> wav = readFile(server.dir.file("played.wav"));
    ASSERT_GT(wav.size(), 44u + 4 * 80000);
    std::vector<std::int16_t> written((wav.size() - 44) / 2);
    for (std::size_t i = 0; i < written.size(); ++i)
        written[i] = static_cast<std::int16_t>(wav[44 + 2 * i] | wav[45 + 2 * i] << 8);
    const double r = alignedCorrelation(recorded, written, 1.5);
    std::printf("correlation of the recorded preview with its WAV file: %.4f\n", r);
    RecordProperty("correlation", std::to_string(r));
    EXPECT_GE(r, minimumCorrelation);

    // No server: one line, the file written all the same, and its own exit status.
    EXPECT_EQ(run("unix:" + server.dir.file("nothing-here"), server.dir.file("alone.wav")),
              exitNoSound);
    const std::string messages = readText(server.dir.file("stderr.txt"));
    EXPECT_EQ(messages.substr(messages.find('\n') + 1).find("warbler-preview: wrote"), 0u)
        << messages;
    EXPECT_NE(messages.find("\nwarbler-preview: no sound output: Connection refused\n"),
              std::string::npos)
        << messages;
    EXPECT_EQ(readFile(server.dir.file("alone.wav")), wav);
}

} // namespace
} // namespace warbler
