/*
 * Turns one terminal key or character into zero, one or two codes, returned by value with no state
 * kept. The terminal backend queues the codes in array order and treats a count of 0 as no key.
 */
#include "ui/terminal_keys.h"

#include "ui/cp437.h"
#include "ui/keys.h"

namespace warbler {

namespace {

constexpr KeyCodes none{};
constexpr KeyCodes single(std::uint8_t code) {
    return KeyCodes{1, {code, 0}};
}
// The prefix must come first: it tells the reader that the next code is an extended one.
constexpr KeyCodes extended(std::uint8_t code) {
    return KeyCodes{2, {keyExtended, code}};
}

constexpr char32_t asciiDelete = 127;
constexpr char32_t lineFeed = 10;

} // namespace

KeyCodes translateCharacter(char32_t character) {
    if (character == 0)
        return none;
    if (character == keyBackspace || character == asciiDelete)
        return single(keyBackspace);
    if (character == lineFeed || character == keyEnter)
        return single(keyEnter);
    // Backspace and Enter are already handled above, so this passes on the other control codes
    // unchanged; Ctrl-C arrives as 3.
    if (character < 32)
        return single(static_cast<std::uint8_t>(character));
    if (const auto code = unicodeToCp437(character))
        return single(*code);
    return none;
}

KeyCodes translateKey(TerminalKey key) {
    switch (key) {
    case TerminalKey::up:
        return extended(keyUp);
    case TerminalKey::down:
        return extended(keyDown);
    case TerminalKey::left:
        return extended(keyLeft);
    case TerminalKey::right:
        return extended(keyRight);
    case TerminalKey::home:
        return extended(keyHome);
    case TerminalKey::end:
        return extended(keyEnd);
    case TerminalKey::deleteChar:
        return extended(keyDelete);
    case TerminalKey::pageUp:
        return extended(keyPageUp);
    case TerminalKey::pageDown:
        return extended(keyPageDown);
    case TerminalKey::f1:
        return extended(keyF1);
    case TerminalKey::f2:
        return extended(keyF2);
    case TerminalKey::f5:
        return extended(keyF5);
    case TerminalKey::backspace:
        return single(keyBackspace);
    case TerminalKey::enter:
        return single(keyEnter);
    case TerminalKey::other:
        return none;
    }
    // Reached only by a value outside the enumerators, which is dropped like `other`.
    return none;
}

} // namespace warbler
