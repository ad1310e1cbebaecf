// The symbol table of a COFF object, as GNU as for Z80 writes it: what the ROM build asks of
// the object, read without binutils' nm (which loads every linker plugin at start).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace warbler {

struct CoffSymbol {
    std::string name;
    std::uint32_t value = 0;
    std::int16_t section = 0; // 0: undefined; -1: an absolute value; -2: debugging
    std::uint8_t storageClass = 0;
};

// The symbols of `object` in table order, their auxiliary entries left out; empty when the
// bytes hold no symbol table that fits in them.
std::vector<CoffSymbol> coffSymbols(std::span<const std::uint8_t> object);

// The names the object uses but does not define (GNU as takes them as external and leaves
// zero in their place), in table order.
std::vector<std::string> undefinedNames(std::span<const CoffSymbol> symbols);

// The value of the symbol `name`, if the object defines it.
std::optional<std::uint32_t> symbolValue(std::span<const CoffSymbol> symbols,
                                         std::string_view name);

} // namespace warbler
