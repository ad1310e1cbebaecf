// The terminal backend of the console, on ncursesw. ncurses keeps its own copy of what the
// terminal shows, so presenting the whole grid sends only the cells that changed.
#include <algorithm>
#include <array>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h> // after curses.h; its capability macros (lines, columns, ...) rule out those names here
#include <termios.h>
#include <unistd.h>

#include "ui/console.h"
#include "ui/cp437.h"
#include "ui/keys.h"
#include "ui/status_line.h"
#include "ui/terminal_colors.h"
#include "ui/terminal_keys.h"
#include "ui/terminal_restore.h"

namespace warbler {

namespace {

// Every screen lies in rows 0-23, so a terminal of 80x24 shows all of it.
constexpr int neededColumns = screenColumns;
constexpr int neededRows = screenRows - 1;
// Long enough for an escape sequence to arrive in one piece, short enough that Esc acts at once.
constexpr int escapeDelayMs = 25;

struct Terminal {
    SCREEN *handle = nullptr;
    bool open = false;
    std::array<short, 256 * 256> pairOf{}; // by terminal fg + 256 * bg; 0 = none yet
    short nextPair = 1;
    int cursorColumn = 0;
    int cursorRow = 0;
    bool cursorVisible = false;
    int shownRows = -1; // the geometry last painted; a change repaints everything
    int shownColumns = -1;
    std::deque<std::uint8_t> pending; // codes of a key already read
    sigset_t shellSignalMask{};       // as found; SIGWINCH is blocked while the terminal is ours
    sigset_t waitSignalMask{};        // the same with SIGWINCH let through, for the key wait
};

Terminal terminal;

short colorPair(int foreground, int background) {
    const short fg = terminalColorIndex(foreground, COLORS);
    const short bg = terminalColorIndex(background, COLORS);
    short &pair =
        terminal.pairOf[static_cast<std::size_t>(fg) + 256 * static_cast<std::size_t>(bg)];
    if (pair == 0 && terminal.nextPair < COLOR_PAIRS && init_pair(terminal.nextPair, fg, bg) == OK)
        pair = terminal.nextPair++;
    return pair;
}

void drawCell(int y, int x, Cell cell) {
    const int foreground = cell.attribute & 15;
    int background = cell.attribute >> 4;
    wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.character)), 0};
    attr_t attributes = brightForegroundNeedsBold(foreground, COLORS) ? A_BOLD : A_NORMAL;
    // A full block is a cell of solid foreground colour; drawn as a blank on that colour
    // it looks the same, needs no font support and lets runs of it travel as erases.
    if (cell.character == 0xDB) {
        text[0] = L' ';
        background = foreground;
        attributes = A_NORMAL;
    }
    cchar_t shown;
    setcchar(&shown, text, attributes, colorPair(foreground, background), nullptr);
    mvadd_wch(y, x, &shown);
}

bool tooSmall() {
    return LINES < neededRows || COLS < neededColumns;
}

void showSizeNotice() {
    const std::string notice[] = {
        "Warbler needs a terminal of at least 80 columns and 24 rows;",
        "this one has " + std::to_string(COLS) + " columns and " + std::to_string(LINES) + " rows.",
        "Make it larger and the program goes on.",
    };
    bkgdset(' ' | COLOR_PAIR(colorPair(7, 0)));
    erase();
    for (int i = 0; i < static_cast<int>(std::size(notice)) && i < LINES; ++i)
        mvaddnstr(i, 0, notice[i].c_str(), COLS);
    curs_set(0);
    refresh();
}

// Takes up the terminal's own size whenever it differs from the one ncurses works with.
void followTerminalSize() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row != LINES || size.ws_col != COLS))
        resizeterm(size.ws_row, size.ws_col);
}

void present() {
    followTerminalSize();
    if (tooSmall()) {
        terminal.shownRows = -1;
        showSizeNotice();
        return;
    }
    if (terminal.shownRows != LINES || terminal.shownColumns != COLS) {
        bkgdset(' ' | COLOR_PAIR(colorPair(7, 0)));
        erase();
        clearok(curscr, TRUE);
        terminal.shownRows = LINES;
        terminal.shownColumns = COLS;
    }
    const int left = (COLS - screenColumns) / 2;
    const int top = LINES > screenRows ? (LINES - screenRows) / 2 : 0;
    for (int row = 0; row < screenRows && top + row < LINES; ++row)
        for (int column = 0; column < screenColumns; ++column)
            drawCell(top + row, left + column, shownCell(column, row));
    const bool cursorShown = terminal.cursorVisible && terminal.cursorColumn >= 0 &&
                             terminal.cursorColumn < screenColumns && terminal.cursorRow >= 0 &&
                             terminal.cursorRow < screenRows && top + terminal.cursorRow < LINES;
    // A hidden cursor is left wherever the update ends instead of being moved back.
    leaveok(stdscr, cursorShown ? FALSE : TRUE);
    if (cursorShown)
        move(top + terminal.cursorRow, left + terminal.cursorColumn);
    curs_set(cursorShown ? 1 : 0);
    refresh();
}

