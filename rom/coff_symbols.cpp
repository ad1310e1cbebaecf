/*
 * Reads the symbol table of a COFF object straight from its bytes and answers two questions about
 * it. coffSymbols checks that the table fits, then copies each entry into a CoffSymbol that no
 * longer depends on the object's bytes. undefinedNames and symbolValue work on that list, where
 * section 0 marks a name the object does not define.
 */
#include "rom/coff_symbols.h"

#include <utility>

#include "util/bytes.h"

namespace warbler {

namespace {

// File header: magic (2), sections (2), time (4), symbol table offset (4), symbols (4),
// optional header size (2), flags (2).
constexpr std::size_t fileHeaderBytes = 20;
constexpr std::size_t symbolTableAt = 8;
constexpr std::size_t symbolCountAt = 12;

// Symbol entry: name (8: the text, or 4 zero bytes and an offset into the string table),
// value (4), section number (2, signed), type (2), storage class (1), auxiliary entries (1).
constexpr std::size_t symbolBytes = 18;
constexpr std::size_t valueAt = 8;
constexpr std::size_t sectionAt = 12;
constexpr std::size_t storageClassAt = 16;
constexpr std::size_t auxCountAt = 17;
constexpr std::uint8_t externalClass = 2;

std::string symbolName(std::span<const std::uint8_t> object, std::size_t entry,
                       std::size_t stringsAt) {
    const std::uint8_t *bytes = object.data();
    // A non-zero first word means the name is stored in the entry itself. A name of exactly 8
    // characters has no zero byte after it, hence the limit on `i`.
    if (readLe32(bytes, entry) != 0) {
        std::string name;
        for (std::size_t i = 0; i < 8 && bytes[entry + i] != 0; ++i)
            name += static_cast<char>(bytes[entry + i]);
        return name;
    }
    std::string name;
    // The offset counts from the start of the string table, its 4-byte length field included, so
    // it is added to stringsAt as it is. An offset past the object's end gives an empty name.
    for (std::size_t at = stringsAt + readLe32(bytes, entry + 4); at < object.size() && bytes[at];
         ++at)
        name += static_cast<char>(bytes[at]);
    return name;
}

} // namespace

std::vector<CoffSymbol> coffSymbols(std::span<const std::uint8_t> object) {
    std::vector<CoffSymbol> symbols;
    if (object.size() < fileHeaderBytes)
        return symbols;
    const std::size_t tableAt = readLe32(object.data(), symbolTableAt);
    const std::size_t count = readLe32(object.data(), symbolCountAt);
    // Testing tableAt first keeps the subtraction from wrapping, and dividing avoids an overflow
    // in count * symbolBytes. A 1000-byte object with its table at 100 can hold 900 / 18 = 50
    // entries.
    if (tableAt > object.size() || count > (object.size() - tableAt) / symbolBytes)
        return symbols;
    const std::size_t stringsAt = tableAt + count * symbolBytes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = tableAt + i * symbolBytes;
        CoffSymbol symbol;
        symbol.name = symbolName(object, entry, stringsAt);
        symbol.value = readLe32(object.data(), entry + valueAt);
        symbol.section = static_cast<std::int16_t>(readLe16(object.data(), entry + sectionAt));
        symbol.storageClass = object[entry + storageClassAt];
        symbols.push_back(std::move(symbol));
        // Auxiliary entries are as long as symbols and count in the table's total, so they are
        // stepped over here in addition to the loop's own ++i.
        i += object[entry + auxCountAt];
    }
    return symbols;
}

std::vector<std::string> undefinedNames(std::span<const CoffSymbol> symbols) {
    std::vector<std::string> names;
    for (const CoffSymbol &s : symbols)
        if (s.section == 0 && s.storageClass == externalClass)
            names.push_back(s.name);
    return names;
}

std::optional<std::uint32_t> symbolValue(std::span<const CoffSymbol> symbols,
                                         std::string_view name) {
    for (const CoffSymbol &s : symbols)
        if (s.name == name && s.section != 0)
            return s.value;
    return std::nullopt;
}

} // namespace warbler
