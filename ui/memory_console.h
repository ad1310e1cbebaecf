// The in-memory console for tests (link warbler_console_memory instead of the terminal):
// keys come from a script, and the screen, the cursor and every presented picture can be
// inspected.
//
// Keys: a scripted key is pressed when the program blocks on a key read with nothing
// waiting (the key wait ticker has one turn first, then the screen is presented, with the
// status line when it is shown), one key per blocking read, so a key is never "typed ahead" unless
// typeAhead put it there. When the program blocks and the script is used up, the console asks the
// handler set by onScriptUsedUp for more keys; without one, or when it has none, the console writes
// "memory console: the program waits for a key but the key script is used up" on standard
// error and aborts: a test that forgot a key fails at once instead of hanging or feeding
// the program keys it did not ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "ui/console.h"
#include "ui/keys.h"

namespace warbler {

// One key press: an ordinary code, or (extended) 0 followed by the code.
struct ScriptedKey {
    std::uint8_t code = 0;
    bool extended = false;
    constexpr ScriptedKey(int keyCode, bool isExtended = false)
        : code(static_cast<std::uint8_t>(keyCode)), extended(isExtended) {}
};

inline constexpr ScriptedKey pressUp{keyUp, true};
inline constexpr ScriptedKey pressDown{keyDown, true};
inline constexpr ScriptedKey pressLeft{keyLeft, true};
inline constexpr ScriptedKey pressRight{keyRight, true};
inline constexpr ScriptedKey pressHome{keyHome, true};
inline constexpr ScriptedKey pressEnd{keyEnd, true};
inline constexpr ScriptedKey pressDelete{keyDelete, true};
inline constexpr ScriptedKey pressPageUp{keyPageUp, true};
inline constexpr ScriptedKey pressPageDown{keyPageDown, true};
inline constexpr ScriptedKey pressF1{keyF1, true};
inline constexpr ScriptedKey pressF5{keyF5, true};
inline constexpr ScriptedKey pressEnter{keyEnter};
inline constexpr ScriptedKey pressEscape{keyEscape};
inline constexpr ScriptedKey pressCtrlC{keyCtrlC};
inline constexpr ScriptedKey pressBackspace{keyBackspace};

// Back to a fresh console: open allowed, blank screen (blanks in colour 7) as its content,
// start cursor (0, 0) and colour 7, cursor hidden, no keys, no presented pictures, no
// handler for a used-up script, no status line and no key wait ticker.
void resetMemoryConsole();

// What consoleOpen finds: the start values and the content the console shows.
void setMemoryConsoleStart(const ConsoleStart &start, const ScreenBuffer &content);

// false makes consoleOpen fail, as on a machine without a usable terminal.
void setMemoryConsoleAvailable(bool available);

// True between a successful consoleOpen and consoleClose.
bool memoryConsoleIsOpen();

// Appends key presses to the script; scriptText presses each character of the text.
void scriptKeys(std::initializer_list<ScriptedKey> keys);
void scriptText(std::string_view text);

// Called when the program blocks for a key with the script used up: it scripts the keys that
// bring the run to its end (Enter for a list, Esc for a dialog, ...), or none when it has
// given them all, and then the console aborts as above. A key stream that runs out (a fuzz
// input) thus ends the run cleanly, and a program that does not end on the closing keys still
// stops. Replaces the previous handler; an empty one leaves only the abort.
void onScriptUsedUp(std::function<void()> handler);

// Puts key presses in the waiting queue now, as if typed before the next read.
void typeAhead(std::initializer_list<ScriptedKey> keys);

// Scripted presses not yet taken, and codes waiting to be read.
std::size_t scriptedKeysLeft();
std::size_t waitingCodes();

struct ConsoleCursor {
    int column = 0;
    int row = 0;
    bool visible = false;
    friend bool operator==(const ConsoleCursor &, const ConsoleCursor &) = default;
};

// The cursor as last placed and shown or hidden.
ConsoleCursor memoryCursor();

// What the console showed at one consolePresent (every blocking key read presents first).
struct PresentedPicture {
    ScreenBuffer screen;
    ConsoleCursor cursor;
};
const std::vector<PresentedPicture> &presentedPictures();

// Cells as text, for comparing with string literals: the characters as UTF-8, or one hex
// digit per cell for the foreground or the background colour. Columns are inclusive.
std::string rowText(const ScreenBuffer &buffer, int row, int firstColumn = 0,
                    int lastColumn = screenColumns - 1);
std::string rowForegrounds(const ScreenBuffer &buffer, int row, int firstColumn = 0,
                           int lastColumn = screenColumns - 1);
std::string rowBackgrounds(const ScreenBuffer &buffer, int row, int firstColumn = 0,
                           int lastColumn = screenColumns - 1);

// The text of a window's row from column 1 to 78, without the full blocks of the window's
// body after it.
std::string windowRowText(const ScreenBuffer &buffer, int row);

// The same for the live screen.
std::string rowText(int row, int firstColumn = 0, int lastColumn = screenColumns - 1);
std::string rowForegrounds(int row, int firstColumn = 0, int lastColumn = screenColumns - 1);
std::string rowBackgrounds(int row, int firstColumn = 0, int lastColumn = screenColumns - 1);

} // namespace warbler
