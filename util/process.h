// What every program of Warbler sets up first, before it reads or writes anything.
#pragma once

namespace warbler {

// Ignores SIGXFSZ, so that a write past the file-size limit (ulimit -f) fails with EFBIG and
// takes the program's normal write-error path and message, instead of ending the process
// with a cut file. Called first thing in every main.
void ignoreFileSizeSignal();

} // namespace warbler
