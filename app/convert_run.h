// warbler-convert's work from its command line to its exit status, in a library of its own
// so that the fuzz target runs it as the program does.
#pragma once

namespace warbler {

// Runs warbler-convert on the arguments: reads standard input for the module "-", writes the
// files, standard output and standard error as the program does (standard output is left
// unflushed, for finishStandardOutput), and returns the exit status.
int runConvert(int argc, char **argv);

} // namespace warbler
