/*
 * Translates between code page 437 and Unicode, and writes Unicode characters as UTF-8. Two tables
 * and one single constant cover the codes outside ASCII; the way to Unicode indexes them, and the
 * way back searches the upper table. The way to Unicode has an answer for each of the 256 codes,
 * while the way back may find none. Whole strings go byte by byte through the first translation
 * and then the UTF-8 encoder.
 */
#include "ui/cp437.h"

#include <array>
#include <cstddef>

namespace warbler {

namespace {

// Codes 0-31 and 127-255; 32-126 are ASCII.
constexpr std::array<char32_t, 32> lowCodes = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, // 18
};

// The position is the code less 128, so the order of the entries must not change.
constexpr std::array<char32_t, 128> highCodes = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8
};

// Code 127 falls between ASCII and the upper table, so both directions test for it separately.
constexpr char32_t house = 0x2302;

// Characters that keyboards and fonts give for the same shape under another code point.
struct Alias {
    char32_t character;
    std::uint8_t code;
};
constexpr std::array<Alias, 3> aliases = {{
    {0x03B2, 0xE1}, // Greek beta for the sharp s
    {0x03BC, 0xE6}, // Greek mu for the micro sign
    {0x2126, 0xEA}, // ohm sign for omega
}};

} // namespace

char32_t cp437ToUnicode(std::uint8_t code) {
    if (code < lowCodes.size())
        return lowCodes[code];
    if (code < 127)
        return code;
    if (code == 127)
        return house;
    return highCodes[code - 128];
}

// The symbols of codes 1 to 31 are not searched, so a heart or an arrow from that range gives no
// code. Those codes are reached only in the other direction.
std::optional<std::uint8_t> unicodeToCp437(char32_t character) {
    if (character >= 32 && character < 127)
        return static_cast<std::uint8_t>(character);
    if (character == house)
        return 127;
    // The index gives the code: 0x00E9 stands at 2 and returns 130.
    for (std::size_t i = 0; i < highCodes.size(); ++i)
        if (highCodes[i] == character)
            return static_cast<std::uint8_t>(128 + i);
    // Tried only after the exact match has failed, so an alias never displaces a character of the
    // table.
    for (const Alias &alias : aliases)
        if (alias.character == character)
            return alias.code;
    return std::nullopt;
}

std::string utf8Of(char32_t character) {
    std::string bytes;
    if (character < 0x80) {
        bytes += static_cast<char>(character);
    } else if (character < 0x800) {
        bytes += static_cast<char>(0xC0 | (character >> 6));
        bytes += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        bytes += static_cast<char>(0xE0 | (character >> 12));
        bytes += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (character >> 18));
        bytes += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (character & 0x3F));
    }
    return bytes;
}

// Code 0 becomes a space and the other low codes become symbols, so the result holds no control
// characters, not even line breaks. It can be up to three times as long as the input.
std::string cp437ToUtf8(std::string_view text) {
    std::string result;
    for (char code : text)
        result += utf8Of(cp437ToUnicode(static_cast<std::uint8_t>(code)));
    return result;
}

} // namespace warbler
