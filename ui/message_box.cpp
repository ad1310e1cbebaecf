/*
 * Shows boxes on top of the screen: openWindow saves what lies beneath, the frame goes one cell
 * outside the window, and after the answer closeWindow puts the old picture back, the frame's
 * cells included. Both boxes drop keys typed ahead before they wait, so an earlier keystroke
 * cannot answer them.
 */
#include "ui/message_box.h"

#include <cstdint>
#include <string>

#include "ui/console.h"
#include "ui/keys.h"

namespace warbler {

namespace {

// 76 characters from column 2 end at column 77, just inside the window's edge at 78.
constexpr std::uint8_t errorWidth = 76;

std::uint8_t upperCase(std::uint8_t key) {
    return key >= 'a' && key <= 'z' ? static_cast<std::uint8_t>(key - 'a' + 'A') : key;
}

} // namespace

void showError(std::string_view line1, std::string_view line2) {
    // Text starts on row 11, so the prompt lands on row 13 after one line and on row 14 after two,
    // with one row free below it.
    Window window{1, 9, 78, static_cast<std::uint8_t>(line2.empty() ? 14 : 15), "Error message",
                  {}};
    openWindow(window);
    drawFrame(0, 8, 79, static_cast<std::uint8_t>(window.y2 + 1));
    startWindowText(window);
    writeLine(line1);
    if (!line2.empty())
        writeLineClipped(line2, errorWidth);
    writeLine("");
    writeLine("Press any key");
    waitKey();
    closeWindow(window);
}

bool askYesNo(Window &window, std::string_view line1, std::string_view line2) {
    openWindow(window);
    drawFrame(static_cast<std::uint8_t>(window.x1 - 1), static_cast<std::uint8_t>(window.y1 - 1),
              static_cast<std::uint8_t>(window.x2 + 1), static_cast<std::uint8_t>(window.y2 + 1));
    startWindowText(window);
    writeLine(line1);
    writeLine(line2);
    while (consoleKeyWaiting())
        consoleReadKey();
    std::uint8_t key = 0;
    while (true) {
        key = upperCase(consoleReadKey());
        if (key == keyExtended) {
            consoleReadKey(); // the second code of an extended key is no answer
            continue;
        }
        if (key == 'Y' || key == 'N' || isEscapeKey(key))
            break;
    }
    closeWindow(window);
    return key == 'Y';
}

} // namespace warbler
