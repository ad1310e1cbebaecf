// The frame shared by the option screens: a window with help text beside a list whose
// entries the screen's own keys change in place, left with Esc; and the keys that every
// option screen has besides its own: the list movement keys, F1, the listening keys and, on
// the per-sample and per-pattern lists, the keys that change the whole list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/key_help.h"
#include "app/list_tables.h"
#include "app/listening.h"
#include "app/session.h"
#include "ui/screen.h"
#include "ui/selection_list.h"

namespace warbler {

struct ListEditor {
    Window window;                      // no frame
    std::uint8_t helpColumn = 0;        // the help text starts on row 3
    std::vector<std::string_view> help; // one line per row; "" leaves a row empty
    SelectionList &list;                // one of the session's lists
    std::uint8_t last = 0;              // index of the last entry
    // Stores the entry text of one index into the list.
    void (*entry)(const Document &document, SelectionList &list, std::size_t index) = nullptr;
    // Acts on a key other than Esc, Up and Down for the highlighted index; true when the
    // entry is to be rebuilt and the list drawn again.
    bool (*onKey)(Document &document, std::uint8_t key, std::size_t current) = nullptr;
    KeyScreen keyScreen = KeyScreen::outputOptions; // what F1 shows
    PlayFrom playFrom = PlayFrom::songStart;
    std::optional<OptionTable> table; // the list's option table, for G and *
};

// Shows the editor and runs its key loop: Up and Down move the highlight with wrap-around,
// PgUp, PgDn, Home and End as the list moves them, the screen's own keys, G and * on a
// list with a table, F1 and the listening keys; Esc or Ctrl-C ends it and puts the screen
// back. Every change of the options is marked as the user's (but for the suggestions) and
// reaches the song playing.
void runListEditor(Document &document, Listening &listening, ListEditor editor);

} // namespace warbler
