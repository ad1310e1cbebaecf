/*
 * Runs the modal loop of an option screen. After Esc is ruled out, a key is offered to list
 * movement, the screen's own handler, the whole-list keys, F1 and the listening keys in that
 * order, and the first taker ends the search. Entry texts are made from the document, so an
 * accepted change rewrites them before the list is redrawn.
 */
#include "app/editor_frame.h"

#include <string>
#include <vector>

#include "ui/console.h"
#include "ui/keys.h"
#include "ui/text_window.h"

namespace warbler {

namespace {

// G and * on a list with an option table; true when the options changed, with what G
// changed and why in `explanation`.
bool changeWholeList(Document &document, const ListEditor &editor, std::uint8_t code,
                     std::vector<std::string> &explanation) {
    // Without a table G and * are refused here, and the key goes on to the listening keys.
    if (!editor.table)
        return false;
    const std::size_t current = editor.list.current;
    if (code == 'g' || code == 'G')
        return fillSuggestions(document, *editor.table, editor.last, explanation);
    if (code == '*')
        return applyToAll(document, *editor.table, current, editor.last);
    return false;
}

void rebuildEntries(const Document &document, const ListEditor &editor) {
    // The last index is inclusive, so list.last must be set before the first call.
    for (std::size_t i = 0; i <= editor.list.last; ++i)
        editor.entry(document, editor.list, i);
}

} // namespace

void runListEditor(Document &document, Listening &listening, ListEditor editor) {
    SelectionList &list = editor.list;
    openWindow(editor.window);
    setTextColor(0, 7);
    setTextPos(editor.helpColumn, 3);
    for (const std::string_view line : editor.help)
        writeLine(line);

    list.last = editor.last;
    rebuildEntries(document, editor);
    // Taken with the help text already written but before the list's frame, so restoring it
    // removes the list alone.
    SavedScreen underList = saveScreen();
    computeListWidth(list);
    drawFrameFilled(list.x, list.top, static_cast<std::uint8_t>(list.x + list.width + 3),
                    list.bottom);
    drawList(list);

    for (;;) {
        const KeyPress key = readKeyPress();
        if (!key.extended && isEscapeKey(key.code))
            break;
        if (key.extended && moveHighlight(list, key.code, false)) {
            drawList(list);
            continue;
        }
        // A copy to compare with after the key: a handler that sets the value already there causes
        // no update of the song, whatever it returns.
        const OptionSet before = document.options;
        std::vector<std::string> explanation; // what G changed, shown once the song follows
        // The screen's own handler comes first, so a key it accepts never reaches G, * or the
        // listening keys.
        if (!key.extended && editor.onKey(document, key.code, list.current)) {
            editor.entry(document, list, list.current);
            drawList(list);
            if (editor.table)
                markChangedEntries(document.userChoices, *editor.table, before, document.options);
        } else if (!key.extended && changeWholeList(document, editor, key.code, explanation)) {
            rebuildEntries(document, editor);
            drawList(list);
        } else if (key == KeyPress{keyF1, true}) {
            showKeys(listening, editor.keyScreen);
        } else {
            listeningKey(document, listening, key, editor.playFrom, list.current);
        }
        if (document.options != before)
            optionsChanged(document, listening);
        if (!explanation.empty())
            showTextWindow("Suggestions", explanation);
    }
    restoreScreen(underList);
    closeWindow(editor.window);
}

} // namespace warbler
