// Sound out of the speakers: playback through a real sound server, recorded and compared
// with the WAV render of the same song.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/preview_output.h"
#include "audio/song_block.h"
#include "pulse_server.h"
#include "signals.h"

namespace warbler {
namespace {

using namespace warbler::testing;
using namespace std::chrono_literals;

// Plays the demo module through a sound server started for the test and compares what its recorder
// caught with rendered sound. The recording starts at an unknown offset and may shift, so the
// match is a correlation, and this bound applies to the worst half-second window. One test drives
// the engine inside this process; the others run the preview program and also judge its exit
// status, messages and terminal output. The server must be up and recording before anything plays,
// or the beginning is lost.
constexpr double minimumCorrelation = 0.95;

struct Demo {
    Module module;
    PlaybackSong song;
    std::vector<std::int16_t> rendered; // the first seconds as the WAV file holds them
    Demo() {
        OptionSet options;
        resetOptions(options);
        EXPECT_EQ(loadModule(sourceDir() + "/examples/demo.mod", module, options), LoadResult::ok);
        EXPECT_EQ(readPlaybackSong(module, options, ntscTiming, song), SongBlockResult::ok);
        std::string error;
        rendered = renderVgm(previewPass(module, song, ntscTiming, 4).vgm, 4 * 44100, error);
    }
};

// How well the sound `recorded` from the server follows `reference` over `seconds`, the
// dropouts of a loaded machine taken out (they are told, and the reference must have none
// for the comparison to hold).
double heardCorrelation(const std::vector<std::int16_t> &recorded,
                        const std::vector<std::int16_t> &reference, double seconds) {
    const WithoutDropouts heard = withoutDropouts(recorded);
    std::printf("dropouts in the recording: %zu, %.3f s\n", heard.dropouts, heard.seconds);
    ::testing::Test::RecordProperty("dropouts", std::to_string(heard.dropouts));
    EXPECT_EQ(withoutDropouts(reference).dropouts, 0u)
        << "the song has runs of exact silence itself: they cannot be told from dropouts";
    return alignedCorrelation(heard.values, reference, seconds);
}

// Runs `command` through the shell with its standard output and error on a pseudo-terminal:
// what the terminal received, and the exit status.
std::pair<std::string, int> runOnTerminal(const std::string &command) {
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    // The status -1 cannot be mistaken for a real exit status, which lies between 0 and 255.
    if (child < 0)
        return {"forkpty failed", -1};
    std::string received;
    char buffer[4096];
    for (;;) {
        // Reading goes on until the terminal closes, before the wait below; a program facing a
        // full terminal buffer would otherwise block and never exit.
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n > 0)
            received.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break; // EIO once the program has closed its side
    }
    ::close(terminal);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return {received, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(SoundServer, TheEngineIsHeardAsTheWavFileHoldsIt) {
    PulseServer server;
    ASSERT_EQ(server.problem, "");
    useServer(server);
    ASSERT_TRUE(server.startRecording()) << server.problem;
    Demo demo;

    PulseOutput pulse;
    Playback playback;
    openPlayback(playback, pulseOutput(pulse));
    startPlayback(playback, demo.song, 0, 0);
    ASSERT_EQ(awaitPlaybackStart(playback, 5s).output, OutputState::open)
        << playbackStatus(playback).problem;
    EXPECT_TRUE(waitFor([&] { return heardPlace(playback).seconds > 2.0; }));
    stopPlayback(playback);
    // A second more of recording, wherever the recorder had got to: the stop drops what the
    // server still held, so the end of it is silent.
    ASSERT_TRUE(server.awaitRecording(server.recordedSamples() + 44100));
    const std::vector<std::int16_t> recorded = server.stopRecording();

    const double r = heardCorrelation(recorded, demo.rendered, 2.0);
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
    const std::string module = sourceDir() + "/examples/demo.mod";
    const auto run = [&](const std::string &pulseServer, const std::string &wav) {
        const std::string command =
            previewCommand(server, pulseServer,
                           "--play -s 2 -w '" + wav + "' '" + module + "' 2>'" +
                               server.dir.file("stderr.txt") + "'");
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    EXPECT_EQ(run(server.address(), server.dir.file("played.wav")), 0)
        << readText(server.dir.file("stderr.txt"));
    EXPECT_EQ(readText(server.dir.file("stderr.txt")).find('\r'), std::string::npos)
        << "no progress line where standard error is no terminal";
    ASSERT_TRUE(server.awaitRecording(server.recordedSamples() + 44100 * 3 / 10))
        << "the end of the sound recorded";
    const std::vector<std::int16_t> recorded = server.stopRecording();
    const std::vector<std::uint8_t> wav = readFile(server.dir.file("played.wav"));
    ASSERT_GT(wav.size(), 44u + 4 * 80000);
    std::vector<std::int16_t> written((wav.size() - 44) / 2);
    for (std::size_t i = 0; i < written.size(); ++i)
        written[i] = static_cast<std::int16_t>(wav[44 + 2 * i] | wav[45 + 2 * i] << 8);
    const double r = heardCorrelation(recorded, written, 1.5);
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

// On a terminal --play shows one line, written over as the song goes on: the song position,
// the pattern and the time heard; -q shows nothing.
TEST(SoundServer, ThePreviewShowsWhereItIsOnATerminal) {
    PulseServer server;
    ASSERT_EQ(server.problem, "");
    const std::string command = previewCommand(
        server, server.address(), "--play -s 2 '" + sourceDir() + "/examples/demo.mod'");
    const auto [shown, status] = runOnTerminal(command);
    EXPECT_EQ(status, 0) << shown;
    const std::regex progress(
        R"(\rwarbler-preview: position (\d+), pattern (\d+), 0:(\d\d)\.(\d)  )");
    std::vector<int> tenths;
    for (auto it = std::sregex_iterator(shown.begin(), shown.end(), progress);
         it != std::sregex_iterator(); ++it) {
        EXPECT_EQ((*it)[1], "0") << "two seconds of the demo stay in its first position";
        tenths.push_back(std::stoi((*it)[3]) * 10 + std::stoi((*it)[4]));
    }
    ASSERT_GE(tenths.size(), 10u) << shown;
    EXPECT_TRUE(std::is_sorted(tenths.begin(), tenths.end())) << shown;
    EXPECT_GE(tenths.back(), 18) << shown;
    EXPECT_LE(tenths.back(), 30) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 4), "  \r\n") << "the line ended once, at the end";

    const auto [quiet, quietStatus] = runOnTerminal(command + " -q");
    EXPECT_EQ(quietStatus, 0) << quiet;
    EXPECT_EQ(quiet, "");
}

} // namespace
} // namespace warbler
