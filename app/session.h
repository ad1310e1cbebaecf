// The interactive program's state for one run, in one record that the caller of runWarbler
// owns and every command and editor takes by reference: the module, the options, the
// screen found at start-up, the output name, the windows and lists of the control center
// and the option screens, and the sound being listened to.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/list_tables.h"
#include "app/listening.h"
#include "core/module.h"
#include "options/options.h"
#include "ui/screen.h"
#include "ui/selection_list.h"

namespace warbler {

struct Session {
    Module module;
    OptionSet options;
    // The sample volumes as the loader measured them.
    std::array<std::uint8_t, sampleCount> measuredVolumes{};
    UserChoices userChoices; // entries of the option lists that the user set

    // The whole screen as it was before anything was drawn; put back by quitProgram.
    SavedScreen mainScreen;

    // The output file name last entered, completed with ".ASM" (as used to open it).
    std::string outputName;

    Window inputWindow;     // module name prompt; the options file prompts retitle it
    Window controlWindow;   // song information above the main menu
    Window outputWindow;    // output name prompt
    Window overwriteWindow; // the overwrite question
    Window progressWindow;  // progress of a conversion
    Window statsWindow;     // statistics after a conversion

    SelectionList mainMenu;
    SelectionList sampleList;  // sample editors; the highlight is shared between them
    SelectionList patternList; // pattern editors; `last` set by each editor
    SelectionList outputList;  // output options; `last` set by the editor

    Listening listening;
};

} // namespace warbler
