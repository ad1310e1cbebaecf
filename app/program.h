// The interactive program from start-up to quitting, and the pieces its screens share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/session.h"
#include "ui/screen.h"

namespace warbler {

// A closed window with these corners and title.
Window windowAt(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                std::string_view title);

// Gives the six windows their corners and titles and the four lists their layout and the
// main menu its entries.
void setUpScreens(Screens &screens);

// Opens `window` and asks for a file name below the two lines of explanation: the answer of
// readLine in the field at (x1 + 1, y1 + 5), 76 cells wide. The window stays open.
std::string askFileName(Window &window, std::string_view line1, std::string_view line2);

// Runs the program on `session` (an empty one) with `moduleArgument` as the module name (empty: ask
// for it) from the start-up to quitProgram. Returns the exit status: 0, or 1 when there is no
// console.
int runWarbler(Session &session, std::string_view moduleArgument);

// Stops the sound, puts back the screen, cursor and colour found at start, gives the console back
// and ends the row the cursor stood on. The caller then ends the program.
void quitProgram(Screens &screens, Listening &listening);

} // namespace warbler
