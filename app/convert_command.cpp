// The Convert command: output name, overwrite question, the conversion with its progress
// window, and the statistics.
#include <string>

#include "app/commands.h"
#include "app/file_names.h"
#include "app/program.h"
#include "core/conversion.h"
#include "ui/keys.h"
#include "ui/line_input.h"
#include "ui/message_box.h"
#include "util/files.h"
#include "util/text.h"

namespace warbler {

namespace {

void showCodeWritten(void *) {
    writeText(" done.");
    nextWindowLine(progressWindow);
    writeLine("Converting pattern");
    consolePresent();
}

void showPatternStarted(void *, std::size_t pattern, std::size_t highestPattern) {
    writeAt(static_cast<std::uint8_t>(progressWindow.x1 + 20),
            static_cast<std::uint8_t>(progressWindow.y1 + 3),
            intToText(static_cast<std::int16_t>(pattern)) + "/" +
                intToText(static_cast<std::int16_t>(highestPattern)) + "...");
    consolePresent();
}

void showStatistics(const ConversionState &state) {
    openWindow(statsWindow);
    startWindowText(statsWindow);
    for (const std::string &line : statisticsLines(state, module))
        writeLine(line);
    waitKey();
    closeWindow(statsWindow);
}

} // namespace

void convertModule() {
    const std::string answer = askFileName(
        outputWindow, "Please type in the filename of the asm output file. The standard extension",
        "is \".ASM\". Just press RETURN if you want to abort.");
    closeWindow(outputWindow);
    if (isNoAnswer(answer))
        return;
    outputName = completeFileName(typedNameToFileName(answer), ".ASM");

    if (fileExists(outputName)) {
        // Emptying the module before reading its patterns again would lose it and leave a
        // file of nothing but zeros; no answer to the question can make that useful.
        if (isSameFile(outputName, module.fileName)) {
            showError("The output file would be the module file itself:",
                      "\"" + fileNameForScreen(outputName) + "\"");
            return;
        }
        if (!askYesNo(overwriteWindow, "The outputfile already exists.",
                      "Shall it be overwritten? (Y/N)"))
            return;
    }
    if (!createText(asmOutput, outputName)) {
        showError("Couldn't open output file:", "\"" + fileNameForScreen(outputName) + "\"");
        return;
    }
    ByteFile moduleFile;
    if (!openRead(moduleFile, module.fileName)) {
        showError("Couldn't open input file:", fileNameForScreen(module.fileName));
        closeText(asmOutput);
        return;
    }

    openWindow(progressWindow);
    startWindowText(progressWindow);
    errorFlag = false;
    writeText("Writing code...");
    consolePresent();
    ConversionHooks hooks;
    hooks.codeWritten = showCodeWritten;
    hooks.patterns.patternStarted = showPatternStarted;
    const ConversionState state = runConversion(moduleFile, module, options, currentDate(), hooks);
    if (errorFlag)
        showError("There was an error while creating the output file.", "");
    closeText(asmOutput);
    closeFile(moduleFile);
    closeWindow(progressWindow);

    showStatistics(state);
}

} // namespace warbler
