// The one step from a module to the assembly file, for the ROM build: the conversion engine
// reached through this one function, the same conversion as warbler-convert's.
#pragma once

#include <string>

#include "core/asm_writer.h"
#include "util/text.h"

namespace warbler {

enum class ModuleAsmResult {
    converted,
    moduleFailed,  // the module could not be loaded
    optionsFailed, // the options file could not be used
    writeFailed,   // the assembly file could not be written, or the module read again
};

struct ModuleAsm {
    ModuleAsmResult result = ModuleAsmResult::converted;
    MessageLines message; // the program's own message when it failed
};

// Loads `moduleName`, applies the options file `optionsName` (none when empty) and writes
// the assembly file `asmName` with `date` in its ROM header.
ModuleAsm convertModuleToAsm(const std::string &moduleName, const std::string &optionsName,
                             const std::string &asmName, const CalendarDate &date);

} // namespace warbler
