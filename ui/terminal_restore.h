// Gives the terminal back on every way out: normal exit and every signal whose default
// action ends the process (the crash signals, the termination signals, SIGPIPE, SIGALRM,
// SIGXCPU, the user and real-time signals, ...). The terminal backend arms it once the
// terminal is taken.
#pragma once

#include <string_view>

#include <termios.h>

namespace warbler {

// From now on, a signal that would end the process first writes `restoreBytes` (the
// terminal's own strings for leaving the program's mode, from its description) to standard
// output and puts back the line modes `shellModes`, then goes on as the signal would have.
// Signals ignored at the first arming stay ignored. Arming again replaces what is restored;
// the handlers stay.
void armTerminalRestore(const termios &shellModes, std::string_view restoreBytes);

// Stops restoring on signals and puts the previous signal handling back.
void disarmTerminalRestore();

} // namespace warbler
