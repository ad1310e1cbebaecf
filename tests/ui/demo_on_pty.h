// The console demo's list on a pseudo-terminal, for the tests that look at the bytes the
// terminal receives: the demo ends its output with a mark and tells through a pipe each time
// it is about to wait for a key, so everything received up to the mark is what the last key
// (or the start) cost.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "demo_mark.h"

namespace warbler {

// Down as a terminal of type `type` sends it (its terminfo's kcud1): in the application mode
// ncurses turns on, where the terminal has one; the Linux console has none. Another key's
// bytes would be taken as several keys, each with its picture and its signal.
inline std::string downKeyOf(const std::string &type) {
    return type == "linux" ? "\x1b[B" : "\x1bOB";
}

// Environment variables set for the demo, besides TERM and LC_ALL.
using Environment = std::vector<std::pair<std::string, std::string>>;

struct ListOnTerminal {
    pid_t child = -1;
    int terminal = -1;
    int ready = -1;
    std::string received; // since the last clear

    ListOnTerminal(unsigned short columns, unsigned short rows, const char *type,
                   const Environment &environment = {}) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return;
        winsize size{rows, columns, 0, 0};
        child = ::forkpty(&terminal, nullptr, nullptr, &size);
        if (child == 0) {
            ::close(pipeEnds[0]);
            // As a shell starts a job: every signal's default action and none blocked, also
            // when the test runs in the background or under nohup, which ignore some.
            for (int signal = 1; signal <= SIGRTMAX; ++signal)
                ::signal(signal, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::setenv("TERM", type, 1);
            ::setenv("LC_ALL", "C.UTF-8", 1);
            for (const auto &[name, value] : environment)
                ::setenv(name.c_str(), value.c_str(), 1);
            const std::string descriptor = std::to_string(pipeEnds[1]);
            ::execl(CONSOLE_DEMO_PATH, CONSOLE_DEMO_PATH, "--list", descriptor.c_str(),
                    static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        ready = pipeEnds[0];
        ::fcntl(terminal, F_SETFL, ::fcntl(terminal, F_GETFL) | O_NONBLOCK);
    }

    ~ListOnTerminal() {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        if (terminal >= 0)
            ::close(terminal);
        if (ready >= 0)
            ::close(ready);
    }
    ListOnTerminal(const ListOnTerminal &) = delete;
    ListOnTerminal &operator=(const ListOnTerminal &) = delete;

    // Takes what has arrived; false once the demo has closed the terminal.
    bool drain() {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(terminal, buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<std::size_t>(n));
        return n < 0 && errno == EAGAIN;
    }

    // Reads the terminal until the demo is waiting for a key again; false on a timeout.
    bool waitUntilReady(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd fds[2] = {{terminal, POLLIN, 0}, {ready, POLLIN, 0}};
            if (::poll(fds, 2, 50) < 0 && errno != EINTR)
                return false;
            drain();
            if (fds[1].revents & POLLIN) {
                char signal;
                if (::read(ready, &signal, 1) != 1)
                    return false;
                // All output was written before the signal, but the pseudo-terminal hands it
                // on a moment later, on a loaded machine many moments: it has all arrived
                // with the mark that ends it.
                if (!waitForText(listEndMark))
                    return false;
                received.erase(received.find(listEndMark), std::string_view(listEndMark).size());
                return true;
            }
            if (fds[1].revents & POLLHUP)
                return false;
        }
        return false;
    }

    // Reads the terminal until `text` has arrived; false on a timeout.
    bool waitForText(const std::string &text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (received.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            pollfd input{terminal, POLLIN, 0};
            ::poll(&input, 1, 50);
            if (!drain() && received.find(text) == std::string::npos)
                return false;
        }
        return true;
    }

    // Types `keyBytes`; true when the demo took the key and waits for the next one.
    bool press(const std::string &keyBytes) {
        if (::write(terminal, keyBytes.data(), keyBytes.size()) !=
            static_cast<ssize_t>(keyBytes.size()))
            return false;
        return waitUntilReady();
    }

    // Gives the terminal a new size, as a window resize does (the demo gets SIGWINCH).
    void resize(unsigned short columns, unsigned short rows) const {
        winsize size{rows, columns, 0, 0};
        ::ioctl(terminal, TIOCSWINSZ, &size);
    }

    // Reads until the demo has gone; its wait status, and the line modes it left behind.
    std::pair<int, termios> finish() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd input{terminal, POLLIN, 0};
            ::poll(&input, 1, 50);
            if (!drain())
                break;
        }
        termios modes{};
        ::tcgetattr(terminal, &modes); // the terminal side's modes, as the demo left them
        // A demo that did not end fails the test rather than holding it.
        siginfo_t ended{};
        if (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == 0)
            ::kill(child, SIGKILL);
        int status = -1;
        if (::waitpid(child, &status, 0) == child)
            child = -1;
        return {status, modes};
    }
};

} // namespace warbler
