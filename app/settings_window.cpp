/*
 * Shows the conversion settings in a window, changes them on key presses, and gives the faithful
 * preset and the song format a switch of their own. All of it works directly on the settings in
 * the session's document, so there is nothing to confirm and Esc undoes nothing. An entry is known
 * by its index alone, which ties the drawn list, the highlight and the switch in changeSetting
 * together. Whatever alters the settings has to be followed by optionsChanged with the document
 * and the listening state. The window's loop does that after Enter, while the tuning suggestion
 * and the two switches do it themselves.
 */
#include "app/settings_window.h"

#include <array>

#include "app/file_names.h"
#include "app/listening.h"
#include "app/module_input.h"
#include "app/program.h"
#include "app/session.h"
#include "core/conversion_plan.h"
#include "core/module_data.h"
#include "core/tuning.h"
#include "options/settings_file.h"
#include "ui/console.h"
#include "ui/keys.h"
#include "ui/line_input.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/text_window.h"
#include "util/files.h"

namespace warbler {

namespace {

// Entries 0 to 5 are the settings, 6 loads and 7 saves. A new setting goes before the file
// commands and needs this count, a case in changeSetting and a row in settingsEntries, all in the
// same order.
constexpr std::size_t settingCount = 6;
constexpr std::size_t loadEntry = settingCount;
constexpr std::size_t saveEntry = settingCount + 1;
constexpr std::size_t entryCount = settingCount + 2;
constexpr std::size_t labelWidth = 20;
constexpr std::size_t errorLineWidth = 76;

// The resize makes the words line up: " Tuning" has 7 characters and gets 13 blanks, so its word
// starts at column 20 as on the other rows. A label of 20 characters or more would lose its end
// here.
std::string padded(std::string_view label, std::string_view word) {
    std::string text = " " + std::string(label);
    text.resize(labelWidth, ' ');
    return text + std::string(word) + " ";
}

// Meant for enums whose two values are 0 and 1. Any value but 0 goes to 0, so a third value could
// not be reached this way.
template <typename Enum> Enum toggled(Enum value) {
    return static_cast<Enum>(static_cast<int>(value) == 0 ? 1 : 0);
}

void changeSetting(ConversionSettings &s, std::size_t entry) {
    switch (entry) {
    case 0:
        s.tuning = toggled(s.tuning);
        break;
    case 1:
        s.volume = toggled(s.volume);
        break;
    case 2:
        s.oneShot = toggled(s.oneShot);
        break;
    case 3:
        s.tempo = toggled(s.tempo);
        break;
    case 4:
        s.structure = toggled(s.structure);
        break;
    // Takes entry 5, the song format, and also any higher index, so the caller has to sort out the
    // two file commands first.
    default:
        s.format = toggled(s.format);
        break;
    }
}

void drawEntries(const Window &window, const ConversionSettings &settings, std::size_t current) {
    const std::vector<std::string> entries = settingsEntries(settings);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The highlight as the lists show theirs; the rest in the window's own colours.
        if (i == current)
            setTextColor(0, 7);
        else
            setTextColor(15, 9);
        std::string text = entries[i];
        // Filling the row with blanks makes the highlight a bar of even length and wipes a longer
        // word drawn there before. With x1 = 14 and x2 = 65 a row is 48 characters wide.
        text.resize(static_cast<std::size_t>(window.x2 - window.x1 - 3), ' ');
        // The extra 1 leaves an empty row above the file commands. With y1 = 6 the settings take
        // rows 8 to 13, and load and save take rows 15 and 16.
        writeAt(static_cast<std::uint8_t>(window.x1 + 2),
                static_cast<std::uint8_t>(window.y1 + 2 + i + (i >= settingCount ? 1 : 0)), text);
    }
    // When the highlight is on the last entry, its colours are still set after the loop, and the
    // hint below would be drawn in them.
    setTextColor(15, 9);
    writeAt(static_cast<std::uint8_t>(window.x1 + 2), static_cast<std::uint8_t>(window.y2 - 1),
            "Enter: change or run  G: suggest the tuning  Esc: back");
    consolePresent();
}

// The settings file's name asked for under `title`, completed with ".toml"; empty when the
// answer is none.
std::string askSettingsName(Session &session, std::string_view title) {
    Window &window = session.screens.inputWindow;
    // The window is shared with other file name prompts, so the title is set at each call.
    window.title = title;
    const std::string answer = askFileName(
        window, "Please type in the filename of the settings file. The standard extension",
        "is \".toml\". Just press RETURN if you want to abort.");
    closeWindow(window);
    return isNoAnswer(answer) ? std::string() : completeFileName(answer, ".toml");
}

void loadSettings(Session &session) {
    const std::string name = askSettingsName(session, "Load settings");
    if (name.empty())
        return;
    Document &document = session.document;
    SettingsError error;
    // Reads into the document's own options and settings, so a load can change both; the window's
    // loop then calls optionsChanged.
    const SettingsLoadResult result =
        loadSettingsFile(name, document.options, document.settings, error);
    if (result != SettingsLoadResult::ok) {
        const MessageLines m = settingsLoadMessage(result, fileNameForScreen(name), error);
        // Each line is cut to 76 characters; a shorter or empty one passes through unchanged.
        showError(m.first.substr(0, errorLineWidth), m.second.substr(0, errorLineWidth));
    }
}

void saveSettings(Session &session) {
    const std::string name = askSettingsName(session, "Save settings");
    if (name.empty())
        return;
    // The question comes up only for a file that exists, and any answer but yes leaves before
    // anything is written.
    if (fileExists(name) &&
        !askYesNo(session.screens.overwriteWindow, "The settings file already exists.",
                  "Shall it be overwritten? (Y/N)"))
        return;
    const Document &document = session.document;
    const SettingsSaveResult saved = saveSettingsFile(name, document.options, document.settings,
                                                      settingsSampleNames(document.module));
    if (saved != SettingsSaveResult::ok) {
        const MessageLines m = settingsSaveMessage(saved, fileNameForScreen(name));
        showError(m.first, m.second);
    }
}

// G: the tuning the analysis suggests, set, and its reason shown.
void suggestTheTuning(Session &session) {
    Document &document = session.document;
    const ModuleData data = moduleData(document.module, document.moduleBytes);
    const TuningSuggestion suggestion = suggestTuning(document.module, data, document.options);
    const TuningRule before = document.settings.tuning;
    // An undecided analysis leaves the rule as it was. The old rule is kept in `before` so that
    // optionsChanged runs only on a real difference, not when the suggestion matches the present
    // setting.
    if (suggestion.decided)
        document.settings.tuning = suggestion.rule;
    if (document.settings.tuning != before)
        optionsChanged(document, session.listening);
    // Built after the change, so the word shown is the rule now in force, whether suggested or
    // kept.
    const std::vector<std::string> lines = {
        "Tuning: " + std::string(settingWord(document.settings.tuning)) +
            (suggestion.decided ? " (suggested)" : " (kept)"),
        "", suggestion.reason};
    showTextWindow("Suggestions", lines);
}

} // namespace

