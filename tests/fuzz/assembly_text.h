// What the conversion fuzz targets check of a conversion into memory, whatever the module
// and the options hold: every line ends in CR LF and holds neither inside; the program
// sections have exactly the lines their tables give for the options, and the module's names
// change none of them but the two banner lines that quote them, which show every byte but
// the control bytes as it is; the ROM header's name lines assemble to exactly the 20
// characters of the song name; the song data lines give back the song data block byte for
// byte; and the conversion changes neither the module nor the options.
#pragma once

#include <cstdint>
#include <vector>

#include "core/asm_writer.h"
#include "core/module.h"
#include "core/pattern.h"
#include "options/options.h"

namespace warbler::fuzz {

// What one conversion of the module file `bytes` (in memory) gave: the assembly text, the
// counts, and whether a read of the file failed.
struct MemoryConversion {
    std::string text;
    ConversionState state;
    bool readFailed = false;
};

// The whole conversion of `bytes`, loaded as `module`, into memory.
MemoryConversion convertInMemory(const std::vector<std::uint8_t> &bytes, const Module &module,
                                 const OptionSet &options, const CalendarDate &date);

// Converts `bytes` and makes the song data block from them, and aborts with the property
// named unless all of the above holds; returns the conversion. Needs a module that loaded.
MemoryConversion requireConversion(const std::vector<std::uint8_t> &bytes, const Module &module,
                                   const OptionSet &options, const CalendarDate &date);

} // namespace warbler::fuzz
