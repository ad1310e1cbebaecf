// What a terminal delivers, turned into the key codes the screens read. Pure, so the
// whole translation can be checked without a terminal.
#pragma once

#include <array>
#include <cstdint>

namespace warbler {

// The terminal's named keys that matter here; the terminal backend names them.
enum class TerminalKey : std::uint8_t {
    up,
    down,
    left,
    right,
    home,
    end,
    deleteChar,
    pageUp,
    pageDown,
    f1,
    f2,
    f5,
    backspace,
    enter,
    other
};

// A key as the screens read it: no codes (ignored), one code, or 0 and an extended code.
struct KeyCodes {
    std::uint8_t count = 0;
    std::array<std::uint8_t, 2> codes{};
    friend bool operator==(const KeyCodes &, const KeyCodes &) = default;
};

// A typed character: control codes as themselves, except that DEL and BS are Backspace, LF
// and CR are Enter and NUL is dropped (it would read as the start of an extended key);
// other characters become their code page 437 code or are dropped.
KeyCodes translateCharacter(char32_t character);

// A named key: the arrows, Home, End, Delete, PgUp, PgDn, F1 and F5 as extended keys;
// Backspace and Enter as their codes; anything else is dropped.
KeyCodes translateKey(TerminalKey key);

} // namespace warbler
