// The process: what every program sets up first, and running another program by an argument
// vector, never through a shell, so that no name is ever read as shell syntax.
#pragma once

#include <string>
#include <vector>

namespace warbler {

// Ignores SIGXFSZ, so that a write past the file-size limit (ulimit -f) fails with EFBIG and
// takes the program's normal write-error path and message, instead of ending the process
// with a cut file. Called first thing in every main.
void ignoreFileSizeSignal();

struct ProgramRun {
    int exitStatus = -1; // -1: it could not be started or did not exit normally
    std::string output;  // its standard output and standard error together
};

// Runs `arguments` (the program first, looked up in PATH when its name has no "/") in
// `workDir` (empty: this process's folder) with standard input empty, and waits for it.
// When it cannot be started, `output` says so and starts with "cannot start".
ProgramRun runProgram(const std::vector<std::string> &arguments, const std::string &workDir = {});

} // namespace warbler
