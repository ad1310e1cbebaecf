// The command line of the batch programs, read by one table of options per program, from
// which the --help text is made too: options and one operand in any order, "--" ends the
// options, "-" is an operand, "-x VALUE", "--long VALUE" and "--long=VALUE"; --help and
// --version answer at once. Messages go to standard error with the program's name in front.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/version.h"

namespace warbler {

// What an option does besides setting its variable.
enum class OptionAction { goOn, showUsage, showVersion };

// One option: "-x" and "--long", or only the long one. It stores a value (from the next
// argument or after "--long="), or sets a switch, or ends the command line with a text.
// Its help lines follow "  -x, --long VALUE" in the usage text. The options that several
// programs take are made by app/shared_options.h.
struct OptionRule {
    char shortName = '\0';           // '\0': none
    std::string_view longName = {};  // without the dashes
    std::string_view valueName = {}; // "FILE" in the usage text; empty for an option without one
    std::string_view help = {};      // lines of the usage text, "\n" between them
    std::optional<std::string> *value = nullptr; // where the value goes
    std::vector<std::string> *values = nullptr;  // or, for an option given any number of
                                                 // times, where each value is appended
    bool *flag = nullptr;                        // the switch it sets, to `flagValue`
    bool flagValue = true;
    OptionAction action = OptionAction::goOn;
    std::string_view valueNeeded = {}; // "-s needs " this when the value is missing; empty:
                                       // "a FILE", "an IMAGE": the value name
    bool valueMayBeEmpty = false;      // false: the value is a name, and an empty one is a
                                       // usage error
};

// "Warbler V1.8 by the Warbler team", as --version shows it.
inline std::string warblerVersion() {
    return "Warbler " + std::string(versionText) + std::string(creditText);
}

// The line every program's --version writes, the same in all of them.
inline std::string versionLine() {
    return warblerVersion() + "\n";
}

struct CommandLine {
    std::string_view program;     // its name in messages
    std::string_view operandName; // "MODULE"
    std::string_view usageStart;  // the usage text before the option lines
    std::string_view usageEnd;    // and after them
    std::size_t helpColumn = 22;  // where the help of an option begins
    std::string_view version;     // the --version line, with its line end
    std::span<const OptionRule> rules;
};

// Sets the rules' variables and `operand` from argv. Returns -1 to go on, otherwise the exit
// status: 0 after the usage text or the version has been written to standard output, 2 after
// a usage error it has reported. The operand and every value that is a name are non-empty.
int parseCommandLine(const CommandLine &line, int argc, char **argv, std::string &operand);

// The same for a program that takes any number of operands: each, in order, into `operands`
// (none is no usage error here; the caller says what it needs).
int parseCommandLine(const CommandLine &line, int argc, char **argv,
                     std::vector<std::string> &operands);

// The --help text: the start, a line or more per rule, the end.
std::string usageText(const CommandLine &line);

// For a program that looks at its first argument only: when `arg` is exactly the "-x" or
// "--long" of a rule that answers at once (--help, --version), writes that answer to
// standard output and returns true; otherwise writes nothing and returns false.
bool answeredAtOnce(const CommandLine &line, std::string_view arg);

} // namespace warbler
