// The sound output at its edges, on a real sound server: one that accepts and never answers,
// one stopped while the song plays (SIGSTOP), one that goes away (SIGKILL) and comes back.
// No wait is longer than a moment, every failure is kept, and the next start connects again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "audio/playback.h"
#include "pulse_server.h"
#include "signals.h"

namespace warbler {
namespace {

using namespace warbler::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

PlaybackSong loopingSong() {
    PlaybackSong song;
    song.block = standardSong(oneVoiceSong({0, 0x80}, 1, 0, 200));
    return song;
}

// Waits for the sound to be heard for `seconds` more.
bool playsOn(const Playback &playback, double seconds) {
    const double until = heardPlace(playback).seconds + seconds;
    return waitFor([&] { return heardPlace(playback).seconds >= until; });
}

// Starts the looping song and waits until a little of it has been heard.
::testing::AssertionResult startsPlaying(Playback &playback) {
    startPlayback(playback, loopingSong(), 0, 0);
    if (awaitPlaybackStart(playback, 5s).output != OutputState::open)
        return ::testing::AssertionFailure() << playbackStatus(playback).problem;
    if (!playsOn(playback, 0.3))
        return ::testing::AssertionFailure() << "nothing heard";
    return ::testing::AssertionSuccess();
}

void report(const char *what, double seconds) {
    std::printf("%s: %.3f s\n", what, seconds);
    ::testing::Test::RecordProperty(what, std::to_string(seconds));
}

TEST(SoundServerEdges, AServerThatNeverAnswersKeepsNoOneWaiting) {
    SilentServer silent;
    setenv("PULSE_SERVER", silent.address().c_str(), 1);
    for (const bool waitForTheLimit : {false, true}) {
        PulseOutput pulse;
        pulse.connectLimit = 1000ms;
        Playback playback;
        openPlayback(playback, pulseOutput(pulse));
        const Clock::time_point asked = Clock::now();
        startPlayback(playback, loopingSong(), 0, 0);
        const PlaybackStatus status = awaitPlaybackStart(playback, 300ms);
        const double waited = secondsSince(asked);
        EXPECT_EQ(status.output, OutputState::connecting);
        EXPECT_LT(waited, 1.0);
        EXPECT_TRUE(isPlaying(playback)) << "the start waits for the connection";
        if (waitForTheLimit) {
            ASSERT_TRUE(waitFor([&] { return !isPlaying(playback); }));
            report("a connection to a silent server given up after", secondsSince(asked));
            EXPECT_EQ(playbackStatus(playback).problem,
                      "no sound output: the sound server does not answer");
            EXPECT_EQ(playbackStatus(playback).output, OutputState::closed);
        }
        const Clock::time_point closing = Clock::now();
        closePlayback(playback);
        report(waitForTheLimit ? "closed after the failure in" : "closed while connecting in",
               secondsSince(closing));
        EXPECT_LT(secondsSince(closing), 0.5);
    }
}

TEST(SoundServerEdges, AStoppedServerStopsTheSoundAndClosingDoesNotWaitForIt) {
    PulseServer server;
    ASSERT_EQ(server.problem, "");
    ASSERT_TRUE(server.startRecording()) << server.problem; // the sink in short blocks
    useServer(server);
    for (const bool closeAtOnce : {true, false}) {
        PulseOutput pulse;
        pulse.stallLimit = 1000ms;
        Playback playback;
        openPlayback(playback, pulseOutput(pulse));
        ASSERT_TRUE(startsPlaying(playback));
        // Timed from before the pause, so that a moment the test loses after it does not
        // count against the server's time.
        const Clock::time_point stopped = Clock::now();
        server.pause();
        if (closeAtOnce) {
            std::this_thread::sleep_for(200ms); // the server's buffer runs dry: writes wait
            const Clock::time_point closing = Clock::now();
            closePlayback(playback);
            report("closed with the server stopped in", secondsSince(closing));
            EXPECT_LT(secondsSince(closing), 0.5);
            server.resume();
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return !isPlaying(playback); }));
        report("a stopped server noticed after", secondsSince(stopped));
        EXPECT_GT(secondsSince(stopped), 0.9);
        const PlaybackStatus status = playbackStatus(playback);
        EXPECT_EQ(status.problem, "the sound stopped: the sound server stopped answering");
        EXPECT_EQ(status.output, OutputState::closed);

        server.resume();
        EXPECT_TRUE(startsPlaying(playback)) << "connected again";
        EXPECT_EQ(playbackStatus(playback).problem, "");
    }
}

TEST(SoundServerEdges, AServerThatGoesAwayIsToldAndTheNextStartConnectsAgain) {
    PulseServer server;
    ASSERT_EQ(server.problem, "");
    ASSERT_TRUE(server.startRecording()) << server.problem; // the sink in short blocks
    useServer(server);
    PulseOutput pulse;
    Playback playback;
    openPlayback(playback, pulseOutput(pulse));
    ASSERT_TRUE(startsPlaying(playback));

    server.kill();
    const Clock::time_point killed = Clock::now();
    ASSERT_TRUE(waitFor([&] { return !isPlaying(playback); }));
    report("a server gone noticed after", secondsSince(killed));
    EXPECT_EQ(playbackStatus(playback).problem, "the sound stopped: Connection terminated");

    // Until it is back the play key says so; then it plays again.
    startPlayback(playback, loopingSong(), 0, 0);
    EXPECT_EQ(awaitPlaybackStart(playback, 5s).problem, "no sound output: Connection refused");
    ASSERT_TRUE(server.start()) << server.problem;
    ASSERT_TRUE(server.startRecording()) << server.problem;
    EXPECT_TRUE(startsPlaying(playback));
    EXPECT_EQ(playbackStatus(playback).problems, 2u);
}

// warbler-preview --play whose sound stops before the end: status 5 and the reason.
TEST(SoundServerEdges, ThePreviewFailsWhenTheSoundStopsEarly) {
    PulseServer server;
    ASSERT_EQ(server.problem, "");
    ASSERT_TRUE(server.startRecording()) << server.problem;
    const std::string command =
        previewCommand(server, server.address(),
                       "--play -s 30 -q '" + sourceDir() + "/examples/demo.mod' 2>'" +
                           server.dir.file("stderr.txt") + "'");
    const Clock::time_point started = Clock::now();
    std::thread preview([&] {
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 5);
    });
    // Gone once the song is heard: a loaded machine may take seconds to get the preview to
    // its sound, and before that it would have no sound output at all.
    EXPECT_TRUE(server.awaitSound()) << "the preview plays";
    server.kill();
    preview.join();
    EXPECT_LT(secondsSince(started), 10) << "not the 30 s of the song";
    EXPECT_EQ(readText(server.dir.file("stderr.txt")),
              "warbler-preview: the sound stopped: Connection terminated\n");
}

} // namespace
} // namespace warbler
