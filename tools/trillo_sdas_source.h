// What the sdasz80 translation of a replay routine learns of its source before translating a
// line: the constants, the labels, the names its code uses, and its blocks of RAM (a name
// NAME with a constant NAME_BYTES), whose sizes it works out.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace warbler::sdas {

struct Constant {
    std::string value; // the text after "=", comment and blanks removed
    std::size_t line;  // 1-based
};

// A block of RAM: `name`, of `bytes` bytes; `placed` when the routine itself gives it an
// address with a constant line (which trillo.s leaves out for a label of the RAM area).
struct RamBlock {
    std::string name;
    long bytes = 0;
    bool placed = false;
};

struct SourceFacts {
    std::map<std::string, Constant, std::less<>> constants;
    std::set<std::string, std::less<>> labels;
    std::set<std::string, std::less<>> words; // every name in the code of any line
    std::vector<RamBlock> ram;                // in the order of their size lines
    std::string error;                        // as SdasTranslation::error; empty when none
};

// Reads `source` (lines of TASM-style assembly): constants are unindented "NAME = value"
// lines, labels unindented "NAME:" lines. A RAM block is a name the code uses that is no
// label, with a constant NAME_BYTES whose value is a constant expression.
SourceFacts readSource(std::string_view source);

// The value of `expression` (decimal and "$" hexadecimal numbers, constants of `facts`,
// + - * / and parentheses), or nothing when it is no constant expression of those.
std::optional<long> constantValue(std::string_view expression, const SourceFacts &facts);

// The lines of `source` without their line ends ("\n" or "\r\n").
std::vector<std::string_view> sourceLines(std::string_view source);

// `text` without blanks and tabs at either end.
std::string_view trimBlanks(std::string_view text);

// Whether `c` may start a name, and whether it may be in one.
bool isNameStart(char c);
bool isNameCharacter(char c);

} // namespace warbler::sdas
