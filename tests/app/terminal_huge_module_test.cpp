// The real program on a module file that goes on far past what a module can use: the play
// key, the list's G key and the main menu's I key read no more of it than a module reaches.
#include <fstream>

#include "e2e_fixture.h"
#include "tests/audio/pulse_server.h"

namespace warbler::testing {
namespace {

// Built with ThreadSanitizer, as the program the test runs is.
#if defined(__SANITIZE_THREAD__)
constexpr bool threadSanitizer = true;
#elif defined(__has_feature)
constexpr bool threadSanitizer = __has_feature(thread_sanitizer);
#else
constexpr bool threadSanitizer = false;
#endif

// The peak resident memory of the running process `pid` in KB, from the kernel; -1 when it
// cannot be read.
long peakKilobytes(const std::string &pid) {
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    return -1;
}

TEST_F(WarblerSession, ThePlaySuggestionAndLossKeysReadAHugeFileOnlyAsFarAsAModuleReaches) {
    PulseServer server;
    ASSERT_EQ(server.problem, "");
    writeSong("big.mod", smallSong());
    std::filesystem::resize_file(dir.file("big.mod"), std::uintmax_t{256} << 20);
    terminal.enter("PULSE_SERVER=" + shellQuoted(server.address()) +
                   " sh -c 'echo $$ >warbler.pid; exec warbler big'; echo exit=$?");
    ASSERT_TRUE(terminal.waitForRow(21, "Quit")) << terminal.dump();
    std::string pid = readText(dir.file("warbler.pid"));
    pid.erase(pid.find_last_not_of("\n") + 1);
    // About 30 MB, 60 MB with the address sanitizer, 120-160 MB with the thread sanitizer;
    // reading the whole file takes over 256 MB.
    constexpr long mostKilobytes = (threadSanitizer ? 224 : 128) * 1024;

    terminal.press("Space");
    terminal.press("F1");
    ASSERT_TRUE(terminal.waitForText("Sound: playing")) << terminal.dump();
    EXPECT_LT(peakKilobytes(pid), mostKilobytes) << "KB at the most after the play key";
    terminal.press("Escape");
    expectControlCenter();
    terminal.press("Space");

    choose(6);
    ASSERT_TRUE(terminal.waitForRow(1, "Noise channel channels")) << terminal.dump();
    terminal.press("g");
    // Back to the menu from the list and whatever the key opened over it: the keys are
    // handled in turn, so the menu shows only once the suggestions have been made.
    terminal.timeout = std::chrono::milliseconds(2000);
    for (int i = 0; i < 3 && !terminal.waitForRow(2, "Control center"); ++i)
        terminal.press("Escape");
    terminal.timeout = std::chrono::milliseconds(10000);
    expectControlCenter();
    EXPECT_LT(peakKilobytes(pid), mostKilobytes) << "KB at the most after the G key";
    terminal.press("i");
    ASSERT_TRUE(terminal.waitForRow(1, "What the conversion loses")) << terminal.dump();
    EXPECT_LT(peakKilobytes(pid), mostKilobytes) << "KB at the most after the I key";
    terminal.press("x");
    expectControlCenter();
    std::printf("peak memory of the program: %ld KB\n", peakKilobytes(pid));
    quit();
}

} // namespace
} // namespace warbler::testing
