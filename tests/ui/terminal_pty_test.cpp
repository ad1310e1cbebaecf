// The terminal backend on pseudo-terminals: what travels to the terminal after a key, and
// the terminals that cannot show the screen.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "demo_on_pty.h"

namespace warbler {
namespace {

// The bytes the terminal received for one key.
std::size_t bytesFor(ListOnTerminal &list, const std::string &keyBytes) {
    list.received.clear();
    EXPECT_TRUE(list.press(keyBytes));
    return list.received.size();
}

void report(const char *what, std::size_t bytes) {
    std::printf("%-48s %6zu bytes\n", what, bytes);
    ::testing::Test::RecordProperty(what, static_cast<int>(bytes));
}

TEST(TerminalBytes, OnlyChangedCellsTravel) {
    for (const char *type : {"xterm-256color", "xterm"}) {
        SCOPED_TRACE(type);
        std::printf("TERM=%s, 80x24\n", type);
        ListOnTerminal list(80, 24, type);
        ASSERT_GT(list.child, 0);
        ASSERT_TRUE(list.waitUntilReady());
        report("first picture", list.received.size());

        struct Stretch {
            const char *what;
            int firstEntry, lastEntry;
            std::size_t limit;
        };
        const Stretch stretches[] = {
            // Up to entry 10 only the highlight moves: two rows change colour.
            {"Down, the highlight moves (largest)", 1, 10, 300},
            // From entry 11 on the entries scroll and the text of every visible row changes;
            // only the changed characters travel, and the rows with nothing beside the list
            // are scrolled by the terminal: far less than drawing the list anew.
            {"Down, the entries scroll (largest)", 11, 20, 1000},
        };
        for (const Stretch &stretch : stretches) {
            std::size_t largest = 0;
            for (int entry = stretch.firstEntry; entry <= stretch.lastEntry; ++entry) {
                const std::size_t bytes = bytesFor(list, downKeyOf(type));
                largest = std::max(largest, bytes);
                EXPECT_LT(bytes, stretch.limit) << "Down to entry " << entry;
            }
            report(stretch.what, largest);
        }

        const std::size_t about = bytesFor(list, "a");
        report("open a 32x10 window", about);
        report("close it", bytesFor(list, "c"));
        const std::size_t big = bytesFor(list, "w");
        report("open an 80x24 window", big);
        report("close it", bytesFor(list, "c"));
        EXPECT_LT(about, 6000u);
        EXPECT_LT(big, 6000u);
    }
}

// Runs the demo on a pseudo-terminal of the given type until it ends; what the terminal
// received, and the exit status.
std::pair<std::string, int> runOnTerminal(const char *type) {
    int terminal = -1;
    winsize size{24, 80, 0, 0};
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, &size);
    if (child == 0) {
        ::setenv("TERM", type, 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::execl(CONSOLE_DEMO_PATH, CONSOLE_DEMO_PATH, static_cast<char *>(nullptr));
        ::_exit(127);
    }
    std::string received;
    char buffer[4096];
    while (true) {
        pollfd input{terminal, POLLIN, 0};
        if (::poll(&input, 1, 10000) <= 0)
            break; // a demo that draws would wait for a key
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n <= 0)
            break; // the demo ended and closed the terminal
        received.append(buffer, static_cast<std::size_t>(n));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(terminal);
    return {received, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(TerminalConsole, TerminalsThatCannotShowTheScreenAreRefusedBeforeDrawing) {
    struct Case {
        const char *type;
        const char *message;
    };
    const Case cases[] = {
        {"no-such-terminal",
         "warbler: the terminal type \"no-such-terminal\" is not known here\r\n"},
        {"dumb", "warbler: the terminal (\"dumb\") cannot place the cursor\r\n"},
        {"xterm-mono", "warbler: the terminal (\"xterm-mono\") cannot show colours\r\n"},
        {"vt100", "warbler: the terminal (\"vt100\") cannot show colours\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const auto [received, status] = runOnTerminal(c.type);
        EXPECT_EQ(received, c.message); // the message and nothing else
        EXPECT_EQ(status, 1);
    }
}

TEST(TerminalConsole, WithoutATerminalSaysSoAndDrawsNothing) {
    char path[] = "/tmp/warbler-console-XXXXXX";
    const int file = ::mkstemp(path);
    ASSERT_GE(file, 0);
    ::close(file);
    // Standard error comes through the pipe, standard output goes to the file.
    const std::string command = std::string(CONSOLE_DEMO_PATH) + " </dev/null 2>&1 >" + path;
    std::string messages;
    FILE *pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        messages.append(buffer, n);
    const int status = ::pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(messages,
              "warbler: this program needs a terminal; standard input and output are not one\n");
    FILE *drawn = std::fopen(path, "rb");
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(std::fgetc(drawn), EOF);
    std::fclose(drawn);
    std::remove(path);
}

} // namespace
} // namespace warbler
