// The line input editor: one line of text in insert mode, in a field that starts empty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace warbler {

// What readLine returns for Esc and Ctrl-C: one character of code 3, which no typing gives.
inline const std::string cancelMarker(1, '\x03');

// The text typed into a field of `width` cells at (column, row), at most width - 1
// characters, when Enter is pressed; cancelMarker for Esc or Ctrl-C.
std::string readLine(std::uint8_t column, std::uint8_t row, std::uint8_t width);

// True for an empty answer and for cancelMarker, which every caller treats alike.
inline bool isNoAnswer(std::string_view answer) {
    return answer.empty() || answer == cancelMarker;
}

} // namespace warbler