TerminalKey namedKey(wint_t code) {
    switch (code) {
    case KEY_UP:
        return TerminalKey::up;
    case KEY_DOWN:
        return TerminalKey::down;
    case KEY_LEFT:
        return TerminalKey::left;
    case KEY_RIGHT:
        return TerminalKey::right;
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
        return TerminalKey::home;
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
    case KEY_LL:
        return TerminalKey::end;
    case KEY_DC:
        return TerminalKey::deleteChar;
    case KEY_PPAGE:
    case KEY_A3:
        return TerminalKey::pageUp;
    case KEY_NPAGE:
    case KEY_C3:
        return TerminalKey::pageDown;
    case KEY_F(1):
        return TerminalKey::f1;
    case KEY_F(2):
        return TerminalKey::f2;
    case KEY_F(5):
        return TerminalKey::f5;
    case KEY_BACKSPACE:
        return TerminalKey::backspace;
    case KEY_ENTER:
        return TerminalKey::enter;
    default:
        return TerminalKey::other;
    }
}

// A terminal that went away gives no more keys; end as a hangup would, terminal restored.
void endIfTerminalGone() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const bool gone =
        (::poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL))) ||
        !::isatty(STDIN_FILENO);
    if (!gone)
        return;
    std::raise(SIGHUP);
    // Still here: hangups are ignored (nohup), but without keys the program cannot go on.
    consoleClose();
    std::exit(0);
}

// Waits until the terminal has input or has gone, or a signal arrives, or (with `ticking`)
// the ticker's turn has come. SIGWINCH is let through only here, so a resize can never fall
// between the last look at the size and the wait (ncurses' own wait can miss it then, and
// the screen would stay as it was until a key). False when the wait ran out.
bool waitForTerminal(bool ticking) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const timespec turn{0, keyWaitTickMs * 1000000L};
    const int ready = ::ppoll(&input, 1, ticking ? &turn : nullptr, &terminal.waitSignalMask);
    if (ready > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)))
        endIfTerminalGone();
    return ready != 0;
}

enum class Input { none, noKey, key };

// Reads what the terminal delivers into `pending`: nothing (only without blocking), something
// that is no key (a resize, a character outside code page 437), or a key.
Input readInput(bool block) {
    bool ticking = false;
    if (block) {
        ticking = runKeyWaitTicker();
        present();
    }
    nodelay(stdscr, TRUE);
    wint_t code = 0;
    int status = get_wch(&code);
    while (status == ERR && block) {
        if (!waitForTerminal(ticking))
            ticking = runKeyWaitTicker();
        present(); // at the new size after a resize, with the ticker's status line
        status = get_wch(&code);
    }
    if (status == ERR)
        return Input::none;
    KeyCodes codes;
    if (status == KEY_CODE_YES) {
        if (code == KEY_RESIZE) {
            present();
            return Input::noKey;
        }
        codes = translateKey(namedKey(code));
    } else {
        codes = translateCharacter(static_cast<char32_t>(code));
    }
    // Keys pressed while the notice hides the screen would act on what nobody can see.
    if (tooSmall() || codes.count == 0)
        return Input::noKey;
    for (std::uint8_t i = 0; i < codes.count; ++i)
        terminal.pending.push_back(codes.codes[i]);
    return Input::key;
}

// The terminal's own strings for leaving the program's mode, for the signal path.
std::string restoreSequence() {
    std::string bytes;
    for (const char *name : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
        const char *value = tigetstr(name);
        if (value == nullptr || value == reinterpret_cast<const char *>(-1))
            continue;
        // Drop padding delays ("$<5>"), which only tputs understands.
        for (const char *p = value; *p != '\0'; ++p) {
            if (p[0] == '$' && p[1] == '<') {
                const char *close = std::strchr(p, '>');
                if (close != nullptr) {
                    p = close;
                    continue;
                }
            }
            bytes += *p;
        }
    }
    return bytes;
}

bool utf8Locale() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
        return true;
    return std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr &&
           std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

