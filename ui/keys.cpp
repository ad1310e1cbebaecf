#include "ui/keys.h"

#include "ui/console.h"

namespace warbler {

namespace {

void discardWaitingKeys() {
    while (consoleKeyWaiting()) consoleReadKey();
}

} // namespace

std::uint8_t waitKey() {
    discardWaitingKeys();
    const std::uint8_t key = consoleReadKey();
    discardWaitingKeys();
    return key;
}

} // namespace warbler
