// Code page 437 and Unicode: the look-alike of every code, and the way back for typed text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace warbler {

// The Unicode look-alike of a code: 0 is a blank, 1-31 the classic symbols, 127 the house.
char32_t cp437ToUnicode(std::uint8_t code);

// The printable code (32-255) that shows as this character, if code page 437 has one.
// Control codes are never returned, so a typed symbol cannot act as a control key.
std::optional<std::uint8_t> unicodeToCp437(char32_t character);

// The UTF-8 bytes of a character.
std::string utf8Of(char32_t character);

// A code page 437 text as UTF-8.
std::string cp437ToUtf8(std::string_view text);

} // namespace warbler
