// Where warbler-convert's files go: the name the module goes by, the assembly file and the
// options file it writes, each a file by name or a stream (standard output), as every output
// of a command line is taken.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/convert_arguments.h"

namespace warbler {

// An output: a file by name, or an open stream.
struct OutputTarget {
    std::string name;    // as messages show it; "-" for standard output
    int descriptor = -1; // the stream written to, or -1 for the file `name`
};

// The name the module goes by: completed like every module name, or for standard input "-"
// or the name given with --name.
std::string moduleNameOf(const ConvertArguments &args);

// Finds the assembly file from -o and the module's name. Returns -1, or the exit status of
// a usage error it has reported.
int chooseAssemblyOutput(const ConvertArguments &args, const std::string &moduleName,
                         OutputTarget &target);

// Finds the options file of --save-options (which must be given), "-" for standard output.
// Returns -1, or the exit status of a usage error it has reported.
int chooseOptionsOutput(const ConvertArguments &args, const std::string &moduleName,
                        OutputTarget &target);

// True when the two outputs of one run would be one file or one stream.
bool sameOutput(const OutputTarget &first, const OutputTarget &second);

} // namespace warbler
