// One conversion from the open module file to the open assembly output, as the Convert
// command and the batch converter run it.
#pragma once

#include <array>
#include <string>

#include "core/asm_writer.h"

namespace warbler {

// Hooks for the progress display; any may be left empty.
struct ConversionHooks {
    void (*codeWritten)(void *context) = nullptr; // after the program sections
    PatternProgress patterns;                     // before each pattern
    void *context = nullptr;                      // passed to codeWritten
};

// Clears errorFlag, writes the whole file through asmOutput (which the caller has created)
// and empties its buffer; errorFlag then tells whether any read or write failed. The
// caller shows the message and closes the files.
ConversionState runConversion(ByteFile &moduleFile, Module &module, const OptionSet &options,
                              const CalendarDate &date, const ConversionHooks &hooks);

// The statistics lines as the "Converting completed" window shows them: six effect lines,
// an empty line and the song size line.
std::array<std::string, 8> statisticsLines(const ConversionState &state, const Module &module);

} // namespace warbler
