/*
 * Draws a list beside its help text and loops on key presses until Esc, offering each key in turn
 * to the highlight, the screen's own handler, the whole-list keys, F1 and the listening keys.
 * Handlers write straight into session.options, and the loop compares that with a copy taken
 * before the key to decide whether optionsChanged has to run.
 */
#include "app/editor_frame.h"

#include "ui/console.h"
#include "ui/keys.h"

namespace warbler {

namespace {

// G and * on a list with an option table; true when the options changed.
bool changeWholeList(Session &session, const ListEditor &editor, std::uint8_t code) {
    if (!editor.table)
        return false;
    const std::size_t current = editor.list.current;
    if (code == 'g' || code == 'G')
        return fillSuggestions(session, *editor.table, editor.last);
    if (code == '*')
        return applyToAll(session, *editor.table, current, editor.last);
    return false;
}

void rebuildEntries(Session &session, const ListEditor &editor) {
    for (std::size_t i = 0; i <= editor.list.last; ++i)
        editor.entry(session, i);
}

} // namespace

void runListEditor(Session &session, ListEditor editor) {
    SelectionList &list = editor.list;
    openWindow(editor.window);
    setTextColor(0, 7);
    setTextPos(editor.helpColumn, 3);
    for (const std::string_view line : editor.help)
        writeLine(line);

    list.last = editor.last;
    rebuildEntries(session, editor);
    // Taken after the help text but before the list is drawn, so restoring it removes the list and
    // its frame and leaves the window for closeWindow.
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
        const OptionSet before = session.options;
        // The screen's own handler is asked before the shared keys, so a key it accepts goes no
        // further.
        if (!key.extended && editor.onKey(session, key.code, list.current)) {
            editor.entry(session, list.current);
            drawList(list);
            if (editor.table)
                markChangedEntries(session.userChoices, *editor.table, before, session.options);
        } else if (!key.extended && changeWholeList(session, editor, key.code)) {
            rebuildEntries(session, editor);
            drawList(list);
        } else if (key == KeyPress{keyF1, true}) {
            showKeys(session, editor.keyScreen);
        } else {
            listeningKey(session, key, editor.playFrom, list.current);
        }
        // Compares values instead of trusting the handler's result: a cancelled volume box returns
        // true but leaves the options as they were.
        if (session.options != before)
            optionsChanged(session);
    }
    restoreScreen(underList);
    closeWindow(editor.window);
}

} // namespace warbler
