// Running the command-line programs as a build script does: in a scratch folder, through
// the shell, with what they print to standard output and standard error kept apart.
#pragma once

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "fixtures.h"

namespace warbler::testing {

struct CliRun {
    int status = -1; // the exit status; -1 when the shell did not exit normally
    std::string out;
    std::string err;
};

// Runs the shell command line `line` in `dir`, with $CONVERT naming warbler-convert,
// $WARBLER the interactive program, $PREVIEW warbler-preview, $BUILDROM warbler-build-rom
// and $BANK warbler-bank; what the whole line prints is kept.
inline CliRun shell(const ScratchDir &dir, const std::string &line) {
    const std::string programs = binaryDir() + "/app/";
    const std::string command =
        "cd '" + dir.path.string() + "' && CONVERT='" + programs + "warbler-convert' WARBLER='" +
        programs + "warbler' PREVIEW='" + programs + "warbler-preview' BUILDROM='" + programs +
        "warbler-build-rom' BANK='" + programs +
        "warbler-bank' && export CONVERT WARBLER PREVIEW BUILDROM BANK && (" + line +
        ") >stdout.txt 2>stderr.txt";
    const int raw = std::system(command.c_str());
    CliRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readText(dir.file("stdout.txt"));
    run.err = readText(dir.file("stderr.txt"));
    std::filesystem::remove(dir.file("stdout.txt"));
    std::filesystem::remove(dir.file("stderr.txt"));
    return run;
}

// Runs warbler-convert in `dir` with the shell words `args` (the caller quotes them), after
// the variable settings of `environment`.
inline CliRun convert(const ScratchDir &dir, const std::string &args,
                      const std::string &environment = "") {
    return shell(dir, environment + " \"$CONVERT\" " + args);
}

} // namespace warbler::testing