void closeAtExit() {
    consoleClose();
}

} // namespace

bool consoleOpen(ConsoleStart &start) {
    if (terminal.open)
        return true;
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        std::fputs(
            "warbler: this program needs a terminal; standard input and output are not one\n",
            stderr);
        return false;
    }
    if (!utf8Locale()) {
        std::fputs("warbler: no UTF-8 character set is available for the terminal\n", stderr);
        return false;
    }
    const char *type = std::getenv("TERM");
    if (type == nullptr)
        type = "";
    // Asked before the terminal is taken, so a terminal that cannot do this sees nothing.
    int setupError = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &setupError) != OK) {
        std::fprintf(stderr, "warbler: the terminal type \"%s\" is not known here\n", type);
        return false;
    }
    const int colors = tigetnum("colors");
    const char *cursorMove = tigetstr("cup");
    del_curterm(cur_term);
    if (cursorMove == nullptr || cursorMove == reinterpret_cast<const char *>(-1)) {
        std::fprintf(stderr, "warbler: the terminal (\"%s\") cannot place the cursor\n", type);
        return false;
    }
    if (colors < 8) {
        std::fprintf(stderr, "warbler: the terminal (\"%s\") cannot show colours\n", type);
        return false;
    }

    termios shellModes{};
    ::tcgetattr(STDIN_FILENO, &shellModes);
    // Our handlers go in before ncurses starts, so it keeps out of the termination signals
    // and a signal ends the program as that signal.
    armTerminalRestore(shellModes, "");
    // The size comes from the terminal itself. Exported LINES and COLUMNS (left over from
    // another window, or set by hand) would override it in ncurses, at start and at every
    // resize; the program starts no other program, so nothing else misses them.
    ::unsetenv("LINES");
    ::unsetenv("COLUMNS");
    terminal.handle = newterm(nullptr, stdout, stdin);
    if (terminal.handle == nullptr) {
        disarmTerminalRestore();
        std::fprintf(stderr, "warbler: the terminal type \"%s\" is not known here\n", type);
        return false;
    }
    set_term(terminal.handle);
    set_escdelay(escapeDelayMs);
    if (!has_colors() || start_color() != OK) {
        endwin();
        delscreen(terminal.handle);
        terminal.handle = nullptr;
        disarmTerminalRestore();
        std::fprintf(stderr, "warbler: the terminal (\"%s\") cannot show colours\n", type);
        return false;
    }
    raw(); // Ctrl-C arrives as a key, not as a signal
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    idlok(stdscr, TRUE);
    curs_set(0);
    sigset_t resize;
    sigemptyset(&resize);
    sigaddset(&resize, SIGWINCH);
    ::sigprocmask(SIG_BLOCK, &resize, &terminal.shellSignalMask);
    terminal.waitSignalMask = terminal.shellSignalMask;
    sigdelset(&terminal.waitSignalMask, SIGWINCH);
    terminal.open = true;
    armTerminalRestore(shellModes, restoreSequence());
    static bool exitHookSet = false;
    if (!exitHookSet)
        exitHookSet = std::atexit(closeAtExit) == 0;

    // The terminal's own content stays on its main screen; the program starts on a blank one.
    start = ConsoleStart{};
    screen.cells.fill(Cell{' ', 7});
    return true;
}

void consoleClose() {
    if (!terminal.open)
        return;
    terminal.open = false;
    curs_set(1);
    endwin();
    ::sigprocmask(SIG_SETMASK, &terminal.shellSignalMask, nullptr);
    disarmTerminalRestore();
    delscreen(terminal.handle);
    terminal.handle = nullptr;
    terminal.pairOf.fill(0);
    terminal.nextPair = 1;
    terminal.shownRows = terminal.shownColumns = -1;
    terminal.pending.clear();
}

void consolePresent() {
    if (terminal.open)
        present();
}

void consolePlaceCursor(int column, int row) {
    terminal.cursorColumn = column;
    terminal.cursorRow = row;
}

void consoleShowCursor(bool visible) {
    terminal.cursorVisible = visible;
}

std::uint8_t consoleReadKey() {
    if (!terminal.open)
        return keyEscape;
    while (terminal.pending.empty())
        readInput(true);
    const std::uint8_t code = terminal.pending.front();
    terminal.pending.pop_front();
    return code;
}

bool consoleKeyWaiting() {
    if (!terminal.open)
        return false;
    while (terminal.pending.empty())
        if (readInput(false) == Input::none)
            return false;
    return true;
}

} // namespace warbler
