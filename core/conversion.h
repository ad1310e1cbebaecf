// One conversion from the open module file to the assembly text, as the Convert command and
// the batch converter run it.
#pragma once

#include <array>
#include <string>

#include "core/asm_writer.h"
#include "core/module.h"
#include "core/pattern.h"
#include "core/song_data.h"
#include "options/options.h"
#include "util/files.h"

namespace warbler {

struct ConversionPlan;

// Hooks for the progress display; any may be left empty.
struct ConversionHooks {
    void (*codeWritten)(void *context) = nullptr; // after the program sections
    PatternProgress patterns;                     // before each pattern
    void *context = nullptr;                      // passed to codeWritten
};

// Writes the whole assembly text to `out`, converting the patterns read from the open
// module file, and returns the state the last pattern left (the effect counts). Every
// operation runs whatever failed before it: a failed read marks the module file, a failed
// write the output file. A plan (conversion_plan.h) converts with the conversion settings. Changes
// neither the module nor the options.
ConversionState runConversion(TextSink &out, ByteFile &moduleFile, const Module &module,
                              const OptionSet &options, const CalendarDate &date,
                              const ConversionHooks &hooks, const ConversionPlan *plan = nullptr);

// Closes both files of a conversion; true when all of it succeeded: every read of the
// module, every write of the assembly file and the close that empties it to the device.
// Only then does the assembly file take its name.
bool closeConversionFiles(TextFile &asmFile, ByteFile &moduleFile);

// The statistics lines as the "Converting completed" window shows them: six effect lines,
// an empty line and the song size line.
std::array<std::string, 8> statisticsLines(const ConversionState &state, const Module &module,
                                           const ConversionPlan *plan = nullptr);

} // namespace warbler
