// The interactive program's single instances, which live for the whole run: the module, the
// options, the screen found at start-up, and the windows and lists of the control center and
// the option screens.
#pragma once

#include <string>
#include <string_view>

#include "core/module.h"
#include "options/options.h"
#include "ui/screen.h"
#include "ui/selection_list.h"

namespace warbler {

extern Module module;
extern OptionSet options;

// The whole screen as it was before anything was drawn; put back by quitProgram.
extern SavedScreen mainScreen;

// The output file name last entered, completed with ".ASM" (as used to open it).
extern std::string outputName;

extern Window inputWindow;     // module name prompt; the options file prompts retitle it
extern Window controlWindow;   // song information above the main menu
extern Window outputWindow;    // output name prompt
extern Window overwriteWindow; // the overwrite question
extern Window progressWindow;  // progress of a conversion
extern Window statsWindow;     // statistics after a conversion

extern SelectionList mainMenu;
extern SelectionList sampleList;  // sample editors; the highlight is shared between them
extern SelectionList patternList; // pattern editors; `last` set by each editor
extern SelectionList outputList;  // output options; `last` set by the editor

// A closed window with these corners and title.
Window windowAt(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                std::string_view title);

// Gives the six windows their corners and titles and the four lists their layout and the
// main menu its entries.
void setUpScreens();

// Opens `window` and asks for a file name below the two lines of explanation: the answer of
// readLine in the field at (x1 + 1, y1 + 5), 76 cells wide. The window stays open.
std::string askFileName(Window &window, std::string_view line1, std::string_view line2);

// Runs the program with `moduleArgument` as the module name (empty: ask for it) from the
// start-up to quitProgram. Returns the exit status: 0, or 1 when there is no console.
int runWarbler(std::string_view moduleArgument);

// Puts back the screen, cursor and colour found at start, gives the console back and ends
// the row the cursor stood on. The caller then ends the program.
void quitProgram();

} // namespace warbler
