/*
 * Writes the assembly text in one fixed sequence, settles whether a conversion's output file is
 * kept, and words the closing statistics. The effect counts gather in a ConversionState while the
 * song data is written; runConversion returns it, and statisticsLines needs it afterwards.
 * Failures are not checked along the way but left to closeConversionFiles.
 */
#include "core/conversion.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/text.h"

namespace warbler {

ConversionState runConversion(TextSink &out, ByteFile &moduleFile, const Module &module,
                              const OptionSet &options, const CalendarDate &date,
                              const ConversionHooks &hooks, const ConversionPlan *plan) {
    writeProgramSections(out, module, options);
    if (hooks.codeWritten != nullptr)
        hooks.codeWritten(hooks.context);
    writeSongLabel(out);
    ConversionState state;
    writeSongData(out, moduleFile, module, options, state, hooks.patterns, plan);
    writeRomHeader(out, module, date);
    return state;
}

bool closeConversionFiles(TextFile &asmFile, ByteFile &moduleFile) {
    // The module was only read: its reads decide, and its close cannot lose anything.
    const bool read = !moduleFile.failed;
    // The read result is copied before this call, so nothing the close does to the file object can
    // change the verdict.
    closeFile(moduleFile);
    if (!read) {
        abandonText(asmFile);
        return false;
    }
    return closeText(asmFile);
}

std::array<std::string, 8> statisticsLines(const ConversionState &state, const Module &module,
                                           const ConversionPlan *plan) {
    constexpr std::array<std::string_view, effectCounterCount> labels = {
        "Effect $5:  ", "Effect $6:  ", "Effect $A:  ",
        "Effect $C:  ", "Effect $EA: ", "Effect $EB: "};
    std::array<std::string, 8> text;
    for (std::size_t i = 0; i < labels.size(); ++i)
        text[i] = std::string(labels[i]) + longToText(state.effectCounts[i]);
    const std::uint32_t bytes = songDataBytes(module, plan);
    // Index 6 is left unassigned as the blank line. The kilobytes are rounded down: 5000 bytes
    // show as 4k.
    text[7] = "TRILLO song size: " + longToText(static_cast<std::int32_t>(bytes)) + " bytes (" +
              intToText(static_cast<std::int16_t>(bytes / 1024)) + "k)";
    return text;
}

} // namespace warbler
