#include "ui/terminal_restore.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace warbler {

namespace {

// Signals whose default action leaves the process running (or only stops it): SIGCHLD,
// SIGCONT, SIGURG and SIGWINCH are ignored by default and SIGWINCH is how ncurses learns of a
// resize; the stop signals are ncurses' own business; SIGKILL and SIGSTOP cannot be caught.
// Every other standard signal and every real-time one ends the process.
bool endsTheProcess(int signalNumber) {
    switch (signalNumber) {
    case SIGCHLD:
    case SIGCONT:
    case SIGURG:
    case SIGWINCH:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGKILL:
    case SIGSTOP:
        return false;
    default:
        // SIGSYS is the last standard signal; between it and SIGRTMIN lie the C library's own.
        return signalNumber <= SIGSYS || (signalNumber >= SIGRTMIN && signalNumber <= SIGRTMAX);
    }
}

// Everything the handler touches is fixed-size and set up before it is armed, because a
// signal handler may only use async-signal-safe calls (write, tcsetattr, sigaction, raise).
// Indexed by signal number.
struct RestoreState {
    termios shellModes{};
    std::array<char, 256> bytes{};
    std::size_t byteCount = 0;
    std::array<struct sigaction, NSIG> previous{};
    std::array<bool, NSIG> installed{};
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
    if (signalNumber > 0 && signalNumber < NSIG && state.installed[signalNumber]) {
        ::sigaction(signalNumber, &state.previous[signalNumber], nullptr);
        state.installed[signalNumber] = false;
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
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        if (!endsTheProcess(signalNumber) || state.installed[signalNumber])
            continue;
        struct sigaction previous {};
        if (::sigaction(signalNumber, nullptr, &previous) != 0)
            continue;
        // A signal that was ignored when we started (nohup, a parent's choice, a program
        // that turns SIGXFSZ into a write error) stays ignored.
        if (previous.sa_handler == SIG_IGN)
            continue;
        if (::sigaction(signalNumber, &action, &state.previous[signalNumber]) == 0)
            state.installed[signalNumber] = true;
    }
}

void disarmTerminalRestore() {
    armed = 0;
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        if (!state.installed[signalNumber])
            continue;
        ::sigaction(signalNumber, &state.previous[signalNumber], nullptr);
        state.installed[signalNumber] = false;
    }
}

} // namespace warbler
