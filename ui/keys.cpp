/*
 * Turns the console's stream of codes into key presses: readKeyPress joins the two codes of an
 * extended key, while waitKey empties the queue around its read.
 */
#include "ui/keys.h"

#include "ui/console.h"

namespace warbler {

namespace {

void discardWaitingKeys() {
    while (consoleKeyWaiting())
        consoleReadKey();
}

} // namespace

KeyPress readKeyPress() {
    const std::uint8_t code = consoleReadKey();
    if (code != keyExtended)
        return {code, false};
    return {consoleReadKey(), true};
}

std::uint8_t waitKey() {
    discardWaitingKeys();
    const std::uint8_t key = consoleReadKey();
    discardWaitingKeys();
    return key;
}

} // namespace warbler
