/*
 * Converts names in both directions one character at a time, passing codes below 0x80 through
 * unchanged and looking up the rest in the code page tables. Going to the screen, a strict UTF-8
 * decoder turns each bad byte into 0xFFFD.
 */
#include "app/file_names.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "ui/cp437.h"

namespace warbler {

namespace {

// Decodes one UTF-8 character from `text` at `pos` and moves `pos` past it; a byte that
// does not start a valid, shortest-form sequence gives 0xFFFD and moves one byte.
char32_t nextCharacter(std::string_view text, std::size_t &pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(pos);
    std::size_t length = 0;
    char32_t c = 0;
    // The least value that needs this length. C0 AF would decode to 0x2F, below 0x80, and is
    // refused as overlong.
    char32_t smallest = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, smallest = 0x10000;
    } else {
        ++pos;
        return 0xFFFD;
    }
    if (pos + length > text.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (std::size_t i = 1; i < length; ++i) {
        // Only the lead byte is skipped on failure, so E2 41 gives 0xFFFD and then still yields
        // the "A".
        if ((byte(pos + i) & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
        c = c << 6 | (byte(pos + i) & 0x3F);
    }
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += length;
    return c;
}

} // namespace

std::string typedNameToFileName(std::string_view typed) {
    std::string name;
    for (const char ch : typed) {
        const auto code = static_cast<std::uint8_t>(ch);
        name += code < 0x80 ? std::string(1, ch) : utf8Of(cp437ToUnicode(code));
    }
    return name;
}

std::string fileNameForScreen(std::string_view fileName) {
    std::string shown;
    for (std::size_t pos = 0; pos < fileName.size();) {
        const char32_t c = nextCharacter(fileName, pos);
        shown +=
            c < 0x80 ? static_cast<char>(c) : static_cast<char>(unicodeToCp437(c).value_or('?'));
    }
    return shown;
}

} // namespace warbler
