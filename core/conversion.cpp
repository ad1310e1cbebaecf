#include "core/conversion.h"

#include "util/text.h"

namespace warbler {

ConversionState runConversion(ByteFile &moduleFile, Module &module, const OptionSet &options,
                              const CalendarDate &date, const ConversionHooks &hooks) {
    errorFlag = false;
    writeProgramSections(module, options);
    if (hooks.codeWritten != nullptr)
        hooks.codeWritten(hooks.context);
    writeSongLabel();
    ConversionState state;
    writeSongData(moduleFile, module, options, state, hooks.patterns);
    writeRomHeader(module, date);
    // A failed write can hide in the buffer until it is emptied; empty it now so that the
    // flag speaks for the whole file before the caller looks at it.
    flushText(asmOutput);
    foldIoStatus();
    return state;
}

std::array<std::string, 8> statisticsLines(const ConversionState &state, const Module &module) {
    constexpr std::array<std::string_view, effectCounterCount> labels = {
        "Effect $5:  ", "Effect $6:  ", "Effect $A:  ",
        "Effect $C:  ", "Effect $EA: ", "Effect $EB: "};
    std::array<std::string, 8> text;
    for (std::size_t i = 0; i < labels.size(); ++i)
        text[i] = std::string(labels[i]) + longToText(state.effectCounts[i]);
    const std::uint32_t bytes = songDataBytes(module);
    text[7] = "TRILLO song size: " + longToText(static_cast<std::int32_t>(bytes)) + " bytes (" +
              intToText(static_cast<std::int16_t>(bytes / 1024)) + "k)";
    return text;
}

} // namespace warbler
