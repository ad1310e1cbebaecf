// The interactive program's state for one run, which the caller of runWarbler owns, in three
// parts by concern: the document (the module, the options and the names of its files), the
// screens (the windows and lists of the control center and the option screens, and the
// screen found at start-up) and the listening state. Each command and editor takes the parts
// it uses.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/list_tables.h"
#include "app/listening.h"
#include "core/module.h"
#include "options/options.h"
#include "options/settings.h"
#include "ui/screen.h"
#include "ui/selection_list.h"

namespace warbler {

// What the user works on: the module as loaded (its file name included), the options and
// which of them the user set, and the output name.
struct Document {
    Module module;
    // The module file's bytes as the start-up read them, as far as a module reaches: what
    // playback and the analysis read, so that they agree with the screen whatever becomes
    // of the file (a conversion reads the file again).
    std::vector<std::uint8_t> moduleBytes;
    OptionSet options;
    ConversionSettings settings; // the conversion settings (F2, P), beside the options
    // The sample volumes as the loader measured them.
    std::array<std::uint8_t, sampleCount> measuredVolumes{};
    UserChoices userChoices; // entries of the option lists that the user set

    // The output file name last entered, completed with ".ASM" (as used to open it).
    std::string outputName;
};

// The windows and lists that live for the whole run.
struct Screens {
    // The whole screen as it was before anything was drawn; put back by quitProgram.
    SavedScreen mainScreen;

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
};

struct Session {
    Document document;
    Screens screens;
    Listening listening;
};

} // namespace warbler
