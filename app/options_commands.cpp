// "Load options" and "Save options": the name prompt and the messages around the options
// file codec.
#include <string>
#include <string_view>

#include "app/commands.h"
#include "app/file_names.h"
#include "app/program.h"
#include "app/session.h"
#include "options/options_file.h"
#include "ui/line_input.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "util/files.h"
#include "util/text.h"

namespace warbler {

namespace {

// Asks for the options file's name in inputWindow under `title`; the typed answer, which
// may be empty or cancelMarker. The window stays open.
std::string askOptionsFileName(Window &inputWindow, std::string_view title) {
    inputWindow.title = title;
    return askFileName(inputWindow,
                       "Please type in the filename of the config file. The standard extension",
                       "is \".CFG\". Just press RETURN if you want to abort.");
}

void showMessage(const MessageLines &message) {
    showError(message.first, message.second);
}

} // namespace

// The prompt leaves inputWindow open, so a load error is shown while it is still up, and the one
// closeWindow at the end serves the answered and the abandoned prompt alike.
void loadOptions(Document &document, Window &inputWindow) {
    const std::string answer = askOptionsFileName(inputWindow, "Load options");
    if (!isNoAnswer(answer)) {
        // The typed text becomes a file name before the extension is completed; messages convert
        // the name again with fileNameForScreen.
        const std::string name = completeInputFileName(typedNameToFileName(answer), ".CFG");
        const OptionsLoadResult result = loadOptionsFile(name, document.options);
        if (result != OptionsLoadResult::ok)
            showMessage(optionsLoadMessage(result, fileNameForScreen(name)));
    }
    closeWindow(inputWindow);
}

// The document is const here: saving changes neither its options nor the module name it is
// compared with.
void saveOptions(const Document &document, Screens &screens) {
    const std::string answer = askOptionsFileName(screens.inputWindow, "Save options");
    if (!isNoAnswer(answer)) {
        const std::string name = completeFileName(typedNameToFileName(answer), ".CFG");
        // Tested before the overwrite question, so that the user cannot agree to replace the
        // loaded module.
        if (isSameFile(name, document.module.fileName)) {
            showError("The output file would be the module file itself:",
                      "\"" + fileNameForScreen(name) + "\"");
        } else if (!fileExists(name) ||
                   askYesNo(screens.overwriteWindow, "The config file already exists.",
                            "Shall it be overwritten? (Y/N)")) {
            // Reached when the file is new or the answer was yes. The || asks nothing for a new
            // file, and a no goes straight to closeWindow without saving.
            const OptionsSaveResult result = saveOptionsFile(name, document.options);
            if (result != OptionsSaveResult::ok)
                showMessage(optionsSaveMessage(result, fileNameForScreen(name)));
        }
    }
    closeWindow(screens.inputWindow);
}

} // namespace warbler