// The order of these rows is the entry numbering that changeSetting and the load and save entries
// go by.
std::vector<std::string> settingsEntries(const ConversionSettings &s) {
    return {padded("Tuning", settingWord(s.tuning)),
            padded("Volume", settingWord(s.volume)),
            padded("One-shot notes", settingWord(s.oneShot)),
            padded("Tempo", settingWord(s.tempo)),
            padded("Structure", settingWord(s.structure)),
            padded("Song format", settingWord(s.format)),
            " Load settings file ",
            " Save settings file "};
}

void runSettingsWindow(Session &session) {
    Window window = windowAt(14, 6, 65, 18, "Settings");
    openWindow(window);
    std::size_t current = 0;
    for (;;) {
        // Each pass draws all entries again, which is how a moved highlight, a changed word or a
        // loaded file comes to the screen.
        drawEntries(window, session.document.settings, current);
        const KeyPress key = readKeyPress();
        // The test of `extended` keeps an extended key whose code happens to equal that of Esc
        // from closing the window.
        if (!key.extended && isEscapeKey(key.code))
            break;
        // Adding entryCount - 1 instead of subtracting 1 keeps the unsigned index from going below
        // zero: Up from 0 gives 7 % 8 = 7, and Down from 7 gives 8 % 8 = 0. A key that means
        // nothing here goes back to the top of the loop.
        if (key == KeyPress{keyUp, true})
            current = (current + entryCount - 1) % entryCount;
        else if (key == KeyPress{keyDown, true})
            current = (current + 1) % entryCount;
        else if (key == KeyPress{keyHome, true})
            current = 0;
        else if (key == KeyPress{keyEnd, true})
            current = entryCount - 1;
        else if (key == KeyPress{'G', false} || key == KeyPress{'g', false})
            suggestTheTuning(session);
        else if (key != KeyPress{keyEnter, false})
            continue;
        else if (current == loadEntry)
            loadSettings(session);
        else if (current == saveEntry)
            saveSettings(session);
        else
            changeSetting(session.document.settings, current);
        // Enter has changed a setting or run a load, and this also runs after a load that was
        // given up or failed. Saving alters nothing, and G has already reported its own change.
        if (key == KeyPress{keyEnter, false} && current != saveEntry)
            optionsChanged(session.document, session.listening);
    }
    closeWindow(window);
}

void toggleFaithfulPreset(Session &session) {
    ConversionSettings &settings = session.document.settings;
    // Whether the preset is on is worked out from the settings themselves, so changes made one by
    // one in the window count as well.
    const bool on = !hasFaithfulPreset(settings);
    if (on)
        applyFaithfulPreset(settings);
    else
        clearFaithfulPreset(settings);
    optionsChanged(session.document, session.listening);
    const std::vector<std::string> lines = {
        on ? "The faithful preset is on: each sample at its own pitch, volumes in decibels,"
           : "The faithful preset is off: the conversion's rules are as specified again.",
        on ? "notes of unlooped samples as long as the sample, the BPM and the jumps followed."
           : "",
        "", "F2 shows the settings one by one; P again switches the preset."};
    showTextWindow("Faithful preset", lines);
}

void toggleSongFormat(Session &session) {
    ConversionSettings &settings = session.document.settings;
    // True when the format is about to become extended; the texts below describe the new state,
    // not the old one.
    const bool extended = settings.format != SongDataFormat::extended;
    settings.format = extended ? SongDataFormat::extended : SongDataFormat::standard;
    optionsChanged(session.document, session.listening);
    const std::vector<std::string> lines = {
        extended ? "The song format is extended: the song tick by tick with its effects, for"
                 : "The song format is standard: the song data block, one state a row, for",
        extended ? "the routine TRILLOX.INC, which Convert includes and listening plays."
                 : "the routine TRILLO.INC, as specified.",
        "", "X again switches the format; F2 shows it with the other settings."};
    showTextWindow("Song format", lines);
}

} // namespace warbler
