// Text helpers: the program's texts are byte strings in code page 437, at most 255 long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace warbler {

// The longest text the program keeps; longer results are cut after this many characters.
inline constexpr std::size_t maxTextLength = 255;

// A text of `count` copies of `character`.
std::string repeatChar(std::uint8_t count, char character);

// Plain decimal text: a minus sign for negative values, no leading zeros, no blanks.
std::string intToText(std::int16_t value);
std::string wordToText(std::uint16_t value);
std::string longToText(std::int32_t value);

// p blanks, the text, p blanks, where p = (width - length) / 2 counted without sign: at
// most `width` characters. The text must not be longer than the width.
std::string centerText(std::string_view text, std::uint8_t width);

// A time as minutes, seconds and tenths, "1:23.4"; cut, not rounded, to the tenth.
std::string minutesText(double seconds);

// The one or two lines of a message as the error box shows them; `second` may be empty.
struct MessageLines {
    std::string first;
    std::string second;
};

} // namespace warbler
