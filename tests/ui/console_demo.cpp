// A demo screen on the real terminal, for the terminal tests: every code page 437 code, the
// 16 colours as foregrounds and backgrounds, the codes of each key as it arrives, and the
// line editor. With "--list FD" it shows a 20-row list instead, and each time it is about to
// wait for a key it ends what it sent the terminal with listEndMark and writes one byte to
// FD, so a test can count what each key sent.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "demo_mark.h"
#include "ui/keys.h"
#include "ui/line_input.h"
#include "ui/screen.h"
#include "ui/selection_list.h"
#include "util/text.h"

using namespace warbler;

namespace {

// Filled by main once initScreen has succeeded and read by quit, so quit must not run before that.
SavedScreen startScreen;

// Puts the terminal back in an order that matters: cursor, picture and colour are restored while
// the console is still open, and consoleClose comes last. Both modes reach it by returning to
// main.
void quit() {
    setCursorVisible(true);
    restoreScreen(startScreen);
    placeCursor(startCursorColumn, startCursorRow);
    textColor = startColor;
    consoleClose();
}

// The mask keeps the index within 0 to 15 for whatever value comes in.
char hexDigit(int value) {
    return "0123456789ABCDEF"[value & 15];
}

void drawDemo() {
    static Window demo{0, 0, 79, 23, "Console demo", {}};
    openWindow(demo);
    startWindowText(demo);
    writeLine("Characters:");
    // Each row shows 64 codes from column 5 to 68. Block 2, for example, covers codes 128 to 191,
    // stands on row 5 and is labelled "80 ", the hexadecimal code of its first character.
    for (int block = 0; block < 4; ++block) {
        // The first block begins with code 0, which a std::string keeps as an ordinary character;
        // a C string would end there.
        std::string codes;
        for (int code = block * 64; code < block * 64 + 64; ++code)
            codes += static_cast<char>(code);
        setTextColor(0, 7);
        writeAt(2, static_cast<std::uint8_t>(3 + block),
                std::string(1, hexDigit(block * 4)) + "0 ");
        setTextColor(15, 0);
        writeAt(5, static_cast<std::uint8_t>(3 + block), codes);
    }
    setTextColor(0, 7);
    writeAt(2, 8, "Backgrounds:");
    writeAt(2, 9, "Foregrounds:");
    for (int color = 0; color < 16; ++color) {
        const std::string digit = std::string(1, ' ') + hexDigit(color) + ' ';
        // The digit switches to black on colour 15 because white on white could not be read. The
        // foreground row below does the same for colour 0, which gets a light grey background.
        setTextColor(color == 15 ? 0 : 15, static_cast<std::uint8_t>(color));
        // Each sample is three cells wide, so colour 15 starts at 15 + 45 = 60 and ends at column
        // 62, inside the window.
        writeAt(static_cast<std::uint8_t>(15 + 3 * color), 8, digit);
        setTextColor(static_cast<std::uint8_t>(color), color == 0 ? 7 : 0);
        writeAt(static_cast<std::uint8_t>(15 + 3 * color), 9, digit);
    }
    // The frame leaves columns 2 to 77 of row 12 free, the 76 cells that showKeys fills.
    drawFrame(1, 11, 78, 13);
    setTextColor(0, 7);
    writeAt(2, 15, "Press keys; q goes on to the line editor.");
    writeAt(2, 20, "pid " + longToText(static_cast<std::int32_t>(::getpid())));
}

// Writes exactly 76 cells whatever the length, so the frame around them stays intact. A text of 80
// characters is shown from its fifth one on, which keeps the newest keys in view; "Keys:" alone is
// followed by 71 blanks.
void showKeys(const std::string &keys) {
    setTextColor(0, 7);
    writeAt(2, 12,
            keys.substr(keys.size() > 76 ? keys.size() - 76 : 0) +
                std::string(keys.size() < 76 ? 76 - keys.size() : 0, ' '));
}

void runDemo() {
    drawDemo();
    std::string keys = "Keys:";
    showKeys(keys);
    while (true) {
        const std::uint8_t key = consoleReadKey();
        // Tested before the key is added to the text, so the final q does not show up in the list.
        if (key == 'q')
            break;
        if (key == '!')
            std::abort(); // a crash from inside, for the restore test
        keys += ' ' + intToText(key);
        // An extended key arrives as two codes, and Down shows as "0,80". Taking the second one
        // here keeps the loop from mistaking it for a q or an exclamation mark.
        if (key == keyExtended)
            keys += ',' + intToText(consoleReadKey());
        showKeys(keys);
    }
    setTextColor(0, 7);
    writeAt(2, 16, "Line:");
    const std::string line = readLine(8, 16, 30);
    // readLine leaves the colour white on black, so the window's own colours have to be set again.
    setTextColor(0, 7);
    // Cancelling comes back as cancelMarker instead of text. The full stop after typed text makes
    // blanks at its end visible.
    writeAt(2, 18, line == cancelMarker ? std::string("Cancelled") : "Typed: " + line + ".");
    writeAt(2, 19, "Press a key to end.");
    waitKey();
}

// Like the sample volume editor: 31 entries of a number, a 22-character name and the volume,
// 20 visible rows, with a help text beside the list.
SelectionList measuredList() {
    static const char *const names[] = {"bass drum",    "snare",       "closed hihat", "open hihat",
                                        "crash cymbal", "tom high",    "tom low",      "slap bass",
                                        "string pad",   "lead square", "choir aah",    "organ",
                                        "piano C3",     "marimba",     "flute"};
    SelectionList list;
    list.x = 1;
    list.top = 2;
    list.bottom = 23;
    for (int i = 0; i < 31; ++i) {
        // The 15 names repeat, and the number added next tells the copies apart: entries 0, 15 and
        // 30 become "bass drum 0", "bass drum 5" and "bass drum 10".
        std::string name = names[i % std::size(names)];
        name += " " + intToText(static_cast<std::int16_t>(i * 7 % 100));
        // The longest name with its number has 15 characters, so this pads and cuts nothing off.
        name.resize(22, ' ');
        const std::string number = intToText(static_cast<std::int16_t>(i + 1));
        // Runs from 15 down to 0 and starts again at entry 16, so volumes of one and two digits
        // both occur.
        const std::string volume = intToText(static_cast<std::int16_t>(15 - i % 16));
        // Every entry comes out 39 characters long. The padding counts cannot go below zero,
        // because the numbers stop at 31 and the volumes at 15.
        setEntry(list, static_cast<std::size_t>(i),
                 repeatChar(static_cast<std::uint8_t>(2 - number.size()), ' ') + number + ": " +
                     name +
                     " [Vol: " + repeatChar(static_cast<std::uint8_t>(2 - volume.size()), ' ') +
                     volume + "/15]");
    }
    // The index of the last entry, not the number of entries.
    list.last = 30;
    return list;
}

void runMeasuredList(int readyDescriptor) {
    Window editor{0, 1, 79, 23, "Sample volumes", {}};
    openWindow(editor);
    setTextColor(0, 7);
    setTextPos(45, 3);
    for (const char *help : {"Up and Down choose a sample.", "", "Enter or a digit sets its",
                             "volume.", "", "Esc returns to the menu."})
        writeLine(help);
    SelectionList list = measuredList();
    computeListWidth(list);
    drawFrameFilled(list.x, list.top, static_cast<std::uint8_t>(list.x + list.width + 3),
                    list.bottom);
    drawList(list);
    Window big{0, 0, 79, 23, "Pattern options", {}};
    Window about{24, 7, 55, 16, "About", {}};
    while (true) {
        consolePresent();
        // The end of what the key cost, in the terminal's own stream: a pseudo-terminal hands
        // its bytes on a moment after they were written, later than the signal on FD.
        std::fputs(listEndMark, stdout);
        std::fflush(stdout);
        if (::write(readyDescriptor, "r", 1) != 1)
            return;
        const std::uint8_t key = consoleReadKey();
        if (key == keyExtended) {
            const std::uint8_t code = consoleReadKey();
            if (code == keyDown)
                list.current = static_cast<std::uint8_t>((list.current + 1) % (list.last + 1));
            if (code == keyUp)
                list.current =
                    static_cast<std::uint8_t>(list.current == 0 ? list.last : list.current - 1);
            drawList(list);
        } else if (key == 'w' || key == 'a') {
            Window &window = key == 'w' ? big : about;
            openWindow(window);
            startWindowText(window);
            writeLine("A window over the list.");
            writeLine("");
            writeLine("Its text starts one row below the title.");
        } else if (key == 'c') {
            closeWindow(about.savedScreen ? about : big);
        } else if (key == 'q') {
            return;
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    // Nothing has been saved at this point, so a failure returns without calling quit.
    if (!initScreen())
        return 1;
    startScreen = saveScreen();
    // The list needs exactly the option and a descriptor; any other arguments start the ordinary
    // demo.
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0)
        runMeasuredList(std::atoi(argv[2]));
    else
        runDemo();
    quit();
    return 0;
}
