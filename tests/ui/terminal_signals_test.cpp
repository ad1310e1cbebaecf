// Every signal that ends the program gives the terminal back before the program goes: the
// demo runs on pseudo-terminals, is sent each such signal, and the terminal must have
// received the way back to its own modes and be in line mode again.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <termios.h>

#include "demo_on_pty.h"

namespace warbler {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// The signals whose default action ends the process (signal(7)): the standard ones and
// every real-time one.
std::vector<int> endingSignals() {
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                SIGPROF, SIGIO,   SIGPWR,    SIGSYS};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        signals.push_back(signal);
    return signals;
}

// xterm-256color's own strings: leave the alternate screen, show the cursor, plain colours.
const char *const restoreStrings[] = {"\x1b[?1049l", "\x1b[?12l\x1b[?25h", "\x1b(B\x1b[m"};

TEST(TerminalSignals, EverySignalThatEndsTheProgramGivesTheTerminalBackFirst) {
    const std::vector<int> signals = endingSignals();
    constexpr std::size_t batch = 16; // demos side by side, to keep the test short
    for (std::size_t from = 0; from < signals.size(); from += batch) {
        std::vector<std::unique_ptr<ListOnTerminal>> demos;
        for (std::size_t i = from; i < signals.size() && i < from + batch; ++i)
            demos.push_back(std::make_unique<ListOnTerminal>(80, 24, "xterm-256color"));
        for (std::size_t i = 0; i < demos.size(); ++i) {
            ListOnTerminal &demo = *demos[i];
            const int signal = signals[from + i];
            SCOPED_TRACE(signal < SIGRTMIN ? std::string("SIG") + sigabbrev_np(signal)
                                           : "SIGRTMIN+" + std::to_string(signal - SIGRTMIN));
            ASSERT_GT(demo.child, 0);
            ASSERT_TRUE(demo.waitUntilReady());
            demo.received.clear();
            ::kill(demo.child, signal);
            const auto [status, modes] = demo.finish();
            for (const char *restore : restoreStrings)
                EXPECT_NE(demo.received.find(restore), std::string::npos)
                    << "missing " << restore + 1;
            EXPECT_TRUE((modes.c_lflag & ICANON) && (modes.c_lflag & ECHO));
            // A sanitizer reports these three itself and ends the program its own way.
            if (sanitized && (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE)) {
                EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status)));
            } else {
                EXPECT_TRUE(WIFSIGNALED(status)) << status;
                EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, signal);
            }
        }
    }
}

} // namespace
} // namespace warbler
