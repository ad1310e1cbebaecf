// The COFF symbol table read byte by byte: short and long names, auxiliary entries, undefined
// names, and objects cut short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rom/coff_symbols.h"
#include "util/bytes.h"

using namespace warbler;

namespace {

// One symbol for objectWith to write. In COFF, section 0 means undefined, -1 an absolute value and
// -2 a debugging entry; aux is the number of 18-byte records that follow the symbol.
struct Entry {
    std::string name; // more than 8 characters go into the string table
    std::uint32_t value;
    std::int16_t section;
    std::uint8_t storageClass;
    std::uint8_t aux;
};

// A COFF object with no sections: file header, symbol table, string table.
std::vector<std::uint8_t> objectWith(const std::vector<Entry> &entries) {
    // The first four bytes are the table's own size, and name offsets count from its start, so the
    // first long name is at offset 4.
    std::vector<std::uint8_t> strings(4, 0);
    std::vector<std::uint8_t> table;
    std::size_t count = 0;
    for (const Entry &e : entries) {
        std::vector<std::uint8_t> entry(18, 0);
        // A name of exactly 8 characters fills the field with no zero after it.
        if (e.name.size() <= 8) {
            std::copy(e.name.begin(), e.name.end(), entry.begin());
        } else {
            // Bytes 0 to 3 stay zero, which marks a long name; bytes 4 to 7 hold its offset, taken
            // before the name is appended.
            writeLe32(entry.data(), 4, static_cast<std::uint32_t>(strings.size()));
            strings.insert(strings.end(), e.name.begin(), e.name.end());
            strings.push_back(0);
        }
        writeLe32(entry.data(), 8, e.value);
        writeLe16(entry.data(), 12, static_cast<std::uint16_t>(e.section));
        entry[16] = e.storageClass;
        entry[17] = e.aux;
        table.insert(table.end(), entry.begin(), entry.end());
        // An auxiliary entry that would read as an undefined name if it were taken for one.
        for (std::uint8_t a = 0; a < e.aux; ++a) {
            std::vector<std::uint8_t> aux(18, 0);
            std::copy_n("GHOST", 5, aux.begin());
            aux[16] = 2;
            table.insert(table.end(), aux.begin(), aux.end());
        }
        // The header's count includes auxiliary records: the six symbols of the first test make 7.
        count += 1 + e.aux;
    }
    // The size includes these four bytes and can be written only once all names are in.
    writeLe32(strings.data(), 0, static_cast<std::uint32_t>(strings.size()));
    std::vector<std::uint8_t> object(20, 0);
    writeLe16(object.data(), 0, 0x805A);
    // The symbol table follows the 20-byte file header directly.
    writeLe32(object.data(), 8, 20);
    writeLe32(object.data(), 12, static_cast<std::uint32_t>(count));
    object.insert(object.end(), table.begin(), table.end());
    object.insert(object.end(), strings.begin(), strings.end());
    return object;
}

TEST(CoffSymbols, NamesValuesAndUndefinedNames) {
    const std::vector<std::uint8_t> object = objectWith({
        {".file", 0, -2, 103, 1},
        {"START", 0x68, 1, 6, 0},
        {"TRILLO_TOGGLE_SOUND", 0, 0, 2, 0},
        {"RAM_START", 0xC000, -1, 3, 0},
        {"TRILLO_PLAY_NEXT_NOTE", 0x1B1, 1, 6, 0},
        {"VWAIT", 0, 0, 2, 0},
    });
    const std::vector<CoffSymbol> symbols = coffSymbols(object);
    // Six, not 7: the record after .file is stepped over.
    ASSERT_EQ(symbols.size(), 6u);
    EXPECT_EQ(symbols[2].name, "TRILLO_TOGGLE_SOUND");
    EXPECT_EQ(undefinedNames(symbols), (std::vector<std::string>{"TRILLO_TOGGLE_SOUND", "VWAIT"}));
    EXPECT_EQ(symbolValue(symbols, "START"), 0x68u);
    EXPECT_EQ(symbolValue(symbols, "TRILLO_PLAY_NEXT_NOTE"), 0x1B1u);
    EXPECT_EQ(symbolValue(symbols, "RAM_START"), 0xC000u);
    // An undefined name has no value, even though its value field reads 0.
    EXPECT_EQ(symbolValue(symbols, "VWAIT"), std::nullopt);
    EXPECT_EQ(symbolValue(symbols, "GHOST"), std::nullopt);
}

TEST(CoffSymbols, AnObjectCutShortHasNoSymbols) {
    std::vector<std::uint8_t> object = objectWith({{"START", 0x68, 1, 6, 0}});
    // 30 bytes hold the file header and 10 of the symbol's 18 bytes; the 10 bytes below do not
    // even hold the header.
    EXPECT_EQ(coffSymbols(std::vector<std::uint8_t>(object.begin(), object.begin() + 30)).size(),
              0u);
    EXPECT_EQ(coffSymbols(std::vector<std::uint8_t>(object.begin(), object.begin() + 10)).size(),
              0u);
    // A table offset near the top of 32 bits: adding one 18-byte entry to it gives 2 if the sum
    // wraps, which would look like a place inside the object.
    writeLe32(object.data(), 8, 0xFFFFFFF0);
    EXPECT_EQ(coffSymbols(object).size(), 0u);
}

} // namespace
