/*
 * Turns integers, times and padded lines into text without keeping state; the integer and time
 * functions share one digit converter, and centring builds on the repeated-character function.
 */
#include "util/text.h"

#include <array>
#include <charconv>

namespace warbler {

namespace {

template <typename T> std::string decimal(T value) {
    // The longest 32-bit value, -2147483648, takes 11 characters; to_chars adds no terminating
    // zero, so its returned end bounds the string.
    std::array<char, 16> digits{};
    auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    (void)ec;
    return std::string(digits.data(), end);
}

} // namespace

std::string repeatChar(std::uint8_t count, char character) {
    return std::string(count, character);
}

std::string intToText(std::int16_t value) {
    return decimal(value);
}
std::string wordToText(std::uint16_t value) {
    return decimal(value);
}
std::string longToText(std::int32_t value) {
    return decimal(value);
}

std::string centerText(std::string_view text, std::uint8_t width) {
    // An odd remainder loses one blank: width 10 with 3 characters gives 7 / 2 = 3 per side, 9 in
    // total.
    const std::uint8_t pad = static_cast<std::uint8_t>(width - text.size()) / 2;
    std::string result = repeatChar(pad, ' ');
    result += text;
    result += repeatChar(pad, ' ');
    return result;
}

std::string minutesText(double seconds) {
    // Splitting whole tenths keeps the fields consistent: 65.25 becomes 652, giving 1, 5 (padded
    // to 05) and 2, so "1:05.2".
    const auto tenths = static_cast<long>(seconds * 10);
    return decimal(tenths / 600) + ":" + (tenths / 10 % 60 < 10 ? "0" : "") +
           decimal(tenths / 10 % 60) + "." + decimal(tenths % 10);
}

} // namespace warbler
