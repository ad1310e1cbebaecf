/*
 * Runs the interactive program: it opens the console, gets and loads a module, then shows the main
 * menu until the user chooses Quit. The Session carries the shared state, that is the document,
 * the screens and the listening, and the menu commands and key handler work on it.
 * runControlCenter returns an index into menuItems, and runWarbler calls the command found there.
 * Once the console is open, each way out goes through quitProgram, which needs the screen saved at
 * the start.
 */
#include "app/program.h"
#include "app/settings_window.h"

#include <array>
#include <cstdio>

#include "app/commands.h"
#include "app/file_names.h"
#include "app/key_help.h"
#include "app/list_tables.h"
#include "app/listening.h"
#include "app/listening_status.h"
#include "app/report_windows.h"
#include "core/module.h"
#include "options/options.h"
#include "ui/console.h"
#include "ui/keys.h"
#include "ui/line_input.h"
#include "ui/message_box.h"
#include "ui/selection_list.h"
#include "util/files.h"
#include "util/text.h"

namespace warbler {

namespace {

// `last` is the index of the last entry, not a count: the main menu with 14 entries gets 13. The
// selection starts at the first entry.
void setList(SelectionList &list, std::uint8_t x, std::uint8_t top, std::uint8_t bottom,
             std::uint8_t last) {
    list.x = x;
    list.top = top;
    list.bottom = bottom;
    list.last = last;
    list.current = 0;
}

// As long as the longest entry, "Noise channel frequencies".
const std::string separator = repeatChar(25, '\xC4');

using Command = void (*)(Session &);

// "Load options", then: the loaded values count as the user's, and the song playing follows
// them.
void loadOptionsHeard(Session &session) {
    Document &document = session.document;
    // The copy is what tells whether loading changed anything. When the options come out equal,
    // the user's choices are not marked and the song playing is left alone.
    const OptionSet before = document.options;
    loadOptions(document, session.screens.inputWindow);
    if (document.options == before)
        return;
    markEverythingSet(document.userChoices);
    optionsChanged(document, session.listening);
}

struct MenuItem {
    std::string_view text; // empty for a separator
    // Null for the separators and for Quit, so it must be tested before the call.
    Command command;
};

// The position here is also the entry's index in the main menu list, so entries can't be moved
// without checking quitIndex. The lambdas capture nothing, which lets them convert to the plain
// function pointer of Command; they adapt functions that take other arguments than a Session.
const std::array<MenuItem, 14> menuItems = {{
    {"Convert", [](Session &session) { convertModule(session.document, session.screens); }},
    {"Output options", editOutputOptions},
    {"", nullptr},
    {"Sample volumes", editSampleVolumes},
    {"Periodic/white noise", editNoiseTypes},
    {"", nullptr},
    {"Noise channel channels", editNoiseChannels},
    {"Noise channel frequencies", editNoiseFrequencies},
    {"", nullptr},
    {"Load options", loadOptionsHeard},
    {"Save options", [](Session &session) { saveOptions(session.document, session.screens); }},
    {"", nullptr},
    {"About", [](Session &) { showAbout(); }},
    {"Quit", nullptr},
}};
// Must stay the index of "Quit" above, the last of the 14 entries. That entry has no command, so
// with a wrong index choosing it would only show the menu again.
constexpr std::uint8_t quitIndex = 13;

// The module name typed at the start-up prompt; empty when the user gave none.
std::string askModuleName(Window &inputWindow) {
    std::string answer = askFileName(
        inputWindow, "Please type in the filename of the module you want to convert. The standard",
        "extension is \".MOD\". Just press RETURN if you want to quit.");
    // askFileName leaves its window open, so it is closed here whatever the answer was.
    closeWindow(inputWindow);
    return isNoAnswer(answer) ? std::string() : typedNameToFileName(answer);
}

// F1, I, F2, P, X and the listening keys of the main menu.
void controlCenterKey(void *context, KeyPress key) {
    // runControlCenter passes the session as the context next to this handler, so the cast gets
    // back the type that went in.
    Session &session = *static_cast<Session *>(context);
    // The second value of a KeyPress is true for the function keys and false for the letters,
    // which keeps the two kinds apart even where their codes are equal. Letters are compared in
    // both cases, and a key not handled here goes on to listeningKey.
    if (key == KeyPress{keyF1, true})
        showKeys(session.listening, KeyScreen::controlCenter);
    else if (key == KeyPress{'I', false} || key == KeyPress{'i', false})
        showLossWindow(session.document);
    else if (key == KeyPress{keyF2, true})
        runSettingsWindow(session);
    else if (key == KeyPress{'P', false} || key == KeyPress{'p', false})
        toggleFaithfulPreset(session);
    else if (key == KeyPress{'X', false} || key == KeyPress{'x', false})
        toggleSongFormat(session);
    else
        listeningKey(session.document, session.listening, key, PlayFrom::songStart, 0);
}

// The song's name and length above the main menu; returns the index chosen.
std::uint8_t runControlCenter(Session &session) {
    const Module &module = session.document.module;
    Window &window = session.screens.controlWindow;
    openWindow(window);
    startWindowText(window);
    writeText("Song name:   \"");
    // Each byte goes out as a string of length one, so a zero byte in the name is passed on and
    // doesn't end the text early.
    for (const std::uint8_t byte : module.songName)
        writeText(std::string(1, static_cast<char>(byte)));
    writeText("\"");
    nextWindowLine(window);
    writeText("Song length: " + intToText(module.songLength) + " patterns");
    // While the list runs, other keys reach controlCenterKey. The window is closed before the
    // choice is returned, so a command starts without the menu on the screen.
    const std::uint8_t choice = runList(session.screens.mainMenu, {controlCenterKey, &session});
    closeWindow(window);
    return choice;
}

} // namespace

Window windowAt(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                std::string_view title) {
    Window window;
    window.x1 = x1;
    window.y1 = y1;
    window.x2 = x2;
    window.y2 = y2;
    window.title = title;
    return window;
}

void setUpScreens(Screens &screens) {
    screens.inputWindow = windowAt(1, 9, 78, 15, "Input file");
    screens.controlWindow = windowAt(10, 2, 69, 22, "Control center");
    screens.outputWindow = windowAt(1, 9, 78, 15, "Output file");
    screens.overwriteWindow = windowAt(24, 10, 55, 14, "Overwrite warning");
    screens.progressWindow = windowAt(24, 10, 55, 14, "Converting process");
    screens.statsWindow = windowAt(16, 7, 63, 17, "Converting completed");

    setList(screens.mainMenu, 11, 7, 22, static_cast<std::uint8_t>(menuItems.size() - 1));
    // Entries with empty text are drawn as the separator line; their index stays the same as in
    // menuItems.
    for (std::size_t i = 0; i < menuItems.size(); ++i)
        setEntry(screens.mainMenu, i,
                 menuItems[i].text.empty() ? std::string_view(separator) : menuItems[i].text);
    setList(screens.sampleList, 1, 2, 23, sampleCount - 1);
    // No module is loaded yet when runWarbler calls this, so the pattern list starts with entry 0
    // as its last.
    setList(screens.patternList, 9, 2, 23, 0);
    setList(screens.outputList, 5, 2, 23, 5);
}

std::string askFileName(Window &window, std::string_view line1, std::string_view line2) {
    openWindow(window);
    startWindowText(window);
    writeLine(line1);
    writeLine(line2);
    // In the input window, with corners (1, 9) and (78, 15), the field starts at column 2 of row
    // 14 and its 76 cells end at column 77, just inside the right edge.
    return readLine(static_cast<std::uint8_t>(window.x1 + 1),
                    static_cast<std::uint8_t>(window.y1 + 5), 76);
}

int runWarbler(Session &session, std::string_view moduleArgument) {
    if (!initScreen())
        return 1;
    Document &document = session.document;
    Screens &screens = session.screens;
    resetOptions(document.options);
    setUpScreens(screens);
    // Saved before the status line starts and before a window is opened, so that quitProgram puts
    // back the screen without them.
    screens.mainScreen = saveScreen();
    startStatusLine(session.listening);

    const std::string name =
        moduleArgument.empty() ? askModuleName(screens.inputWindow) : std::string(moduleArgument);
    if (name.empty()) {
        quitProgram(screens, session.listening);
        return 0;
    }
    // The options are passed in already reset, because loading works on them together with the
    // module. The extension ".MOD" serves typed names and the argument alike.
    const LoadResult loaded =
        loadModuleKeepingBytes(completeInputFileName(name, ".MOD"), document.module,
                               document.options, document.moduleBytes);
    if (loaded != LoadResult::ok) {
        MessageLines message = loadFailureMessage(loaded, document.module);
        // Only this message carries a file name; the tag of the other one is shown as read.
        if (loaded == LoadResult::cannotOpen)
            message.second = fileNameForScreen(message.second);
        showError(message.first, message.second);
        quitProgram(screens, session.listening);
        return 0;
    }
    // Copied before the menu runs, since its commands can change the sample volumes in the
    // options.
    document.measuredVolumes = document.options.sampleVolume;

    for (;;) {
        const std::uint8_t choice = runControlCenter(session);
        if (choice == quitIndex)
            break;
        // Choosing a separator does nothing and the menu opens again.
        if (menuItems[choice].command != nullptr)
            menuItems[choice].command(session);
    }
    quitProgram(screens, session.listening);
    return 0;
}

void quitProgram(Screens &screens, Listening &listening) {
    // The status line and the sound stop first, so that nothing of them is drawn over the restored
    // screen. consolePresent has to come before consoleClose to show that screen, and the newline
    // is written only once the console has been given back.
    stopStatusLine();
    stopListening(listening);
    setCursorVisible(true);
    restoreScreen(screens.mainScreen);
    placeCursor(startCursorColumn, startCursorRow);
    textColor = startColor;
    consolePresent();
    consoleClose();
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

} // namespace warbler
