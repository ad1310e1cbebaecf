// The command line of the batch programs: options and one operand in any order, "--" ends the
// options, "-" is an operand, "-x VALUE", "--long VALUE" and "--long=VALUE"; --help and
// --version answer at once. Messages go to standard error with the program's name in front.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "util/command_line.h"

namespace warbler {

struct ValueOption {
    std::string_view shortName; // "-o", or empty for none
    std::string_view longName;  // "--output"
    std::string_view valueName; // as "-o needs an IMAGE" says it: "an IMAGE"
    std::string *value;
};

struct FlagOption {
    std::string_view shortName;
    std::string_view longName;
    bool *value;
};

struct CommandLine {
    std::string_view program;     // its name in messages
    std::string_view usage;       // the --help text
    std::string_view version;     // the --version line, with its line end
    std::string_view operandName; // "MODULE"
    std::span<const ValueOption> values;
    std::span<const FlagOption> flags;
};

// Sets the options' variables and `operand` from argv. Returns -1 to go on, otherwise the
// exit status: 0 after --help or --version, 2 after a usage error it has reported.
int parseCommandLine(const CommandLine &line, int argc, char **argv, std::string &operand);

} // namespace warbler
