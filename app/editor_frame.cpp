#include "app/editor_frame.h"

#include "ui/console.h"
#include "ui/keys.h"

namespace warbler {

void runListEditor(Session &session, ListEditor editor) {
    SelectionList &list = editor.list;
    openWindow(editor.window);
    setTextColor(0, 7);
    setTextPos(editor.helpColumn, 3);
    for (const std::string_view line : editor.help)
        writeLine(line);

    list.last = editor.last;
    for (std::size_t i = 0; i <= list.last; ++i)
        editor.entry(session, i);
    SavedScreen underList = saveScreen();
    computeListWidth(list);
    drawFrameFilled(list.x, list.top, static_cast<std::uint8_t>(list.x + list.width + 3),
                    list.bottom);
    drawList(list);

    for (;;) {
        const std::uint8_t key = consoleReadKey();
        if (isEscapeKey(key))
            break;
        if (key == keyExtended) {
            const std::uint8_t code = consoleReadKey();
            if (code == keyUp) {
                list.current =
                    list.current == 0 ? list.last : static_cast<std::uint8_t>(list.current - 1);
            } else if (code == keyDown) {
                list.current =
                    list.current >= list.last ? 0 : static_cast<std::uint8_t>(list.current + 1);
            } else {
                continue;
            }
            drawList(list);
        } else if (editor.onKey(session, key, list.current)) {
            editor.entry(session, list.current);
            drawList(list);
        }
    }
    restoreScreen(underList);
    closeWindow(editor.window);
}

} // namespace warbler
