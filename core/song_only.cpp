/*
 * Turns a module into assembler source: a comment banner, an area line for one dialect, a label,
 * then the bytes writeSongData emits. The name and dialect checks stand apart from the writing,
 * which only asserts the names, so text from outside has to pass them first. One conversion plan
 * feeds both the size in the banner and the data.
 */
#include "core/song_only.h"

#include <array>
#include <cassert>
#include <cctype>

#include "util/text.h"
#include "util/version.h"

namespace warbler {

namespace {

// Folds only `name`, so `lowerCase` must already be in lower case: "HL" matches "hl", but not the
// other way round.
bool sameLetters(std::string_view name, std::string_view lowerCase) {
    if (name.size() != lowerCase.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Without the cast a negative char would be undefined behaviour in tolower.
        if (std::tolower(static_cast<unsigned char>(name[i])) != lowerCase[i])
            return false;
    }
    return true;
}

bool isRegisterName(std::string_view name) {
    constexpr std::array<std::string_view, 20> registers = {
        "a",  "b",  "c",  "d",  "e",  "h",  "l",   "i",   "r",   "af",
        "bc", "de", "hl", "sp", "ix", "iy", "ixh", "ixl", "iyh", "iyl"};
    for (std::string_view reg : registers) {
        if (sameLetters(name, reg))
            return true;
    }
    return false;
}

bool isNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

bool isAssemblerName(std::string_view name) {
    // The empty test comes first because name[0] is read in the same condition.
    if (name.empty() || name.size() > maxAsmNameLength || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name) {
        if (!isNameCharacter(c))
            return false;
    }
    // Only a whole name clashes: "HL" is refused, "hl_song" passes.
    return !isRegisterName(name);
}

// The match is exact, so "SDAS" returns false.
bool parseAsmDialect(std::string_view text, AsmDialect &dialect) {
    if (text == "tasm")
        dialect = AsmDialect::tasm;
    else if (text == "sdas")
        dialect = AsmDialect::sdas;
    else
        return false;
    return true;
}

void writeSongOnlyStart(TextSink &out, std::string_view what, std::string_view size,
                        const SongOnlyFormat &format) {
    // Gone when NDEBUG is defined, so callers can't rely on it to reject a name.
    assert(isAssemblerName(format.label) && isAssemblerName(format.area));
    const std::string separator = ";" + std::string(77, '=');
    writeAsmLine(out, separator);
    writeAsmLine(out, std::string("; ")
                          .append(what)
                          .append(", made by Warbler ")
                          .append(versionText)
                          .append(creditText));
    writeAsmLine(out, "; " + std::string(size));
    writeAsmLine(out, separator);
    writeAsmLine(out, "");
    if (format.dialect == AsmDialect::sdas) {
        writeAsmLine(out, "  .area " + format.area);
        writeAsmLine(out, "");
    }
    writeAsmLine(out, format.label + (format.dialect == AsmDialect::sdas ? "::" : ":"));
}

ConversionState runSongOnlyConversion(TextSink &out, ByteFile &moduleFile, const Module &module,
                                      const OptionSet &options, const SongOnlyFormat &format,
                                      const ConversionPlan *plan) {
    // The size is needed before any data is written, so it is computed from the same module and
    // plan.
    writeSongOnlyStart(out, "TRILLO song data",
                       longToText(static_cast<std::int32_t>(songDataBytes(module, plan))) +
                           " bytes: the order list, then 512 bytes per pattern",
                       format);
    ConversionState state;
    writeSongData(out, moduleFile, module, options, state, {}, plan);
    return state;
}

} // namespace warbler
