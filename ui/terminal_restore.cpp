#include "ui/terminal_restore.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace warbler {

namespace {

constexpr std::array<int, 9> handledSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGSEGV,
                                               SIGABRT, SIGBUS, SIGFPE,  SIGILL};

// Everything the handler touches is fixed-size and set up before it is armed, because a
// signal handler may only use async-signal-safe calls (write, tcsetattr, sigaction, raise).
struct RestoreState {
    termios shellModes{};
    std::array<char, 256> bytes{};
    std::size_t byteCount = 0;
    std::array<struct sigaction, handledSignals.size()> previous{};
    std::array<bool, handledSignals.size()> installed{};
};

RestoreState state;
volatile std::sig_atomic_t armed = 0;

void giveTerminalBack() {
    if (!armed)
        return;
    armed = 0;
    std::size_t written = 0;
    while (written < state.byteCount) {
        const ssize_t n =
            ::write(STDOUT_FILENO, state.bytes.data() + written, state.byteCount - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &state.shellModes);
}

void onSignal(int signalNumber) {
    giveTerminalBack();
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        if (handledSignals[i] != signalNumber || !state.installed[i])
            continue;
        ::sigaction(signalNumber, &state.previous[i], nullptr);
        state.installed[i] = false;
    }
    // The previous handling (the default: end the process, or a sanitizer's report) runs
    // now for a sent signal, and again at the faulting instruction for a crash.
    ::raise(signalNumber);
}

} // namespace

void armTerminalRestore(const termios &shellModes, std::string_view restoreBytes) {
    armed = 0; // a signal while the state changes restores nothing half-written
    state.shellModes = shellModes;
    state.byteCount = std::min(restoreBytes.size(), state.bytes.size());
    std::memcpy(state.bytes.data(), restoreBytes.data(), state.byteCount);
    armed = 1;

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        if (state.installed[i])
            continue;
        struct sigaction previous {};
        ::sigaction(handledSignals[i], nullptr, &previous);
        // A signal that was ignored when we started (nohup, a parent's choice) stays ignored.
        if (previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(handledSignals[i], &action, &state.previous[i]);
        state.installed[i] = true;
    }
}

void disarmTerminalRestore() {
    armed = 0;
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        if (!state.installed[i])
            continue;
        ::sigaction(handledSignals[i], &state.previous[i], nullptr);
        state.installed[i] = false;
    }
}

} // namespace warbler
