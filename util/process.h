// The process: what every program sets up first, how a program stops on a signal after
// cleaning up, and running another program by an argument vector, never through a shell, so
// that no name is ever read as shell syntax.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace warbler {

// Ignores SIGXFSZ, so that a write past the file-size limit (ulimit -f) fails with EFBIG and
// takes the program's normal write-error path and message, instead of ending the process
// with a cut file. Called first thing in every main.
void ignoreFileSizeSignal();

// Makes SIGINT, SIGTERM and SIGHUP requests to stop instead of an end on the spot: the first
// one is recorded, a program that runProgram runs is ended at once, and the caller, which
// checks stopSignal where it can stop, removes what it made and then ends with
// endByStopSignal. For a program whose work leaves scratch files or child processes.
void deferStopSignals();

// The first stop signal received since deferStopSignals; 0 when none came.
int stopSignal();

// Ends the process by `signal` with its default action, as if it had never been caught, so
// that a shell sees how the program ended.
[[noreturn]] void endBySignal(int signal);

// Bounds on a program run; 0 leaves that one open.
struct RunLimits {
    int seconds = 0;               // wall-clock time; then the run is ended
    std::uint64_t memoryBytes = 0; // its address space
    std::uint64_t fileBytes = 0;   // the largest file it may write
    std::size_t outputBytes = 0;   // the output kept; the rest is read and dropped
};

// How a run ended.
enum class RunEnd {
    exited,     // by itself, with exitStatus
    notStarted, // it could not be started; `output` says why
    signalled,  // by the signal `signal`
    outOfTime,  // it ran past RunLimits::seconds and was ended
    stopped,    // a stop signal came (deferStopSignals) and it was ended, or never started
};

struct ProgramRun {
    int exitStatus = -1; // -1: it could not be started or did not exit by itself
    std::string output;  // its standard output and standard error together
    RunEnd end = RunEnd::notStarted;
    int signal = 0;         // the signal that ended it, with RunEnd::signalled
    bool outputCut = false; // more output came than RunLimits::outputBytes keeps
};

// Runs `arguments` (the program first, looked up in PATH when its name has no "/") in
// `workDir` (empty: this process's folder) with standard input empty, within `limits`, and
// waits for it. It runs in a process group of its own, which is ended with it (whatever it
// started and left running goes too), and it is ended when this process dies. When it cannot
// be started, `output` says so and starts with "cannot start".
ProgramRun runProgram(const std::vector<std::string> &arguments, const std::string &workDir = {},
                      const RunLimits &limits = {});

} // namespace warbler
