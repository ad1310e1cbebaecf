// Listening in the real program on a real terminal, heard through a private sound server:
// play, stop, mute, solo and the original module change what the recording hears, a noise
// channel changed while the song plays is heard at once, and without a sound server the
// play key says so and the program works on.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "e2e_fixture.h"
#include "tests/audio/pulse_server.h"
#include "tests/audio/signals.h"

namespace warbler::testing {
namespace {

constexpr std::size_t sampleRate = 44100;
constexpr std::size_t window = sampleRate / 10; // what each look at the recording measures

using SoundTest = std::function<bool(const std::vector<std::int16_t> &, std::size_t)>;

bool loud(const std::vector<std::int16_t> &v, std::size_t from) {
    return rms(v, from, window) > 1000;
}
bool silent(const std::vector<std::int16_t> &v, std::size_t from) {
    return rms(v, from, window) < 50;
}
// Loud and at `hertz` within 5 %.
SoundTest toneAt(double hertz) {
    return [hertz](const std::vector<std::int16_t> &v, std::size_t from) {
        return rms(v, from, window) > 300 &&
               std::abs(frequency(v, from, window) / hertz - 1) < 0.05;
    };
}

struct SoundSession : WarblerSession {
    PulseServer server;

    void SetUp() override {
        ASSERT_EQ(server.problem, "");
        ASSERT_TRUE(server.startRecording()) << server.problem;
        writeSong("square.mod", squareWaveSong());
        startHeard("square");
    }
    // Starts warbler on `module` with its sound going to the server.
    void startHeard(const std::string &module) {
        terminal.enter("PULSE_SERVER=" + shellQuoted(server.address()) +
                       " PULSE_COOKIE=" + shellQuoted(server.dir.file("cookie")) + " warbler " +
                       module + "; echo exit=$?");
        ASSERT_TRUE(terminal.waitForRow(21, "Quit")) << terminal.dump();
    }
    // Presses `keys` (tmux key names), then waits until the newest tenth of a second of the
    // recording passes `test`; how many seconds of recording that took after the act, or a
    // negative number after ten.
    double pressAndHear(const std::string &keys, const SoundTest &test) {
        return actAndHear([&] { terminal.press(keys); }, test);
    }
    double actAndHear(const std::function<void()> &act, const SoundTest &test) {
        act();
        const std::size_t mark = server.recordedSamples();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            const std::size_t samples = server.recordedSamples();
            if (samples >= mark + window && test(server.recordedFrom(samples - window), 0))
                return static_cast<double>(samples - mark) / sampleRate;
        }
        return -1;
    }
};

TEST_F(SoundSession, PlayStopMuteSoloTheOriginalAndANoiseChannelChangedWhilePlaying) {
    constexpr double psgTone = 3579545.0 / (32 * 239);
    constexpr double originalTone = 3546895.0 / 428 / 32; // a 32-byte cycle at Amiga rates
    EXPECT_GT(pressAndHear("Space", toneAt(psgTone)), 0) << "play: tone 1 plays channel 0";
    EXPECT_GT(pressAndHear("q", silent), 0) << "tone 1 muted";
    EXPECT_GT(pressAndHear("Q", toneAt(psgTone)), 0) << "and back";
    EXPECT_GT(pressAndHear("Tab", toneAt(originalTone)), 0) << "the original, by libopenmpt";
    EXPECT_GT(pressAndHear("Tab", toneAt(psgTone)), 0) << "the PSG version again";
    EXPECT_GT(pressAndHear("s", silent), 0) << "tone 2 alone: channel 1 is silent";
    EXPECT_GT(pressAndHear("f", silent), 0) << "the noise alone: it plays channel 3";

    // In "Noise channel channels" the noise channel takes channel 0 in every pattern.
    terminal.press("Down Down Down Down Enter");
    ASSERT_TRUE(terminal.waitForRow(1, "Noise channel channels")) << terminal.dump();
    // Timed from the list showing the change: the program shows it once it has handed the
    // new song data over, and how long a loaded machine takes to get the keys there is no
    // matter of the playback.
    const double heardAfter = actAndHear(
        [&] {
            terminal.type("0*");
            EXPECT_TRUE(terminal.waitForRow(4, "  2: [ Channel 0 ]")) << terminal.dump();
        },
        loud);
    std::printf("the changed noise channel was heard %.3f s after the list showed it\n",
                heardAfter);
    RecordProperty("heard after", std::to_string(heardAfter));
    EXPECT_GT(heardAfter, 0) << "the noise plays the square wave's notes";
    // A row lasts 0.12 s; the output and the recorder add about 0.07 s.
    EXPECT_LT(heardAfter, 1.0);
    // The window that found the sound may begin in the silence before it, which makes any
    // frequency of it; the one after it lies wholly in the sound.
    const std::size_t from = server.recordedSamples();
    ASSERT_TRUE(server.awaitRecording(from + window));
    EXPECT_FALSE(toneAt(psgTone)(server.recordedFrom(from), 0)) << "noise, not the tone";

    terminal.press("Escape");
    expectControlCenter();
    EXPECT_GT(pressAndHear("F5", silent), 0) << "stop";
    menuIndex = 6;
    quit();
}

TEST_F(SoundSession, MuteAndSoloActOnTheOriginalTooAndShowOnTheStatusLine) {
    constexpr double psgTone = 3579545.0 / (32 * 239);
    constexpr double originalTone = 3546895.0 / 428 / 32;
    const auto statusShows = [&](const std::string &text) { return terminal.waitForRow(24, text); };
    EXPECT_GT(pressAndHear("Space", toneAt(psgTone)), 0);
    EXPECT_GT(pressAndHear("Tab", toneAt(originalTone)), 0) << "the original";
    EXPECT_GT(pressAndHear("q", silent), 0) << "tone 1 muted: the original's channel 0 with it";
    EXPECT_TRUE(statusShows(" Original ")) << terminal.dump();
    EXPECT_TRUE(statusShows("  heard - 2 3 N")) << terminal.dump();
    EXPECT_GT(pressAndHear("Tab", silent), 0) << "back on the PSG version, tone 1 still muted";
    EXPECT_TRUE(statusShows(" PSG version ")) << terminal.dump();
    EXPECT_TRUE(statusShows("  heard - 2 3 N")) << terminal.dump();
    EXPECT_GT(pressAndHear("Q", toneAt(psgTone)), 0) << "and heard again";
    EXPECT_GT(pressAndHear("Tab", toneAt(originalTone)), 0);
    EXPECT_GT(pressAndHear("d", silent), 0) << "tone 3 alone: the original's channel 2";
    EXPECT_TRUE(statusShows("  solo tone 3")) << terminal.dump();
    EXPECT_GT(pressAndHear("a", toneAt(originalTone)), 0) << "tone 1 alone: its channel 0";

    // The noise channel takes module channel 0 in every pattern: the noise key mutes it now.
    terminal.press("A");
    choose(6);
    ASSERT_TRUE(terminal.waitForRow(1, "Noise channel channels")) << terminal.dump();
    terminal.type("0*");
    ASSERT_TRUE(terminal.waitForRow(4, "  2: [ Channel 0 ]")) << terminal.dump();
    EXPECT_GT(pressAndHear("q", toneAt(originalTone)), 0) << "tone 1 plays channel 3 now";
    EXPECT_GT(pressAndHear("r", silent), 0) << "the noise plays channel 0";
    EXPECT_TRUE(statusShows("  heard - 2 3 -")) << terminal.dump();
    terminal.press("Escape");
    expectControlCenter();
    EXPECT_GT(pressAndHear("F5", silent), 0) << "stop";
    quit();
}

// The "row N" field of the status line; -1 when the line does not show one.
int shownRow(const std::string &statusLine) {
    const std::size_t at = statusLine.find("  row ");
    return at == std::string::npos ? -1 : std::atoi(statusLine.c_str() + at + 6);
}

TEST_F(SoundSession, TheStatusLineFollowsTheSoundOnTheBottomRowAndGoesWhenItStops) {
    const std::vector<std::string> menu = controlCenterRows("Twenty byte song nam", 2);
    ASSERT_EQ(terminal.rows(), menu) << terminal.dump();
    terminal.press("Space");
    ASSERT_TRUE(terminal.waitForRow(24, " PSG version  position ")) << terminal.dump();
    std::vector<std::string> rows = terminal.rows();
    EXPECT_NE(rows[24].find("  heard 1 2 3 N"), std::string::npos) << rows[24];
    rows[24].clear();
    EXPECT_EQ(rows, menu) << "every other row as it is without sound";

    // It moves on while the program waits for a key: the rows go by (8 rows a second here).
    const int first = shownRow(terminal.rows()[24]);
    EXPECT_TRUE(terminal.waitFor([&](const std::vector<std::string> &r) {
        return shownRow(r[24]) >= 0 && shownRow(r[24]) != first;
    })) << terminal.dump();

    terminal.press("w");
    EXPECT_TRUE(terminal.waitForRow(24, "  heard 1 - 3 N")) << terminal.dump();
    terminal.press("Tab");
    EXPECT_TRUE(terminal.waitForRow(24, " Original     position ")) << terminal.dump();
    EXPECT_NE(terminal.rows()[24].find("  heard 1 - 3 N"), std::string::npos)
        << "the mute shows with the original";
    terminal.press("Tab");
    EXPECT_TRUE(terminal.waitForRow(24, " PSG version  position ")) << terminal.dump();
    EXPECT_NE(terminal.rows()[24].find("  heard 1 - 3 N"), std::string::npos)
        << "and is still there back on the PSG version";

    // In an option screen and over a message box too.
    choose(3);
    ASSERT_TRUE(terminal.waitForRow(1, "Sample volumes")) << terminal.dump();
    EXPECT_NE(terminal.rows()[24].find(" PSG version  position "), std::string::npos)
        << terminal.dump();
    terminal.press("Enter");
    terminal.type("x");
    terminal.press("Enter");
    ASSERT_TRUE(terminal.waitForRow(9, "Error message")) << terminal.dump();
    const int inTheBox = shownRow(terminal.rows()[24]);
    EXPECT_TRUE(terminal.waitFor([&](const std::vector<std::string> &r) {
        return shownRow(r[24]) >= 0 && shownRow(r[24]) != inTheBox;
    })) << terminal.dump();
    terminal.press("x");
    terminal.press("Escape");
    terminal.press("Escape");
    expectControlCenter();

    terminal.press("F5");
    EXPECT_TRUE(terminal.waitFor([](const std::vector<std::string> &r) { return r[24].empty(); }))
        << terminal.dump();
    EXPECT_EQ(terminal.rows(), menu);
    quit();
}

TEST_F(WarblerSession, WithoutASoundServerThePlayKeySaysSoAndTheProgramGoesOn) {
    writeSong("song.mod", smallSong());
    terminal.enter("PULSE_SERVER=unix:" + shellQuoted(dir.file("no-server")) +
                   " warbler song; echo exit=$?");
    ASSERT_TRUE(terminal.waitForRow(21, "Quit")) << terminal.dump();
    terminal.press("Space");
    ASSERT_TRUE(terminal.waitForRow(9, "Error message")) << terminal.dump();
    std::vector<std::string> rows = terminal.rows();
    EXPECT_EQ(rows[11], errorRow("no sound output: Connection refused"));
    EXPECT_EQ(rows[12], errorRow(""));
    EXPECT_EQ(rows[13], errorRow("Press any key"));
    terminal.press("x");
    expectControlCenter();
    EXPECT_EQ(terminal.rows(), controlCenterRows("Twenty byte song nam", 3)) << terminal.dump();

    terminal.press("F1");
    ASSERT_TRUE(terminal.waitForRow(1, "Keys: Control center")) << terminal.dump();
    EXPECT_EQ(terminal.rows()[16], " Sound: no sound output: Connection refused");
    terminal.press("x");
    expectControlCenter();
    choose(12);
    ASSERT_TRUE(terminal.waitForRow(7, "About")) << terminal.dump();
    terminal.press("x");
    quit();
}

double secondsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void report(const char *what, double seconds) {
    std::printf("%s: %.3f s\n", what, seconds);
    ::testing::Test::RecordProperty(what, std::to_string(seconds));
}

// The F1 window's line on the sound.
std::string soundLine(const Terminal &terminal) {
    if (!terminal.waitForText(" Sound: "))
        return terminal.dump();
    for (const std::string &row : terminal.rows())
        if (row.rfind(" Sound: ", 0) == 0)
            return row;
    return {};
}

// Opens the F1 window until its line on the sound is `expected`, for ten seconds at the
// most (the audio thread finds out about the sound server in its own time), and leaves the
// last window open; the line it showed last.
std::string soundLineOnceItIs(const Terminal &terminal, const std::string &expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        terminal.press("F1");
        const std::string line = soundLine(terminal);
        if (line == expected || std::chrono::steady_clock::now() > deadline)
            return line;
        terminal.press("x");
        terminal.waitWhileText(" Sound: ");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// A server that goes away while the song plays: the sound stops, F1 says why, and once the
// server is back the play key connects again and plays.
TEST_F(SoundSession, AServerThatGoesAwayIsToldAndThePlayKeyConnectsAgain) {
    EXPECT_GT(pressAndHear("Space", loud), 0);
    server.kill();
    const std::string lost = " Sound: the sound stopped: Connection terminated";
    EXPECT_EQ(soundLineOnceItIs(terminal, lost), lost);
    terminal.press("x");
    expectControlCenter();
    EXPECT_EQ(terminal.rows(), controlCenterRows("Twenty byte song nam", 2))
        << "no status line once the sound has stopped";

    ASSERT_TRUE(server.start()) << server.problem;
    ASSERT_TRUE(server.startRecording()) << server.problem;
    EXPECT_GT(pressAndHear("Space", loud), 0) << "connected again";
    terminal.press("F1");
    EXPECT_EQ(soundLine(terminal), " Sound: playing the PSG version");
    terminal.press("x");
    quit();
}

// Timed from the key that quits, the highlight on Quit already: the keys that move it there
// would count a loaded machine's time against the program's.
TEST_F(SoundSession, QuitWithTheServerStoppedDoesNotWaitForIt) {
    highlight(13);
    EXPECT_GT(pressAndHear("Space", loud), 0);
    server.pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the sound waits on it now
    const auto asked = std::chrono::steady_clock::now();
    terminal.press("Enter");
    EXPECT_TRUE(terminal.waitForText("exit=0")) << terminal.dump();
    report("Quit with the server stopped took", secondsSince(asked));
    EXPECT_LT(secondsSince(asked), 2.0);
    server.resume();
}

// A server that accepts and never answers: the play key keeps the screen half a second at
// most, F1 says what goes on and then what it came to, and Quit does not wait either.
TEST_F(WarblerSession, ASilentServerKeepsTheScreenAMomentAndQuitDoesNotWait) {
    SilentServer silent;
    writeSong("song.mod", smallSong());
    terminal.enter("PULSE_SERVER=" + shellQuoted(silent.address()) + " warbler song; echo exit=$?");
    ASSERT_TRUE(terminal.waitForRow(21, "Quit")) << terminal.dump();
    const auto pressed = std::chrono::steady_clock::now();
    terminal.press("Space F1");
    ASSERT_TRUE(terminal.waitForRow(1, "Keys: Control center")) << terminal.dump();
    report("the screen answered a play key with a silent server after", secondsSince(pressed));
    EXPECT_LT(secondsSince(pressed), 2.0);
    EXPECT_EQ(soundLine(terminal), " Sound: connecting to the sound server");
    terminal.press("x");
    expectControlCenter();

    // Once the connection's three seconds have passed.
    const std::string givenUp = " Sound: no sound output: the sound server does not answer";
    EXPECT_EQ(soundLineOnceItIs(terminal, givenUp), givenUp);
    terminal.press("x");
    expectControlCenter();
    EXPECT_EQ(terminal.rows(), controlCenterRows("Twenty byte song nam", 3)) << terminal.dump();

    highlight(13);
    terminal.press("Space"); // connecting again
    const auto asked = std::chrono::steady_clock::now();
    terminal.press("Enter");
    EXPECT_TRUE(terminal.waitForText("exit=0")) << terminal.dump();
    report("Quit while connecting to a silent server took", secondsSince(asked));
    EXPECT_LT(secondsSince(asked), 2.0);
}

} // namespace
} // namespace warbler::testing
